// The one place the content and progress records' JSON readers and writers are generated.
#include "engine/json/json_impl.h"
#include "model/card_model.h"
#include "model/card_played_info_model.h"
#include "model/card_state.h"
#include "model/challenge_model.h"
#include "model/goal_model.h"
#include "model/quest_state.h"
#include "model/superpower_model.h"
#include "model/team_model.h"
#include "model/team_state.h"
#include "model/timeline_event.h"
#include "model/total_sings.h"

// An instantiation covers just the type it names, so a record and a list of it take separate
// lines. The lines pair with the ENGINE_JSON_EXTERN declarations in the record headers; keep the
// two in step when adding or removing a type.
ENGINE_JSON_INSTANTIATE(kelvara::model::CardModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::LocalizedCard);
ENGINE_JSON_INSTANTIATE(kelvara::model::QuizTranslation);
ENGINE_JSON_INSTANTIATE(kelvara::model::SuperpowerModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::TeamModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::LevelModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::ChallengeModel);
// GoalModel and GameDataLevels both name IModel as a base in their descriptions, so Id, SystemName
// and LocalizationKeys are described once, in IModel.
ENGINE_JSON_INSTANTIATE(kelvara::model::GoalModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::GameDataLevels);
ENGINE_JSON_INSTANTIATE(kelvara::model::CardState);
// A single shared pointer to a card is a type of its own, covered neither by the record's line nor
// by the list's.
ENGINE_JSON_INSTANTIATE(std::shared_ptr<kelvara::model::CardState>);
ENGINE_JSON_INSTANTIATE(kelvara::model::CardStateList);
ENGINE_JSON_INSTANTIATE(kelvara::model::TeamState);
ENGINE_JSON_INSTANTIATE(kelvara::model::TeamStateList);
ENGINE_JSON_INSTANTIATE(kelvara::model::TotalSings);
ENGINE_JSON_INSTANTIATE(kelvara::model::QuestState);
ENGINE_JSON_INSTANTIATE(kelvara::model::QuestStateList);
ENGINE_JSON_INSTANTIATE(kelvara::model::MissionState);
ENGINE_JSON_INSTANTIATE(kelvara::model::TimelineEventBaseModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::TimelineEventBaseModelList);
// TimelineEvent is declared and instantiated only as a list; the single record has no line here.
ENGINE_JSON_INSTANTIATE(kelvara::model::TimelineEventList);
ENGINE_JSON_INSTANTIATE(kelvara::model::CardPlayedInfoModel);
ENGINE_JSON_INSTANTIATE(kelvara::model::TotalCardsPlayedInfoModel);

// Shared with the answers of the game server (server/backend_records.cpp).
ENGINE_JSON_INSTANTIATE_NESTED(kelvara::model::CardState);
// The types in this nested group also have a plain line above, and the one does not replace the
// other.
ENGINE_JSON_INSTANTIATE_NESTED(kelvara::model::ChallengeModel);
ENGINE_JSON_INSTANTIATE_NESTED(kelvara::model::SuperpowerModel);
ENGINE_JSON_INSTANTIATE_NESTED(kelvara::model::TeamState);
ENGINE_JSON_INSTANTIATE_NESTED(kelvara::model::TotalSings);
ENGINE_JSON_INSTANTIATE_NESTED(kelvara::model::QuestState);
