#pragma once
// StoredSettings: the key-value settings store with int, float and string values, kept in
// one file ("settings.json") in the persistent folder. Changes are written by Save(), by
// FlushIfDirty() (the frame loop calls it at the end of a frame with changes) and at exit.
// A key holds one type; reading it as another type gives the default. A file that cannot be
// read is logged, kept aside as "settings.json.corrupt" and the store starts empty.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class StoredSettings {
public:
    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0);
    static std::string GetString(std::string_view key, std::string_view def = {});
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file now (atomically). False (logged) if it could not be written.
    static bool Save();
    static void FlushIfDirty();

    static std::vector<std::string> Keys();
    // The file behind the store; the store is re-read from it on next use. Empty path: the
    // default file in the persistent folder.
    static void SetFile(std::filesystem::path file);
    static std::filesystem::path File();
    // Forgets the loaded state (unsaved changes are dropped); the next call reads the file.
    static void Reload();
    // Hooks FlushIfDirty into the frame loop's end-of-frame phase (once).
    static void HookFrameLoop();
};

}  // namespace engine
