/*
 * Tests the process-wide settings store against a real file. Setters change values in memory, Save
 * or FlushIfDirty writes them out, and Reload drops the memory so that the next access reads the
 * file again. The fixture points the store at a temporary folder, and some tests write the file
 * themselves to get broken or odd content. The last test kills forked writers to check that a save
 * replaces the file as a whole.
 */
#include "engine/storage/stored_settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct StoredSettingsFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("kelvara_settings_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        PersistentFolder::SetPath(dir);
        StoredSettings::SetFile({});
    }
    void TearDown() override {
        // The store outlives the test, so its values are dropped before the folder goes; otherwise
        // the next test would see them.
        StoredSettings::Reload();
        PersistentFolder::SetPath({});
        fs::remove_all(dir);
    }
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
};

TEST_F(StoredSettingsFile, TypedValuesSurviveASaveAndReload) {
    EXPECT_EQ(StoredSettings::File(), dir / "settings.json");
    EXPECT_FALSE(StoredSettings::HasKey("lang"));
    EXPECT_EQ(StoredSettings::GetString("lang"), "");
    EXPECT_EQ(StoredSettings::GetInt("AutoRefresh", 1), 1);

    StoredSettings::SetString("lang", "De");
    StoredSettings::SetInt("cards_played", -1);
    StoredSettings::SetFloat("volume", 1.0f);
    StoredSettings::SetFloat("ratio", 0.1f);
    StoredSettings::SetString("gameData", "{\"a\":\"\\u00e4\"}\n");
    ASSERT_TRUE(StoredSettings::Save());

    StoredSettings::Reload();  // as a fresh start would
    EXPECT_EQ(StoredSettings::GetString("lang"), "De");
    EXPECT_EQ(StoredSettings::GetInt("cards_played"), -1);
    EXPECT_EQ(StoredSettings::GetFloat("volume"), 1.0f);  // still a float, not an int
    EXPECT_EQ(StoredSettings::GetFloat("ratio"), 0.1f);
    EXPECT_EQ(StoredSettings::GetString("gameData"), "{\"a\":\"\\u00e4\"}\n");

    // A key holds one type: reading it as another gives the default.
    EXPECT_EQ(StoredSettings::GetInt("lang", 5), 5);
    EXPECT_EQ(StoredSettings::GetInt("volume", 5), 5);
    // Setting replaces value and type together, so the string is gone and not kept beside the
    // number.
    StoredSettings::SetInt("lang", 2);
    EXPECT_EQ(StoredSettings::GetString("lang", "x"), "x");
    EXPECT_EQ(StoredSettings::GetInt("lang"), 2);
}

TEST_F(StoredSettingsFile, DeleteKeyAndDeleteAllArePersisted) {
    StoredSettings::SetInt("a", 1);
    StoredSettings::SetInt("b", 2);
    StoredSettings::Save();
    StoredSettings::DeleteKey("a");
    StoredSettings::DeleteKey("missing");
    // Deleting counts as a change; otherwise nothing would be written here and the key would
    // return after the reload.
    StoredSettings::FlushIfDirty();
    StoredSettings::Reload();
    EXPECT_EQ(StoredSettings::Keys(), std::vector<std::string>{"b"});
    StoredSettings::DeleteAll();
    StoredSettings::FlushIfDirty();
    StoredSettings::Reload();
    EXPECT_TRUE(StoredSettings::Keys().empty());
}

TEST_F(StoredSettingsFile, UnsavedChangesAreNotWrittenUntilSaved) {
    StoredSettings::SetInt("a", 1);
    EXPECT_FALSE(fs::exists(StoredSettings::File()));
    StoredSettings::FlushIfDirty();
    EXPECT_TRUE(fs::exists(StoredSettings::File()));
}

TEST_F(StoredSettingsFile, CorruptFileIsLoggedKeptAsideAndStartsEmpty) {
    const char* bad[] = {"{\"lang\": \"De\", ", "[1, 2]", ""};
    for (const char* text : bad) {
        // Writing the file directly needs the folder, which SetUp removed.
        fs::create_directories(dir);
        Write(dir / "settings.json", text);
        // Reading is put off until the first access, so the capture made after this still sees the
        // error logged during Keys().
        StoredSettings::Reload();
        LogCapture log;
        EXPECT_TRUE(StoredSettings::Keys().empty()) << text;
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << text;
        EXPECT_TRUE(log.ContainsSubstring("is corrupt")) << text;
        EXPECT_TRUE(fs::exists(dir / "settings.json.corrupt")) << text;
        // The store keeps working.
        StoredSettings::SetInt("x", 1);
        ASSERT_TRUE(StoredSettings::Save());
        StoredSettings::Reload();
        EXPECT_EQ(StoredSettings::GetInt("x"), 1);
    }
}

TEST_F(StoredSettingsFile, ValuesOfUnknownTypesAreSkipped) {
    fs::create_directories(dir);
    // huge is beyond the range of a 32-bit int, so it is skipped like the boolean and the list:
    // three warnings.
    Write(dir / "settings.json", R"({"ok": 3, "flag": true, "list": [1], "huge": 99999999999})");
    StoredSettings::Reload();
    LogCapture log;
    EXPECT_EQ(StoredSettings::Keys(), std::vector<std::string>{"ok"});
    EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
}

// A writer killed at a random point of a save loop leaves either an old or a new complete
// file, never a torn one.
TEST_F(StoredSettingsFile, KilledWriterNeverLeavesAHalfWrittenFile) {
    const std::string big(200000, 'x');
    StoredSettings::SetString("payload", big);
    StoredSettings::SetInt("generation", 0);
    ASSERT_TRUE(StoredSettings::Save());
    int newest = 0;
    for (int round = 0; round < 5; ++round) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Log::SetConsoleEnabled(false);
            for (int i = 1;; ++i) {
                StoredSettings::SetInt("generation", i);
                // Generation and payload are both set before Save, so a complete file holds a
                // matching pair: generation 27 goes with 27 % 26 = 1, the letter b.
                StoredSettings::SetString("payload", std::string(200000, static_cast<char>('a' + i % 26)));
                StoredSettings::Save();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 17 * round));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        // The parent still has its own values in memory; without this it would not see what the
        // child wrote.
        StoredSettings::Reload();
        LogCapture log;
        int gen = StoredSettings::GetInt("generation", -1);
        std::string payload = StoredSettings::GetString("payload");
        EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "round " << round;
        ASSERT_GE(gen, 0) << "round " << round;
        ASSERT_EQ(payload.size(), 200000u);
        // Generation 0 is the parent's first save, still there if no child save got through.
        char expected = gen == 0 ? 'x' : static_cast<char>('a' + gen % 26);
        EXPECT_EQ(payload.find_first_not_of(expected), std::string::npos) << "round " << round;
        // Each child counts from 1 again, so a later round may end lower.
        newest = std::max(newest, gen);
    }
    EXPECT_GT(newest, 0);  // the writers did get saves through before being killed
    // What the killed writers left half-done is cleared away on the next load.
    for (auto& name : files::List(dir)) EXPECT_EQ(name.find(".tmp."), std::string::npos) << name;
}

}  // namespace
