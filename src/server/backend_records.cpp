// The one place the game server answers' JSON readers and writers are generated.
#include "server/backend_records.h"

#include "engine/json/json_impl.h"

// Generated with the model records.
ENGINE_JSON_EXTERN_NESTED(kelvara::model::CardState);
ENGINE_JSON_EXTERN_NESTED(kelvara::model::ChallengeModel);
ENGINE_JSON_EXTERN_NESTED(kelvara::model::SuperpowerModel);
ENGINE_JSON_EXTERN_NESTED(kelvara::model::TeamState);
ENGINE_JSON_EXTERN_NESTED(kelvara::model::TotalSings);
ENGINE_JSON_EXTERN_NESTED(kelvara::model::QuestState);

ENGINE_JSON_INSTANTIATE(kelvara::server::GameStateAPIResults);
ENGINE_JSON_INSTANTIATE(kelvara::server::GameStateAnswer);
ENGINE_JSON_INSTANTIATE(kelvara::server::CardActionPayload);
ENGINE_JSON_INSTANTIATE(kelvara::server::StatusPayload);
ENGINE_JSON_INSTANTIATE(kelvara::server::UserAuthPayload);
ENGINE_JSON_INSTANTIATE(kelvara::server::TimeActionAPIResults);
ENGINE_JSON_INSTANTIATE(kelvara::server::ProfileScreenInfoPayload);
ENGINE_JSON_INSTANTIATE(kelvara::server::QuizValidateAnswer);
