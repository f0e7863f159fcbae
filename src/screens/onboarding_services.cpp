/*
 * Gathers the app-wide services that onboarding screens use, gives those screens shared helpers
 * for sound, the loading bar and waiting on game data, and registers their component types. The
 * sound helper and the wait reach the app through the view's Services(), while the load bar
 * helpers go straight to the overlay singleton. A service that is absent shows up as a null
 * pointer, which the helpers test before use.
 */
#include "screens/onboarding_services.h"

#include <stdexcept>

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "engine/scene/type_registry.h"
#include "model/game_state_model.h"
#include "notifications/notification_controller.h"
#include "screens/code_input_view.h"
#include "screens/profile_view.h"
#include "screens/scan_qr_code_view.h"
#include "screens/startup_logo_view.h"
#include "screens/ui_loading_overlay.h"
#include "screens/user_creation_view.h"
#include "screens/views_controller.h"
#include "screens/welcome_view.h"

namespace kelvara::screens {

OnboardingServices ContextServices() {
    OnboardingServices s;
    s.views = ViewsController::Current();
    auto* context = core::KelvaraAppContext::Instance();
    // With no app context, only views has been filled in; the other members keep their initial
    // state, so callers must check each pointer.
    if (!context) return s;
    s.gameState = core::IfCreated([&]() -> model::GameStateModel& { return context->GameStateModel(); });
    s.objectStorage =
        core::IfCreated([&]() -> dravel::ObjectStorageHelper& { return context->ObjectStorageHelper(); });
    s.gameDataStorage =
        core::IfCreated([&]() -> model::BackendGameDataStorage& { return context->GameDataStorage(); });
    s.userData = core::IfCreated(
        [&]() -> model::FileSystemUserDataStorage& { return context->FileSystemUserDataStorage(); });
    s.audio = core::IfCreated([&]() -> audio::IAudioProvider& { return context->AudioProvider(); });
    s.analytics = core::IfCreated([&]() -> server::KelvaraAnalytics& { return context->Analytics(); });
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

// Suspends until the game state exists and its Superpowers list is not empty. Yields false if the
// view went away meanwhile, in which case the caller must not touch its members after the
// co_await.
engine::Task<bool> OnboardingView::WaitForSuperpowers() {
    engine::Handle<OnboardingView> self(this);
    auto ready = engine::WaitUntil(
        [self] {
            // A dead view ends the wait here, before self is dereferenced below.
            if (!self) return true;
            // Fetched anew on each check, so no model pointer is held across the suspension.
            model::GameStateModel* model = self->Services().gameState;
            return model && !model->Superpowers.empty();
        },
        gameObject().destroyCancellationToken());
    co_await ready;
    co_return static_cast<bool>(self);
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
    RegisterProfileTypes();
}

}  // namespace kelvara::screens
