/*
 * Gives a test its own folder on disk and points the engine's process-wide storage paths into it
 * for as long as the object lives.
 */
#pragma once
// A scratch folder per test, holding the persistent folder and the stored settings.
#include <filesystem>
#include <random>
#include <string>

#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"

namespace kelvara::testing {

class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device device;
        // The random number keeps test processes that run side by side out of each other's files.
        path_ = std::filesystem::temp_directory_path() / ("kelvara-core-" + std::to_string(device()));
        std::filesystem::create_directories(path_);
        engine::PersistentFolder::SetPath(path_ / "data");
        engine::StoredSettings::SetFile(path_ / "data" / "settings.json");
    }
    ~ScratchFolder() {
        engine::StoredSettings::SetFile({});
        engine::PersistentFolder::SetPath({});
        // With an error code remove_all reports failure without throwing, which would end the
        // program in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kelvara::testing
