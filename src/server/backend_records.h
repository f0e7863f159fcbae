/*
 * Plain records that carry the game server's answers from JSON into the game state. Each record is
 * followed by its BOOST_DESCRIBE list, which names the members for code that walks them
 * generically, so a new member has to be added in both places. A record's initial values are what
 * remains when the answer lacks a key. The EXTERN lines at the end belong with the INSTANTIATE
 * lines in backend_records.cpp, so a new answer type needs one of each.
 */
#pragma once
// The answers of the game server's game-state interface, read from JSON.
#include <boost/describe.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/card_state.h"
#include "model/challenge_model.h"
#include "model/quest_state.h"
#include "model/record_types.h"
#include "model/superpower_model.h"
#include "model/team_state.h"
#include "model/total_sings.h"

namespace kelvara::server {

// Travels as the status of StatusPayload. FetchInitialState pairs the last two values with a null
// state, so a caller has to look at the status before it uses the state.
enum class ResponseStatus : std::int32_t {
    OK = 0,
    INVALID_TEAM_CODE = 1,
    UNAUTHORIZED = 2,
    CONNECTION_ERROR = 3,      // set by the client: the request failed
    API_VERSION_MISMATCH = 4,  // set by the client: the server speaks a newer interface
};
BOOST_DESCRIBE_ENUM(ResponseStatus, OK, INVALID_TEAM_CODE, UNAUTHORIZED, CONNECTION_ERROR,
                    API_VERSION_MISMATCH)

struct ChallengeState {
    std::shared_ptr<model::ChallengeModel> Challenge;
    int TeamStateId = 0;  // the player's team state
    model::CardStateList CardStates;
    model::DateTime JoinedChallengeAtDateTime{};
};
// The empty first list stands for the base classes, of which there are none.
BOOST_DESCRIBE_STRUCT(ChallengeState, (), (Challenge, TeamStateId, CardStates, JoinedChallengeAtDateTime))

struct User {
    // The type is written with server:: because the member has the same name; the bare name would
    // change its meaning inside the class, which C++ does not allow. The User member of
    // GameStateAPIResults is written this way for the same reason.
    std::shared_ptr<server::ChallengeState> ChallengeState;
    std::string UserName;
    std::string Email;
    std::string UserMotto;
    int Id = 0;
    bool AcceptedEULA = false;
    std::string PlayerAvatarPath;
    std::string Language;
    float TimeInApp = 0;  // seconds
    int CurrentDiscards = 0;
};
BOOST_DESCRIBE_STRUCT(User, (),
                      (ChallengeState, UserName, Email, UserMotto, Id, AcceptedEULA, PlayerAvatarPath,
                       Language, TimeInApp, CurrentDiscards))

struct ChallengeActiveStatePayload {
    // Optional keeps a missing or null value apart from false, so code that reads these members
    // must test for presence first.
    std::optional<bool> HasEnded;
    std::optional<bool> HasStarted;
    std::optional<model::DateTime> StartDate;
    std::optional<model::DateTime> EndDate;
};
BOOST_DESCRIBE_STRUCT(ChallengeActiveStatePayload, (), (HasEnded, HasStarted, StartDate, EndDate))

struct GameStateAPIResults {
    std::shared_ptr<server::User> User;
    std::vector<std::shared_ptr<model::SuperpowerModel>> Superpowers;
    std::shared_ptr<model::TotalSings> TotalSings;
    model::TeamStateList TeamStates;
    model::QuestStateList QuestStates;
    model::QuestStateList MissionStates;
    std::string OrganizationCode;
    int Version = 0;
    std::shared_ptr<ChallengeActiveStatePayload> ChallengeStateData;
};
BOOST_DESCRIBE_STRUCT(GameStateAPIResults, (),
                      (User, Superpowers, TotalSings, TeamStates, QuestStates, MissionStates,
                       OrganizationCode, Version, ChallengeStateData))

struct CardActionPayload {
    std::shared_ptr<model::CardState> NewCardState;
    std::shared_ptr<model::CardState> DealtCard;  // none when no card was dealt
    model::CardStateList CardStates;
    std::string Response;
    std::shared_ptr<model::TotalSings> TotalSings;
    model::TeamStateList TeamStates;
    std::vector<std::string> Events;
    int CurrentDiscards = 0;
    // This name and missions differ from QuestStates and MissionStates in GameStateAPIResults,
    // though all four members share one type. Keys are matched ignoring letter case only, so
    // changing the word itself would break the reading.
    model::QuestStateList quests;
    model::QuestStateList missions;
    int CurrentLevelNumber = 0;
    bool IsLevelUp = false;
};
BOOST_DESCRIBE_STRUCT(CardActionPayload, (),
                      (NewCardState, DealtCard, CardStates, Response, TotalSings, TeamStates, Events,
                       CurrentDiscards, quests, missions, CurrentLevelNumber, IsLevelUp))

// What a login found out: only NotLoggedIn is the server's word that it does not know the player.
enum class LoginResult { LoggedIn, NotLoggedIn, Failed };

// Used alone for the answers to ValidateTeamCode and SavePhotoUrl, and as the first element of
// GameStateAnswer next to the state.
struct StatusPayload {
    ResponseStatus status = ResponseStatus::OK;
};
BOOST_DESCRIBE_STRUCT(StatusPayload, (), (status))

struct UserAuthPayload {
    bool IsLoggedIn = false;
};
BOOST_DESCRIBE_STRUCT(UserAuthPayload, (), (IsLoggedIn))

struct TimeActionAPIResults {
    std::string Response;
    float TimeInApp = 0;  // the player's total seconds in the app
};
BOOST_DESCRIBE_STRUCT(TimeActionAPIResults, (), (Response, TimeInApp))

struct ProfileScreenInfoPayload {
    int TotalSings = 0;
    int PlayedCards = 0;
    std::vector<std::shared_ptr<model::SuperpowerModel>> Superpowers;
};
BOOST_DESCRIBE_STRUCT(ProfileScreenInfoPayload, (), (TotalSings, PlayedCards, Superpowers))

// The game-state answer: {"Item1": status, "Item2": state or null}.
using GameStateAnswer = std::pair<StatusPayload, std::shared_ptr<GameStateAPIResults>>;
// The quiz answer: {"Item1": isCorrect, "Item2": correctAnswer}.
using QuizValidateAnswer = std::pair<bool, std::string>;

}  // namespace kelvara::server

ENGINE_JSON_EXTERN(kelvara::server::GameStateAPIResults);
ENGINE_JSON_EXTERN(kelvara::server::GameStateAnswer);
ENGINE_JSON_EXTERN(kelvara::server::CardActionPayload);
ENGINE_JSON_EXTERN(kelvara::server::StatusPayload);
ENGINE_JSON_EXTERN(kelvara::server::UserAuthPayload);
ENGINE_JSON_EXTERN(kelvara::server::TimeActionAPIResults);
ENGINE_JSON_EXTERN(kelvara::server::ProfileScreenInfoPayload);
ENGINE_JSON_EXTERN(kelvara::server::QuizValidateAnswer);
