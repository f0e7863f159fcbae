/*
 * Covers the read-only view over the game state and the storage that keeps images, settings and
 * user data on disk. The view is tested with no model and with the filled one. The storage tests
 * work in a temporary folder of their own, to which the stored settings are redirected as well.
 * For the startup logo, an object storage helper fetches from a recording server and the storage
 * writes the result into the cache folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/async/task.h"
#include "engine/media/image.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "fixture.h"
#include "http_test_support.h"
#include "model/game_data.h"
#include "object_storage/object_storage_helper.h"

using namespace kelvara;
using kelvara::testing::CannedResponse;
using kelvara::testing::PumpUntil;
using kelvara::testing::RecordingServer;
namespace fs = std::filesystem;

TEST(GameDataTest, ReadsThroughTheModelOrGivesItsDefaults) {
    // Both callbacks are null here, so each getter has to answer with its default instead of
    // calling through.
    model::GameData empty(nullptr, nullptr);
    EXPECT_EQ(-1, empty.Id());
    EXPECT_EQ(-1, empty.ChallengeId());
    EXPECT_EQ("", empty.UserName());
    EXPECT_EQ(std::nullopt, empty.Database());
    EXPECT_EQ(nullptr, empty.SelectedChallengeModel());
    EXPECT_EQ(-1, empty.SuperpowerFilterPreselectionIndex);

    auto m = kelvara::testing::FilledModel();
    // This localizer uses angle brackets and the model's uses square ones. The expectations below
    // thus show that the challenge title is translated by this object and the team name by the
    // model.
    model::GameData data([&] { return m.get(); }, [](const std::string& k) { return "<" + k + ">"; });
    EXPECT_EQ(5, data.ChallengeId());
    EXPECT_EQ("<challenge_winter>", data.ChallengeTitle());
    EXPECT_EQ(4u, data.Deck().size());
    ASSERT_EQ(2u, data.Hand().size());
    // The hand yields cards, not card states: the second entry has id 3, where its state would
    // have 103.
    EXPECT_EQ(3, data.Hand()[1]->Id);
    // Card 2 is the one discarded; card 4, which was played, does not count.
    EXPECT_EQ(1, data.AmountOfCardDiscards());
    EXPECT_EQ("owls", data.SelectedTeamModel()->Code);
    EXPECT_EQ(m->CardPlayedInfo, data.CardPlayedInfo());
    EXPECT_EQ("[team_owls]", data.GetTeamName());
}

namespace {
class GameDataStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name in the path keeps the tests apart, and clearing the folder first removes
        // what an aborted run left behind.
        root_ = fs::temp_directory_path() / ("kelvara-gds-" + std::string(::testing::UnitTest::GetInstance()
                                                                               ->current_test_info()
                                                                               ->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "cache");
        settings_.persistentFolder = root_;
        settings_.cacheFolder = root_ / "cache";
        settings_.userDataFile = root_ / "LocalUserData.json";
        engine::StoredSettings::SetFile(root_ / "settings.json");
    }
    void TearDown() override {
        engine::Scheduler::Instance().Reset();
        // Detaches the settings from the file before its folder is deleted.
        engine::StoredSettings::SetFile({});
        fs::remove_all(root_);
    }
    fs::path root_;
    model::GameDataStorageSettings settings_;
};
}  // namespace

TEST_F(GameDataStorageTest, PersistentImagesAndTheirPlaceholders) {
    model::BackendGameDataStorage storage(settings_, nullptr, nullptr);
    // An empty name gives null, while a name without a file gives a placeholder image 4 pixels
    // wide and a log entry.
    EXPECT_EQ(nullptr, storage.GetTexture2DFromPersistent("", true));
    engine::LogCapture log;
    auto missing = storage.GetTexture2DFromPersistent("nope.png", true);
    ASSERT_TRUE(missing);
    EXPECT_EQ(4, missing->width());
    EXPECT_TRUE(log.Contains("File does not exits in '" + (root_ / "cache" / "nope.png").string() + "'"));

    auto image = engine::Texture2D::Create(3, 2, engine::Color32{10, 20, 30, 255});
    storage.SaveFileToPersistent("logo.png", image->EncodeToPNG(), false);
    auto back = storage.GetSpriteFromPersistent("logo.png", false, 50);
    ASSERT_TRUE(back);
    EXPECT_EQ(3, back->texture()->width());
    EXPECT_EQ(50, back->pixelsPerUnit());
}

TEST_F(GameDataStorageTest, ClearAllRemovesSettingsUserDataAndOptionallyTheCache) {
    for (bool deleteCache : {false, true}) {
        // Set before the storage is built, so that each pass works with its own value. The files
        // and settings are created anew below because the previous pass removed them.
        settings_.deleteCacheFolderWhenDeletingUser = deleteCache;
        model::BackendGameDataStorage storage(settings_, nullptr, nullptr);
        fs::create_directories(settings_.cacheFolder);
        std::ofstream(settings_.cacheFolder / "a.bin") << "x";
        std::ofstream(settings_.userDataFile) << "{}";
        engine::StoredSettings::SetString("lang", "De");
        engine::StoredSettings::SetInt("cardsCountDiscarded", 4);
        storage.ClearAll();
        EXPECT_FALSE(engine::StoredSettings::HasKey("lang"));
        // The fallback of -1 tells a stored zero from a missing key: ClearAll resets this counter
        // to 0 rather than dropping it, unlike "lang".
        EXPECT_EQ(0, engine::StoredSettings::GetInt("cardsCountDiscarded", -1));
        EXPECT_TRUE(engine::StoredSettings::HasKey("cardsCountDiscarded"));
        EXPECT_FALSE(fs::exists(settings_.userDataFile));
        EXPECT_EQ(!deleteCache, fs::exists(settings_.cacheFolder / "a.bin")) << deleteCache;
    }
}

TEST_F(GameDataStorageTest, StartupLogoIsReplacedOrRemoved) {
    RecordingServer server;
    auto logo = engine::Texture2D::Create(8, 6, engine::Color32{200, 40, 40, 255})->EncodeToPNG();
    // The bucket from the host address comes first in the path, then the logo folder, then the
    // file name passed to the download.
    server.Respond("GET", "/kelvara/Preconfigured/CompanyLogos/acme.png",
                   CannedResponse(200, std::string(logo.begin(), logo.end()), "image/png"));
    engine::Scene scene;
    auto* helper = scene.CreateObject("AppContext")->AddComponent<dravel::ObjectStorageHelper>();
    dravel::ObjectStorageSettings s;
    s.Bucket = "kelvara";
    s.AccessKey = "test-access";
    s.SecretKey = "test-secret";
    s.Host = server.Url() + "kelvara/";
    s.persistentFolder = root_ / "objects";
    helper->Init(s);

    model::BackendGameDataStorage storage(settings_, nullptr, [&] { return helper; });
    auto file = settings_.cacheFolder / "StartupLogo.png";
    // A failed ASSERT leaves just this lambda, not the test, so the checks after a call still run.
    auto run = [&](std::optional<std::string> name) {
        auto t = storage.DownloadStartupLogoAsync(std::move(name));
        ASSERT_TRUE(PumpUntil([&] { return t.IsCompleted(); }));
        t.Result();
    };
    run("acme.png");
    ASSERT_TRUE(fs::exists(file));
    auto saved = storage.GetTexture2DFromPersistent("StartupLogo.png", true);
    // 8 by 6 is the size of the served logo, which rules out the placeholder with its width of 4.
    EXPECT_EQ(8, saved->width());
    EXPECT_EQ(6, saved->height());

    run("gone.png");  // the store answers 404: the placeholder must not replace the logo
    EXPECT_FALSE(fs::exists(file));

    // Puts the logo back, so that the empty name that follows has a file to remove.
    run("acme.png");
    ASSERT_TRUE(fs::exists(file));
    run(std::string());
    EXPECT_FALSE(fs::exists(file));
}
