/*
 * Gives screens a read-only view of the game state model and manages the start-up logo and other
 * local files. The GameData getters ask for the model anew on each call, so they notice when one
 * appears or goes; without a model they return an empty value, null or -1. BackendGameDataStorage
 * downloads the logo, saves it as PNG in the cache folder and can read it back as a texture or
 * sprite. ClearAll removes what is stored locally about the user.
 */
#include "model/game_data.h"

#include <fstream>
#include <system_error>

#include "core/general_helper.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "model/game_state_model.h"
#include "object_storage/object_storage_helper.h"

namespace kelvara::model {

GameData::GameData(std::function<GameStateModel*()> model,
                   std::function<std::string(const std::string&)> localize)
    : model_(std::move(model)), localize_(std::move(localize)) {}

// Returns the model's whole deck, whatever the state of its cards. Deck, Hand and
// AmountOfCardDiscards start from this list, so they are empty or 0 when there is no model.
CardStateList GameData::HandCardStates() const {
    auto* m = Model();
    return m ? m->Deck : CardStateList{};
}

int GameData::Id() const {
    auto* m = Model();
    return m ? m->UserId : -1;
}

std::string GameData::UserGuid() const {
    auto* m = Model();
    return m ? m->UserGuid() : std::string();
}

std::string GameData::UserName() const {
    auto* m = Model();
    return m ? m->UserName() : std::string();
}

std::string GameData::UserMotto() const {
    auto* m = Model();
    return m ? m->UserMotto() : std::string();
}

std::string GameData::Email() const {
    auto* m = Model();
    return m ? m->Email() : std::string();
}

int GameData::ChallengeId() const {
    auto* m = Model();
    // -1 covers both a missing model and a model without a challenge.
    return m && m->ChallengeModel ? m->ChallengeModel->Id : -1;
}

std::string GameData::ChallengeTitle() const {
    auto* m = Model();
    if (!m || !m->ChallengeModel) return "";
    // Title is a localization key, and without a localize function the key itself is returned.
    return localize_ ? localize_(m->ChallengeModel->Title) : m->ChallengeModel->Title;
}

std::optional<std::string> GameData::Database() const {
    auto* m = Model();
    if (!m) return std::nullopt;
    return m->Database;
}

std::shared_ptr<model::ChallengeModel> GameData::SelectedChallengeModel() const {
    auto* m = Model();
    return m ? m->ChallengeModel : nullptr;
}

std::shared_ptr<TeamModel> GameData::SelectedTeamModel() const {
    auto* m = Model();
    // Null also when none of the model's teams has the user's team state id.
    return m ? m->GetUserTeam() : nullptr;
}

std::shared_ptr<model::CardPlayedInfoModel> GameData::CardPlayedInfo() const {
    auto* m = Model();
    return m ? m->CardPlayedInfo : nullptr;
}

// One entry for each non-null state in deck order, so a card held by two states appears twice.
std::vector<std::shared_ptr<CardModel>> GameData::Deck() const {
    std::vector<std::shared_ptr<CardModel>> cards;
    for (auto& s : HandCardStates())
        if (s) cards.push_back(s->Card);
    return cards;
}

std::vector<std::shared_ptr<CardModel>> GameData::Hand() const {
    std::vector<std::shared_ptr<CardModel>> cards;
    for (auto& s : HandCardStates())
        if (s && s->State == CardPlayState::InHand) cards.push_back(s->Card);
    return cards;
}

int GameData::AmountOfCardDiscards() const {
    int n = 0;
    for (auto& s : HandCardStates())
        if (s && s->State == CardPlayState::Discarded) ++n;
    return n;
}

std::optional<std::vector<std::shared_ptr<LevelModel>>> GameData::PlayerLevels() const {
    auto* m = Model();
    return m ? m->PlayerLevels : std::nullopt;
}

std::string GameData::GetTeamName() const {
    auto* m = Model();
    return m ? m->GetMyTeamName() : std::string();
}

std::shared_ptr<model::GameData> GameDataStorage::GameData() {
    // Creation waits for the first read, and a subclass can override CreateGameData to supply its
    // own object. After SetGameData(nullptr) the next read creates a new one.
    if (!gameData_) gameData_ = CreateGameData();
    return gameData_;
}

std::shared_ptr<model::GameData> GameDataStorage::CreateGameData() {
    // With both functions empty, Model() returns null and the getters give their values for a
    // missing model.
    return std::make_shared<model::GameData>(nullptr, nullptr);
}

void GameDataStorage::DeleteDirectoryAndFiles(const std::filesystem::path& path) {
    // The error_code overloads report failures here instead of throwing. The code is not read, so
    // a folder that cannot be deleted goes unnoticed by the caller.
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) std::filesystem::remove_all(path, ec);
}

BackendGameDataStorage::BackendGameDataStorage(GameDataStorageSettings settings,
                                               std::shared_ptr<model::GameData> gameData,
                                               std::function<dravel::ObjectStorageHelper*()> objectStorage)
    : settings_(std::move(settings)), objectStorage_(std::move(objectStorage)) {
    // Assigned in the body because a base class member cannot stand in this initializer list. A
    // null pointer is allowed: GameData() then creates the object on first read.
    gameData_ = std::move(gameData);
}

void BackendGameDataStorage::DownloadStartupLogo(
    const std::optional<std::string>& remoteStartupLogoFilename) {
    DownloadStartupLogoAsync(remoteStartupLogoFilename).Forget();
}

// The name is taken by value because the coroutine may still run after the caller's string is
// gone.
engine::Task<> BackendGameDataStorage::DownloadStartupLogoAsync(std::optional<std::string> name) {
    // A challenge without a logo removes the cached one, so the logo of an earlier challenge is
    // not shown.
    if (!name || name->empty()) {
        DeleteStartupLogoLocally();
        co_return;
    }
    auto* storage = objectStorage_ ? objectStorage_() : nullptr;
    if (!storage) {
        DeleteStartupLogoLocally();
        co_return;
    }
    std::filesystem::path file(*name);
    std::string extension = file.extension().string();  // with its dot
    // Cuts off just the last extension: "acme.v2.png" gives stem "acme.v2" and extension ".png".
    // Folders in the name stay in the stem.
    std::string stem = extension.empty() ? *name : name->substr(0, name->size() - extension.size());
    auto sprite = co_await storage->GetImageFromStaticStorage(settings_.companyLogosPath, stem, extension);
    auto texture = sprite ? sprite->texture() : nullptr;
    // A 1 by 1 texture adds up to 2 and is treated as a failed download, while 64 by 64 adds up to
    // 128 and is saved.
    if (texture && texture->width() + texture->height() > 2) {
        SaveFileToPersistent(settings_.localStartupLogoFileName, texture->EncodeToPNG(), true);
    } else {
        DeleteStartupLogoLocally();  // a failed download must not leave an old logo behind
    }
}

void BackendGameDataStorage::DeleteStartupLogoLocally() {
    DeleteFile(settings_.cacheFolder / settings_.localStartupLogoFileName);
}

void BackendGameDataStorage::DeleteFile(const std::filesystem::path& pathToFile) {
    std::error_code ec;
    if (std::filesystem::exists(pathToFile, ec)) std::filesystem::remove(pathToFile, ec);
}

void BackendGameDataStorage::ClearAll() {
    engine::StoredSettings::DeleteAll();
    // Written after DeleteAll, which would otherwise remove it again, and before Save, so that the
    // reset counter is stored too.
    engine::StoredSettings::SetInt("cardsCountDiscarded", 0);
    engine::StoredSettings::Save();
    // The setting is false by default, and the cached logo then outlives the user. The user data
    // file is removed in either case.
    if (settings_.deleteCacheFolderWhenDeletingUser) DeleteDirectoryAndFiles(settings_.cacheFolder);
    DeleteFile(settings_.userDataFile);
}

void BackendGameDataStorage::SaveFileToPersistent(const std::string& fileName,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  bool toCacheFolder) {
    auto folder = toCacheFolder ? settings_.cacheFolder : settings_.persistentFolder;
    auto path = folder / fileName;
    // A reader never sees half a file, and a killed write leaves a temporary that the next start
    // recognises as ours and removes.
    if (!engine::files::WriteAllAtomic(path, bytes))
        throw std::runtime_error("could not write " + path.string());
}

std::shared_ptr<engine::Texture2D> BackendGameDataStorage::GetTexture2DFromPersistent(
    const std::string& fileName, bool fromCacheFolder) {
    if (fileName.empty()) return nullptr;
    auto path = (fromCacheFolder ? settings_.cacheFolder : settings_.persistentFolder) / fileName;
    // Placeholder for a file that is missing or cannot be decoded, so callers get a 4 by 4 texture
    // in those cases. An empty name has already returned null above.
    auto texture = engine::Texture2D::Create(4, 4);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        engine::Log::Info("File does not exits in '" + path.string() + "'");
        return texture;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (auto decoded = engine::Texture2D::Decode(bytes)) return decoded;
    return texture;
}

std::shared_ptr<engine::Sprite> BackendGameDataStorage::GetSpriteFromPersistent(const std::string& fileName,
                                                                                bool fromCacheFolder,
                                                                                float pixelsPerUnit) {
    return core::GeneralHelper::Texture2DToSprite(GetTexture2DFromPersistent(fileName, fromCacheFolder),
                                                  pixelsPerUnit);
}

}  // namespace kelvara::model
