#pragma once
// FeedbackButtonsChoiceController: the buttons form of the feedback screen (up to four answer
// buttons and an accept button). The quiz's answer buttons are the same form.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/async/task.h"
#include "engine/scene/handle.h"

namespace engine {
class Button;
}
namespace kelvara::model {
struct CardState;
}

namespace kelvara::card_play {

class FeedbackView;

class FeedbackButtonsChoiceController : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.FeedbackButtonsChoiceController";

    engine::Handle<engine::Button> ButtonAccept;
    std::vector<engine::Handle<engine::Button>> Buttons;
    engine::Handle<engine::Button> CurrentActiveButton;

    virtual void Init();
    virtual void Activate(const model::CardState& card);
    virtual void Activate(const std::array<std::optional<std::string>, 4>& labels);
    // The accept button's click; the base stores the answer and completes the feedback.
    virtual engine::Task<> OnButtonAnswerPressed(engine::Button* button);

    void OnSelect(engine::Button* button);
    void ResetActiveButtons();
    // The index of a button in Buttons, -1 for none.
    int IndexOf(const engine::Button* button) const;

    // The screen this form was opened on (set by the feedback screen).
    engine::Handle<FeedbackView> view;

private:
    bool initialized_ = false;
};

}  // namespace kelvara::card_play
