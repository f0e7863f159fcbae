#pragma once
// The challenge the player has joined, with its levels.
#include <boost/describe.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/record_types.h"

namespace kelvara::model {

struct LevelModel {
    static constexpr int BonusLevelId = -1;

    int Id = 0;
    std::string SystemName;
    std::string Title;
    std::string Description;
    int SingsGoal = 0;
    int LevelNumber = 0;  // from 1; the bonus level has -1
    int SingLimit = 0;
    int IdOfAssociatedPack = 0;
    int SingMultiplicator = 0;
    int PercentSpecificCards = 0;
    int PercentGenericCards = 0;
    bool IncludeExpertPacks = false;

    // The states of `cardStates` played at this level, in list order (discarded ones excluded).
    CardStateList PlayedCards(const CardStateList& cardStates) const;

    std::shared_ptr<LevelModel> GetCopy() const;
    // Diagnostic text; the played-card count comes from `cardStates`.
    std::string ToString(const CardStateList& cardStates) const;
};
BOOST_DESCRIBE_STRUCT(LevelModel, (),
                      (Id, SystemName, Title, Description, SingsGoal, LevelNumber, SingLimit,
                       IdOfAssociatedPack, SingMultiplicator, PercentSpecificCards, PercentGenericCards,
                       IncludeExpertPacks))

struct ChallengeModel {
    int Id = 0;
    std::string SystemName;
    std::string Title;  // localization key
    int DiscardsPerDay = 0;
    std::vector<std::shared_ptr<LevelModel>> Levels;
    std::string DB;
    bool Multiplayer = false;
    std::string StartupLogoFilename;

    // Derived: a new map on every call, from each level's LevelNumber to the level.
    std::map<int, std::shared_ptr<LevelModel>> LevelsByLevelNumber() const;
};
BOOST_DESCRIBE_STRUCT(ChallengeModel, (),
                      (Id, SystemName, Title, DiscardsPerDay, Levels, DB, Multiplayer, StartupLogoFilename,
                       LevelsByLevelNumber))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::LevelModel);
ENGINE_JSON_EXTERN(kelvara::model::ChallengeModel);
