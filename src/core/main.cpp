/*
 * Brings the program from a loaded scene to its first screen, then serves the developer panel.
 * Start launches Run, which awaits Init and then calls StartGame. Init looks up the context's
 * scene object and sets up the services, and later steps reach them through
 * KelvaraAppContext::Instance(). The started_ flag is set at the very end and keeps Update idle
 * until then.
 */
#include "core/main.h"

#include <stdexcept>

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "core/config.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "engine/ui/selectable.h"
#include "localization/localization_provider.h"
#include "localization/text_binding.h"
#include "model/file_system_user_data_storage.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "model/stored_settings_x.h"
#include "notifications/cloud_push_provider.h"
#include "notifications/push_notification_controller.h"
#include "notifications/tutorial_controller.h"
#include "notifications/tutorial_hints_controller.h"
#include "object_storage/object_storage_helper.h"
#include "screens/master_canvas_setup.h"
#include "screens/startup_logo_view.h"
#include "screens/views_controller.h"
#include "screens/welcome_view.h"
#include "server/connectivity.h"
#include "server/data_provider.h"
#include "server/metric_events.h"

namespace kelvara::core {

// Does not wait for the sequence, so frames, and with them Update, can run while start-up is
// suspended at a co_await.
void Main::Start() {
    Run().Forget();
}

engine::Task<void> Main::Run() {
    co_await Init();
    StartGame();
}

// The order matters: service constructors read their settings from the configuration, so that
// comes first, and the texts are awaited before the views are set up. A step that throws skips all
// the later ones.
engine::Task<void> Main::Init() {
    // 1. The photo-saving switches default to on; a player's own choice is kept.
    model::StoredSettingsX::SetPhotoSavingDefaults();

    // 2. From the master canvas: the pop-up ("PopUpCanvas/PopUp"), the bottom navigation menu
    //    ("BottomNavigationMenu") and the loading overlay ("LoadBarCanvas"), then the loading
    //    bar is shown.
    screens::InitMasterCanvas();
    // Both functions look the overlay up when called, so showing or hiding the bar does nothing if
    // the overlay is gone.
    server::OverlayController::SetLoadingBar(
        [] {
            if (auto* bar = screens::UILoadingOverlay::Instance()) bar->ShowLoadBar();
        },
        [] {
            if (auto* bar = screens::UILoadingOverlay::Instance()) bar->HideLoadBar();
        });

    // 3. The context's object (and the connectivity watch on "Configuration/CheckInternet").
    engine::SceneObject* appContext = scene().Find("AppContext", true);
    // These checks come before the configuration and services are initialised, so a wrongly built
    // scene stops here with an error naming the missing piece.
    if (!appContext) throw std::runtime_error("No scene object named AppContext");
    appContext_ = appContext->handle();
    auto* context = appContext->GetComponent<KelvaraAppContext>();
    auto* config = appContext->GetComponent<core::Config>();
    if (!context) throw std::runtime_error("No KelvaraAppContext component on AppContext");
    if (!config) throw std::runtime_error("No Config component on AppContext");
    engine::SceneObject* checkObject = scene().Find("Configuration/CheckInternet", true);
    auto* checkInternet = checkObject ? checkObject->GetComponent<server::CheckInternet>() : nullptr;
    // The connectivity watch is required, unlike the push controller in Init3rdPartyPlugins, which
    // may be missing from the scene.
    if (!checkInternet) throw std::runtime_error("No CheckInternet component on Configuration/CheckInternet");

    // 4. Configuration assets.
    config->Init();
    // 5. Services, in their order.
    context->Init();

    // 6.
    checkInternet->Init();
    // 7.
    context->LocalizationManager().Init();
    // 8. Every fixed text, then every drop-down, inactive ones included.
    localization::InitAllBindings();
    // 9.
    co_await context->LoadLocalization();
    // 10.
    context->ObjectStorageHelper().Init();
    // 11.
    context->Views().Init();
    // Leaves no view active, so that the screen StartGame activates is the one that shows.
    context->Views().DeactivateAllViews();
    // 12.
    context->TutorialController().Init();
    context->TutorialHintsController().Init();

    // 13.
    co_await Init3rdPartyPlugins();
    // 14.
    if (auto* overlay = screens::UILoadingOverlay::Instance()) overlay->HideLoadBar();
    // 15.
    engine::Time::SetTargetFrameRate(300);
    // 16.
    appContext_.Reset();
}

// Needs the context and its services in place, as they are at step 13 of Init, because Instance()
// is used here directly.
engine::Task<void> Main::Init3rdPartyPlugins() {
    co_await KelvaraAppContext::Instance()->CloudPush().Init();
    // The hosted push service, when the scene has its controller.
    if (auto* object = scene().Find("Configuration/PushNotificationController", true))
        if (auto* push = object->GetComponent<notifications::PushNotificationController>()) push->Init();
    KelvaraAppContext::Instance()->AudioProvider().Initialize();
    // The card-play timer ticks on the slow update.
    engine::Timing::Instance().SetSlowUpdateInterval(1.0f);
    co_return;
}

// Checks the two services separately, so one that is ready is left alone. The localization load is
// not awaited: this can return before the texts are there.
void Main::ReloadData() {
    auto* context = KelvaraAppContext::Instance();
    if (!context) return;
    if (!context->LocalizationManager().IsReady()) context->LoadLocalization([](bool) {}).Forget();
    if (!context->DataProvider().IsReady()) context->DataProvider().Reload();
}

// One key does both jobs: with the panel active F12 hides it, otherwise it opens it and wires its
// close button.
void Main::Update() {
    if (!started_ || !engine::Application::isDeveloperBuild()) return;
    if (!engine::Input::GetKeyDown(engine::KeyCode::F12)) return;
    // The panel may be null: opening is still requested below, and only the wiring of the button
    // is skipped.
    auto* panel = scene().Find("MainCanvas/PauseMenu", true);
    if (panel && panel->activeSelf()) {
        KelvaraAppContext::Instance()->DataProvider().ShowPauseMenu(false);
        return;
    }
    ShowPauseMenu();
    if (panel)
        if (auto* close = panel->Find("Content/CloseButton"))
            if (auto* button = close->GetComponent<engine::Button>()) {
                // This runs at each opening by F12. Without the clearing, the third opening would
                // leave three handlers on the button. It also drops handlers added in code
                // elsewhere.
                button->onClick.RemoveAll();
                button->onClick.Add([] {
                    if (auto* c = KelvaraAppContext::Instance()) c->DataProvider().ShowPauseMenu(false);
                });
            }
}

void Main::ShowPauseMenu() {
    auto* context = KelvaraAppContext::Instance();
    if (!context) return;
    context->AudioProvider().Play("click");
    context->DataProvider().ShowPauseMenu(true);
}

// Relies on Init having completed, since the services used below come from the context.
void Main::StartGame() {
    auto* context = KelvaraAppContext::Instance();
    if (!context) throw std::logic_error("StartGame before the context exists");
    // 1. The metric service gets the context it needs for its endpoint, so the event is sent.
    auto* metric = server::MetricEvent::Instance();
    // The address and the database are fetched when the metric service calls these functions, not
    // at this point.
    metric->SetContext(server::MetricEventContext{
        [] { return KelvaraAppContext::Instance()->Config().BackendConnection().WebApiBaseUrl; },
        [] { return KelvaraAppContext::Instance()->GameDataStorage().GameData()->Database(); }});
    metric->Track("session_start", server::MetricParameters{{"version", std::int64_t(1)}});
    // 2.
    engine::files::CreateDirectories(context->FileSystemUserDataStorage().LocalCacheFolder);
    // 3.
    context->GameDataStorage().GameData();
    // 4. The start-up logo screen when a logo is there, else the welcome screen.
    auto& views = context->Views();
    auto* logo = views.GetView<screens::StartupLogoView>();
    // Either a missing view or a missing logo file leads to the welcome screen.
    if (logo && logo->LogoFileExists())
        views.Activate<screens::StartupLogoView>();
    else
        views.Activate<screens::WelcomeView>();
    // Set last, so an exception in any step above leaves the F12 handling off.
    started_ = true;
}

}  // namespace kelvara::core
