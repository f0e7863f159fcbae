/*
 * Runs a form in which one answer button is picked and then accepted. Init collects the buttons
 * and binds their clicks, and has to come before Activate, which labels and clears the collected
 * buttons. A click on an answer goes to OnSelect, which makes it the current button and reveals
 * the accept button. Accepting passes the current button to OnButtonAnswerPressed, which stores
 * the answer in the card in play and has the feedback screen complete it.
 */
#include "card_play/feedback_buttons_choice_controller.h"

#include "card_play/feedback_button_choice_select.h"
#include "card_play/feedback_view.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/card_model.h"
#include "model/card_state.h"

namespace kelvara::card_play {

namespace {
// A null button or one without the look component is passed over, so plain buttons still work as
// answers.
void SetLook(engine::Button* button, FeedbackButtonChoiceSelect::ButtonChoiceState state) {
    if (!button) return;
    if (auto* look = button->gameObject().GetComponent<FeedbackButtonChoiceSelect>()) look->SetState(state);
}
}  // namespace

void FeedbackButtonsChoiceController::Init() {
    if (initialized_) return;  // the quiz keeps its form; clicks are bound once
    initialized_ = true;
    auto& self = gameObject();
    engine::Handle<FeedbackButtonsChoiceController> me(this);
    if (auto* accept = self.Find("ButtonAccept")) {
        ButtonAccept = engine::Handle<engine::Button>(accept->GetComponent<engine::Button>());
        if (auto* b = ButtonAccept.Get())
            b->onClick += [me] {
                // The current button is read at the moment of the click, not when binding. The
                // call is virtual, so a derived form can change what accepting does and keep this
                // binding.
                if (me) me->OnButtonAnswerPressed(me->CurrentActiveButton.Get()).Forget();
            };
    }
    Buttons.clear();
    if (auto* container = self.Find("ButtonsContainer"))
        for (auto& child : container->children())
            if (auto* button = child->GetComponent<engine::Button>()) {
                // Buttons follows the order of the container's children, and that order decides
                // which label a button gets. Children without a button component take no place in
                // the list.
                Buttons.emplace_back(button);
                engine::Handle<engine::Button> hb(button);
                button->onClick += [me, hb] {
                    if (me && hb) me->OnSelect(hb.Get());
                };
            }
    // Another count is only logged: Activate hides buttons beyond the fourth and leaves labels
    // without a button unused.
    if (Buttons.size() != 4)
        engine::Log::Warning("FeedbackButtonsChoiceController: expected four answer buttons");
}

void FeedbackButtonsChoiceController::Activate(const model::CardState& card) {
    std::array<std::optional<std::string>, 4> labels;
    if (auto texts = card.LocalizedCard) {
        const std::string* values[] = {&texts->Label1, &texts->Label2, &texts->Label3, &texts->Label4};
        // Empty texts stay unset and their buttons are hidden without closing the gap: with only
        // Label1 and Label3 filled, buttons 0 and 2 show. A card without localized texts hides all
        // of them.
        for (size_t i = 0; i < 4; ++i)
            if (!values[i]->empty()) labels[i] = *values[i];
    }
    Activate(labels);
}

void FeedbackButtonsChoiceController::Activate(const std::array<std::optional<std::string>, 4>& labels) {
    // Dropping the former choice and hiding the accept button together make sure that an answer
    // from an earlier activation cannot be accepted.
    CurrentActiveButton = {};
    if (auto* accept = ButtonAccept.Get()) accept->gameObject().SetActive(false);
    for (size_t i = 0; i < Buttons.size(); ++i) {
        auto* button = Buttons[i].Get();
        if (!button) continue;
        bool shown = i < labels.size() && labels[i].has_value() && !labels[i]->empty();
        if (shown && button->gameObject().childCount() > 0)
            if (auto* text = button->gameObject().GetChild(0)->GetComponent<engine::Text>())
                text->SetText(*labels[i]);
        button->gameObject().SetActive(shown);
        SetLook(button, FeedbackButtonChoiceSelect::ButtonChoiceState::DEFAULT);
    }
}

void FeedbackButtonsChoiceController::OnSelect(engine::Button* button) {
    CurrentActiveButton = engine::Handle<engine::Button>(button);
    if (auto* accept = ButtonAccept.Get()) accept->gameObject().SetActive(true);
    for (auto& h : Buttons)
        SetLook(h.Get(), h.Get() == button ? FeedbackButtonChoiceSelect::ButtonChoiceState::ACTIVE
                                           : FeedbackButtonChoiceSelect::ButtonChoiceState::DEFAULT);
}

void FeedbackButtonsChoiceController::ResetActiveButtons() {
    // Only the looks change here; CurrentActiveButton and the accept button stay as they are.
    for (auto& h : Buttons) SetLook(h.Get(), FeedbackButtonChoiceSelect::ButtonChoiceState::DEFAULT);
}

int FeedbackButtonsChoiceController::IndexOf(const engine::Button* button) const {
    if (!button) return -1;
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i].Get() == button) return static_cast<int>(i);
    return -1;
}

engine::Task<> FeedbackButtonsChoiceController::OnButtonAnswerPressed(engine::Button* button) {
    if (!button) {
        engine::Log::Warning("Answer has not been chosen");
        co_return;
    }
    auto* screen = view.Get();
    // BeginSubmission comes after the null checks because it succeeds once per activation: a click
    // without a choice must not use it up, and a second click on accept stops here.
    if (!screen || !screen->BeginSubmission()) co_return;
    screen->PlayClick();
    auto state = screen->CardInPlay();
    if (!state) co_return;
    // The answer is stored as the button's position among its siblings, counted from "0". It
    // matches the index in Buttons only while every child before it in the container is a button
    // too.
    state->MultiChoiceFeedback = std::to_string(button->gameObject().GetSiblingIndex());
    auto complete = screen->CompleteFeedback("buttons");
    co_await complete;
}

}  // namespace kelvara::card_play
