/*
 * Shows the card in play with its feedback form and passes the player's answer on. Init binds the
 * fixed parts, while Activate fills the card, finds the form on it and prepares it for the card's
 * feedback type. A form claims the submission with BeginSubmission, writes its answer into the
 * card state and ends in CompleteFeedback, which opens the play screen or reports the card as
 * played. OnDeactivated destroys the form, so handles into it are valid for one activation only.
 */
#include "card_play/feedback_view.h"

#include <fmt/format.h>

#include "card_play/base_card.h"
#include "card_play/feedback_buttons_choice_controller.h"
#include "card_play/feedback_open_answer_controller.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "localization/text_binding.h"
#include "model/game_state_model.h"
#include "screens/views_controller.h"
#include "server/metric_events.h"

namespace kelvara::card_play {

void FeedbackView::Init() {
    CardScreen::Init();
    auto& self = gameObject();
    if (auto* o = self.Find("Content/CardHandItem"))
        card = engine::Handle<BaseCard>(o->GetComponent<BaseCard>());
    if (!card) engine::Log::Error("FeedbackView: no card at Content/CardHandItem");
    if (auto* o = self.Find("FeedbackButtonBack"))
        buttonBack = engine::Handle<engine::Button>(o->GetComponent<engine::Button>());
    engine::Handle<FeedbackView> me(this);
    if (auto* b = buttonBack.Get())
        b->onClick += [me] {
            if (me) me->OnButtonBackPressed();
        };
}

void FeedbackView::Activate() {
    CardScreen::Activate();
    // Each opening of the screen allows one submission again.
    submitted_ = false;
    auto* face = card.Get();
    auto state = CardInPlay();
    if (!face || !state) {
        engine::Log::Error("FeedbackView: no card in play");
        return;
    }
    face->gameObject().SetActive(true);
    // The state is set before the feedback content is shown, so the card already holds the right
    // card's data at that point.
    face->SetCardState(state);
    face->ShowFeedbackContent();

    // Looked up after ShowFeedbackContent and anew on every activation, because the form of the
    // previous one was destroyed.
    feedbackContent = engine::Handle<engine::SceneObject>(face->gameObject().Find("FeedbackContent"));
    auto* form = feedbackContent.Get();
    if (!form) {
        engine::Log::Error("FeedbackView: the card has no feedback form");
        return;
    }
    // A fresh copy of the form template is not bound to the texts' loads: apply its keys now.
    for (auto* label : form->GetComponentsInChildren<localization::TextLocalization>(true)) label->Refresh();
    // The old label belonged to the previous form; clearing it keeps a form without a question
    // from using a stale handle.
    question = {};
    if (auto* q = form->Find("FeedbackQuestion"))
        question = engine::Handle<engine::Text>(q->GetComponent<engine::Text>());
    if (auto* q = question.Get())
        q->SetText(state->LocalizedCard ? state->LocalizedCard->Question : std::string());
    // A canvas group can shut off input for everything below it, so both switches are turned on or
    // the form might not react to touches.
    if (auto* group = form->GetComponent<engine::CanvasGroup>()) {
        group->blocksRaycasts = true;
        group->interactable = true;
    }

    engine::Handle<FeedbackView> me(this);
    // A state without card data counts as NONE: the question is still set, but no answer form is
    // prepared.
    switch (state->Card ? state->Card->Feedback : FeedbackTypes::NONE) {
        case FeedbackTypes::BUTTONS_CHOICE:
            if (auto* buttons = form->GetComponent<FeedbackButtonsChoiceController>()) {
                buttons->view = me;
                // Init fills the button list that Activate then labels, so the two cannot be
                // swapped.
                buttons->Init();
                buttons->Activate(*state);
            }
            break;
        case FeedbackTypes::OPEN_ANSWER:
            if (auto* open = form->GetComponent<FeedbackOpenAnswerController>()) {
                open->view = me;
                open->Activate();
            }
            break;
        case FeedbackTypes::NUMBERLINE_ANSWER: {
            // This form has no controller of its own, so the screen handles its submit click. The
            // handler is added on each activation but does not pile up, because the button goes
            // away with the form in OnDeactivated.
            auto* slider = form->GetComponentInChildren<engine::Slider>(true);
            engine::Handle<engine::Slider> s(slider);
            if (auto* submit = form->Find("ButtonSubmit"))
                if (auto* button = submit->GetComponent<engine::Button>())
                    button->onClick += [me, s] {
                        if (me && s) me->OnSliderButtonPressed(s.Get()).Forget();
                    };
            break;
        }
        case FeedbackTypes::NONE:
            break;
    }
}

void FeedbackView::OnDeactivated() {
    CardScreen::OnDeactivated();
    // Anything typed or picked but not submitted is lost with the form, as are the click handlers
    // bound to its buttons.
    if (auto* form = feedbackContent.Get()) engine::Destroy(form);
    feedbackContent = {};
}

void FeedbackView::OnButtonBackPressed() {
    // Going back writes no answer into the card state and reports nothing.
    ActivateHandView();
}

bool FeedbackView::BeginSubmission() {
    // True for the first caller after an activation, false for later ones until Activate clears
    // the flag. The forms ask before they write their answer, so a quick double tap sends it once.
    if (submitted_) return false;
    submitted_ = true;
    return true;
}

engine::Task<> FeedbackView::OnSliderButtonPressed(engine::Slider* slider) {
    // The slider is tested first, so a call without one does not use up the submission.
    if (!slider || !BeginSubmission()) co_return;
    PlaySound("click");
    auto state = CardInPlay();
    if (!state) co_return;
    state->SilderFeedback = slider->value();
    engine::Log::Info(fmt::format("Slider feedback: {}", state->SilderFeedback));
    auto complete = CompleteFeedback("slider");
    co_await complete;
}

// The type is taken by value because it is read after the co_await, when a string owned by the
// caller could already be gone.
engine::Task<> FeedbackView::CompleteFeedback(std::string feedbackType) {
    engine::Handle<FeedbackView> self(this);
    // A local copy of the services lets the analytics call after the await work without touching
    // this view, which may have been destroyed meanwhile.
    auto services = Services();
    auto state = CardInPlay();
    if (!state) co_return;
    // Feedback does not finish a card that has a play time: it still has to be carried out on the
    // play screen, so nothing is reported as played here.
    if (state->Card && state->Card->Playtime()) {
        if (services.views) services.views->Activate<CardPlayView>();
    } else if (services.gameState) {
        // Named, not temporaries of the await expression: the compiler destroys those twice.
        std::function<void(std::shared_ptr<server::CardActionPayload>)> callback =
            [self](std::shared_ptr<server::CardActionPayload> result) {
                // The answer may arrive after the view is gone, hence the handle. An empty result
                // means the action failed and takes the failure path instead of returning to the
                // hand.
                if (!self) return;
                if (result)
                    self->ActivateHandView();
                else
                    self->AfterFailedCardAction();
            };
        auto report = services.gameState->ChangeCardState(
            state, static_cast<int>(model::CardPlayState::Played), std::nullopt, std::move(callback));
        co_await report;
    }
    // Reached on both paths above, and after a report whether or not its result was empty, so the
    // event tells that feedback was given and not that the card was accepted as played.
    if (services.analytics)
        services.analytics->LogEvent(server::KelvaraAnalyticsEventType::FEEDBACK_SENT,
                                     {{"feedbackType", std::move(feedbackType)}});
}

}  // namespace kelvara::card_play
