// The version gate: the comparison of the server's answer, the dialog it leads to, a failed
// request that must never read as a new version, and the reset that keeps the player's GUID.
#include "server/version_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/timing.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "http_test_support.h"

using namespace kelvara;
using kelvara::testing::CannedResponse;
using kelvara::testing::RecordingServer;

namespace {

TEST(VersionCompare, QuotesAndLineEndsAreNotPartOfTheVersion) {
    struct Case {
        const char* answer;
        bool same;
    } cases[] = {{"1.2.3", true},     {"\"1.2.3\"", true}, {"\"1.2.3\"\n", true}, {" 1.2.3\r\n", true},
                 {"1.2.4", false},    {"\"1.2\"", false},  {"", false},           {"1.2.3.0", false},
                 {"\"\"1.2.3", true}, {"v1.2.3", false}};
    for (const auto& c : cases)
        EXPECT_EQ(server::VersionController::SameVersion("1.2.3", c.answer), c.same)
            << '[' << c.answer << ']';
}

// Sets up the dialog's objects and a controller that asks a recording server for the version.
// Settings and persistent files are redirected to a temporary folder, because the reset and delete
// tests really remove files.
class VersionControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kelvara-version-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        engine::PersistentFolder::SetPath(folder_);
        engine::StoredSettings::SetFile(folder_ / "settings.json");
        scene_.MakeActive();
        // The controller is not handed any of these objects, so their names and nesting have to
        // match what it looks for.
        auto* canvas = scene_.CreateObject("MainCanvas");
        dialog_ = scene_.CreateObject("VersionDialog", canvas);
        auto* content = scene_.CreateObject("Content", dialog_);
        title_ = scene_.CreateObject("ErrorTitleTxt", content)->AddComponent<engine::Text>();
        description_ = scene_.CreateObject("ErrorDescriptionTxt", content)->AddComponent<engine::Text>();
        host_ = scene_.CreateObject("ErrorHostTxt", content)->AddComponent<engine::Text>();
        button_ = scene_.CreateObject("NextScreenButtonClickableArea", content);
        button_->AddComponent<engine::Button>();
        // Starts hidden, so that an active dialog after a check can be put down to that check. The
        // button stays active for the opposite reason: finding it inactive shows that the check
        // switched it off.
        dialog_->SetActive(false);
        version_ = scene_.CreateObject("VersionController")->AddComponent<server::VersionController>();
        version_->checkWhenConnected = true;
        version_->url = server_.Url() + "api/version";
        // Counting replaces the real quit action, which lets a test go on after a reset and see
        // how often it was asked for.
        version_->quit = [this] { ++quits_; };
    }
    void TearDown() override {
        engine::Timing::Instance().Reset();
        std::filesystem::remove_all(folder_);
    }
    // Runs the check with the given version against the server's canned answer.
    void Check(const std::string& mine) {
        // The version is set before the check starts, since the server's answer is compared with
        // it. A failed ASSERT below leaves just this helper, and the calling test goes on.
        version_->version = mine;
        auto check = version_->CheckVersion();
        ASSERT_TRUE(kelvara::testing::PumpUntil([&] { return check.IsCompleted(); }));
    }

    std::filesystem::path folder_;
    engine::Scene scene_;
    RecordingServer server_;
    engine::SceneObject* dialog_ = nullptr;
    engine::SceneObject* button_ = nullptr;
    engine::Text *title_ = nullptr, *description_ = nullptr, *host_ = nullptr;
    server::VersionController* version_ = nullptr;
    int quits_ = 0;
};

TEST_F(VersionControllerTest, AnotherVersionShowsTheDialogWithTheAnswerAsReceived) {
    server_.Respond("GET", "/api/version", CannedResponse(200, "\"2.0.0\""));
    Check("1.0.0");
    EXPECT_TRUE(dialog_->activeSelf());
    EXPECT_TRUE(button_->activeSelf());
    EXPECT_EQ(title_->text(), "Version");
    // The text keeps the quotes of the raw answer, although the comparison ignores them.
    EXPECT_EQ(
        description_->text(),
        "New version \"2.0.0\" found. \n\nPlease close App and install new version.\n\nAll progress will be "
        "deleted now.");
    EXPECT_EQ(host_->text(), server_.Url() + "api/version");
}

TEST_F(VersionControllerTest, TheSameVersionQuotedPassesAndHidesTheButton) {
    server_.Respond("GET", "/api/version", CannedResponse(200, "\"1.0.0\""));
    Check("1.0.0");
    EXPECT_FALSE(dialog_->activeSelf());
    EXPECT_FALSE(button_->activeSelf());
}

TEST_F(VersionControllerTest, AFailedRequestIsLoggedAndNeverReadAsANewVersion) {
    // The first body would pass for a new version and the second for a differing text, so either
    // would open the dialog if the status were not looked at before the body.
    for (auto response : {CannedResponse(500, "\"9.9.9\""), CannedResponse(404, "<html>not here</html>")}) {
        // A fresh capture for each pass, so that the error logged for the first answer cannot
        // satisfy the check for the second.
        engine::LogCapture log;
        server_.Respond("GET", "/api/version", response);
        Check("1.0.0");
        EXPECT_FALSE(dialog_->activeSelf());
        EXPECT_TRUE(log.ContainsSubstring("CheckVersion - error: "));
        EXPECT_FALSE(version_->Checked());  // the next connection asks again
    }
    // Nothing listens on this port: the request fails without any status or body, and this must
    // not open the dialog either.
    version_->url = "http://127.0.0.1:" + std::to_string(kelvara::testing::UnusedPort()) + "/api/version";
    Check("1.0.0");
    EXPECT_FALSE(dialog_->activeSelf());
}

TEST_F(VersionControllerTest, ResetClearsSettingsAndCacheButKeepsTheUserFile) {
    engine::StoredSettings::SetInt("hand_view_fist_time", 0);
    // Written to disk first, so the reset has to clear saved settings and not just values in
    // memory.
    engine::StoredSettings::Save();
    std::filesystem::create_directories(folder_ / "cache" / "inner");
    std::ofstream(folder_ / "cache" / "inner" / "image.png") << "x";
    std::ofstream(folder_ / "LocalUserData.json") << R"({"UserGuid":"0e1f5c1a-4a3b-4c2d-8e9f-0a1b2c3d4e5f"})";
    version_->Reset();
    EXPECT_EQ(quits_, 1);
    EXPECT_FALSE(engine::StoredSettings::HasKey("hand_view_fist_time"));
    // The test never sets this key, so it is the reset that writes it after clearing the settings.
    EXPECT_TRUE(engine::StoredSettings::HasKey("gameData"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "cache"));
    // The user file holds the player's GUID and sits beside the cache folder, not in it, so
    // removing the cache with all its subfolders leaves it alone.
    EXPECT_TRUE(std::filesystem::exists(folder_ / "LocalUserData.json"));
}

TEST_F(VersionControllerTest, DeletingStaysInsideThePersistentFolder) {
    // The sibling's path begins with the full path of the persistent folder, so comparing the two
    // as plain strings would wrongly count it as inside.
    const auto outside = folder_.parent_path() / (folder_.filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    // Covers stepping up by "..", an absolute path, the folder itself written as "." or as
    // nothing, and a path that starts inside but ends in the parent. Each must be refused before
    // anything is deleted.
    for (const std::string& path : {"../" + outside.filename().string(), outside.string(), std::string("."),
                                    std::string(""), std::string("cache/../..")}) {
        EXPECT_FALSE(version_->DeleteFilesInPersistent(path)) << path;
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_TRUE(std::filesystem::exists(folder_));
    std::filesystem::create_directories(folder_ / "Cache" / "a");
    EXPECT_TRUE(version_->DeleteFilesInPersistent("Cache"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "Cache"));
    // A path with nothing behind it counts as success, so the refusals above cannot be explained
    // by a missing target.
    EXPECT_TRUE(version_->DeleteFilesInPersistent("missing"));
    // It lies outside the fixture's folder, so TearDown would not remove it.
    std::filesystem::remove_all(outside);
}

}  // namespace
