/*
 * Moves or fades a screen in and out. DoTransition picks a private coroutine from transitionType
 * and the requested state, and that coroutine drives AnimationRunner and completes when its run
 * does. Position, scale and opacity are written directly to this object's rect and canvas group.
 * The start values are fixed, so a transition begins from its own first frame and not from where
 * an interrupted one stopped.
 */
#include "ui_toolkit/screen_transition_controller.h"

#include <stdexcept>
#include <string>

#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "ui_toolkit/animation_functions.h"
#include "ui_toolkit/animation_runner.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/timings.h"

namespace tiralo {

namespace {

template <class E>
E EnumField(const engine::Fields& f, std::string_view key, E def) {
    // No range check is made: an unknown number is stored as it is, and for the type and the sides
    // it shows up later as out_of_range, when a transition needs it.
    return static_cast<E>(f.GetInt(key, static_cast<int>(def)));
}

}  // namespace

void ScreenTransitionController::LoadFields(const engine::Fields& f) {
    transitionType = EnumField(f, "transitionType", transitionType);
    startSide = EnumField(f, "startSide", startSide);
    endSide = EnumField(f, "endSide", endSide);
    startEase = EnumField(f, "startEase", startEase);
    endEase = EnumField(f, "endEase", endEase);
}

engine::CanvasGroup& ScreenTransitionController::canvasGroup() {
    if (!canvasGroup_) {
        canvasGroup_ = CachedSceneObject().GetComponent<engine::CanvasGroup>();
        if (!canvasGroup_) canvasGroup_ = CachedSceneObject().AddComponent<engine::CanvasGroup>();
    }
    return *canvasGroup_;
}

engine::Canvas* ScreenTransitionController::canvas() {
    return CachedSceneObject().GetComponent<engine::Canvas>();
}

engine::Vector2 ScreenTransitionController::PositionOfSide(Side side) const {
    // The fallback size serves while there is no master canvas. A side lies one full size from the
    // centre: with 1080 by 1920, RIGHT is {1080, 0} and TOP is {0, 1920}, as y grows upwards.
    engine::Vector2 size{1080, 1920};
    if (auto* master = MasterCanvas::Instance()) size = master->Size();
    switch (side) {
        case Side::LEFT:
            return {-size.x, 0};
        case Side::RIGHT:
            return {size.x, 0};
        case Side::TOP:
            return {0, size.y};
        case Side::BOTTOM:
            return {0, -size.y};
    }
    throw std::out_of_range("side");
}

engine::Task<> ScreenTransitionController::DoTransition(TransitionState state,
                                                        std::function<void()> callback) {
    // This is a plain function and not a coroutine, so an unknown type or side throws at the call
    // itself and not when the task is awaited.
    const bool show = state == TransitionState::SHOW;
    switch (transitionType) {
        case TransitionType::MOVE:
            // A show ends at the centre and a hide starts there: with sides RIGHT and LEFT and a
            // width of 1080, x goes from 1080 to 0, and later from 0 to -1080.
            if (show) return Move(PositionOfSide(startSide), {0, 0}, startEase, std::move(callback));
            return Move({0, 0}, PositionOfSide(endSide), endEase, std::move(callback));
        case TransitionType::FADE:
            return show ? FadeShow(std::move(callback)) : FadeHide(std::move(callback));
        case TransitionType::FADE_THROUGH:
            return show ? FadeThroughShow(std::move(callback)) : FadeThroughHide(std::move(callback));
    }
    throw std::out_of_range("transitionType");
}

engine::Task<> ScreenTransitionController::Move(engine::Vector2 from, engine::Vector2 to, Ease ease,
                                                std::function<void()> callback) {
    engine::RectTransform* rect = &CachedRectTransform();
    // The step holds a raw pointer to the rect, so the run is given the object's destroy token to
    // tie it to the object's lifetime.
    auto run = AnimationRunner::Run(
        [rect, from, to, ease](float t) { AnimationFunctions::LerpPosition(*rect, from, to, ease, t); },
        MoveDuration, 0, std::move(callback), CachedSceneObject().destroyCancellationToken());
    co_await run;
}

engine::Task<> ScreenTransitionController::FadeShow(std::function<void()> callback) {
    engine::RectTransform* rect = &CachedRectTransform();
    engine::CanvasGroup* group = &canvasGroup();
    auto cancel = CachedSceneObject().destroyCancellationToken();
    // Scale and opacity start together; the longer opacity run decides the end.
    auto scale = AnimationRunner::Run(
        [rect](float t) {
            AnimationFunctions::LerpScale(*rect, TransformsValues::FadeInComeScale, engine::Vector3::one(),
                                          Ease::OUT_0_IN_80, t);
        },
        Timings::FadeInScaleDuration, 0, {}, cancel);
    auto alpha = AnimationRunner::Run(
        [group](float t) { AnimationFunctions::LerpAlpha(*group, 0, 1, Ease::LINEAR, t); },
        Timings::FadeInDuration, 0, {}, cancel);
    auto both = engine::WhenAll(std::move(scale), std::move(alpha));
    co_await both;
    // Neither run is given the callback, as each knows only its own end; it is called once here,
    // after both.
    if (callback) callback();
}

engine::Task<> ScreenTransitionController::FadeHide(std::function<void()> callback) {
    engine::CanvasGroup* group = &canvasGroup();
    // Only the opacity changes, so the scale stays as it was before the hide.
    auto run = AnimationRunner::Run(
        [group](float t) { AnimationFunctions::LerpAlpha(*group, 1, 0, Ease::LINEAR, t); },
        Timings::FadeOutDuration, 0, std::move(callback), CachedSceneObject().destroyCancellationToken());
    co_await run;
}

engine::Task<> ScreenTransitionController::FadeThroughShow(std::function<void()> callback) {
    engine::RectTransform* rect = &CachedRectTransform();
    engine::CanvasGroup* group = &canvasGroup();
    // One run drives opacity and scale on the same curve, so they end together and the callback
    // can go straight to the runner, unlike in FadeShow. The delay applies to both.
    auto run = AnimationRunner::Run(
        [rect, group](float t) {
            AnimationFunctions::LerpAlpha(*group, 0, 1, Ease::OUT_0_IN_80, t);
            AnimationFunctions::LerpScale(*rect, TransformsValues::FadeThroughInComeScale,
                                          engine::Vector3::one(), Ease::OUT_0_IN_80, t);
        },
        Timings::FadeThroughInDuration, Timings::FadeThroughInDelay, std::move(callback),
        CachedSceneObject().destroyCancellationToken());
    co_await run;
}

engine::Task<> ScreenTransitionController::FadeThroughHide(std::function<void()> callback) {
    engine::CanvasGroup* group = &canvasGroup();
    auto run = AnimationRunner::Run(
        [group](float t) { AnimationFunctions::LerpAlpha(*group, 1, 0, Ease::OUT_40_IN_0, t); },
        Timings::FadeThroughOutDuration, 0, std::move(callback),
        CachedSceneObject().destroyCancellationToken());
    co_await run;
}

}  // namespace tiralo
