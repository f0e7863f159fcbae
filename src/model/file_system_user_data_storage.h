#pragma once
// The user data file in the persistent folder: the user's GUID, created on first start.
#include <filesystem>
#include <string>

#include "core/config_models.h"
#include "model/local_user_data.h"

namespace kelvara::model {

class FileSystemUserDataStorage {
public:
    // Uses the configuration's local storage settings and the persistent folder.
    FileSystemUserDataStorage();
    FileSystemUserDataStorage(const core::LocalStorageConfigModel& localStorage,
                              const std::filesystem::path& persistentFolder);

    LocalUserData UserData;
    std::string LocalCacheFolder;
    std::string StartupLogoFileLocation;

    // Reads and parses the file into UserData. False when the file is missing, empty, not
    // JSON or holds no valid GUID (UserData is then left as it was).
    bool Read();
    // Replaces the file with UserData as JSON indented by two spaces. Throws
    // std::runtime_error when the file cannot be written.
    void Write();
    // Deletes every stored setting and keeps only the GUID in the user data.
    void ClearAllKeepGuid();

    const std::string& FilePath() const { return filePath_; }

private:
    void Load();

    std::string rootPath_;
    std::string filePath_;
};

}  // namespace kelvara::model
