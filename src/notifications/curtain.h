#pragma once
// Curtain: a full-screen or full-area image that fades in and out and reports taps (the pop-up's
// dimming, the card screens' pause and confirmation backgrounds, the level-up effect).
#include <functional>

#include "engine/input/event_system.h"
#include "engine/scene/component.h"
#include "engine/services/event.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
}

namespace kelvara::notifications {

class Curtain : public engine::Component, public engine::IPointerClickHandler {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.UIElements.Curtain";

    engine::Event<> FadingInFinished;
    engine::Event<> FadingOutFinished;
    engine::Event<> onClick;

    // Shown, not catching touches, opacity 0 (true) or 1.
    void Activate(bool initalizeFullTransparent);
    void SetAlphaOfCurtain(float newAlpha);
    // Catches touches, fades to 1, then FadingInFinished and the callback.
    void FadeIn(float duration, std::function<void()> userCallback = {});
    // Stops catching touches, fades to 0, then FadingOutFinished; stays shown.
    void FadeOut(float duration);
    void FadingInCurtainFinished();
    void FadingOutCurtainFinished();

    void OnPointerClick(engine::PointerEventData& eventData) override;

    engine::Image* image() const;
    float alpha() const;

private:
    engine::Tween fade_;
};

}  // namespace kelvara::notifications
