#include "screens/onboarding_services.h"

#include <stdexcept>

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "engine/scene/type_registry.h"
#include "notifications/notification_controller.h"
#include "screens/code_input_view.h"
#include "screens/scan_qr_code_view.h"
#include "screens/startup_logo_view.h"
#include "screens/ui_loading_overlay.h"
#include "screens/user_creation_view.h"
#include "screens/views_controller.h"
#include "screens/welcome_view.h"

namespace kelvara::screens {

namespace {
// A service the context has not made yet is simply absent here.
template <class F>
auto Try(F get) -> decltype(&get()) {
    try {
        return &get();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}
}  // namespace

OnboardingServices ContextServices() {
    OnboardingServices s;
    s.views = ViewsController::Current();
    auto* context = core::KelvaraAppContext::Instance();
    if (!context) return s;
    s.gameState = Try([&]() -> model::GameStateModel& { return context->GameStateModel(); });
    s.objectStorage = Try([&]() -> dravel::ObjectStorageHelper& { return context->ObjectStorageHelper(); });
    s.gameDataStorage = Try([&]() -> model::BackendGameDataStorage& { return context->GameDataStorage(); });
    s.userData =
        Try([&]() -> model::FileSystemUserDataStorage& { return context->FileSystemUserDataStorage(); });
    s.audio = Try([&]() -> audio::IAudioProvider& { return context->AudioProvider(); });
    s.analytics = Try([&]() -> server::KelvaraAnalytics& { return context->Analytics(); });
    return s;
}

void OnboardingView::PlaySound(const char* name, bool pitchVariation) const {
    if (auto* audio = Services().audio) audio->Play(name, nullptr, false, 1, 1, false, pitchVariation);
}

void OnboardingView::ShowLoadBar() const {
    if (auto* overlay = UILoadingOverlay::Instance()) overlay->ShowLoadBar();
}

void OnboardingView::HideLoadBar() const {
    if (auto* overlay = UILoadingOverlay::Instance()) overlay->HideLoadBar();
}

void RegisterOnboardingTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterComponent<StartupLogoView>(StartupLogoView::kFullTypeName);
    r.RegisterComponent<WelcomeView>(WelcomeView::kFullTypeName);
    r.RegisterComponent<CodeInputView>(CodeInputView::kFullTypeName);
    r.RegisterComponent<ScanQRCodeView>(ScanQRCodeView::kFullTypeName);
    r.RegisterComponent<UserCreationView>(UserCreationView::kFullTypeName);
    r.RegisterComponent<AvatarData>(AvatarData::kFullTypeName);
    r.RegisterComponent<notifications::NotificationController>(
        notifications::NotificationController::kFullTypeName);
}

}  // namespace kelvara::screens
