#pragma once
// GameData: a facade over the game state model that some screens read instead of the model,
// plus a few values of its own; and the storage that owns it and the start-up logo file.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/media/image.h"
#include "model/card_state.h"
#include "model/card_model.h"
#include "model/card_played_info_model.h"
#include "model/challenge_model.h"
#include "model/goal_model.h"
#include "model/superpower_model.h"
#include "model/team_model.h"

namespace dravel {
class ObjectStorageHelper;
}

namespace kelvara::model {

class GameStateModel;

class GameData {
public:
    // model: the game state model or none (no context yet); localize: text of a key.
    GameData(std::function<GameStateModel*()> model, std::function<std::string(const std::string&)> localize);

    // Read-through properties (values for a missing model where one is defined).
    CardStateList HandCardStates() const;
    int Id() const;
    std::string UserGuid() const;
    std::string UserName() const;
    std::string UserMotto() const;
    std::string Email() const;
    int ChallengeId() const;
    std::string ChallengeTitle() const;
    std::optional<std::string> Database() const;
    std::shared_ptr<model::ChallengeModel> SelectedChallengeModel() const;
    std::shared_ptr<TeamModel> SelectedTeamModel() const;
    std::shared_ptr<model::CardPlayedInfoModel> CardPlayedInfo() const;
    std::vector<std::shared_ptr<CardModel>> Deck() const;
    std::vector<std::shared_ptr<CardModel>> Hand() const;
    int AmountOfCardDiscards() const;
    std::optional<std::vector<std::shared_ptr<LevelModel>>> PlayerLevels() const;
    std::string GetTeamName() const;

    // Own values.
    std::shared_ptr<TotalCardsPlayedInfoModel> TotalCardsPlayedInfo = std::make_shared<TotalCardsPlayedInfoModel>();
    std::optional<std::string> PushTimestamp;
    std::optional<std::string> PushCommand;
    std::optional<std::string> CachePath;
    std::shared_ptr<SuperpowerModel> SelectedSuperPower;
    std::shared_ptr<GoalModel> SelectedGoal;
    int SuperpowerFilterPreselectionIndex = -1;
    std::optional<int> IdOfCardSelectedInTimeLine;
    std::vector<int> IdsOfSelectedExpertPacks;
    std::vector<std::shared_ptr<GameDataLevels>> GameDataLevelsList;

private:
    GameStateModel* Model() const { return model_ ? model_() : nullptr; }
    std::function<GameStateModel*()> model_;
    std::function<std::string(const std::string&)> localize_;
};

class GameDataStorage {
public:
    virtual ~GameDataStorage() = default;
    // Created on first read, bound to the application context.
    std::shared_ptr<model::GameData> GameData();
    void SetGameData(std::shared_ptr<model::GameData> data) { gameData_ = std::move(data); }
    static void DeleteDirectoryAndFiles(const std::filesystem::path& path);

protected:
    virtual std::shared_ptr<model::GameData> CreateGameData();
    std::shared_ptr<model::GameData> gameData_;
};

// Where the storage keeps its files and what it may clear.
struct GameDataStorageSettings {
    std::filesystem::path persistentFolder;
    std::filesystem::path cacheFolder;            // persistent folder / "cache"
    std::string localStartupLogoFileName = "StartupLogo.png";
    std::filesystem::path userDataFile;           // persistent folder / "LocalUserData.json"
    std::string companyLogosPath = "Preconfigured/CompanyLogos/";
    bool deleteCacheFolderWhenDeletingUser = false;
};

class BackendGameDataStorage : public GameDataStorage {
public:
    static constexpr const char* ImageTypePng = "png";

    // From the application context and configuration.
    BackendGameDataStorage();
    BackendGameDataStorage(GameDataStorageSettings settings, std::shared_ptr<model::GameData> gameData,
                           std::function<dravel::ObjectStorageHelper*()> objectStorage);

    const GameDataStorageSettings& Settings() const { return settings_; }

    // Fire-and-forget: replaces (or removes) the cached start-up logo of the challenge.
    void DownloadStartupLogo(const std::optional<std::string>& remoteStartupLogoFilename);
    engine::Task<> DownloadStartupLogoAsync(std::optional<std::string> remoteStartupLogoFilename);
    void DeleteStartupLogoLocally();
    static void DeleteFile(const std::filesystem::path& pathToFile);
    // Deletes every stored setting, the cache folder if configured and the user data file.
    void ClearAll();
    void SaveFileToPersistent(const std::string& fileName, const std::vector<std::uint8_t>& bytes, bool toCacheFolder);
    std::shared_ptr<engine::Texture2D> GetTexture2DFromPersistent(const std::string& fileName, bool fromCacheFolder);
    std::shared_ptr<engine::Sprite> GetSpriteFromPersistent(const std::string& fileName, bool fromCacheFolder,
                                                            float pixelsPerUnit);

private:
    GameDataStorageSettings settings_;
    std::function<dravel::ObjectStorageHelper*()> objectStorage_;
};

}  // namespace kelvara::model
