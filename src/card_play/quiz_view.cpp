/*
 * Shows the card in play with its question and answers, has the chosen answer checked, plays the
 * verdict as one tween sequence and reports the outcome. Activate resets the banner, card,
 * question and cheering figure that an earlier sequence changed. OnAnswerSubmitted blocks touches,
 * gets the right answer from the quiz config or the game state, and builds the sequence. Sequence
 * and report run side by side; ActivateAfterSequence joins them by waiting for sequenceRunning_ to
 * clear before it leaves the screen. Callbacks and coroutines that may outlast the view hold a
 * Handle to it and test that first.
 */
#include "card_play/quiz_view.h"

#include "card_play/base_card.h"
#include "card_play/quiz_buttons_choice_controller.h"
#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/effects.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/card_model.h"
#include "model/game_state_model.h"
#include "notifications/pop_up.h"
#include "screens/views_controller.h"
#include "server/metric_events.h"

namespace kelvara::card_play {

namespace {
// A missing child is logged and gives an empty handle; a child that lacks the component gives an
// empty handle without a log line. Users of these handles therefore test them before use.
template <class T>
engine::Handle<T> At(engine::SceneObject& owner, std::string_view path) {
    auto* o = owner.Find(path);
    if (!o) engine::Log::Error("QuizView: no child \"" + std::string(path) + "\"");
    return engine::Handle<T>(o ? o->GetComponent<T>() : nullptr);
}

const engine::Color kRight{0.18f, 0.62f, 0.42f, 1};
const engine::Color kWrong{0.84f, 0.27f, 0.27f, 1};
}  // namespace

std::string QuizView::Letter(QuizAnswers answer) {
    switch (answer) {
        case QuizAnswers::A:
            return "A";
        case QuizAnswers::B:
            return "B";
        case QuizAnswers::C:
            return "C";
        case QuizAnswers::D:
            return "D";
    }
    return "A";
}

// The inverse of Letter: "C" gives 2. Any other text, lower case included, falls back to 0, so an
// empty answer has to be ruled out before the call, as OnAnswerSubmitted does.
int QuizView::RightButtonIndex(const std::string& letter) {
    if (letter == "B") return 1;
    if (letter == "C") return 2;
    if (letter == "D") return 3;
    return 0;
}

// The present colour is passed as the default for each field.
void QuizView::LoadFields(const engine::Fields& f) {
    CardScreen::LoadFields(f);
    negativePopUpImageColor = f.GetColor("negativePopUpImageColor", negativePopUpImageColor);
    negativePopUpTextColor = f.GetColor("negativePopUpTextColor", negativePopUpTextColor);
    positivePopUpImageColor = f.GetColor("positivePopUpImageColor", positivePopUpImageColor);
    positivePopUpTextColor = f.GetColor("positivePopUpTextColor", positivePopUpTextColor);
}

void QuizView::Init() {
    CardScreen::Init();
    auto& self = gameObject();
    card = At<BaseCard>(self, "CardHandItem");
    quizContent = engine::Handle<engine::SceneObject>(self.Find("QuizContent"));
    acceptButtonAnchor = engine::Handle<engine::SceneObject>(self.Find("QuizContent/AcceptButtonAnchor"));
    returnButton = At<engine::Button>(self, "ReturnButton");
    quizButtonsChoiceController = At<QuizButtonsChoiceController>(self, "QuizContent");
    question = At<engine::Text>(self, "QuizContent/QuizQuestion");
    localPopUp = At<notifications::PopUpLocal>(self, "LocalPopup");
    positiveParticles = {At<engine::ParticleSystem>(self, "Effects/UI_P_ConfettiRight/Confetti"),
                         At<engine::ParticleSystem>(self, "Effects/UI_P_ConfettiLeft/Confetti")};
    cheerBoy = engine::Handle<engine::SceneObject>(self.Find("Effects/CheerBoy"));

    // The listeners below capture a handle instead of this, so a press or sound request that
    // arrives after the view is gone does nothing.
    engine::Handle<QuizView> me(this);
    if (auto* controller = quizButtonsChoiceController.Get()) {
        controller->Init();
        controller->AnswerSubmitted += [me](int index) {
            if (me) me->OnAnswerSubmitted(index).Forget();
        };
        controller->playSound = [me](const std::string& name) {
            if (me) me->PlaySound(name);
        };
    }
    if (auto* b = returnButton.Get())
        b->onClick += [me] {
            if (me) me->ActivateHandView();
        };
}

// Touches go off when an answer is submitted and come back in OnActivated, so no second answer can
// start while the first is being checked or animated. The CanvasGroup is added on first use when
// the object has none.
void QuizView::SetCatchTouches(bool value) {
    auto* group = gameObject().GetComponent<engine::CanvasGroup>();
    if (!group) group = gameObject().AddComponent<engine::CanvasGroup>();
    group->blocksRaycasts = value;
}

void QuizView::Activate() {
    CardScreen::Activate();
    auto state = CardInPlay();
    if (auto* face = card.Get(); face && state) {
        face->SetCardState(state);
        face->HideBaseContent();
        auto* group = face->gameObject().GetComponent<engine::CanvasGroup>();
        if (!group) group = face->gameObject().AddComponent<engine::CanvasGroup>();
        // The last sequence faded this group to 0, so the card would stay invisible on the next
        // quiz. The group is created here because the fade in OnAnswerSubmitted only looks it up.
        group->alpha = 1;
    }
    if (auto* popup = localPopUp.Get()) popup->transform().SetAnchoredPosition({0, 0});
    if (auto* boy = cheerBoy.Get()) {
        auto& rect = boy->transform();
        // Parks the figure one own height below its raised position: a height of 400 gives y -400,
        // and the sequence lifts it to 0 after a right answer.
        rect.SetAnchoredPosition({rect.anchoredPosition().x, -rect.rect().height});
    }
    auto* controller = quizButtonsChoiceController.Get();
    if (controller && controller->ButtonAccept && acceptButtonAnchor)
        controller->ButtonAccept->transform().SetLocalPosition(
            acceptButtonAnchor->transform().localPosition());
    // Tested only after the visual resets above, so those happen even when there is no card to ask
    // about.
    if (!state || !state->Card) {
        engine::Log::Error("QuizView: no card in play");
        return;
    }

    auto services = Services();
    auto config = services.quizConfig ? services.quizConfig() : core::QuizConfigModel{};
    // With showAlways a card that has no quiz gets placeholder answers. They are written to the
    // card's model, not to a copy, so the same card has a quiz from then on.
    if (config.showAlways && !state->Card->QuizTranslation) {
        auto quiz = std::make_shared<model::QuizTranslation>();
        quiz->A = "A Answer";
        quiz->B = "B Answer";
        quiz->C = "C Answer";
        quiz->D = "D Answer";
        state->Card->QuizTranslation = quiz;
    }
    auto quiz = state->Card->QuizTranslation;
    // Without a quiz all four labels stay nullopt, and the controller is still activated with
    // them.
    std::array<std::optional<std::string>, 4> labels;
    if (quiz) labels = {quiz->A, quiz->B, quiz->C, quiz->D};
    if (controller) controller->Activate(labels);
    if (auto* q = question.Get()) {
        auto c = q->color();
        c.a = 1;
        q->SetColor(c);
        q->SetText(quiz ? quiz->Question : std::string());
        // Undoes the growth to 1.75 at the end of the sequence.
        q->transform().SetLocalScale({1, 1, 1});
    }
}

void QuizView::OnActivated() {
    CardScreen::OnActivated();
    SetCatchTouches(true);
}

void QuizView::Deactivate() {
    CardScreen::Deactivate();
    if (auto* controller = quizButtonsChoiceController.Get()) controller->ResetButtonsPositions();
}

// The marks are removed only here, once the screen has been left, so the verdict colours stay up
// to the end. The look saved from one chosen button is put on all of them, which relies on the
// buttons sharing one design.
void QuizView::OnDeactivated() {
    CardScreen::OnDeactivated();
    if (auto* controller = quizButtonsChoiceController.Get())
        for (auto& b : controller->Buttons)
            if (auto* button = b.Get()) {
                SetOutlineInactive(*button);
                if (answerLook_) MarkAnswer(*button, answerLook_->first, answerLook_->second);
            }
}

// Starts the outline at alpha 0 and returns a tween that raises it to 0.5 in half a second.
// Without an Outline component the tween is invalid, and the caller has to check IsValid before
// appending it.
engine::Tween QuizView::SetOutlineActive(engine::Button& button, engine::Color color) {
    auto* outline = button.gameObject().GetComponent<engine::Outline>();
    if (!outline) return {};
    color.a = 0;
    outline->effectColor = color;
    outline->SetEnabled(true);
    engine::Handle<engine::Outline> h(outline);
    return engine::TweenFloat(
        &button.gameObject(), outline, [h] { return h ? h->effectColor.a : 0.f; },
        [h](float a) {
            if (h) h->effectColor.a = a;
        },
        0.5f, 0.5f);
}

void QuizView::MarkAnswer(engine::Button& button, engine::Color fill, engine::Color text) {
    if (auto* image = button.gameObject().GetComponent<engine::Image>()) image->SetColor(fill);
    if (auto* label = button.gameObject().GetComponentInChildren<engine::Text>(true)) label->SetColor(text);
}

void QuizView::SetOutlineInactive(engine::Button& button) {
    if (auto* outline = button.gameObject().GetComponent<engine::Outline>()) {
        outline->effectColor = engine::Color::white();
        outline->SetEnabled(false);
    }
}

// Polls every 0.025 s until the flag clears or the view is gone. The flag is cleared by the
// sequence's kill callback, so the wait returns at once if the animation is already over.
engine::Task<> QuizView::WaitForSequence() {
    engine::Handle<QuizView> self(this);
    while (self && self->sequenceRunning_) co_await engine::Delay(0.025f);
}

engine::Task<> QuizView::ActivateAfterSequence(Next next) {
    engine::Handle<QuizView> self(this);
    auto wait = WaitForSequence();
    co_await wait;
    // The wait also ends when the view is destroyed, so the handle is tested again before any
    // member is touched.
    if (!self) co_return;
    switch (next) {
        case Next::HAND:
            ActivateHandView();
            break;
        case Next::RECONNECT:
            AfterFailedCardAction();
            break;
        case Next::CARD_PLAY:
            if (auto* views = Services().views) views->Activate<CardPlayView>();
            break;
    }
}

engine::Task<> QuizView::OnAnswerSubmitted(int btnIndex) {
    engine::Handle<QuizView> self(this);
    SetCatchTouches(false);
    auto services = Services();
    auto state = CardInPlay();
    auto* controller = quizButtonsChoiceController.Get();
    if (!state || !controller || btnIndex < 0 || btnIndex > 3) co_return;
    auto answer = static_cast<QuizAnswers>(btnIndex);

    bool right = false;
    std::optional<std::string> rightAnswer;
    auto config = services.quizConfig ? services.quizConfig() : core::QuizConfigModel{};
    // This mode asks no server. The text in rightAnswer only has to be non-empty here: for
    // correctAnswer 2 it is "2", which RightButtonIndex would turn into 0, so rightIndex is taken
    // from the config instead.
    if (config.showAlways) {
        right = btnIndex == config.correctAnswer;
        rightAnswer = std::to_string(config.correctAnswer);
    } else if (services.gameState) {
        auto validation = services.gameState->QuizValidate(state->Id, Letter(answer));
        auto result = co_await validation;
        // The view can be destroyed while the validation is pending.
        if (!self) co_return;
        right = result.first;
        rightAnswer = result.second;
    }
    // Stored before the empty check, so the card keeps the player's choice even when no verdict
    // came back.
    state->QuizAnswer = Letter(answer);
    if (!rightAnswer || rightAnswer->empty()) {
        engine::Log::Warning("Validation result is Empty!");
        ActivateHandView();
        co_return;
    }
    // The test mode names the right answer by its index, the server by its letter.
    int rightIndex =
        config.showAlways ? std::clamp(config.correctAnswer, 0, 3) : RightButtonIndex(*rightAnswer);

    // Gives null for an index outside the list or an empty handle, so both results are tested
    // before use. Capturing by reference holds because the coroutine does not suspend again after
    // this point.
    auto button = [&](int i) -> engine::Button* {
        return i >= 0 && i < static_cast<int>(controller->Buttons.size()) ? controller->Buttons[i].Get()
                                                                          : nullptr;
    };
    engine::Button* chosen = button(btnIndex);
    engine::Button* rightButton = button(rightIndex);
    controller->ResetActiveButtons();
    // An active layout would pull the buttons back while they are being moved. Deactivate switches
    // it on again through ResetButtonsPositions.
    if (controller->verticalLayoutGroup) controller->verticalLayoutGroup->SetEnabled(false);

    // The old sequence is killed before the flag is set: its kill callback clears the same flag,
    // and in the other order the new sequence would count as finished.
    sequence_.Kill();
    sequence_ = engine::Sequence::Create();
    sequenceRunning_ = true;
    sequence_.SetLink(&gameObject());
    sequence_.OnKill([self] {
        if (self) self->sequenceRunning_ = false;
    });

    // 1. The banner comes down.
    auto* popup = localPopUp.Get();
    if (popup) {
        popup->gameObject().SetActive(true);
        // The offset is negative, moving the banner down past the part of the screen outside the
        // safe area: safe height 2200 on a 2340 screen gives -140 - 200 = -340.
        float y = engine::Application::safeArea().height -
                  static_cast<float>(engine::Application::screenHeight()) - 200;
        sequence_.Append(engine::TweenAnchoredPosition(popup->transform(), {0, y}, 0.3f));
    }
    // 2. The verdict: the banner is set up now, so it comes down already showing it; the sound
    // and the vibration come with the answer.
    // The answer is given: the check button goes, and the answers are marked by their fill,
    // not by a thin outline alone.
    if (auto* accept = controller->ButtonAccept.Get()) accept->gameObject().SetActive(false);
    // Saved before MarkAnswer recolours the button, and only once, so a verdict colour is never
    // stored as the designed look.
    if (chosen && !answerLook_) {
        // The designed look, put back when the screen is left.
        auto* image = chosen->gameObject().GetComponent<engine::Image>();
        auto* label = chosen->gameObject().GetComponentInChildren<engine::Text>(true);
        if (image && label) answerLook_.emplace(image->color(), label->color());
    }
    if (chosen) MarkAnswer(*chosen, right ? kRight : kWrong);
    engine::Tween chosenOutline =
        chosen ? SetOutlineActive(*chosen, right ? kRight : kWrong) : engine::Tween();
    // The pause stands in for a missing outline tween, so the later steps keep their timing.
    if (chosenOutline.IsValid())
        sequence_.Append(chosenOutline);
    else
        sequence_.AppendInterval(0.5f);
    if (right) {
        if (popup) popup->SetUp(positivePopUpImageColor, positivePopUpTextColor, positiveKeyText);
        PlaySound("cheer_short");
    } else {
        if (popup) popup->SetUp(negativePopUpImageColor, negativePopUpTextColor, negativeKeyText);
        engine::Handle<engine::Button> hr(rightButton);
        // Runs as a step of the sequence, after the chosen button's outline, so the player sees
        // the wrong choice marked first and the right answer only then.
        sequence_.AppendCallback([self, hr] {
            if (!self || !hr) return;
            self->SetOutlineActive(*hr, kRight);
            MarkAnswer(*hr, kRight);
        });
        engine::Application::Vibrate();
        PlaySound("frustration");
    }
    // 3. The banner goes back; the other buttons and the accept button fly out; the card fades.
    sequence_.AppendInterval(0.75f);
    if (popup)
        sequence_.Append(engine::TweenAnchoredPosition(popup->transform(), {0, 0}, 0.75f));
    else
        sequence_.AppendInterval(0.f);
    // The right button stays for the final shake; a wrong chosen one flies out with the rest.
    // Sides flip as the tweens are built: with four buttons, side at -1 and index 1 right, buttons
    // 0, 2 and 3 go right, left, right, and the accept button left.
    for (size_t i = 0; i < controller->Buttons.size(); ++i) {
        auto* b = controller->Buttons[i].Get();
        if (!b || static_cast<int>(i) == rightIndex) continue;
        sequence_.Join(controller->TweenButton(*b, 0.75f));
    }
    if (auto* accept = controller->ButtonAccept.Get())
        sequence_.Join(controller->TweenButton(*accept, 0.75f));
    if (auto* face = card.Get()) {
        auto* group = face->gameObject().GetComponent<engine::CanvasGroup>();
        engine::Handle<engine::CanvasGroup> hg(group);
        auto fade = engine::TweenFloat(
            &face->gameObject(), group, [hg] { return hg ? hg->alpha : 0.f; },
            [hg](float a) {
                if (hg) hg->alpha = a;
            },
            0.f, 0.75f);
        // The confetti waits for the card to fade out, and plays only for a right answer.
        if (right)
            fade.OnComplete([self] {
                if (!self) return;
                for (auto& p : self->positiveParticles)
                    if (p) p->Play();
            });
        sequence_.Join(fade);
    }
    // 4. The right button shakes into place, the question grows, the cheering figure rises.
    if (rightButton) {
        sequence_.Append(engine::ShakeScale(rightButton->transform(), 0.5f, 0.1f, 10, 90, true));
        auto local = rightButton->transform().localPosition();
        sequence_.Join(engine::TweenLocalPosition(rightButton->transform(), {local.x, 0, local.z}, 0.5f));
    } else {
        // An empty step, so that the joins below have a step of their own even without a right
        // button.
        sequence_.AppendInterval(0.f);
    }
    if (auto* q = question.Get()) sequence_.Join(engine::TweenScale(q->transform(), {1.75f, 1.75f, 1}, 0.9f));
    if (right)
        if (auto* boy = cheerBoy.Get())
            sequence_.Join(engine::TweenAnchoredPosition(boy->transform(),
                                                         {boy->transform().anchoredPosition().x, 0}, 0.9f));
    // 5. A last look.
    sequence_.AppendInterval(2.f);
    // With banner, question and buttons present the steps add up to 0.3 + 0.5 + 0.75 + 0.75 + 0.9
    // + 2, about 5.2 s.
    sequence_.Play();

    // Reporting, while the animation runs.
    bool timed = state->Card && state->Card->Playtime().has_value();
    // The reply may come before or after the animation ends; waiting on the flag covers both
    // orders. A null result means the action failed and leads to AfterFailedCardAction instead of
    // the hand.
    auto afterSequence = [self](std::shared_ptr<server::CardActionPayload> result) {
        if (self) self->ActivateAfterSequence(result ? Next::HAND : Next::RECONNECT).Forget();
    };
    // A right answer on a card with a playtime sends no state change from here; the play screen
    // takes over after the sequence. Otherwise the card becomes Played or Discarded while the
    // animation still runs.
    if (right && timed) {
        ActivateAfterSequence(Next::CARD_PLAY).Forget();
    } else if (services.gameState) {
        int newState =
            static_cast<int>(right ? model::CardPlayState::Played : model::CardPlayState::Discarded);
        services.gameState->ChangeCardState(state, newState, std::nullopt, afterSequence).Forget();
    }
    if (services.analytics)
        services.analytics->LogEvent(server::KelvaraAnalyticsEventType::QUIZ_SENT,
                                     {{"isCorrect", static_cast<std::int64_t>(right ? 1 : 0)}});
}

}  // namespace kelvara::card_play
