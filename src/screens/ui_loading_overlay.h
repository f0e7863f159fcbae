#pragma once
// UILoadingOverlay: the loading bar shown while the game waits for the server. It is drawn only
// when it is still wanted 0.2 s after it was asked for, so short waits never flash it.
#include "core/app_component.h"
#include "core/sole_instance.h"
#include "engine/async/task.h"

namespace engine {
class Animator;
class Canvas;
class CanvasGroup;
}  // namespace engine

namespace kelvara::screens {

class UILoadingOverlay : public core::SoleInstance<UILoadingOverlay>, public core::IAppComponent {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.UILoadingOverlay";
    static constexpr const char* kLoadingState = "Loading";

    float ignoreOverlayIfActiveLessThanSeconds = 0.2f;
    bool loadingOverlayActive = false;

    static UILoadingOverlay* Instance() { return s_current ? s_current.Get() : SoleInstance::Instance(); }

    void Init() override;
    void ShowLoadBar();
    void HideLoadBar();
    // Whether the overlay is drawn (and blocks touches) now.
    bool IsDrawn() const;

    void LoadFields(const engine::Fields& fields) override;

protected:
    void Awake() override;

private:
    engine::Task<> DelayedShow();
    void SetDrawn(bool drawn);

    static inline engine::Handle<UILoadingOverlay> s_current;
    bool drawn_ = false;
};

}  // namespace kelvara::screens
