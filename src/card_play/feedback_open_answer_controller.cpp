/*
 * Runs the free-text answer form. Awake finds the parts and connects the field's focus events and
 * the submit click, and Activate puts the form into its resting look. Focusing the field swaps in
 * the active frame; leaving it swaps back and decides by the text's length whether the submit
 * button shows. Submitting writes the text into the card in play and goes on through the feedback
 * screen, so view has to be set before that.
 */
#include "card_play/feedback_open_answer_controller.h"

#include "card_play/feedback_view.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/card_state.h"

namespace kelvara::card_play {

namespace {
// Characters as the player sees them, not bytes: two Chinese characters are two.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    // In UTF-8 each byte after a character's first has the bits 10xxxxxx, which the mask 0xC0
    // turns into 0x80; only the other bytes are counted. "né" is the three bytes 6E C3 A9 and
    // counts as 2.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

template <class T>
engine::Handle<T> At(engine::SceneObject& owner, std::string_view path) {
    // A missing object and a missing component both give an empty handle, so callers need a single
    // test.
    auto* o = owner.Find(path);
    return engine::Handle<T>(o ? o->GetComponent<T>() : nullptr);
}
}  // namespace

void FeedbackOpenAnswerController::Awake() {
    auto& self = gameObject();
    feedbackRectDefault = engine::Handle<engine::SceneObject>(self.Find("FeedbackFormDefault"));
    feedbackRectActive = engine::Handle<engine::SceneObject>(self.Find("FeedbackFormActive"));
    submitButton = At<engine::Button>(self, "ButtonSubmit");
    textInput = At<engine::Text>(self, "InputField/TextArea/Text");
    inputField = At<engine::InputField>(self, "InputField");
    engine::Handle<FeedbackOpenAnswerController> me(this);
    if (auto* field = inputField.Get()) {
        field->onSelect += [me](const std::string&) {
            if (me) me->OnFormSelect();
        };
        field->onDeselect += [me](const std::string&) {
            if (me) me->OnFormDeselect();
        };
    }
    if (auto* b = submitButton.Get())
        b->onClick += [me] {
            if (me) me->OnSubmitButtonPressed().Forget();
        };
}

std::string FeedbackOpenAnswerController::TypedText() const {
    if (auto* field = inputField.Get()) return field->text();
    // The label is read only when there is no input field.
    if (auto* text = textInput.Get()) return text->text();
    return {};
}

void FeedbackOpenAnswerController::Activate() {
    // Text already in the field is not cleared, but the button comes back only after the field has
    // been left again.
    if (auto* b = submitButton.Get()) b->gameObject().SetActive(false);
    if (auto* o = feedbackRectDefault.Get()) o->SetActive(true);
    if (auto* o = feedbackRectActive.Get()) o->SetActive(false);
}

void FeedbackOpenAnswerController::OnFormSelect() {
    if (auto* o = feedbackRectDefault.Get()) o->SetActive(false);
    if (auto* o = feedbackRectActive.Get()) o->SetActive(true);
}

void FeedbackOpenAnswerController::OnFormDeselect() {
    if (auto* o = feedbackRectDefault.Get()) o->SetActive(true);
    if (auto* o = feedbackRectActive.Get()) o->SetActive(false);
    // The length is checked on leaving the field, not while typing, and spaces count. With
    // minSymbols at 3, "ok" keeps the button hidden and "yes" shows it. minSymbols must not be
    // negative: the cast would turn -1 into a huge number that no text reaches.
    bool enough = CodePoints(TypedText()) >= static_cast<size_t>(minSymbols);
    if (auto* b = submitButton.Get()) b->gameObject().SetActive(enough);
}

engine::Task<> FeedbackOpenAnswerController::OnSubmitButtonPressed() {
    // Hidden before anything else, so the button is out of reach while the answer is on its way.
    if (auto* b = submitButton.Get()) b->gameObject().SetActive(false);
    auto* screen = view.Get();
    if (!screen || !screen->BeginSubmission()) co_return;
    screen->PlayClick();
    auto state = screen->CardInPlay();
    if (!state) co_return;
    state->TextFeedback = TypedText();
    engine::Log::Info("Open answer: " + state->TextFeedback);
    auto complete = screen->CompleteFeedback("openAnswer");
    co_await complete;
}

}  // namespace kelvara::card_play
