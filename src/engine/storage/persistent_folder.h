#pragma once
// The persistent data folder and whole-file helpers. The folder is the one set by
// --data-dir, else $KELVARA_DATA_DIR, else $XDG_DATA_HOME/kelvara (default
// ~/.local/share/kelvara); it is created on first use.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PersistentFolder {
public:
    // The folder, created if missing.
    static std::filesystem::path Path();
    // Overrides the environment (--data-dir); an empty path goes back to the environment.
    static void SetPath(std::filesystem::path path);
    // The folder the environment selects, without creating it.
    static std::filesystem::path FromEnvironment();
};

namespace files {

bool Exists(const std::filesystem::path& path);
std::optional<std::string> ReadAllText(const std::filesystem::path& path);
std::optional<std::vector<uint8_t>> ReadAllBytes(const std::filesystem::path& path);
// Replaces the file in one step: the data goes to a temporary file beside it, is flushed to
// disk, and is renamed over the old file, so a crash leaves either the old or the new file.
// Creates missing parent folders. False (logged) on failure, with the old file untouched.
bool WriteAllAtomic(const std::filesystem::path& path, std::string_view data);
bool WriteAllAtomic(const std::filesystem::path& path, const std::vector<uint8_t>& data);
// Removes temporaries that writers of `path` left behind when they were killed mid-write
// (those of processes still running are kept).
void RemoveStaleTemporaries(const std::filesystem::path& path);
// The same for every file in `folder` and its sub-folders (caches), whatever the target.
void RemoveStaleTemporariesBelow(const std::filesystem::path& folder);
// True when the file is gone afterwards (also when it never existed).
bool Delete(const std::filesystem::path& path);
bool CreateDirectories(const std::filesystem::path& path);
// Names of the entries of a folder, sorted; empty when it does not exist.
std::vector<std::string> List(const std::filesystem::path& folder);

}  // namespace files
}  // namespace engine
