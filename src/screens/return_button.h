#pragma once
// ReturnButton: the on-screen way back (top left), bound on each activation to the screen that
// was shown before.
#include "core/sole_instance.h"
#include "engine/async/task.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace kelvara::screens {

class BaseView;

class ReturnButton : public core::SoleInstance<ReturnButton> {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ReturnButton";
    static constexpr float FadeInDuration = 0.175f;
    static constexpr float FadeOutDuration = 0.135f;

    void Activate(BaseView* view);
    void Deactivate();

    engine::Button* button() const;
    engine::Image* image() const;

private:
    engine::Task<> Fade(float to, float duration, bool hideAtEnd);
    engine::CancellationSource fade_;
};

}  // namespace kelvara::screens
