// kelvara: the client. A window with phone proportions, or headless on virtual time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_provider.h"
#include "client_options.h"
#include "core/config.h"
#include "core/register_core_types.h"
#include "core/system_language.h"
#include "engine/audio/audio.h"
#include "engine/http/http_transport.h"
#include "engine/async/task.h"
#include "engine/time/timing.h"
#include "engine/input/event_system.h"
#include "engine/media/camera.h"
#include "engine/render/frame_stats.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/ui/input_script.h"
#include "engine/ui/ui_types.h"
#include "card_play/base_card.h"
#include "card_play/hand_view.h"
#include "card_play/card_play_view.h"
#include "localization/localization_provider.h"
#include "object_storage/object_storage_helper.h"
#include "screens/onboarding_services.h"
#include "screens/views_controller.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace {

using kelvara::app::ClientOptions;


int Run(const ClientOptions& o) {
    if (!o.logFile.empty() && !engine::Log::SetLogFile(o.logFile)) {
        std::cerr << "kelvara: --log-file: cannot open " << o.logFile << "\n";
        return 2;
    }
    std::unique_ptr<engine::InputScript> script;
    if (!o.script.empty()) {
        std::string error;
        script = engine::InputScript::Load(o.script, &error);
        if (!script) {
            std::cerr << "kelvara: --script: " << error << "\n";
            return 2;
        }
        if (!o.screenshotDir.empty()) script->SetScreenshotDir(o.screenshotDir);
        if (!o.signalDir.empty()) script->SetSignalDir(o.signalDir);
    }
    if (!o.dataDir.empty()) engine::PersistentFolder::SetPath(o.dataDir);
    if (!o.cameraImage.empty())
        engine::Camera::SetBackend(std::make_shared<engine::ImageFileCameraBackend>(
            std::vector<std::filesystem::path>{o.cameraImage}));
    if (!o.resources.empty()) engine::Resources::SetRoot(o.resources);
    if (!o.systemLanguage.empty()) {
        kelvara::core::SetSystemLanguageOverride(o.systemLanguage);
    }

    kelvara::core::DeploymentOverrides overrides = kelvara::core::DeploymentOverrides::FromEnvironment();
    overrides.serverUrl = o.serverUrl;
    overrides.storageUrl = o.storageUrl;
    kelvara::core::Config::SetDeploymentOverrides(overrides);

    if (o.headless) setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound device is needed, nor wanted
    kelvara::core::RegisterAllTypes();

    engine::FrameLoop& loop = engine::FrameLoop::Instance();
    std::shared_ptr<engine::VirtualWallClock> virtualClock;
    if (!o.headless && o.seed) engine::Random::Seed(*o.seed);
    if (o.headless) {
        // The same chances every run (a first avatar, text effects), as with time below.
        engine::Random::Seed(o.seed.value_or(20261225));
        // Virtual time: the wall clock moves with the fixed frame steps, so runs repeat exactly.
        virtualClock = std::make_shared<engine::VirtualWallClock>(std::chrono::system_clock::now());
        engine::WallClock::Set(virtualClock);
        loop.SetVirtualWallClock(virtualClock);
    }

    engine::Scene scene;
    scene.Hook();
    engine::StoredSettings::HookFrameLoop();
    engine::EventSystem::Instance().SetSdlEventsEnabled(!o.headless);
    engine::EventSystem::Instance().Hook();
    engine::RendererOptions renderOptions;
    renderOptions.headless = o.headless;
    renderOptions.backend = o.renderer == "software"      ? engine::RenderBackend::Software
                            : o.renderer == "accelerated" ? engine::RenderBackend::Accelerated
                                                          : engine::RenderBackend::Auto;
    if (!engine::RenderSystem::Instance().Start(renderOptions)) {
        std::cerr << "kelvara: cannot start the renderer" << (o.renderer == "accelerated" ? " (--renderer accelerated)" : "")
                  << "\n";
        return 1;
    }
    engine::Log::Info("Drawing with the " + engine::RenderSystem::Instance().renderer()->BackendName() + " renderer");
    if (!engine::Resources::LoadScene("Scenes/Main", &scene)) {
        std::cerr << "kelvara: cannot load the main scene from " << engine::Resources::Root().string()
                  << "\n";
        engine::RenderSystem::Instance().Stop();
        return 1;
    }

    // The script ends the run with its own exit code (0 passed, 1 failed).
    if (script) {
        engine::InputScript::Callbacks callbacks;
        using kelvara::screens::ViewsController;
        callbacks.isScreenShown = [](const std::string& viewType) {
            const std::string shown = ViewsController::CurrentScreenName();
            return !shown.empty() && shown == viewType;
        };
        callbacks.currentScreen = []() -> std::string {
            const std::string shown = ViewsController::CurrentScreenName();
            return shown.empty() ? std::string("no screen") : shown;
        };
        callbacks.background = [] { engine::Application::SetPaused(true); };
        callbacks.foreground = [] { engine::Application::SetPaused(false); };
        script->SetCallbacks(std::move(callbacks));
        script->Hook();
    }

    // Without a script, a screenshot directory keeps a picture of every screen the client shows
    // (half a second after it opens, when its transition has ended).
    int watchHook = 0;
    if (!script && !o.screenshotDir.empty()) {
        struct Watch {
            std::string shown;
            double since = 0;
            bool saved = true;
            int count = 0;
        };
        auto watch = std::make_shared<Watch>();
        std::string dir = o.screenshotDir;
        watchHook = loop.AddHook(engine::FramePhase::EndOfFrame, [watch, dir] {
            std::string name = kelvara::screens::ViewsController::CurrentScreenName();
            if (name != watch->shown) {
                watch->shown = name;
                watch->since = engine::Time::unscaledTime();
                watch->saved = name.empty();
                if (!name.empty()) engine::Log::Info("Showing " + name);
            }
            if (!watch->saved && engine::Time::unscaledTime() - watch->since >= 0.5) {
                watch->saved = true;
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "%02d-", ++watch->count);
                engine::RenderSystem::Instance().SaveScreenshot(dir + "/" + prefix + name + ".png");
            }
        });
    }

    // On virtual time an answer lands in the frame after its request, never in the same one when
    // the machine happens to be slow between starting it and the frame's pump.
    if (o.headless) engine::HttpTransport::Shared().SetHoldNewAnswers(true);
    engine::FrameStats stats;
    if (o.stats) stats.Start();
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!loop.QuitRequested()) {
        float dt;
        if (o.headless) {
            dt = static_cast<float>(o.fixedDt);
            // Virtual time stands still while requests are under way, so an answer arrives at the
            // same frame on a fast or a slow machine. A peer that hangs holds a frame for at most
            // kHoldSeconds; the request's own time-outs then end it.
            constexpr double kHoldSeconds = 30;
            if (engine::HttpTransport::Shared().Active() > 0)
                engine::HttpTransport::Shared().WaitForTransfers(kHoldSeconds);
        } else {
            // Real time, paced to the target frame rate (60 until start-up raises it).
            int fps = engine::Time::targetFrameRate() > 0 ? engine::Time::targetFrameRate() : 60;
            auto next =
                last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
            std::this_thread::sleep_until(next);
            auto now = Clock::now();
            dt = std::min(std::chrono::duration<float>(now - last).count(), 0.25f);  // a stall is not a leap
            last = now;
        }
        loop.RunFrame(dt);
        if (o.quitAfter && engine::Time::unscaledTime() >= *o.quitAfter) loop.RequestQuit(0);
    }
    if (script) script->Unhook();  // a failure has been logged with what was expected and found
    if (watchHook) loop.RemoveHook(watchHook);
    if (o.stats) std::cout << "kelvara: frame stats: " << stats.Summary() << "\n";
    engine::StoredSettings::Save();
    // Waits still pending at the end (transitions, timers) are released, not leaked.
    engine::Scheduler::Instance().Reset();
    engine::Timing::Instance().Reset();
    engine::RenderSystem::Instance().Stop();
    return loop.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kelvara::app::ParseOutcome parsed = kelvara::app::ParseClientOptions(args);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitCode;
    }
    return Run(*parsed.options);
}
