/*
 * Keeps the user's identity on disk. The constructor works out the paths and then loads the saved
 * record, or creates one with a new GUID, so UserData is filled when it returns; if that first
 * write fails, construction throws. Later changes to UserData reach the disk through Write.
 */
#include "model/file_system_user_data_storage.h"

#include <cctype>
#include <stdexcept>

#include "core/config.h"
#include "core/guid.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"

namespace kelvara::model {
namespace fs = std::filesystem;

FileSystemUserDataStorage::FileSystemUserDataStorage()
    : FileSystemUserDataStorage(core::Config::Instance()->LocalStorage(), engine::PersistentFolder::Path()) {}

FileSystemUserDataStorage::FileSystemUserDataStorage(const core::LocalStorageConfigModel& localStorage,
                                                     const fs::path& persistentFolder) {
    rootPath_ = persistentFolder.string() + "/";
    // The configured extension is dropped and ".json" put in its place, so "user.dat" and "user"
    // both give "user.json".
    filePath_ =
        rootPath_ + fs::path(localStorage.userDataJsonFileName).replace_extension().string() + ".json";
    LocalCacheFolder = (persistentFolder / localStorage.cacheFolderName).string();
    // filename() strips any folders from the configured name: "a/logo.png" becomes "logo.png"
    // directly in the cache folder.
    StartupLogoFileLocation =
        (fs::path(LocalCacheFolder) / fs::path(localStorage.localStartupLogoFileName).filename()).string();
    // Created first at start-up, before anything writes: what a killed run left half-written
    // (user data, cached images, stored texts) goes now, or it would stay for ever.
    engine::files::RemoveStaleTemporariesBelow(persistentFolder);
    Load();
}

void FileSystemUserDataStorage::Load() {
    if (Read()) return;
    UserData = LocalUserData{core::NewGuid()};
    engine::Log::Info("User Data not found. Creating user with guid " + UserData.UserGuid);
    Write();
}

bool FileSystemUserDataStorage::Read() {
    std::string text = engine::files::ReadAllText(filePath_).value_or("");
    // A missing and an empty file both end here without a warning, unlike the two failures below.
    if (text.empty()) return false;
    auto parsed = engine::json::Read<LocalUserData>(text);
    if (!parsed) {
        engine::Log::Warning("User Data file " + filePath_ + " is not readable (" + parsed.error().message +
                             "); starting over with a new user");
        return false;
    }
    LocalUserData data = std::move(parsed).value();
    // Without a GUID the record identifies nobody; sharing an empty GUID would mix users up.
    if (!core::IsGuid(data.UserGuid)) {
        engine::Log::Warning("User Data file " + filePath_ +
                             " holds no valid user guid; starting over with a new user");
        return false;
    }
    // Lower-cased once the check has passed, so that one GUID has one spelling in memory. The file
    // keeps the old spelling until the next Write.
    for (char& c : data.UserGuid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    UserData = std::move(data);
    return true;
}

void FileSystemUserDataStorage::Write() {
    if (!engine::files::WriteAllAtomic(filePath_, engine::json::Write(UserData, true)))
        throw std::runtime_error("Cannot write the user data file " + filePath_);
}

void FileSystemUserDataStorage::ClearAllKeepGuid() {
    std::string guid = UserData.UserGuid;
    // The settings go first: if Write throws, they are already deleted and UserData in memory
    // holds just the GUID.
    engine::StoredSettings::DeleteAll();
    engine::StoredSettings::Save();
    UserData = LocalUserData{guid};
    Write();
}

}  // namespace kelvara::model
