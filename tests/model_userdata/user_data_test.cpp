/*
 * Checks how the local user identity survives restarts, and how booleans are kept in the settings.
 * Opening a FileSystemUserDataStorage reads the user file or creates it, so calling Open() twice
 * on one folder stands for two starts of the program. The tests prepare the file or the
 * configuration, open the storage, then compare the guid, the log lines and the text on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/guid.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "model/file_system_user_data_storage.h"
#include "model/stored_settings_x.h"

namespace kelvara::model {
namespace {
namespace fs = std::filesystem;

// Gives each test a folder of its own that holds both the user file and the settings file. The
// destructor detaches the process-wide settings before it deletes the folder they are stored in.
class UserDataTest : public ::testing::Test {
protected:
    UserDataTest() {
        std::random_device device;
        folder = fs::temp_directory_path() / ("kelvara-userdata-" + std::to_string(device()));
        fs::create_directories(folder);
        engine::StoredSettings::SetFile(folder / "settings.json");
    }
    ~UserDataTest() override {
        engine::StoredSettings::SetFile({});
        fs::remove_all(folder);
    }
    std::string FileText() const {
        std::ifstream in(folder / "LocalUserData.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the whole content; the temporary stream closes at the end of the statement, so the
    // text is on disk before the next Open().
    void WriteFileText(const std::string& text) const {
        std::ofstream(folder / "LocalUserData.json") << text;
    }
    // Reads config at the moment of the call, so a test changes the configuration first.
    FileSystemUserDataStorage Open() const { return FileSystemUserDataStorage(config, folder); }

    core::LocalStorageConfigModel config;
    fs::path folder;
};

TEST_F(UserDataTest, FirstStartCreatesTheUserAndTheSecondReadsItBack) {
    std::string guid;
    {
        // This capture ends with the block, so the one below sees the second start alone.
        engine::LogCapture log;
        auto storage = Open();
        guid = storage.UserData.UserGuid;
        EXPECT_TRUE(core::IsGuid(guid));
        EXPECT_EQ(guid, [&] {
            std::string l = guid;
            for (char& c : l) c = static_cast<char>(std::tolower(c));
            return l;
        }());
        EXPECT_EQ(log.Lines(),
                  std::vector<std::string>{"User Data not found. Creating user with guid " + guid});
        EXPECT_EQ(FileText(), "{\n  \"UserGuid\": \"" + guid + "\"\n}");
    }
    engine::LogCapture log;
    auto again = Open();
    EXPECT_EQ(again.UserData.UserGuid, guid);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UserDataTest, PathsFollowTheConfiguration) {
    config.userDataJsonFileName = "Someone.txt";
    config.cacheFolderName = "c";
    config.localStartupLogoFileName = "logos/Logo.png";
    auto storage = Open();
    // The configured extension gives way to .json: Someone.txt becomes Someone.json.
    EXPECT_EQ(storage.FilePath(), folder.string() + "/Someone.json");
    EXPECT_TRUE(fs::exists(folder / "Someone.json"));
    EXPECT_EQ(storage.LocalCacheFolder, (folder / "c").string());
    // Only the last part of the configured logo path is kept, so logos/Logo.png lands directly in
    // c.
    EXPECT_EQ(storage.StartupLogoFileLocation, (folder / "c" / "Logo.png").string());
}

TEST_F(UserDataTest, AnUnusableFileStartsOverWithANewUser) {
    // An empty file counts as no user yet and gives no warning; broken JSON, a wrong shape, and a
    // missing, malformed or numeric guid each log one warning. All of them end with a new user.
    struct Case {
        const char* text;
        bool warned;
    };
    const Case cases[] = {
        {"", false},
        {"not json at all", true},
        {"{\"UserGuid\": ", true},
        {"[1, 2]", true},
        {"{}", true},
        {"{\"UserGuid\": \"guid-of-nobody\"}", true},
        {"{\"UserGuid\": 42}", true},
    };
    for (const Case& c : cases) {
        WriteFileText(c.text);
        engine::LogCapture log;
        auto storage = Open();
        const std::string guid = storage.UserData.UserGuid;
        EXPECT_TRUE(core::IsGuid(guid)) << c.text;
        EXPECT_EQ(log.Count(engine::LogLevel::Warning), c.warned ? 1u : 0u) << c.text;
        EXPECT_TRUE(log.Contains("User Data not found. Creating user with guid " + guid)) << c.text;
        EXPECT_EQ(Open().UserData.UserGuid, guid) << c.text;  // and the new user was written
    }
}

TEST_F(UserDataTest, AnUpperCaseGuidIsReadAsTheSameUser) {
    // The key matches regardless of case, the extra field is ignored and the guid is lowered; a
    // silent log shows that no user was created.
    WriteFileText("{\"userguid\": \"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\", \"extra\": true}");
    engine::LogCapture log;
    EXPECT_EQ(Open().UserData.UserGuid, "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(UserDataTest, ClearAllKeepGuidEmptiesTheSettingsOnly) {
    auto storage = Open();
    const std::string guid = storage.UserData.UserGuid;
    engine::StoredSettings::SetString("lang", "De");
    engine::StoredSettings::SetInt("AudioBackground", 1);
    engine::StoredSettings::SetInt("cardsCountDiscarded", 3);
    // Puts the values on disk, so the Reload() below would bring them back if clearing touched
    // memory only.
    engine::StoredSettings::Save();
    storage.ClearAllKeepGuid();
    EXPECT_TRUE(engine::StoredSettings::Keys().empty());
    engine::StoredSettings::Reload();
    EXPECT_TRUE(engine::StoredSettings::Keys().empty());
    EXPECT_EQ(storage.UserData.UserGuid, guid);
    EXPECT_EQ(Open().UserData.UserGuid, guid);
}

TEST_F(UserDataTest, AnUnwritableFolderIsAnError) {
    // A regular file stands where the folder is expected, so nothing can be created beneath it.
    std::ofstream(folder / "blocker") << "x";
    engine::LogCapture log;
    EXPECT_THROW(FileSystemUserDataStorage(config, folder / "blocker"), std::runtime_error);
}

TEST(StoredSettingsX, BooleansAreOneAndZero) {
    std::random_device device;
    fs::path file = fs::temp_directory_path() / ("kelvara-settings-" + std::to_string(device()) + ".json");
    engine::StoredSettings::SetFile(file);
    StoredSettingsX::SetBool("on", true);
    StoredSettingsX::SetBool("off", false);
    EXPECT_EQ(engine::StoredSettings::GetInt("on"), 1);
    EXPECT_EQ(engine::StoredSettings::GetInt("off"), 0);
    engine::StoredSettings::SetInt("two", 2);
    engine::StoredSettings::SetInt("minus", -1);
    // Exactly 1 reads as true; 2, -1 and a missing key read as false, unlike a plain C++
    // conversion from int.
    const std::pair<const char*, bool> reads[] = {
        {"on", true}, {"off", false}, {"two", false}, {"minus", false}, {"missing", false}};
    for (auto [key, expected] : reads) EXPECT_EQ(StoredSettingsX::GetBool(key), expected) << key;
    engine::StoredSettings::SetFile({});
    fs::remove(file);
}

}  // namespace
}  // namespace kelvara::model
