/*
 * Defines two independent timeline records, their list types and the event kinds. Both implement
 * IServerModel, so galleries can lay them out, but only TimelineEventBaseModel carries an
 * EventType; TimelineEvent identifies what it concerns by numeric ids instead. GameStateModel
 * keeps lists of the former, grouped by TimelineEventsGroup.
 */
#pragma once
// Timeline entries: the current form delivered by the timeline requests and an older record.
#include <boost/describe.hpp>
#include <memory>
#include <string>
#include <vector>

#include "model/record_types.h"
#include "model/server_model.h"
#include "model/superpower_model.h"

namespace kelvara::model {

// The numbers are written out so that reordering the names cannot change them. A new kind must
// also be added to the description below.
enum class TimeLineEventType : std::int32_t {
    PROFILE_CREATED = 0,
    PROFILE_EDITED = 1,
    CARD_PLAYED = 2,
    LVL_UP = 3,
    MISSION_COMPLETED = 4,
    QUEST_COMPLETED = 5,
    OBJECTIVE_COMPLETED = 6,
};
BOOST_DESCRIBE_ENUM(TimeLineEventType, PROFILE_CREATED, PROFILE_EDITED, CARD_PLAYED, LVL_UP,
                    MISSION_COMPLETED, QUEST_COMPLETED, OBJECTIVE_COMPLETED)

struct TimelineEventBaseModel : IServerModel {
    // The default is a real kind, so an entry whose type was never set looks like PROFILE_CREATED.
    TimeLineEventType EventType = TimeLineEventType::PROFILE_CREATED;
    std::string UserName;
    std::string AvatarPath;
    std::string TeamName;
    DateTime TimeStamp{};
    int Sings = 0;
    std::string SuperpowerName;
    std::string CardTitle;
    std::string LevelUser;
    std::string Description;
    std::string Title;
    std::string Content;

    // Timeline entries have no required content, so even one with empty texts counts as valid.
    bool IsValid() const override { return true; }
};
// The empty base list leaves out IServerModel, which has no data to describe.
BOOST_DESCRIBE_STRUCT(TimelineEventBaseModel, (),
                      (EventType, UserName, AvatarPath, TeamName, TimeStamp, Sings, SuperpowerName, CardTitle,
                       LevelUser, Description, Title, Content))

struct TimelineEvent : IServerModel {
    int Id = 0;
    std::string SystemName;
    DateTime DateTimeOfEvent{};
    std::string Avatar;
    std::string Title;
    std::string Description;
    std::string Level;
    // Null by default, unlike the newer record, which carries just the superpower's name as text.
    std::shared_ptr<SuperpowerModel> Superpower;
    std::string CardTitle;
    int CardStateId = 0;
    int UserId = 0;
    int TeamId = 0;
    int ChallengeId = 0;
    bool IsSuccessfullyPlayedCardEvent = false;
    int Sings = 0;

    bool IsValid() const override { return true; }
};
BOOST_DESCRIBE_STRUCT(TimelineEvent, (),
                      (Id, SystemName, DateTimeOfEvent, Avatar, Title, Description, Level, Superpower,
                       CardTitle, CardStateId, UserId, TeamId, ChallengeId, IsSuccessfullyPlayedCardEvent,
                       Sings))

using TimelineEventBaseModelList = std::vector<std::shared_ptr<TimelineEventBaseModel>>;
using TimelineEventList = std::vector<std::shared_ptr<TimelineEvent>>;

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::TimelineEventBaseModel);
ENGINE_JSON_EXTERN(kelvara::model::TimelineEventBaseModelList);
ENGINE_JSON_EXTERN(kelvara::model::TimelineEventList);
