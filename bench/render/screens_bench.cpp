// The real screens drawn every frame at 540 x 960 with the software renderer: the client's
// main scene in this process against a reference server in this process (real HTTP on
// loopback), brought to each screen by an input script, then one frame of the frame loop
// (update, layout) and one drawn frame per iteration. Each screen's drawn frame is reported
// against the 1.1 ms goal and as a ratio to a copy of a whole frame's pixels measured in the
// same run (the least a frame that redraws everything can cost). The demo images come from
// this process too, served path-style as the object store serves them. At the end of each
// screen its last frame, drawn in parts, is compared with one drawn whole (pixels_off), and
// written as <screen>.png into the folder KELVARA_BENCH_SHOTS names, if it names one.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "content_pack.h"
#include "core/config.h"
#include "core/register_core_types.h"
#include "demo_images.h"
#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/input/event_system.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "engine/ui/input_script.h"
#include "game_service.h"
#include "http_server.h"
#include "screens/views_controller.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60;

// Brings the client from a fresh start to each measured screen.
const char* const kToWelcome = R"(
wait-screen WelcomeView 30
wait 2
)";
const char* const kToHand = R"(
tap MasterCanvas/WelcomeView/Content/NewGameButton
wait-screen CodeInputView
wait 1
type MasterCanvas/CodeInputView/Content/Card/CodeInput sunrise
tap MasterCanvas/CodeInputView/Content/ContinueButton
wait-screen UserCreationView
wait 2
type MasterCanvas/UserCreationView/Content/NameInput Katherine
tap MasterCanvas/UserCreationView/Content/Terms/Toggle
tap MasterCanvas/UserCreationView/Content/ContinueButton
wait-screen HandView 20
wait 3
tap MasterCanvas/PopUpCanvas/PopUp/Window/OkayButton
wait 2
)";
const char* const kToCardPlay = R"(
tap MasterCanvas/HandView/CardHand/cardHandItem_2
wait 1
drag MasterCanvas/HandView/CardHand/cardHandItem_2 0 600 1
wait-screen CardPlayView
wait 1.5
)";

// The client as app/main.cpp starts it headless, at 540 x 960.
class Client {
public:
    Client() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("kelvara-bench-screens-" + std::to_string(rd()));
        std::filesystem::create_directories(dir_ / "data");
        kelvara::devserver::GameService::Options options;
        options.databasePath = (dir_ / "devserver.db").string();
        service_ = std::make_unique<kelvara::devserver::GameService>(
            kelvara::devserver::LoadContentPack(KELVARA_DEMO_CONTENT), options);
        server_ = std::make_unique<kelvara::devserver::HttpServer>(*service_, nullptr);
        const int port = server_->Bind("127.0.0.1", 0);
        server_->Start();
        // The demo images served path-style as the object store serves them, so the faces
        // show their illustrations and the screens their avatars and logos.
        for (auto& o : kelvara::devserver::RenderDemoImages(service_->Content()))
            objects_[o.key] = std::move(o);
        store_.Get(R"(/kelvara/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            auto it = objects_.find(req.matches[1].str());
            if (it == objects_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(reinterpret_cast<const char*>(it->second.bytes.data()), it->second.bytes.size(),
                            it->second.contentType.c_str());
        });
        store_.Get("/kelvara/?", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string prefix = req.get_param_value("prefix");
            std::string xml =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult><Name>kelvara</Name>";
            for (const auto& [key, o] : objects_)
                if (key.rfind(prefix, 0) == 0)
                    xml += "<Contents><Key>" + key + "</Key><Size>" + std::to_string(o.bytes.size()) +
                           "</Size></Contents>";
            xml += "<IsTruncated>false</IsTruncated></ListBucketResult>";
            res.set_content(xml, "application/xml");
        });
        const int storePort = store_.bind_to_any_port("127.0.0.1");
        storeThread_ = std::thread([this] { store_.listen_after_bind(); });

        engine::PersistentFolder::SetPath(dir_ / "data");
        kelvara::core::DeploymentOverrides overrides;
        overrides.serverUrl = "http://127.0.0.1:" + std::to_string(port) + "/api/";
        overrides.storageUrl = "http://127.0.0.1:" + std::to_string(storePort);
        kelvara::core::Config::SetDeploymentOverrides(overrides);
        kelvara::core::RegisterAllTypes();
        scene_.Hook();
        engine::StoredSettings::HookFrameLoop();
        engine::EventSystem::Instance().SetSdlEventsEnabled(false);
        engine::EventSystem::Instance().Hook();
        engine::RendererOptions ro;
        ro.headless = true;
        ro.width = 540;
        ro.height = 960;
        ok_ = engine::RenderSystem::Instance().Start(ro) &&
              engine::Resources::LoadScene("Scenes/Main", &scene_);
        engine::RenderSystem::Instance().SetDrawEachFrame(false);
    }
    ~Client() {
        scene_.Unload();
        engine::Scheduler::Instance().Reset();
        engine::Timing::Instance().Reset();
        engine::RenderSystem::Instance().Stop();
        engine::EventSystem::Instance().Unhook();
        scene_.Unhook();
        server_.reset();
        service_.reset();
        store_.stop();
        storeThread_.join();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }

    // Plays a script to its end; false (with the reason) when it fails.
    bool Play(const char* text, std::string* failure) {
        auto script = engine::InputScript::Parse(text, "bench", failure);
        if (!script) return false;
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
        script->SetCallbacks(std::move(callbacks));
        auto last = Clock::now();
        script->Hook();
        while (script->status() == engine::InputScript::Status::Running) {
            // A frame lasts its real length while the server is answering, as headless runs do.
            if (engine::HttpTransport::Shared().Active() > 0)
                std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
            last = Clock::now();
            engine::FrameLoop::Instance().RunFrame(kFrame);
        }
        script->Unhook();
        if (script->status() != engine::InputScript::Status::Passed) {
            *failure = script->failure();
            return false;
        }
        return true;
    }

    // The centre of an object in screen pixels (y up), for pointer input.
    engine::Vector2 Centre(const std::string& path) {
        engine::SceneObject* o = scene_.Find(path);
        if (!o) return {270, 300};
        return o->transform().LocalToWorld(o->transform().rect().center());
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<kelvara::devserver::GameService> service_;
    std::unique_ptr<kelvara::devserver::HttpServer> server_;
    std::map<std::string, kelvara::devserver::DemoObject> objects_;
    httplib::Server store_;
    std::thread storeThread_;
    engine::Scene scene_;
    bool ok_ = false;
};

// One client for all screens, brought forward screen by screen: each benchmark plays the
// scripts from where the client is to its screen, so any of them also runs alone. The client
// is dropped at the end of main, while the services it uses still exist.
std::unique_ptr<Client>& ClientSlot() {
    static std::unique_ptr<Client> client;
    return client;
}
Client& TheClient() {
    auto& client = ClientSlot();
    if (!client) {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);  // the table, not the client's story
        client = std::make_unique<Client>();
    }
    return *client;
}

enum class Stage { Fresh, Welcome, Hand, CardPlay };
Stage reached = Stage::Fresh;

// Plays the scripts up to `target`, then `then` if given.
bool Reach(benchmark::State& state, Stage target, const char* then = nullptr) {
    static const char* const kScripts[] = {nullptr, kToWelcome, kToHand, kToCardPlay};
    std::string failure;
    Client& c = TheClient();
    if (!c.ok()) {
        state.SkipWithError("the client did not start");
        return false;
    }
    if (reached > target) {
        state.SkipWithError("the client has gone past this screen; run it on its own");
        return false;
    }
    while (reached < target) {
        const Stage next = static_cast<Stage>(static_cast<int>(reached) + 1);
        if (!c.Play(kScripts[static_cast<int>(next)], &failure)) {
            state.SkipWithError(("cannot reach the screen: " + failure).c_str());
            return false;
        }
        reached = next;
    }
    if (then && !c.Play(then, &failure)) {
        state.SkipWithError(("cannot reach the screen: " + failure).c_str());
        return false;
    }
    return true;
}

// One frame: the frame loop (update, layout) and the drawn frame, timed apart.
void Frames(benchmark::State& state, const char* screen, const std::function<void(int)>& input = {}) {
    auto& render = engine::RenderSystem::Instance();
    render.RenderFrame();
    const int64_t drawnBefore = render.FramesDrawn();
    double loopSeconds = 0, drawSeconds = 0;
    std::vector<double> drawn;  // each frame's, for the median (a shared machine's hiccups skew the mean)
    drawn.reserve(static_cast<size_t>(state.max_iterations));
    int frame = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (input) input(frame);
        engine::FrameLoop::Instance().RunFrame(kFrame);
        auto t1 = Clock::now();
        render.RenderFrame();
        auto t2 = Clock::now();
        loopSeconds += std::chrono::duration<double>(t1 - t0).count();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        drawn.push_back(std::chrono::duration<double>(t2 - t1).count());
        ++frame;
    }
    state.counters["update_layout_ms"] = benchmark::Counter(loopSeconds * 1e3 / frame);
    state.counters["draw_ms"] = benchmark::Counter(drawSeconds * 1e3 / frame);
    if (!drawn.empty()) {
        std::nth_element(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(drawn.size() / 2), drawn.end());
        state.counters["draw_median_ms"] = benchmark::Counter(drawn[drawn.size() / 2] * 1e3);
    }
    state.counters["drawn"] = benchmark::Counter(static_cast<double>(render.FramesDrawn() - drawnBefore));
    // The frame drawn in parts must be the frame drawn whole.
    engine::RendererOptions o;
    o.width = render.renderer()->width();
    o.height = render.renderer()->height();
    auto whole = engine::Renderer::Create(o);
    whole->BeginFrame(render.clearColor());
    engine::DrawScene(*whole, *engine::Scene::Active());
    whole->EndFrame();
    const auto a = whole->ReadPixels(), b = render.renderer()->ReadPixels();
    double off = 0;
    for (size_t i = 0; i + 3 < a.size() && a.size() == b.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 4) != 0) ++off;
    state.counters["pixels_off"] = benchmark::Counter(off);
    if (const char* dir = std::getenv("KELVARA_BENCH_SHOTS"); dir && *dir)
        render.SaveScreenshot((std::filesystem::path(dir) / (std::string(screen) + ".png")).string());
}

// The reference: writing every pixel of a 540 x 960 frame once (a copy of its bytes), which no
// renderer change makes faster.
void BM_FullScreenCopy(benchmark::State& state) {
    std::vector<std::uint8_t> from(540 * 960 * 4, 90), to(540 * 960 * 4);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullScreenCopy)->Unit(benchmark::kMicrosecond);

void BM_Welcome(benchmark::State& state) {
    if (Reach(state, Stage::Welcome)) Frames(state, "Welcome");
}
BENCHMARK(BM_Welcome)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_Hand(benchmark::State& state) {
    if (Reach(state, Stage::Hand)) Frames(state, "Hand");
}
BENCHMARK(BM_Hand)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The finger holds the top card and moves it left and right, a few pixels a frame.
void BM_HandWhileDragging(benchmark::State& state) {
    if (!Reach(state, Stage::Hand, "wait 0.5\n")) return;
    const engine::Vector2 start = TheClient().Centre("MasterCanvas/HandView/CardHand/cardHandItem_2");
    auto& es = engine::EventSystem::Instance();
    es.InjectPointerDown(start);
    engine::FrameLoop::Instance().RunFrame(kFrame);
    Frames(state, "HandWhileDragging", [&](int frame) {
        const int phase = frame % 40;
        const float dx = static_cast<float>(phase < 20 ? phase : 40 - phase) * 4.0f;
        es.InjectPointerMove({start.x + dx, start.y});
    });
    es.InjectPointerMove(start);
    es.InjectPointerUp(start);
    for (int i = 0; i < 60; ++i) engine::FrameLoop::Instance().RunFrame(kFrame);
}
BENCHMARK(BM_HandWhileDragging)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_CardPlay(benchmark::State& state) {
    if (Reach(state, Stage::CardPlay)) Frames(state, "CardPlay");
}
BENCHMARK(BM_CardPlay)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Keeps each screen's drawn frame for the summary after the table.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> drawMs, medianMs;
    double referenceMs = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            if (name.rfind("BM_FullScreenCopy", 0) == 0) referenceMs = r.GetAdjustedRealTime() / 1e3;
            auto it = r.counters.find("draw_ms");
            if (it != r.counters.end()) drawMs[name] = it->second.value;
            if (auto m = r.counters.find("draw_median_ms"); m != r.counters.end()) medianMs[name] = m->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ClientSlot().reset();
    for (const auto& [name, ms] : reporter.drawMs) {
        std::printf("%-40s drawn frame %.3f ms (median %.3f): %s the 1.1 ms goal", name.c_str(), ms,
                    reporter.medianMs[name], ms < 1.1 ? "under" : "OVER");
        if (reporter.referenceMs > 0) std::printf(", %.2f x a full-screen copy", ms / reporter.referenceMs);
        std::printf("\n");
    }
    if (reporter.referenceMs > 0) std::printf("full-screen copy: %.3f ms\n", reporter.referenceMs);
    benchmark::Shutdown();
    return 0;
}
