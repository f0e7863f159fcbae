/*
 * Holds plain data that the JSON layer reads and writes through the member descriptions. A
 * TeamState refers to its members and its TeamModel through shared pointers.
 */
#pragma once
// A team with its members and scores, as every game-state answer carries it.
#include <boost/describe.hpp>
#include <memory>
#include <string>
#include <vector>

#include "model/team_model.h"

namespace kelvara::model {

struct OtherUser {
    int Id = 0;
    std::string UserName;
    std::string UserMotto;
    std::string PlayerAvatarPath;
};
BOOST_DESCRIBE_STRUCT(OtherUser, (), (Id, UserName, UserMotto, PlayerAvatarPath))

struct TeamState {
    int Id = 0;
    std::vector<std::shared_ptr<OtherUser>> Users;
    int TeamSingsCurrentLevel = 0;
    int TeamLevelId = 0;
    int LevelCount = 0;
    // Null until filled, so check it before reading the team's title or colour.
    std::shared_ptr<TeamModel> Team;
    float MissionsProgress = 0;          // 0 to 1
    float UserContributionProgress = 0;  // 0 to 1
    int Points = 0;
};
// A new member must be listed here as well, or the description does not include it.
BOOST_DESCRIBE_STRUCT(TeamState, (),
                      (Id, Users, TeamSingsCurrentLevel, TeamLevelId, LevelCount, Team, MissionsProgress,
                       UserContributionProgress, Points))

using TeamStateList = std::vector<std::shared_ptr<TeamState>>;

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::TeamState);
ENGINE_JSON_EXTERN(kelvara::model::TeamStateList);
