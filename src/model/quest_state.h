#pragma once
// Quests and missions (both arrive as QuestState) with their objectives.
#include <boost/describe.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/time.h"
#include "model/record_types.h"
#include "model/server_model.h"

namespace kelvara::model {

struct ObjectiveModel {
    int Id = 0;
    std::uint8_t Type = 0;
    std::string SuperPowerSystemName;
    bool Completed = false;
    int QuestId = 0;
    std::string Description;
    std::vector<int> UsersContributed;  // user ids
};
BOOST_DESCRIBE_STRUCT(ObjectiveModel, (),
                      (Id, Type, SuperPowerSystemName, Completed, QuestId, Description, UsersContributed))

// Turns a localization key into the text shown.
using Localize = std::function<std::string(const std::string& key)>;

struct QuestState : IServerModel {
    int Id = 0;
    std::string Title;
    std::string Description;
    bool Completed = false;
    DateTime EndDate{};
    bool Expired = false;
    std::vector<std::shared_ptr<ObjectiveModel>> Objectives;

    // Objectives present and not empty, Title and Description not empty.
    bool IsValid() const override;
    // Active quests first, then completed, then expired; a null `other` gives -1.
    int CompareTo(const QuestState* other) const;
    // The text under a quest: expired / completed, or the time left until EndDate.
    std::string TimeLeft(engine::SystemTimePoint nowUtc, const Localize& localize) const;
    std::string TimeLeft(const Localize& localize) const;  // now from the wall clock
    std::string ToString() const;
};
BOOST_DESCRIBE_STRUCT(QuestState, (), (Id, Title, Description, Completed, EndDate, Expired, Objectives))

using QuestStateList = std::vector<std::shared_ptr<QuestState>>;

// Sorts with QuestState::CompareTo, keeping the order of equal quests; null entries go last.
void SortQuestStates(QuestStateList& quests);

// The duration's short general text ("[-][d:]h:mm:ss[.FFFFFFF]").
std::string FormatTimeSpanGeneral(TimeSpan value);

struct MissionState {
    int MissionStateId = 0;
    std::string Title;
    std::string Description;
    QuestStateList Quests;
};
BOOST_DESCRIBE_STRUCT(MissionState, (), (MissionStateId, Title, Description, Quests))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::QuestState);
ENGINE_JSON_EXTERN(kelvara::model::QuestStateList);
ENGINE_JSON_EXTERN(kelvara::model::MissionState);
