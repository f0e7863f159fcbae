#pragma once
// FeedbackOpenAnswerController: the free-text form; the submit button shows once the text
// has at least minSymbols characters and the field has been left.
#include "core/base_behaviour.h"
#include "engine/async/task.h"
#include "engine/scene/handle.h"

namespace engine {
class Button;
class InputField;
class SceneObject;
class Text;
}  // namespace engine

namespace kelvara::card_play {

class FeedbackView;

class FeedbackOpenAnswerController : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.FeedbackOpenAnswerController";

    engine::Handle<engine::SceneObject> feedbackRectDefault;
    engine::Handle<engine::SceneObject> feedbackRectActive;
    engine::Handle<engine::Button> submitButton;
    engine::Handle<engine::Text> textInput;
    engine::Handle<engine::InputField> inputField;
    int minSymbols = 3;

    void Activate();
    void OnFormSelect();
    void OnFormDeselect();
    engine::Task<> OnSubmitButtonPressed();

    engine::Handle<FeedbackView> view;

protected:
    void Awake() override;

private:
    // The typed text: the field's own value (the label may show a placeholder).
    std::string TypedText() const;
};

}  // namespace kelvara::card_play
