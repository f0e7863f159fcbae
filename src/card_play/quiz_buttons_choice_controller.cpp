/*
 * Turns a pressed answer button into its index for the quiz screen, and builds the tweens that
 * throw buttons off to the sides once the verdict is shown.
 */
#include "card_play/quiz_buttons_choice_controller.h"

#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "ui_toolkit/easing.h"

namespace kelvara::card_play {

void QuizButtonsChoiceController::Init() {
    FeedbackButtonsChoiceController::Init();
    if (!verticalLayoutGroup)
        verticalLayoutGroup = engine::Handle<engine::VerticalLayoutGroup>(
            gameObject().GetComponentInChildren<engine::VerticalLayoutGroup>(true));
}

engine::Task<> QuizButtonsChoiceController::OnButtonAnswerPressed(engine::Button* button) {
    int index = IndexOf(button);
    if (index < 0) co_return;
    if (playSound) playSound("click");
    AnswerSubmitted(index);
}

void QuizButtonsChoiceController::ResetButtonsPositions() {
    // The layout is switched off while the buttons fly, since it would hold them in place;
    // enabling it lays them out again.
    if (auto* layout = verticalLayoutGroup.Get()) layout->SetEnabled(true);
}

engine::Tween QuizButtonsChoiceController::TweenButton(engine::Button& button, float duration) {
    // Flipped before use, so from -1 the first button goes right: at width 1080 to x 1620, the
    // next to -1620.
    side = -side;
    auto& rect = button.transform();
    auto target = rect.position();
    target.x = static_cast<float>(engine::Application::screenWidth()) * static_cast<float>(side) * 1.5f;
    auto tween = engine::TweenPosition(rect, target, duration);
    tween.SetEase([](float t) { return tiralo::Easing::Evaluate(tiralo::Ease::IN_BACK, t); });
    return tween;
}

}  // namespace kelvara::card_play
