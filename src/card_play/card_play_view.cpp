/*
 * Drives the screen on which a card is played, from its first display to the report that it was
 * played. Init binds the scene's children and wires the buttons, swipes and timer to handlers.
 * Activate reads the card-in-play record and picks a layout from it, which is how a running or
 * paused card is picked up again when the screen returns. The done button and the end of the
 * countdown both lead to OnCardFinished, with cardHasBeenCompleted letting one of them through.
 * That coroutine reports the card, moves on to the photo or hand screen and clears the record's
 * flags.
 */
#include "card_play/card_play_view.h"

#include <fmt/format.h>

#include <stdexcept>

#include "audio/audio_provider.h"
#include "card_play/base_card.h"
#include "card_play/card_hand_item.h"
#include "card_play/card_play_timer.h"
#include "card_play/hand_services.h"
#include "core/app_context.h"
#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "localization/localization_provider.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/curtain.h"
#include "screens/onboarding_services.h"
#include "screens/reconnect_view.h"
#include "screens/views_controller.h"
#include "ui_toolkit/ui_tweens_extensions.h"

namespace kelvara::card_play {

using tiralo::UITweensExtensions;

namespace {
constexpr const char* kHandViewTypeName = "HandView";
constexpr int kNeverSleep = 0;
constexpr int kSystemSleepSetting = -2;

// A missing child is logged and gives an empty handle instead of stopping Init, so the members
// bound this way need a null check before use. A SceneObject is returned directly, because it is
// the child itself and not a component on it.
template <class T>
engine::Handle<T> Bind(engine::SceneObject& owner, std::string_view path) {
    engine::SceneObject* child = owner.Find(path);
    if (!child) {
        engine::Log::Error(fmt::format("{}: no child \"{}\"", owner.Path(), path));
        return {};
    }
    if constexpr (std::is_same_v<T, engine::SceneObject>)
        return engine::Handle<engine::SceneObject>(child);
    else
        return engine::Handle<T>(child->GetComponent<T>());
}

// Turns a std::logic_error from a config getter into a default-constructed value; other exceptions
// pass through. It takes a plain function pointer, and T cannot be deduced from a lambda, so
// callers put a unary + in front of theirs.
template <class T>
T OrDefault(T (*read)()) {
    try {
        return read();
    } catch (const std::logic_error&) {
        return T{};
    }
}
}  // namespace

CardScreenServices CardScreenServices::FromAppContext() {
    auto base = screens::ContextServices();
    CardScreenServices s;
    s.gameState = base.gameState;
    s.objectStorage = base.objectStorage;
    s.audio = base.audio;
    s.analytics = base.analytics;
    s.views = base.views;
    // Game data is handed out only along with a game state; without one gameData stays empty, and
    // CardPlayedInfo has to cope with that.
    if (base.gameDataStorage && base.gameState) s.gameData = base.gameDataStorage->GameData();
    // Looks up the context at each call, not once here, so a localization manager that appears
    // later is picked up. Until then the key comes back marked, for example
    // "cardplay_start_button***".
    s.localize = [](const std::string& key) -> std::string {
        auto* context = core::KelvaraAppContext::Instance();
        if (!context || !context->HasLocalizationManager()) return key + "***";
        return context->LocalizationManager().GetLocalizedText(key);
    };
    s.photoEvidenceConfig = [] { return OrDefault(+[] { return core::Config::PhotoEvidence(); }); };
    s.quizConfig = [] { return OrDefault(+[] { return core::Config::Quiz(); }); };
    // With no context, or when reading the config throws a std::logic_error, control falls through
    // to the path of a default-constructed config model.
    s.photosPath = []() -> std::string {
        auto* context = core::KelvaraAppContext::Instance();
        try {
            if (context) return context->Config().ObjectStorage().PhotosPath;
        } catch (const std::logic_error&) {
        }
        return core::ObjectStorageConfigModel{}.PhotosPath;
    };
    return s;
}

// The record in the game data wins over the one in the game state. It is null when neither has
// one, so callers check before use.
std::shared_ptr<model::CardPlayedInfoModel> CardScreen::CardPlayedInfo() const {
    auto s = Services();
    if (s.gameData)
        if (auto info = s.gameData->CardPlayedInfo()) return info;
    return s.gameState ? s.gameState->CardPlayedInfo : nullptr;
}

std::shared_ptr<model::CardState> CardScreen::CardInPlay() const {
    auto info = CardPlayedInfo();
    return info ? info->CardState : nullptr;
}

void CardScreen::PlaySound(const std::string& name, bool looping) const {
    if (auto* audio = Services().audio) audio->Play(name, nullptr, false, 1, 1, looping);
}

void CardScreen::StopSound(const std::string& name) const {
    if (auto* audio = Services().audio) audio->Stop(name);
}

std::string CardScreen::Localize(const std::string& key) const {
    auto s = Services();
    return s.localize ? s.localize(key) : key + "***";
}

void CardScreen::ActivateHandView() const {
    ActivateByName(kHandViewTypeName);
}

// Splits failures in two: an action that was refused leads back to the hand, and any other failure
// is treated as a lost connection and opens the reconnect screen.
void CardScreen::AfterFailedCardAction() const {
    if (TellIfCardActionRefused(Services().gameState, false)) {
        ActivateHandView();
        return;
    }
    if (auto* views = Services().views) views->Activate<screens::ReconnectView>();
}

void CardScreen::ActivateByName(const char* typeName) const {
    if (auto* views = Services().views) views->ActivateByTypeName(typeName);
}

// An untimed card gets GENERIC whatever the timer flags say. Activate marks a card as in play
// before start is pressed, so a timed card that is in play but was never started is a normal case
// and gets TIMED_READY. Timed, in play, not running but started before gives PAUSED.
CardPlayLayout ChooseCardPlayLayout(bool timed, bool cardIsInPlay, bool timerIsRunning,
                                    bool timerHasBeenStarted) {
    if (!cardIsInPlay) return timed ? CardPlayLayout::TIMED_READY : CardPlayLayout::GENERIC;
    if (!timed) return CardPlayLayout::GENERIC;
    if (timerIsRunning) return CardPlayLayout::RUNNING;
    return timerHasBeenStarted ? CardPlayLayout::PAUSED : CardPlayLayout::TIMED_READY;
}

void CardPlayView::Init() {
    CardScreen::Init();
    auto& self = gameObject();
    cardPlay = Bind<BaseCard>(self, "CardInPlay");
    openDetailViewButtonClickableArea =
        Bind<engine::Button>(self, "CardInPlay/OpenDetailViewButtonClickableArea");
    closeDetailViewButtonClickableArea = Bind<engine::Button>(self, "CloseDetailViewButtonClickableArea");
    backgroundPaused = Bind<notifications::Curtain>(self, "BackgroundPaused");
    startButton = Bind<engine::Button>(self, "StartIconClickableArea");
    pauseButton = Bind<engine::Button>(self, "PauseIconClickableArea");
    doneButton = Bind<engine::Button>(self, "DoneIconClickableArea");
    closeButton = Bind<engine::Button>(self, "CloseBtnClickableArea");
    closeScreenConfirmationCurtain = Bind<notifications::Curtain>(self, "CloseScreenConfirmationCurtain");
    closeScreenConfirmationWindow =
        Bind<engine::SceneObject>(self, "CloseScreenConfirmationCurtain/CloseScreenConfirmationWindow");
    closeButtonConfirm = Bind<engine::Button>(
        self, "CloseScreenConfirmationCurtain/CloseScreenConfirmationWindow/ConfirmBtnClickableArea");
    closeButtonCancel = Bind<engine::Button>(
        self, "CloseScreenConfirmationCurtain/CloseScreenConfirmationWindow/CancelBtnClickableArea");
    timerTxt = Bind<engine::SceneObject>(self, "TimerTxt");
    cardPlayTimer = Bind<CardPlayTimer>(self, "TimerTxt");
    closeScreenConfirmationWindowPositionActive =
        Bind<engine::SceneObject>(self, "TweenContainers/CloseScreenConfirmationWindowPositionActive");
    closeScreenConfirmationWindowPositionInactive =
        Bind<engine::SceneObject>(self, "TweenContainers/CloseScreenConfirmationWindowPositionInactive");

    // The resting place and size are taken here, before any tween has moved the card.
    // MoveCardToDefaultView and ResetCardPlayedData bring the card back to these values.
    if (auto* card = cardPlay.Get()) {
        cardInPlayDefaultPosition = card->transform().position();
        cardInPlayDefaultScale = card->transform().localScale();
    }
    if (auto* curtain = backgroundPaused.Get()) curtain->Activate(true);

    // The listeners hold a handle instead of a bare this, so an event that arrives after the view
    // is gone does nothing.
    engine::Handle<CardPlayView> me(this);
    auto on = [me](void (CardPlayView::*handler)()) {
        return [me, handler] {
            if (me) (me.Get()->*handler)();
        };
    };
    if (auto* b = startButton.Get()) b->onClick += on(&CardPlayView::StartButtonPressed);
    if (auto* b = pauseButton.Get()) b->onClick += on(&CardPlayView::PauseButtonPressed);
    if (auto* b = doneButton.Get()) b->onClick += on(&CardPlayView::CardDoneButtonPressed);
    if (auto* b = closeButton.Get()) b->onClick += on(&CardPlayView::CloseButtonPressed);
    if (auto* b = closeButtonConfirm.Get()) b->onClick += on(&CardPlayView::CloseButtonConfirmPressed);
    if (auto* b = closeButtonCancel.Get()) b->onClick += on(&CardPlayView::CloseButtonCancelPressed);
    if (auto* b = openDetailViewButtonClickableArea.Get())
        b->onClick += on(&CardPlayView::MoveCardToDetailView);
    if (auto* b = closeDetailViewButtonClickableArea.Get())
        b->onClick += on(&CardPlayView::MoveCardToDefaultView);
    // Swipes come from CardHandItem; with another kind of BaseCard the two detail buttons still
    // work.
    if (auto* item = dynamic_cast<CardHandItem*>(cardPlay.Get()))
        item->VerticalSwipeAction += [me](float dir) {
            if (me) me->OnCardSwiped(dir);
        };
    if (auto* timer = cardPlayTimer.Get()) {
        // Makes the timer use the same record as this view, including the fallback to the game
        // state, which the timer's own lookup does not have.
        timer->SetCardPlayedInfoSource([me]() -> std::shared_ptr<model::CardPlayedInfoModel> {
            return me ? me->CardPlayedInfo() : nullptr;
        });
        timer->TimerHasRunOut += on(&CardPlayView::TimerCountdownFinished);
    }
}

engine::Text* CardPlayView::PauseButtonText() const {
    auto* button = pauseButton.Get();
    return button ? button->gameObject().GetComponentInChildren<engine::Text>(true) : nullptr;
}

static void FadeIn(const engine::Handle<engine::Button>& button, float duration) {
    if (auto* b = button.Get()) UITweensExtensions::FadeIn(*b, duration);
}

static void FadeOut(const engine::Handle<engine::Button>& button, float duration) {
    if (auto* b = button.Get()) UITweensExtensions::FadeOut(*b, duration);
}

void CardPlayView::GenericLayout() {
    FadeIn(doneButton, 1.0f);
    FadeOut(startButton, 0);
    FadeOut(pauseButton, 0);
    if (auto* t = timerTxt.Get()) t->SetActive(false);
}

void CardPlayView::TimedLayout() {
    FadeIn(startButton, 0.9f);
    FadeOut(pauseButton, 0);
    FadeOut(doneButton, 0);
}

// SetTimerTo writes the play time into the record as well as the label, so this must come before
// StartTimer and must not run for a paused card, whose remaining time it would overwrite. A play
// time of 2:30 is passed on as 2 and 30.
void CardPlayView::SetTimerToPlayTime() {
    auto info = CardPlayedInfo();
    auto card = info ? info->CardModel() : nullptr;
    auto playTime = card ? card->Playtime() : std::nullopt;
    if (auto* timer = cardPlayTimer.Get(); timer && playTime)
        timer->SetTimerTo(countdown::MinutesPart(*playTime), countdown::SecondsPart(*playTime));
}

void CardPlayView::Activate() {
    CardScreen::Activate();
    // Opens the way for this card to be finished. It has to precede the layouts, since the PAUSED
    // one can end the card at once.
    cardHasBeenCompleted = false;
    // GenericLayout may have hidden the timer for an earlier card.
    if (auto* t = timerTxt.Get()) t->SetActive(true);
    auto info = CardPlayedInfo();
    if (!info) {
        engine::Log::Error("CardPlayView: no card in play");
        return;
    }
    if (auto* card = cardPlay.Get()) card->SetCardState(info->CardState);
    // Makes the next start press go through StartTimer. That also suits a restored pause: the
    // running flag is off, and StartTimer keeps the remaining time stored in the record.
    timerHasStarted = false;

    auto card = info->CardModel();
    bool timed = card && card->Playtime().has_value();
    layout_ = ChooseCardPlayLayout(timed, info->CardIsInPlay, info->CardTimerIsRunning,
                                   info->CardTimerHasBeenStarted);
    switch (layout_) {
        case CardPlayLayout::GENERIC:
            info->CardIsInPlay = true;
            GenericLayout();
            break;
        case CardPlayLayout::TIMED_READY:
            info->CardIsInPlay = true;
            TimedLayout();
            SetTimerToPlayTime();
            break;
        case CardPlayLayout::PAUSED:
            FadeIn(startButton, 0.9f);
            FadeIn(doneButton, 0.9f);
            FadeOut(pauseButton, 0.45f);
            timerIsPaused = true;
            if (auto* curtain = backgroundPaused.Get()) curtain->FadeIn(0.1f);
            if (auto* text = PauseButtonText()) text->SetText(Localize("cardplay_start_button"));
            // Last: a card paused with a second or less left finishes here.
            if (auto* timer = cardPlayTimer.Get()) timer->RefreshDisplayedTime();
            break;
        case CardPlayLayout::RUNNING:
            // The record still holds the start moment and the running flag, so restarting the
            // routine is enough. Calling ResumeTimer instead would renew the start and give back
            // the time that has passed.
            if (auto* timer = cardPlayTimer.Get()) timer->ResumeTimerAfterAppWentToSleep();
            PlaySound("runtime", true);
            engine::Application::SetSleepTimeout(kNeverSleep);
            FadeOut(startButton, 0.45f);
            FadeIn(pauseButton, 0.9f);
            FadeOut(doneButton, 0.45f);
            break;
    }
}

void CardPlayView::StartButtonPressed() {
    auto* timer = cardPlayTimer.Get();
    if (!timer) return;
    // The first press after Activate uses StartTimer, which marks the card as in play and does
    // nothing if the timer already runs. Later presses follow a pause and resume from the time it
    // stored.
    if (timerHasStarted) {
        timer->ResumeTimer();
    } else {
        timer->StartTimer();
        timerHasStarted = true;
    }
    timerIsPaused = false;
    PlaySound("runtime", true);
    PlaySound("unpause");
    engine::Application::SetSleepTimeout(kNeverSleep);
    // Kept in the record, not in the view, so that the next Activate can tell a paused card from
    // an unstarted one. Without it the layout would be TIMED_READY and the timer would be set back
    // to the full play time.
    if (auto info = CardPlayedInfo()) info->CardTimerHasBeenStarted = true;
    if (auto* curtain = backgroundPaused.Get()) curtain->FadeOut(0.75f);
    FadeOut(startButton, 0.2f);
    // A restored pause gave this button the start caption; shown again, it pauses.
    if (auto* text = PauseButtonText()) text->SetText(Localize("cardplay_pause_button"));
    FadeIn(pauseButton, 0.2f);
    FadeIn(doneButton, 0.2f);
}

void CardPlayView::LoadFields(const engine::Fields& fields) {
    CardScreen::LoadFields(fields);
    detailScale = fields.GetFloat("detailScale", detailScale);
}

// Undoes what starting or restoring a running card switches on: the looping sound and the screen
// kept awake. The countdown itself is not touched.
void CardPlayView::StopRunningEffects() const {
    StopSound("runtime");
    engine::Application::SetSleepTimeout(kSystemSleepSetting);
}

// Leaving the screen does not pause the card. The record stays marked as running, and the next
// Activate restores the sound and the sleep setting through the RUNNING layout.
void CardPlayView::OnDeactivated() {
    CardScreen::OnDeactivated();
    StopRunningEffects();
}

void CardPlayView::PauseButtonPressed() {
    if (auto* timer = cardPlayTimer.Get()) timer->PauseTimer();
    PlaySound("pause");
    StopRunningEffects();
    timerIsPaused = true;
    if (auto* curtain = backgroundPaused.Get()) curtain->FadeIn(0.75f);
    FadeOut(pauseButton, 0.2f);
    FadeIn(startButton, 0.2f);
    FadeOut(doneButton, 0.2f);
}

void CardPlayView::CardDoneButtonPressed() {
    if (cardHasBeenCompleted) return;  // a second tap while the report is on its way
    // Set before the coroutine starts, because the report takes time and the countdown can end
    // meanwhile. Activate and CloseButtonConfirmPressed are the places that clear it.
    cardHasBeenCompleted = true;
    PlaySound("cardfinished");
    FadeOut(doneButton, 0.45f);
    OnCardFinished().Forget();
}

void CardPlayView::TimerCountdownFinished() {
    // Done may have come first, and two countdowns may run side by side after a restore.
    if (cardHasBeenCompleted) return;
    cardHasBeenCompleted = true;
    OnCardFinished().Forget();
}

// Asks before giving up the card. Nothing is paused meanwhile, so the countdown goes on behind the
// question and can still finish the card.
void CardPlayView::CloseButtonPressed() {
    PlaySound("throwaway");
    auto* window = closeScreenConfirmationWindow.Get();
    auto* active = closeScreenConfirmationWindowPositionActive.Get();
    auto* inactive = closeScreenConfirmationWindowPositionInactive.Get();
    if (window && active && inactive) {
        // Puts the window at its outer position first, so that it slides in from there even if an
        // earlier closing tween had not ended.
        window->transform().SetPosition(inactive->transform().position());
        engine::TweenPosition(window->transform(), active->transform().position(), 0.4f).SetLink(window);
    }
    if (auto* curtain = closeScreenConfirmationCurtain.Get()) {
        curtain->Activate(true);
        curtain->FadeIn(0.3f);
    }
}

void CardPlayView::CloseButtonCancelPressed() {
    PlaySound("cancel");
    auto* window = closeScreenConfirmationWindow.Get();
    if (auto* inactive = closeScreenConfirmationWindowPositionInactive.Get(); window && inactive)
        engine::TweenPosition(window->transform(), inactive->transform().position(), 0.4f).SetLink(window);
    if (auto* curtain = closeScreenConfirmationCurtain.Get()) curtain->FadeOut(0.3f);
}

// Gives up the card without reporting it: the record's flags are cleared and the hand is shown,
// with no ChangeCardState call.
void CardPlayView::CloseButtonConfirmPressed() {
    PlaySound("confirmation");
    ResetCardPlayedData();
    auto* window = closeScreenConfirmationWindow.Get();
    if (auto* inactive = closeScreenConfirmationWindowPositionInactive.Get(); window && inactive) {
        // An opening or closing tween still under way would go on moving the window after it is
        // put in place.
        engine::Tweens::Kill(&window->transform());
        window->transform().SetPosition(inactive->transform().position());
    }
    if (auto* curtain = closeScreenConfirmationCurtain.Get()) curtain->FadeOut(0.1f);
    // A running card leaves its looping sound and the awake screen behind otherwise.
    StopRunningEffects();
    cardHasBeenCompleted = false;
    ActivateHandView();
}

void CardPlayView::OnCardSwiped(float dir) {
    float height = static_cast<float>(engine::Application::screenHeight());
    engine::Log::Info(
        fmt::format("YDelta: {} || Up: {} || Down: {}", dir, height * 0.0225f, -height * 0.05f));
    // The limits scale with the screen, and moving down takes twice the distance of moving up. At
    // a height of 2000 a swipe needs more than 50 up or more than 100 down; one of -80 does
    // nothing.
    if (dir > height * 0.025f)
        MoveCardToDetailView();
    else if (dir < -height * 0.05f)
        MoveCardToDefaultView();
}

void CardPlayView::MoveCardToDetailView() {
    // The swipe and the button both end up here, so a repeated request must not play the sound or
    // start the tweens again.
    if (isInDetailView) return;
    PlaySound("magnify");
    isInDetailView = true;
    if (auto* card = cardPlay.Get()) {
        engine::TweenPosition(card->transform(), DetailViewPosition(), transitionDuration)
            .SetLink(&card->gameObject());
        // Scales from the size noted in Init, not the current one, so a move that begins while the
        // card is still shrinking ends at the right size. Depth is left unscaled.
        const engine::Vector3 s = cardInPlayDefaultScale;
        engine::TweenScale(card->transform(), {s.x * detailScale, s.y * detailScale, s.z}, transitionDuration)
            .SetLink(&card->gameObject());
    }
}

engine::Vector3 CardPlayView::DetailViewPosition() const {
    // The card's place for a close look: the scene's anchor, which keeps the grown card clear of
    // the timer, else the middle of the screen. World space starts at the screen's bottom-left
    // corner here, so the world origin would hide most of the card.
    if (auto* anchor = gameObject().Find("TweenContainers/CardDetailViewPosition"))
        return anchor->transform().position();
    // Corners 0 and 2 lie diagonally opposite, so their average is the centre: (0, 0) and (1080,
    // 1920) give (540, 960).
    auto corners = gameObject().transform().WorldCorners();
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2, 0};
}

void CardPlayView::MoveCardToDefaultView() {
    if (!isInDetailView) return;
    PlaySound("minimize");
    isInDetailView = false;
    if (auto* card = cardPlay.Get()) {
        engine::TweenPosition(card->transform(), cardInPlayDefaultPosition, transitionDuration)
            .SetLink(&card->gameObject());
        engine::TweenScale(card->transform(), cardInPlayDefaultScale, transitionDuration)
            .SetLink(&card->gameObject());
    }
}

// Reports the card in play as played. The reply handler picks the next screen, and the record is
// reset once the report has been awaited. The view may be destroyed during the wait, so both the
// handler and the code after the await check the handle before touching members.
engine::Task<> CardPlayView::OnCardFinished() {
    engine::Handle<CardPlayView> self(this);
    StopRunningEffects();
    auto services = Services();
    auto info = CardPlayedInfo();
    if (!services.gameState || !info || !info->CardState) {
        engine::Log::Error("CardPlayView: no card in play to report");
        ResetCardPlayedData();
        co_return;
    }
    auto cardState = info->CardState;
    auto card = cardState->Card;
    std::optional<model::TimeSpan> playTime = card ? card->Playtime() : std::nullopt;
    // Named, not temporaries of the await expression: the compiler destroys those twice.
    std::function<void(std::shared_ptr<server::CardActionPayload>)> callback =
        [self, services, card, playTime](std::shared_ptr<server::CardActionPayload> result) {
            if (!self) return;
            // An empty result means the action failed. No time is added to the totals, and the
            // player is sent to the hand or the reconnect screen.
            if (!result) {
                self->AfterFailedCardAction();
                return;
            }
            self->PlaySound("cheer_short");
            // Untimed cards add nothing to the total. The timer's reading is cleared as it is
            // taken, so it is kept in currentCardPlayedTime and added from there.
            if (playTime) {
                if (auto* timer = self->cardPlayTimer.Get())
                    self->currentCardPlayedTime = timer->GetAmountOfTimeCardWasPlayed();
                if (services.gameData)
                    services.gameData->TotalCardsPlayedInfo->TotalTimePlayed += self->currentCardPlayedTime;
            }
            // Photo evidence is asked for when the config demands it for every card or when this
            // card does; otherwise the hand comes next.
            bool photo = (services.photoEvidenceConfig && services.photoEvidenceConfig().ShowAlways) ||
                         (card && card->PhotoEvidence);
            if (photo)
                self->ActivateByName("PhotoEvidenceView");
            else
                self->ActivateHandView();
        };
    auto report = services.gameState->ChangeCardState(
        cardState, static_cast<int>(model::CardPlayState::Played), playTime, std::move(callback));
    co_await report;
    // From here on members are used again, which is allowed only if the view outlived the wait.
    if (!self) co_return;
    ResetCardPlayedData();
}

// Brings card and record back to the state before play, after a report as well as after giving up.
// The stored times stay, since SetTimerToPlayTime and StartTimer rewrite them for the next timed
// card.
void CardPlayView::ResetCardPlayedData() {
    timerIsPaused = false;
    if (auto* card = cardPlay.Get()) {
        // Running tweens have to go first, or they would carry the card away from its resting
        // place again.
        engine::Tweens::Kill(&card->transform());
        card->transform().SetPosition(cardInPlayDefaultPosition);
        card->transform().SetLocalScale(cardInPlayDefaultScale);
    }
    isInDetailView = false;
    if (auto info = CardPlayedInfo()) {
        info->CardIsInPlay = false;
        // Also ends a countdown that is still running, because CountdownStep stops at the first
        // step that finds this flag off.
        info->CardTimerIsRunning = false;
        info->CardTimerHasBeenStarted = false;
    }
}

}  // namespace kelvara::card_play

#include "card_play/feedback_button_choice_select.h"
#include "card_play/feedback_open_answer_controller.h"
#include "card_play/feedback_view.h"
#include "card_play/photo_evidence_view.h"
#include "card_play/quiz_buttons_choice_controller.h"
#include "card_play/quiz_view.h"
#include "engine/scene/type_registry.h"

namespace kelvara::card_play {

// Each component is registered under its class's kFullTypeName, so changing that constant changes
// the name by which the type is found. A new component of these screens needs its own line here.
void RegisterCardPlayScreenTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterComponent<CardPlayTimer>(CardPlayTimer::kFullTypeName);
    r.RegisterComponent<CardPlayView>(CardPlayView::kFullTypeName);
    r.RegisterComponent<FeedbackView>(FeedbackView::kFullTypeName);
    r.RegisterComponent<FeedbackButtonsChoiceController>(FeedbackButtonsChoiceController::kFullTypeName);
    r.RegisterComponent<FeedbackButtonChoiceSelect>(FeedbackButtonChoiceSelect::kFullTypeName);
    r.RegisterComponent<FeedbackOpenAnswerController>(FeedbackOpenAnswerController::kFullTypeName);
    r.RegisterComponent<QuizButtonsChoiceController>(QuizButtonsChoiceController::kFullTypeName);
    r.RegisterComponent<QuizView>(QuizView::kFullTypeName);
    r.RegisterComponent<PhotoEvidenceView>(PhotoEvidenceView::kFullTypeName);
}

}  // namespace kelvara::card_play
