#pragma once
// The four card screens loaded from their shipped templates into a scene at the reference size,
// with a views controller, and a game state joined to a reference server that runs in the
// test's own process (real HTTP on loopback). Virtual time: engine and wall clock move
// together, one frame at a time.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "card_play/base_card.h"
#include "card_play/card_hand_with_detail_view.h"
#include "card_play/card_play_view.h"
#include "devserver_fixture.h"
#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/media/camera.h"
#include "engine/media/image.h"
#include "engine/render/graphic.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "engine/tween/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_types.h"
#include "localization/localization_provider.h"
#include "model/card_model.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/pop_up_preview.h"
#include "screens/views_controller.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace kelvara::card_play::testing {

class CardScreensTest : public devserver::testing::DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        engine::Time::Reset();
        engine::Timing::Instance().Reset();
        engine::Timing::Instance().SetSlowUpdateInterval(1.0f);
        engine::RegisterUiTypes();
        tiralo::RegisterUiToolkitTypes();
        screens::RegisterScreensTypes();
        localization::RegisterLocalizationTypes();
        RegisterCardFaceTypes();
        RegisterCardHandTypes();
        RegisterCardPlayScreenTypes();
        engine::Application::SetScreenSize(1080, 1920);
        clock = std::make_shared<engine::VirtualWallClock>(now_, std::chrono::hours(1));
        engine::WallClock::Set(clock);
        engine::FrameLoop::Instance().SetVirtualWallClock(clock);
        scene.SetScreenSize({1080, 1920});
        scene.Hook();

        // An own transport, closed before the server stops: a kept-alive connection would
        // hold the server's shutdown for its idle timeout.
        transport = std::make_unique<engine::HttpTransport>();
        gameState = std::make_unique<model::GameStateModel>(ModelContext());
        gameData = std::make_shared<model::GameData>([this] { return gameState.get(); },
                                                     [](const std::string& key) { return key; });
        auto join = gameState->Refresh("sunrise");
        ASSERT_TRUE(Pump([&] { return join.IsCompleted(); }));
        ASSERT_EQ(model::ResponseStatus::OK, join.Result());
        ASSERT_FALSE(gameState->HandState().empty());

        cameraImage = dir_ / "camera.png";
        {
            auto picture = engine::Texture2D::Create(64, 48, {40, 120, 200, 255});
            auto png = picture->EncodeToPNG();
            std::ofstream(cameraImage, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        SetCamera(true);

        canvas = engine::SceneObject::Create("MasterCanvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<engine::Canvas>();
    }

    void TearDown() override {
        engine::Tweens::KillAll();
        scene.Unload();
        scene.Unhook();
        engine::Scheduler::Instance().Reset();
        engine::Timing::Instance().Reset();
        gameData.reset();
        gameState.reset();
        transport.reset();
        engine::FrameLoop::Instance().SetVirtualWallClock(nullptr);
        engine::WallClock::Set(nullptr);
        engine::Camera::SetBackend(nullptr);
        DevServerTest::TearDown();
    }

    // A camera that shows one picture; `granted` answers the permission question.
    void SetCamera(bool granted) {
        engine::ImageFileCameraBackend::Options options;
        options.grantPermission = granted;
        std::vector<std::filesystem::path> images(1, cameraImage);
        engine::Camera::SetBackend(std::make_shared<engine::ImageFileCameraBackend>(images, options));
    }

    CardScreenServices Services() {
        CardScreenServices s;
        s.gameState = gameState.get();
        s.gameData = gameData;
        s.views = views;
        s.localize = [](const std::string& key) { return "[" + key + "]"; };
        s.photoEvidenceConfig = [this] { return photoConfig; };
        s.quizConfig = [this] { return quizConfig; };
        s.photosPath = [] { return std::string("UserGenerated/Photos/"); };
        return s;
    }

    // Instantiates the screens, then the views controller that sets them up.
    template <class... Views>
    void Load() {
        (Instantiate<Views>(), ...);
        auto* o = engine::SceneObject::Create("AppContext");
        views = o->AddComponent<screens::ViewsController>();
        views->ViewActivated +=
            [this](screens::BaseView* v) { activated.push_back(screens::ExactTypeName(*v)); };
        for (auto& h : loaded)
            if (h) h->SetServices(Services());
        views->Init();
    }

    template <class V>
    V* View() {
        return views ? views->GetView<V>() : nullptr;
    }

    // The first card of the hand matching `pick`, put into play as the hand view would.
    std::shared_ptr<model::CardState> PlayCard(const std::function<bool(const model::CardModel&)>& pick) {
        for (auto& c : gameState->HandState())
            if (c->Card && pick(*c->Card)) {
                gameState->PutCardIntoPlay(c);
                return c;
            }
        return nullptr;
    }

    // The player of these tests, in English, on this test's server.
    model::GameStateModelContext ModelContext() {
        model::GameStateModelContext context;
        context.transport = transport.get();
        context.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port_) + "/api/";
        context.configuredLanguage = [] { return std::string("En"); };
        context.setConfiguredLanguage = [](const std::string&) {};
        context.userGuid = [] { return Guid(1); };
        context.setUserGuid = [](const std::string&) {};
        context.localize = [](const std::string& key) { return key; };
        return context;
    }

    // The card's record as the server has it now (read into a second model, so the screens'
    // model keeps its state).
    std::shared_ptr<model::CardState> ServerCard(int cardStateId) {
        model::GameStateModel reader(ModelContext());
        auto refresh = reader.Refresh("");
        if (!Pump([&] { return refresh.IsCompleted(); })) return nullptr;
        for (auto& c : reader.Deck)
            if (c->Id == cardStateId) return c;
        return nullptr;
    }
    static int StateOf(const std::shared_ptr<model::CardState>& c) {
        return c ? static_cast<int>(c->State) : -1;
    }

    void Frame(float dt = 0.125f) {
        if (transport) transport->Pump();
        engine::FrameLoop::Instance().RunFrame(dt);
        engine::LayoutSystem::Run(scene);
    }
    void Seconds(double s) {
        for (int i = 0, n = static_cast<int>(s / 0.125 + 0.5); i < n; ++i) Frame();
    }
    // Frames until done (the server answers on its own thread), at most 15 s of real time.
    bool Pump(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Frame(0.016f);
        }
        return true;
    }
    static bool Shown(const engine::Handle<engine::Button>& b) { return b && b->gameObject().activeSelf(); }

    engine::Scene scene;
    std::filesystem::path cameraImage;
    std::shared_ptr<engine::VirtualWallClock> clock;
    std::unique_ptr<engine::HttpTransport> transport;
    std::unique_ptr<model::GameStateModel> gameState;
    std::shared_ptr<model::GameData> gameData;
    engine::SceneObject* canvas = nullptr;
    screens::ViewsController* views = nullptr;
    std::vector<std::string> activated;
    core::PhotoEvidenceConfigModel photoConfig;
    core::QuizConfigModel quizConfig;

private:
    template <class V>
    void Instantiate() {
        std::string name = V::kFullTypeName;
        name = name.substr(name.rfind('.') + 1);
        engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/Screens/" + name, canvas);
        ASSERT_NE(nullptr, o) << name;
        loaded.emplace_back(o->GetComponent<V>());
    }
    std::vector<engine::Handle<CardScreen>> loaded;
};

}  // namespace kelvara::card_play::testing
