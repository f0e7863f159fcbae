/*
 * Feeds server answers as JSON text to the reader and checks the typed records that come out. One
 * large game-state answer covers nesting, enums, dates and nulls, and is then written and read
 * again; the later tests cover answers without a state, malformed input with its error message,
 * card actions and several small payloads. Keys appear in lower camel case and in Pascal case,
 * since the reader accepts both.
 */
#include "server/backend_records.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace kelvara::server;
using namespace kelvara::model;
using engine::json::Read;
using engine::json::Write;
using namespace std::chrono;
using namespace std::chrono_literals;

// A game-state answer as the server writes it (its serializer uses lower camel case).
constexpr const char* kGameState = R"({
  "item1": {"status": 0},
  "item2": {
    "user": {
      "challengeState": {
        "challenge": {"id": 3, "title": "challenge_title", "discardsPerDay": 2, "multiplayer": true,
                      "levels": [{"id": 1, "levelNumber": 1, "singsGoal": 10}, {"id": 2, "levelNumber": 2}]},
        "teamStateId": 8,
        "cardStates": [
          {"id": 100, "state": 1, "positionInHand": 0,
           "card": {"id": 7, "sings": 3, "rarity": null, "time": 60, "feedback": 2, "quizTranslation": null},
           "localizedCard": {"title": "Walk", "label1": null}},
          {"id": 101, "state": 3, "playedAtLevelNumber": 1, "card": {"id": 8, "rarity": 1}}
        ],
        "joinedChallengeAtDateTime": "2024-03-01T09:15:00.5"
      },
      "userName": "ann", "id": 42, "acceptedEULA": true, "language": "De", "timeInApp": 12.5,
      "currentDiscards": 1
    },
    "superpowers": [{"id": 1, "superPowerNumber": 1, "primaryColor": "#FF0000"}],
    "totalSings": {"totalUserSingsPerLevel": {"1": {"1": 3}}, "levelNumber": 1},
    "teamStates": [{"id": 8, "users": [{"id": 42, "userName": "ann"}], "team": {"id": 5, "title": "team_a"},
                    "missionsProgress": 0.25, "points": 30}],
    "questStates": [{"id": 1, "title": "q", "endDate": "2024-04-01T00:00:00+02:00", "objectives": []}],
    "missionStates": [],
    "organizationCode": "ACME",
    "version": 4,
    "challengeStateData": {"hasEnded": false, "hasStarted": true, "startDate": "2024-03-01T00:00:00Z",
                           "endDate": null}
  }
})";

// Stops at the first failed ASSERT, because the lines after it dereference pointers that would
// then be null.
TEST(GameStateAnswer, ReadsTheWholeState) {
    auto r = Read<GameStateAnswer>(kGameState);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().first.status, ResponseStatus::OK);
    ASSERT_TRUE(r.value().second);
    const GameStateAPIResults& s = *r.value().second;
    EXPECT_EQ(s.Version, 4);
    EXPECT_EQ(s.OrganizationCode, "ACME");
    ASSERT_TRUE(s.User && s.User->ChallengeState && s.User->ChallengeState->Challenge);
    EXPECT_FLOAT_EQ(s.User->TimeInApp, 12.5f);
    const auto& challenge = *s.User->ChallengeState;
    EXPECT_EQ(challenge.TeamStateId, 8);
    // The text has no zone and is taken as UTC; its fraction ".5" becomes 500 ms.
    EXPECT_EQ(challenge.JoinedChallengeAtDateTime, sys_days(2024y / 3 / 1) + 9h + 15min + 500ms);
    // The map is keyed by level number, not by list position or Id; here level 1 happens to have
    // Id 1 as well.
    EXPECT_EQ(challenge.Challenge->LevelsByLevelNumber().at(1)->SingsGoal, 10);
    ASSERT_EQ(challenge.CardStates.size(), 2u);
    const auto& first = *challenge.CardStates[0];
    // Enums arrive as numbers: state 1 is InHand, and feedback 2 below is OPEN_ANSWER.
    EXPECT_EQ(first.State, CardPlayState::InHand);
    EXPECT_EQ(first.Card->Feedback, FeedbackTypes::OPEN_ANSWER);
    EXPECT_EQ(first.Card->Playtime(), TimeSpan(60s));
    // A JSON null leaves the optional empty, which differs from rarity 0, a real value.
    EXPECT_FALSE(first.Card->Rarity);
    EXPECT_EQ(first.LocalizedCard->Title, "Walk");
    EXPECT_EQ(challenge.CardStates[1]->Card->Rarity, CardRarity::Rare);
    // Card 101 has state 3 and was played at level 1, so it counts; card 100 is still in hand and
    // does not.
    EXPECT_EQ(challenge.Challenge->Levels[0]->PlayedCards(challenge.CardStates).size(), 1u);
    EXPECT_EQ(s.Superpowers.at(0)->PrimaryColor, "#FF0000");
    // levelNumber 1 selects the inner map {"1": 3}, whose values add up to 3.
    EXPECT_EQ(s.TotalSings->GetTotalUserSingsCurrentLevel(), 3);
    EXPECT_EQ(s.TeamStates.at(0)->Users.at(0)->UserName, "ann");
    EXPECT_FLOAT_EQ(s.TeamStates.at(0)->MissionsProgress, 0.25f);
    // An offset is converted to UTC: midnight on 1 April at +02:00 is 22:00 on 31 March.
    EXPECT_EQ(s.QuestStates.at(0)->EndDate, sys_days(2024y / 3 / 31) + 22h);
    EXPECT_TRUE(s.MissionStates.empty());
    EXPECT_EQ(s.ChallengeStateData->HasStarted, true);
    EXPECT_EQ(s.ChallengeStateData->StartDate, sys_days(2024y / 3 / 1));
    EXPECT_FALSE(s.ChallengeStateData->EndDate);

    // What the client writes it reads back the same.
    auto again = Read<GameStateAnswer>(Write(r.value()));
    ASSERT_TRUE(again) << again.error().message;
    // Compares the written text, because the records hold shared pointers and the second read
    // creates new objects at other addresses.
    EXPECT_EQ(Write(again.value()), Write(r.value()));
}

// A missing Item2 and an Item2 of null both give an empty pointer, so callers test the pointer
// before using the state.
TEST(GameStateAnswer, StatusWithoutState) {
    auto r = Read<GameStateAnswer>(R"({"Item1": {"status": 1}})");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().first.status, ResponseStatus::INVALID_TEAM_CODE);
    EXPECT_FALSE(r.value().second);
    EXPECT_FALSE(Read<GameStateAnswer>(R"({"Item1": {"status": 1}, "Item2": null})").value().second);
}

// Each bad input must produce an error whose message contains the given part. For a wrong value
// that part names the key, and in two cases also the path from the root "$", with list positions
// such as CardStates[0], so a faulty answer can be traced to one field.
TEST(GameStateAnswer, BadAnswersAreErrors) {
    struct Case {
        std::string json;
        const char* messagePart;
    };
    // A std::string copy is needed for substr; cutting it in half leaves brackets open, which
    // makes the JSON invalid.
    std::string text = kGameState;
    const Case cases[] = {
        {text.substr(0, text.size() / 2), "invalid JSON"},
        {R"({"Item1": {"status": "OK!"}, "Item2": null})", "for key \"status\" at $.Item1.status"},
        {R"({"Item1": {"status": 0}, "Item2": {"User": {"ChallengeState": {"CardStates": [{"State": true}]}}}})",
         "for key \"State\" at $.Item2.User.ChallengeState.CardStates[0].State"},
        {R"({"Item1": {"status": 0}, "Item2": {"QuestStates": [{"EndDate": "soon"}]}})", "invalid date-time"},
        {R"({"Item1": {"status": 0}, "Item2": {"Version": "4"}})", "expected an integer for key \"Version\""},
        {"<html>502 Bad Gateway</html>", "invalid JSON"},
    };
    for (const auto& c : cases) {
        auto r = Read<GameStateAnswer>(c.json);
        // Streams the input, since the loop would otherwise not show which case was wrongly
        // accepted.
        ASSERT_FALSE(r) << c.json;
        EXPECT_NE(r.error().message.find(c.messagePart), std::string::npos) << r.error().message;
    }
}

// The first answer fills the whole payload; the second gives just two keys and shows that the rest
// may be absent.
TEST(CardActionPayload, ReadsTheChangeAndTheNewState) {
    auto r = Read<CardActionPayload>(R"({
        "newCardState": {"id": 100, "state": 3},
        "dealtCard": {"id": 102, "state": 1, "card": {"id": 9}},
        "cardStates": [{"id": 100, "state": 3}, {"id": 102, "state": 1}],
        "response": "ok", "totalSings": {"totalUserSingsPerLevel": {"1": {"1": 3, "2": 4}, "2": {"1": 5}},
                                         "levelNumber": 2},
        "teamStates": [{"id": 8, "points": 33}], "events": ["LEVEL_UP"], "currentDiscards": 1,
        "quests": [{"id": 1, "expired": true}, {"id": 2}], "missions": [{"id": 3, "completed": true}],
        "currentLevelNumber": 2, "isLevelUp": true})");
    ASSERT_TRUE(r) << r.error().message;
    const CardActionPayload& p = r.value();
    EXPECT_EQ(p.NewCardState->State, CardPlayState::Played);
    EXPECT_EQ(p.DealtCard->Card->Id, 9);
    EXPECT_EQ(p.CardStates.size(), 2u);
    // Adds up every level: 3 + 4 from level 1 and 5 from level 2 give 12.
    EXPECT_EQ(p.TotalSings->GetTotalUserSings(), 12);
    EXPECT_EQ(p.Events, (std::vector<std::string>{"LEVEL_UP"}));
    EXPECT_EQ(p.quests.size(), 2u);
    EXPECT_TRUE(p.missions.at(0)->Completed);
    EXPECT_TRUE(p.IsLevelUp);
    EXPECT_EQ(p.CurrentLevelNumber, 2);

    auto none = Read<CardActionPayload>(R"({"NewCardState": {"Id": 1}, "DealtCard": null})");
    ASSERT_TRUE(none) << none.error().message;
    // A null card means that nothing was dealt, and reading still succeeds.
    EXPECT_FALSE(none.value().DealtCard);
}

// Pairs of spellings such as isLoggedIn and IsLoggedIn must fill the same member. The test also
// covers answers that are not plain objects with named members: pairs and top-level lists.
TEST(SmallAnswers, KeysInAnyCase) {
    EXPECT_TRUE(Read<UserAuthPayload>(R"({"isLoggedIn": true})").value().IsLoggedIn);
    EXPECT_TRUE(Read<UserAuthPayload>(R"({"IsLoggedIn": true})").value().IsLoggedIn);
    auto time = Read<TimeActionAPIResults>(R"({"response": "ok", "timeInApp": 2.5})").value();
    EXPECT_FLOAT_EQ(time.TimeInApp, 2.5f);
    auto profile =
        Read<ProfileScreenInfoPayload>(R"({"totalSings": 12, "playedCards": 4, "superpowers": [{}]})");
    ASSERT_TRUE(profile) << profile.error().message;
    EXPECT_EQ(profile.value().TotalSings, 12);
    // An empty object still counts as one entry, with its members at their defaults.
    EXPECT_EQ(profile.value().Superpowers.size(), 1u);
    // A pair travels as an object whose Item1 and Item2 become first and second.
    auto quiz = Read<QuizValidateAnswer>(R"({"Item1": false, "Item2": "C"})").value();
    EXPECT_FALSE(quiz.first);
    EXPECT_EQ(quiz.second, "C");
    EXPECT_EQ(Read<StatusPayload>(R"({"Status": 2})").value().status, ResponseStatus::UNAUTHORIZED);
    // The list is the root of the answer here, without a wrapping object.
    auto teams = Read<TeamStateList>(R"([{"id": 1, "team": {"color": "#00FF00"}}])");
    ASSERT_TRUE(teams) << teams.error().message;
    EXPECT_EQ(teams.value().at(0)->Team->Color, "#00FF00");
    EXPECT_EQ(Read<CardStateList>("[]").value().size(), 0u);
}

}  // namespace
