/*
 * Covers how the data folder is chosen and the whole-file helpers. The folder tests change
 * process-wide state, namely environment variables and the override path, and put it back: EnvVar
 * does so in its destructor, the override is cleared by hand. The file tests write under a
 * temporary folder named after the process id, so concurrent runs do not collide, and remove it
 * before and after.
 */
#include "engine/storage/persistent_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied at once, because setenv may invalidate what getenv returned. An empty optional
        // records that the variable was not set, so the destructor unsets it again.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PersistentFolder, ChoosesByPrecedence) {
    struct Case {
        // nullopt leaves the variable unset. The first folder is used as it is, while the other
        // two get /kelvara or /.local/share/kelvara appended, and a relative XDG path is passed
        // over for HOME.
        std::optional<std::string> dataDir, xdg, home;
        std::string expected;
    } cases[] = {
        {"/d/kel", "/x", "/h", "/d/kel"},
        {std::nullopt, "/x", "/h", "/x/kelvara"},
        {"", "/x", "/h", "/x/kelvara"},
        {std::nullopt, std::nullopt, "/h", "/h/.local/share/kelvara"},
        {std::nullopt, "relative/path", "/h", "/h/.local/share/kelvara"},
    };
    for (auto& c : cases) {
        EnvVar a("KELVARA_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(PersistentFolder::FromEnvironment(), fs::path(c.expected)) << c.expected;
    }
}

TEST(PersistentFolder, OverrideWinsAndIsCreated) {
    // Neither level exists after the removal, so the later check proves that the whole path gets
    // created.
    fs::path dir = fs::temp_directory_path() / ("kelvara_pf_" + std::to_string(::getpid())) / "nested";
    fs::remove_all(dir.parent_path());
    EnvVar a("KELVARA_DATA_DIR", "/should/not/be/used");
    PersistentFolder::SetPath(dir);
    EXPECT_EQ(PersistentFolder::Path(), dir);
    EXPECT_TRUE(fs::is_directory(dir));
    PersistentFolder::SetPath({});
    EXPECT_EQ(PersistentFolder::FromEnvironment(), fs::path("/should/not/be/used"));
    fs::remove_all(dir.parent_path());
}

TEST(StorageFiles, WholeFileHelpers) {
    fs::path dir = fs::temp_directory_path() / ("kelvara_files_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path f = dir / "sub" / "a.txt";
    EXPECT_FALSE(files::ReadAllText(f));
    ASSERT_TRUE(files::WriteAllAtomic(f, std::string_view("first")));  // creates the folders
    ASSERT_TRUE(files::WriteAllAtomic(f, std::string_view("second")));
    EXPECT_EQ(files::ReadAllText(f), "second");
    ASSERT_TRUE(files::WriteAllAtomic(dir / "sub" / "b.bin", std::vector<uint8_t>{0, 1, 255}));
    EXPECT_EQ(files::ReadAllBytes(dir / "sub" / "b.bin"), (std::vector<uint8_t>{0, 1, 255}));
    EXPECT_EQ(files::List(dir / "sub"), (std::vector<std::string>{"a.txt", "b.bin"}));  // no temporaries left
    EXPECT_TRUE(files::Delete(f));
    EXPECT_TRUE(files::Delete(f));  // already gone
    EXPECT_FALSE(files::Exists(f));
    EXPECT_TRUE(files::List(dir / "missing").empty());
    fs::remove_all(dir);
}

// What killed writers left (file and save-file temporaries, in sub-folders too) goes; what a
// live writer may still finish, and files that only look alike, stay.
TEST(StorageFiles, StaleTemporariesOfDeadWritersAreRemoved) {
    fs::path dir = fs::temp_directory_path() / ("kelvara_stale_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Gives a process id that belonged to a real process and is free once waitpid has collected
    // the child; until then the zombie would still hold it. _exit leaves without running the test
    // program's exit handlers.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
    const std::vector<std::string> gone = {"cache/avatar_10.png.tmp-" + dead + "-10",
                                           "cache/Preconfigured/Avatars/fox.png.tmp." + dead + ".0",
                                           "LocalUserData.json.tmp." + dead + ".3"};
    // One belongs to this running process, one has no process id, one has x in its place, and two
    // are ordinary files.
    const std::vector<std::string> kept = {"cache/avatar_11.png.tmp-" + alive + "-1", "cache/notes.tmp",
                                           "cache/a.tmp-x-1", "cache/fox.png", "LocalUserData.json"};
    for (const auto& name : gone) ASSERT_TRUE(files::WriteAllAtomic(dir / name, std::string_view()));
    for (const auto& name : kept) ASSERT_TRUE(files::WriteAllAtomic(dir / name, std::string_view("x")));
    files::RemoveStaleTemporariesBelow(dir);
    for (const auto& name : gone) EXPECT_FALSE(files::Exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(files::Exists(dir / name)) << name;
    fs::remove_all(dir);
}

}  // namespace
