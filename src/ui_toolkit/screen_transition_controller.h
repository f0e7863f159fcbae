#pragma once
// ScreenTransitionController: the show and hide animation of a screen or panel, beside its
// BaseView. Every animation runs through AnimationRunner on the toolkit's curves.
#include <cstdint>
#include <functional>

#include "core/base_behaviour.h"
#include "engine/async/task.h"
#include "engine/scene/math.h"
#include "ui_toolkit/easing.h"

namespace engine {
class CanvasGroup;
class Canvas;
}  // namespace engine

namespace tiralo {

class ScreenTransitionController : public kelvara::core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.ScreenTransitionController";

    enum class TransitionType : std::int32_t { MOVE = 0, FADE = 1, FADE_THROUGH = 2 };
    enum class Side : std::int32_t { LEFT = 0, RIGHT = 1, TOP = 2, BOTTOM = 3 };
    enum class TransitionState : std::int32_t { SHOW = 0, HIDE = 1 };

    static constexpr float MoveDuration = 0.35f;

    TransitionType transitionType = TransitionType::FADE_THROUGH;
    Side startSide = Side::RIGHT;
    Side endSide = Side::LEFT;
    Ease startEase = Ease::STANDARD;
    Ease endEase = Ease::STANDARD;

    // Completes when the animation ends; `callback` runs at its end. A type outside the
    // enumeration throws std::out_of_range naming "transitionType".
    engine::Task<> DoTransition(TransitionState transitionState, std::function<void()> callback = {});
    // Where a moving screen starts or ends, from the root surface's size.
    engine::Vector2 PositionOfSide(Side side) const;

    // The object's opacity group (added when the object has none) and drawing surface.
    engine::CanvasGroup& canvasGroup();
    engine::Canvas* canvas();

    void LoadFields(const engine::Fields& fields) override;

private:
    engine::Task<> Move(engine::Vector2 from, engine::Vector2 to, Ease ease, std::function<void()> callback);
    engine::Task<> FadeShow(std::function<void()> callback);
    engine::Task<> FadeHide(std::function<void()> callback);
    engine::Task<> FadeThroughShow(std::function<void()> callback);
    engine::Task<> FadeThroughHide(std::function<void()> callback);

    engine::CanvasGroup* canvasGroup_ = nullptr;
};

}  // namespace tiralo
