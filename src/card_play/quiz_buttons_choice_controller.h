#pragma once
// QuizButtonsChoiceController: the quiz's answer buttons. Accepting raises AnswerSubmitted
// with the chosen button's index; after the result the wrong buttons fly out to alternating
// sides, the alternation carried on from one quiz to the next.
#include <cstdint>
#include <functional>
#include <string>

#include "card_play/feedback_buttons_choice_controller.h"
#include "engine/services/event.h"
#include "engine/tween/tween.h"

namespace engine {
class VerticalLayoutGroup;
}

namespace kelvara::card_play {

class QuizButtonsChoiceController : public FeedbackButtonsChoiceController {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.QuizButtonsChoiceController";

    engine::Event<int> AnswerSubmitted;
    engine::Handle<engine::VerticalLayoutGroup> verticalLayoutGroup;
    std::int32_t side = -1;

    // Plays a named sound (set by the quiz screen).
    std::function<void(const std::string&)> playSound;

    void Init() override;
    engine::Task<> OnButtonAnswerPressed(engine::Button* button) override;

    // Lets the layout put the buttons back in their places.
    void ResetButtonsPositions();
    // Flips `side`, then moves the button to the world x of screen width x side x 1.5.
    engine::Tween TweenButton(engine::Button& button, float duration);
};

}  // namespace kelvara::card_play
