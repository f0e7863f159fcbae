#pragma once
// The player's sings per level and superpower.
#include <boost/describe.hpp>
#include <map>

#include "engine/json/json.h"

namespace kelvara::model {

struct TotalSings {
    // Level number -> (superpower number -> sings gathered at that level).
    std::map<int, std::map<int, int>> TotalUserSingsPerLevel;
    int LevelNumber = 0;
    int SingsGoalCurrentLevel = 0;

    // Sum at LevelNumber; 0 when the map has no entry for it.
    int GetTotalUserSingsCurrentLevel() const;
    // Sum over every level and kind.
    int GetTotalUserSings() const;
};
BOOST_DESCRIBE_STRUCT(TotalSings, (), (TotalUserSingsPerLevel, LevelNumber, SingsGoalCurrentLevel))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::TotalSings);
