/*
 * Runs the app's start-up inside the test process, stepping the frame loop by hand, and checks
 * what it leaves behind: stored settings, user data, log lines and the target frame rate. The
 * fixture sets process-wide state such as the resource root, config overrides, scheduler and
 * timing, and puts much of it back afterwards. A test first builds the scene, then runs frames
 * until Main reports that it has started. The failure cases leave out the scene or swap the
 * resource root between those two steps, so that start-up stops at a chosen point.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "core/config.h"
#include "core/guid.h"
#include "core/main.h"
#include "engine/async/task.h"
#include "engine/scene/resources.h"
#include "engine/storage/persistent_folder.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "localization/localization_provider.h"
#include "model/file_system_user_data_storage.h"
#include "model/setting_switches.h"
#include "object_storage/object_storage_helper.h"
#include "screens/views_controller.h"
#include "server/connectivity.h"
#include "core/register_core_types.h"
#include "test_support.h"
#include "ui_toolkit/switch.h"

namespace kelvara::core {
namespace {
namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
protected:
    // The resource root has to be set first, because BuildScene loads the shipped scene relative
    // to it. The frame rate of -1 is a marker: start-up sets 300, so later checks can tell whether
    // it got that far, whatever an earlier test left in this global.
    void SetUp() override {
        engine::Resources::SetRoot(fs::path(KELVARA_SOURCE_DIR) / "resources");
        RegisterAllTypes();
        // Nothing listens there: the texts' load fails at once and start-up goes on without them.
        DeploymentOverrides overrides;
        overrides.serverUrl = "http://127.0.0.1:9/api/";
        Config::SetDeploymentOverrides(overrides);
        scene.Hook();
        engine::Time::SetTargetFrameRate(-1);
    }
    void TearDown() override {
        // Transitions and delays the screens started are still waiting: release them.
        engine::Scheduler::Instance().Reset();
        // Scheduler and timing are singletons that outlive the fixture, so they are emptied while
        // the scene they may refer to still exists; the members are destroyed only after TearDown.
        engine::Timing::Instance().Reset();
        scene.Unhook();
        Config::SetDeploymentOverrides({});
        engine::Resources::SetRoot({});
    }
    // Frames until start-up is through (it waits for the texts' request), at most ten seconds.
    void RunUntilStarted(Main* main) {
        // 600 frames of 1/60 s make the ten seconds. Running out of frames is not reported here,
        // so each caller checks Started() itself.
        for (int i = 0; i < 600 && !main->Started(); ++i) engine::FrameLoop::Instance().RunFrame(1.f / 60);
    }

    // The program's own main scene, or just a Main without anything around it.
    Main* BuildScene(bool withAppContext = true) {
        if (!withAppContext) return scene.CreateObject("Main")->AddComponent<Main>();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does
        // not compile in a function that returns a pointer.
        EXPECT_TRUE(engine::Resources::LoadScene("Scenes/Main", &scene));
        auto* main = scene.Find("Main", true);
        return main ? main->GetComponent<Main>() : nullptr;
    }

    // Declared before the scene and so destroyed after it: the storage paths remain valid while
    // the scene's components are torn down.
    testing::ScratchFolder scratch;
    engine::Scene scene;
};

TEST_F(StartupTest, FirstLaunchSetsUpTheUserAndTheDefaults) {
    Main* main = BuildScene();
    engine::LogCapture log;
    RunUntilStarted(main);
    ASSERT_TRUE(main->Started()) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

    // The fallback -1 is neither on nor off, so a setting that start-up never stored fails here
    // instead of passing as a value.
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save", -1), 1);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_remote_save", -1), 1);
    auto* context = KelvaraAppContext::Instance();
    ASSERT_NE(context, nullptr);
    // Compares addresses: the context must hand out the very component in the scene, not a second
    // Config with equal contents.
    EXPECT_EQ(&context->Config(), scene.Find("AppContext")->GetComponent<Config>());
    // The scratch folder starts without user data, so this guid was made during the launch. The
    // log line below must name the same one.
    const std::string guid = context->FileSystemUserDataStorage().UserData.UserGuid;
    EXPECT_TRUE(IsGuid(guid));
    EXPECT_TRUE(log.Contains("User Data not found. Creating user with guid " + guid));
    EXPECT_TRUE(log.Contains("Database string in Context = "));
    EXPECT_TRUE(context->ObjectStorageHelper().IsInitialized());
    EXPECT_TRUE(fs::is_directory(scratch.path() / "data" / "cache"));
    EXPECT_EQ(engine::Time::targetFrameRate(), 300);
    EXPECT_FLOAT_EQ(engine::Timing::Instance().SlowUpdateInterval(), 1.0f);
}

TEST_F(StartupTest, ReloadDataLoadsTheTextsAgainWhileTheyAreNotReady) {
    Main* main = BuildScene();
    RunUntilStarted(main);
    ASSERT_TRUE(main->Started());
    // Opened only after start-up is through, because start-up logs the same line; here it has to
    // come from ReloadData.
    engine::LogCapture log;
    main->ReloadData();
    EXPECT_TRUE(log.Contains("Database string in Context = "));
    for (int i = 0; i < 60; ++i) engine::FrameLoop::Instance().RunFrame(1.f / 60);  // let the request finish
}

TEST_F(StartupTest, APlayersPhotoChoiceIsKept) {
    // Stored before the frames run, as a returning player would have it. Only one of the two
    // settings is preset, which shows that each gets its default on its own: local stays 0 while
    // remote becomes 1.
    engine::StoredSettings::SetInt("photo_evidence_local_save", 0);
    Main* main = BuildScene();
    RunUntilStarted(main);
    ASSERT_TRUE(main->Started());
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save", -1), 0);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_remote_save", -1), 1);
}

TEST_F(StartupTest, TheSoundSwitchReachesTheBackendSettings) {
    engine::StoredSettings::SetInt("AudioBackground", 1);
    Main* main = BuildScene();
    RunUntilStarted(main);
    ASSERT_TRUE(main->Started());
    auto* object = scene.CreateObject("SoundSwitch");
    object->AddComponent<tiralo::Switch>();
    auto* sound = object->AddComponent<model::SwitchAudioSetting>();
    // One update lets the new components take over the stored value, so the switch must show on
    // (1) before it is tapped.
    scene.Update();
    ASSERT_TRUE(sound->SwitchControl()->isOn);
    // The tap turns on into off and must reach two places: the stored setting goes from 1 to 0,
    // and the live backend configuration becomes false without a restart.
    sound->SwitchControl()->Tap();
    EXPECT_EQ(engine::StoredSettings::GetInt("AudioBackground"), 0);
    EXPECT_FALSE(KelvaraAppContext::Instance()->Config().BackendConnection().PlayAudioBackground);
    for (int i = 0; i < 30; ++i) engine::FrameLoop::Instance().RunFrame(1.f / 60);
}

// With only a Main in the scene, the lookup of AppContext fails. The error ends up in the log
// instead of escaping from RunFrame, so the loop uses up its 600 frames.
TEST_F(StartupTest, AMissingPieceEndsStartUpWithAnUnhandledError) {
    Main* main = BuildScene(false);
    engine::LogCapture log;
    RunUntilStarted(main);
    EXPECT_FALSE(main->Started());
    EXPECT_TRUE(log.Contains("Unhandled error: No scene object named AppContext"))
        << ::testing::PrintToString(log.Lines());
    EXPECT_NE(engine::Time::targetFrameRate(), 300);
}

TEST_F(StartupTest, ABrokenAssetEndsStartUpAtTheConfigurationStep) {
    Main* main = BuildScene();
    // The scene has already been loaded from the shipped resources. Swapping the root now takes
    // away only what start-up loads later, so the failure falls on the configuration step and not
    // on the scene.
    fs::create_directories(scratch.path() / "res");
    engine::Resources::SetRoot(scratch.path() / "res");  // no Configs at all
    engine::LogCapture log;
    RunUntilStarted(main);
    EXPECT_FALSE(main->Started());
    EXPECT_TRUE(log.ContainsSubstring("Unhandled error: Configuration asset missing: Configs/GeneralConfig"));
    EXPECT_FALSE(fs::exists(scratch.path() / "data" / "LocalUserData.json"));  // the context was never made
}

TEST_F(StartupTest, ADataProviderNameWithoutAClassStopsWithNoScreen) {
    Main* main = BuildScene();
    // The shipped assets, except that the data provider names a class that does not exist.
    fs::path res = scratch.path() / "res";
    fs::create_directories(res);
    fs::copy(fs::path(KELVARA_SOURCE_DIR) / "resources" / "Configs", res / "Configs", fs::copy_options::recursive);
    fs::path backend = res / "Configs" / "BackendConnectionConfig.json";
    std::string text = engine::files::ReadAllText(backend).value_or("");
    auto at = text.find("\"DataProvider\"");
    ASSERT_NE(at, std::string::npos);
    // Steps from the key to its value: in "DataProvider": "Abc" the search finds the colon, then
    // the next quote, and +1 lands on the A. The replacement runs up to the closing quote, so both
    // quotes stay and the file remains valid JSON.
    auto valueStart = text.find('"', text.find(':', at)) + 1;
    text.replace(valueStart, text.find('"', valueStart) - valueStart, "NoSuchProvider");
    ASSERT_TRUE(engine::files::WriteAllAtomic(backend, text));
    engine::Resources::SetRoot(res);

    engine::LogCapture log;
    RunUntilStarted(main);
    EXPECT_FALSE(main->Started());
    EXPECT_TRUE(log.ContainsSubstring("Unhandled error: ")) << ::testing::PrintToString(log.Lines());
    // The asset was given only the short name NoSuchProvider; the namespace in front of it is
    // added before the class is looked up.
    EXPECT_TRUE(log.ContainsSubstring("Zemora.KelvaraApp.Core.Data.NoSuchProvider"));
    auto* views = scene.Find("AppContext", true)->GetComponent<screens::ViewsController>();
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->CurrentlyActiveView(), nullptr);
}

}  // namespace
}  // namespace kelvara::core
