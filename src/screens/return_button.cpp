/*
 * Binds an on-screen button to one target view and fades it by driving the alpha of its image.
 * Activate rewires the click, switches the object on and starts a fade to 1; Deactivate starts a
 * fade to 0 that asks for the object to be switched off at its end. Both go through Fade and share
 * one cancellation source.
 */
#include "screens/return_button.h"

#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "screens/base_view.h"
#include "screens/views_controller.h"
#include "ui_toolkit/animation_runner.h"

namespace kelvara::screens {

engine::Button* ReturnButton::button() const {
    return gameObject().GetComponent<engine::Button>();
}
engine::Image* ReturnButton::image() const {
    return gameObject().GetComponent<engine::Image>();
}

void ReturnButton::Activate(BaseView* view) {
    if (auto* b = button()) {
        // Clears the earlier click handler first; otherwise one click would also activate the
        // views of earlier activations.
        b->onClick.RemoveAll();
        engine::Handle<BaseView> target = view ? engine::Handle<BaseView>(view) : engine::Handle<BaseView>();
        b->onClick.Add([target] {
            if (!target) {
                engine::Log::Warning("View is null.");
                return;
            }
            if (auto* views = ViewsController::Current()) views->Activate(target.Get());
        });
    }
    gameObject().SetActive(true);
    Fade(1, FadeInDuration, false).Forget();
}

void ReturnButton::Deactivate() {
    Fade(0, FadeOutDuration, true).Forget();
}

engine::Task<> ReturnButton::Fade(float to, float duration, bool hideAtEnd) {
    // A new fade replaces the running one, so a late fade-out never hides a shown button.
    fade_.Cancel();
    fade_ = engine::CancellationSource();
    engine::Handle<engine::SceneObject> object = gameObject().handle();
    engine::Image* img = image();
    if (!img) {
        // Without an image there is nothing to fade, so hiding happens at once.
        if (hideAtEnd) gameObject().SetActive(false);
        co_return;
    }
    engine::Handle<engine::Image> target(img);
    // Starts from the current alpha, so an interrupted fade goes on without a jump: from 0.4 to 1,
    // t = 0.5 gives 0.7.
    const float from = img->color().a;
    auto run = tiralo::AnimationRunner::Run(
        [target, from, to](float t) {
            if (!target) return;
            engine::Color c = target->color();
            c.a = from + (to - from) * t;
            target->SetColor(c);
        },
        duration, 0, {}, fade_.Token());
    co_await run;
    if (hideAtEnd && object) object->SetActive(false);
}

}  // namespace kelvara::screens
