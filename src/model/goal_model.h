#pragma once
// Goals a card can serve, and the per-level sing tallies of the local game data.
#include <boost/describe.hpp>
#include <map>
#include <string>

#include "model/record_types.h"

namespace kelvara::model {

// Common members of goal and game-data records.
struct IModel {
    int Id = 0;
    std::string SystemName;
    std::map<std::string, std::string> LocalizationKeys;

    virtual ~IModel() = default;
};
BOOST_DESCRIBE_STRUCT(IModel, (), (Id, SystemName, LocalizationKeys))

struct GoalModel : IModel {
    int SuperpowerId = 0;  // a superpower number
    int ChildId = 0;
    bool IsCustom = false;
    std::string TitleModifiedByUser;
    std::string DescriptionModifiedByUser;
};
BOOST_DESCRIBE_STRUCT(GoalModel, (IModel),
                      (SuperpowerId, ChildId, IsCustom, TitleModifiedByUser, DescriptionModifiedByUser))

struct GameDataLevels : IModel {
    int GameDataId = 0;
    int LevelId = 0;
    int LevelCount = 0;  // the level number
    int AmountBalanceSings = 0;
    int AmountHarmonySings = 0;
    int AmountControlSings = 0;
    int AmountCuriositySings = 0;
    int AmountEnergySings = 0;
    int CurrentAmountHarmonySings = 0;

    // As LevelModel::PlayedCards, matched against LevelCount.
    CardStateList PlayedCards(const CardStateList& cardStates) const;
    std::string ToString(const CardStateList& cardStates) const;
};
BOOST_DESCRIBE_STRUCT(GameDataLevels, (IModel),
                      (GameDataId, LevelId, LevelCount, AmountBalanceSings, AmountHarmonySings,
                       AmountControlSings, AmountCuriositySings, AmountEnergySings,
                       CurrentAmountHarmonySings))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::GoalModel);
ENGINE_JSON_EXTERN(kelvara::model::GameDataLevels);
