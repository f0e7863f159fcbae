/*
 * Drives a BackendController against a RecordingServer and checks both directions: the requests it
 * puts on the wire, and the values, log lines and reconnect signals it makes of the answers. A
 * test sets the canned answer, starts an operation and pumps until its task is done; then it reads
 * the result and the recorded request. One piece of state links the operations: FetchInitialState
 * keeps the organization of an accepted state, and SetUserDetails sends it. The large tests are
 * tables, so an operation is added to them as a row.
 */
#include "server/backend_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/services/cloud_messaging.h"
#include "engine/services/log.h"
#include "http_test_support.h"

namespace kelvara::server {
namespace {

using engine::QueryParameters;
using engine::Task;
using testing::CannedResponse;
using testing::PumpUntil;
using testing::RecordingServer;

// The fixture hands the controller this id in capitals, while the requests are compared with this
// lower-case form. The controller has to convert it.
constexpr const char* kGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Splices the organization and the version into the JSON: GameStateJson(4) ends up with
// "OrganizationCode":"acme","Version":4. The organization is inserted as it is, so it must not
// contain quotes or backslashes.
std::string GameStateJson(int version, const std::string& org = "acme") {
    return R"({"Item1":{"status":0},"Item2":{"User":{"UserName":"Ana","Id":17,"AcceptedEULA":true,"TimeInApp":12.5,
      "ChallengeState":{"TeamStateId":3,"JoinedChallengeAtDateTime":"2024-05-01T12:00:00+02:00",
        "Challenge":{"Id":9,"Title":"challenge_title","Levels":[{"LevelNumber":1,"SingsGoal":10}]},
        "CardStates":[{"Id":101,"State":1,"Card":{"Id":5,"Sings":3}},{"Id":102,"State":0}]}},
      "Superpowers":[{"Id":1,"SuperPowerNumber":2}],
      "TotalSings":{"TotalUserSingsPerLevel":{"1":{"2":4}},"LevelNumber":1},
      "TeamStates":[{"Id":3,"Points":40,"Users":[{"Id":17,"UserName":"Ana"}]}],
      "QuestStates":[],"MissionStates":[],"OrganizationCode":")" +
           org + R"(","Version":)" + std::to_string(version) + R"(,
      "ChallengeStateData":{"HasStarted":true,"HasEnded":null}}})";
}

// Serves the request test and the reading tests alike. CardStates must stay in it: the failure
// table has an answer without that list, and it is refused.
const char* kCardAction = R"({"NewCardState":{"Id":101,"State":3},"DealtCard":{"Id":103,"State":1},
  "CardStates":[{"Id":101,"State":3},{"Id":103,"State":1}],"Response":"ok","Events":["level_up"],
  "TeamStates":[],"CurrentDiscards":1,"quests":[{"Id":1,"Title":"q"}],"missions":[],"CurrentLevelNumber":2,
  "IsLevelUp":true})";

class BackendControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleEnabled(false);  // the lines are asserted through the capture
        // Process id and test name together give each test a folder of its own, also when several
        // processes run at once.
        folder = std::filesystem::temp_directory_path() /
                 ("kelvara-backend-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        messaging = std::make_shared<engine::LocalCloudMessaging>(folder);
        backend.SetAppContext(server.Url() + "api/", "0F8FAD5B-D9CB-469F-A165-70867728950E", "En");
        backend.SetCloudMessaging(messaging);
        backend.SetCulture("en-US");
        // Counts the calls for a reconnect. The handler captures this, which holds because backend
        // is a member of the same fixture.
        backend.ReconnectRequested.Add([this] { ++reconnects; });
    }
    void TearDown() override {
        // The transport is shared by the process, so a request still active here would run on into
        // the next test.
        EXPECT_EQ(engine::HttpTransport::Shared().Active(), 0);
        engine::Scheduler::Instance().Reset();
        engine::Log::SetConsoleEnabled(true);
        std::filesystem::remove_all(folder);
    }
    // Runs a task to its end and returns its value. Result throws when the task has faulted, so
    // tests that expect a fault pump by hand instead. The check is an EXPECT because gtest's
    // ASSERT cannot be used in a function that returns a value.
    template <class T>
    T Await(Task<T> task) {
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); })) << "the operation did not finish";
        return task.Result();
    }
    void Await(Task<> task) {
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); })) << "the operation did not finish";
        // There is no value to fetch; the call is made so that a faulted task throws here and
        // fails the test.
        task.Result();
    }
    std::string Path(const std::string& rest) const { return "/api/" + rest; }

    // Declared before the controller and therefore destroyed after it.
    RecordingServer server;
    BackendController backend;
    std::shared_ptr<engine::LocalCloudMessaging> messaging;
    std::filesystem::path folder;
    engine::LogCapture log;
    int reconnects = 0;
};

// What each operation puts on the wire: method, path, query and form fields in order.
TEST_F(BackendControllerTest, EveryOperationSendsItsRequest) {
    // Fetched from the same messaging object the controller uses, so the PushTokenAuthorize row
    // can expect the exact token. The callback has run by the time GetToken returns, as the next
    // check relies on it.
    std::string token;
    messaging->GetToken([&](std::optional<std::string> t, std::string) { token = t.value_or(""); });
    ASSERT_EQ(token.size(), 64u);
    struct Case {
        std::string name;
        // Wraps the operation in a coroutine that drops its result, which gives operations with
        // different return types one common signature.
        std::function<Task<>(BackendController&)> start;
        std::string method, path;
        QueryParameters query, form;
        // Enough for operations that accept a record without lists. Rows whose operation needs
        // more bring an answer of their own.
        std::string answer = "{}";
    };
    const std::string g = kGuid;
    const std::vector<Case> cases = {
        // First, before any game state: the organization is not known yet.
        {"SetUserDetails",
         [](BackendController& b) -> Task<> {
             // Covers the kinds of value a detail can have: text goes out as it is, true becomes
             // "True", an absent value (email) leaves no field, and an empty text (userMotto) is
             // sent as an empty field.
             UserDetails details;
             details.emplace_back("userName", std::string("Ana"));
             details.emplace_back("userAcceptedEULA", true);
             details.emplace_back("email", std::nullopt);
             details.emplace_back("userMotto", std::string());
             co_await b.SetUserDetails(std::move(details));
         },
         "POST",
         "users",
         {},
         {{"organizationName", ""},
          {"userIdentityKey", g},
          {"userName", "Ana"},
          {"userAcceptedEULA", "True"},
          {"userMotto", ""}}},
        {"Login",
         [](BackendController& b) -> Task<> { co_await b.Login(); },
         "GET",
         "gamestate/user_exists/" + g,
         {},
         {},
         R"({"IsLoggedIn":true})"},
        {"FetchInitialState",
         [](BackendController& b) -> Task<> { co_await b.FetchInitialState("a&language=x"); },
         "GET",
         "gamestate/" + g,
         {{"challengeCode", "a&language=x"}, {"language", "En"}},
         {},
         GameStateJson(4)},
        {"ValidateTeamCode",
         [](BackendController& b) -> Task<> { co_await b.ValidateTeamCode("moon"); },
         "GET",
         "gamestate/code_validation",
         {{"challengeCode", "moon"}},
         {},
         R"({"status":0})"},
        {"SavePhotoUrl",
         [](BackendController& b) -> Task<> {
             // The space and the slashes in the key must come back unchanged once the server has
             // decoded the query.
             co_await b.SavePhotoUrl(12, "UserGenerated/Photos/9/3/a b.jpg");
         },
         "GET",
         "gamestate/save_photo_url/" + g,
         {{"cardId", "12"}, {"photoUrl", "UserGenerated/Photos/9/3/a b.jpg"}},
         {},
         R"({"status":0})"},
        {"QuizValidate",
         [](BackendController& b) -> Task<> { co_await b.QuizValidate(7, "B"); },
         "GET",
         "gamestate/quiz/validate/" + g,
         {{"cardId", "7"}, {"answer", "B"}},
         {},
         R"({"Item1":true,"Item2":"B"})"},
        {"GetProfileScreenInfo",
         [](BackendController& b) -> Task<> { co_await b.GetProfileScreenInfo(); },
         "GET",
         "gamestate/profile_info/" + g,
         {},
         {}},
        {"UpdateCardStates",
         [](BackendController& b) -> Task<> { co_await b.UpdateCardStates(); },
         "POST",
         "gamestate/update_cards/" + g,
         {},
         {},
         "[]"},
        {"UpdateTeamStates",
         [](BackendController& b) -> Task<> { co_await b.UpdateTeamStates(); },
         "POST",
         "gamestate/update_teams/" + g,
         {},
         {{"userIdentityKey", g}},
         "[]"},
        {"UpdateTimeInApp",
         [](BackendController& b) -> Task<> { co_await b.UpdateTimeInApp(2.5f); },
         "POST",
         "gamestate/" + g + "/time",
         {},
         {{"TimeInApp", "2.5"}}},
        {"ChangeCardState full",
         [](BackendController& b) -> Task<> {
             // All optional parts are filled in, which fixes their order in the form. The 90
             // seconds are written as "90", without decimals.
             co_await b.ChangeCardState(101, 3, 0.75f, "nice & easy", "2", "UserGenerated/Photos/p.jpg", "C",
                                        std::chrono::seconds(90));
         },
         "POST",
         "gamestate/" + g,
         {},
         {{"cardStateId", "101"},
          {"newCardState", "3"},
          {"sliderFeedback", "0.75"},
          {"textFeedback", "nice & easy"},
          {"multiChoiceFeedback", "2"},
          {"imageUrl", "UserGenerated/Photos/p.jpg"},
          {"quizAnswer", "C"},
          {"lengthOfTimePlayed", "90"}},
         kCardAction},
        {"ChangeCardState minimal",
         [](BackendController& b) -> Task<> {
             // Empty texts and the absent duration leave no field, but the slider is sent even
             // when it is 0.
             co_await b.ChangeCardState(102, 2, 0, "", "", "", "", std::nullopt);
         },
         "POST",
         "gamestate/" + g,
         {},
         {{"cardStateId", "102"}, {"newCardState", "2"}, {"sliderFeedback", "0"}},
         kCardAction},
        {"RemoveUserData",
         [](BackendController& b) -> Task<> { co_await b.RemoveUserData(42, kGuid); },
         "POST",
         "users/removeuserdata/42",
         {},
         {{"guid", g}}},
        {"PushTokenAuthorize",
         [](BackendController& b) -> Task<> { co_await b.PushTokenAuthorize(); },
         "POST",
         "gamestate/pushtoken/" + g,
         {},
         {{"token", token}}},
    };
    // The rows share one controller and run in order. SetUserDetails has to stay ahead of
    // FetchInitialState, which would otherwise fill in the organization that this row expects to
    // be empty.
    for (const auto& c : cases) {
        // Drops the requests of the row before, so that the count of 1 below speaks for this
        // operation alone.
        server.Clear();
        server.RespondToAll({200, c.answer});
        Await(c.start(backend));
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        const auto& r = requests[0];
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(r.path, Path(c.path)) << c.name;
        // Compared after decoding, so "a&language=x" has to arrive as one value and must not split
        // into a second parameter.
        EXPECT_EQ(r.queryParameters, c.query) << c.name;
        EXPECT_EQ(r.form, c.form) << c.name;
        if (c.method == "POST") {
            EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded") << c.name;
        }
    }
    EXPECT_EQ(reconnects, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(BackendControllerTest, GameStateIsReadAndKeepsTheOrganization) {
    server.RespondToAll({200, GameStateJson(4, "acme-db")});
    auto [status, state] = Await(backend.FetchInitialState(""));
    EXPECT_EQ(status, ResponseStatus::OK);
    ASSERT_TRUE(state);
    ASSERT_TRUE(state->User && state->User->ChallengeState);
    EXPECT_EQ(state->User->UserName, "Ana");
    EXPECT_EQ(state->User->TimeInApp, 12.5f);
    EXPECT_EQ(state->User->ChallengeState->TeamStateId, 3);
    ASSERT_EQ(state->User->ChallengeState->CardStates.size(), 2u);
    EXPECT_EQ(state->User->ChallengeState->CardStates[0]->Card->Sings, 3);
    // The answer says 12:00 at +02:00, which is 10:00 UTC: the offset is applied, not cut off.
    EXPECT_EQ(engine::json::FormatDateTime(state->User->ChallengeState->JoinedChallengeAtDateTime),
              "2024-05-01T10:00:00Z");
    ASSERT_EQ(state->TeamStates.size(), 1u);
    EXPECT_EQ(state->TeamStates[0]->Points, 40);
    // The nested map {"1":{"2":4}} holds a single count, so the total is 4.
    EXPECT_EQ(state->TotalSings->GetTotalUserSings(), 4);
    EXPECT_EQ(state->ChallengeStateData->HasStarted, true);
    // A null in the JSON gives an empty optional, which is different from false.
    EXPECT_FALSE(state->ChallengeStateData->HasEnded.has_value());
    EXPECT_EQ(backend.organizationName, "acme-db");

    // The organization of the last state goes with later profile updates.
    server.RespondToAll({200, ""});
    EXPECT_TRUE(Await(backend.SetUserDetails({{"language", UserDetailValue(std::string("De"))}})));
    EXPECT_EQ(
        server.Last().form,
        (QueryParameters{{"organizationName", "acme-db"}, {"userIdentityKey", kGuid}, {"language", "De"}}));
}

// The state carries version 4 in the accepted case. A higher number is refused, while a lower one
// still passes, so an older server keeps working with this client.
TEST_F(BackendControllerTest, NewerServerVersionIsAMismatch) {
    struct Case {
        int version;
        ResponseStatus status;
        bool accepted;
    };
    for (Case c : {Case{5, ResponseStatus::API_VERSION_MISMATCH, false}, Case{4, ResponseStatus::OK, true},
                   Case{3, ResponseStatus::OK, true}}) {
        log.Clear();
        // Emptied each round, so that the refused state of version 5 can be seen to leave no
        // "org5" behind.
        backend.organizationName.clear();
        server.RespondToAll({200, GameStateJson(c.version, "org" + std::to_string(c.version))});
        auto [status, state] = Await(backend.FetchInitialState("sunrise"));
        EXPECT_EQ(status, c.status) << c.version;
        EXPECT_EQ(state != nullptr, c.accepted) << c.version;
        EXPECT_EQ(backend.organizationName, c.accepted ? "org" + std::to_string(c.version) : "") << c.version;
        EXPECT_EQ(log.Contains("Using wrong API! Please check your endpoint or upgrade app."), !c.accepted);
    }
    EXPECT_EQ(reconnects, 0);  // the game state model decides what a mismatch shows
}

TEST_F(BackendControllerTest, StatusWithoutStateIsPassedOn) {
    server.RespondToAll({200, R"({"Item1":{"status":1}})"});
    // An answer with a status and no state is a valid answer: the status is handed on, the state
    // is null, and neither an error line nor a reconnect follows.
    auto [status, state] = Await(backend.FetchInitialState("nope"));
    EXPECT_EQ(status, ResponseStatus::INVALID_TEAM_CODE);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(reconnects, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);

    // A state that comes with another status is still handed over.
    std::string unauthorized = GameStateJson(4, "o");
    // The replaced text is 20 characters long. The new one also changes the case of both keys, so
    // it additionally shows that keys match in any case here.
    unauthorized.replace(unauthorized.find(R"("Item1":{"status":0})"), 20, R"("item1":{"STATUS":2})");
    server.RespondToAll({200, unauthorized});
    auto [status2, state2] = Await(backend.FetchInitialState(""));
    EXPECT_EQ(status2, ResponseStatus::UNAUTHORIZED);
    ASSERT_TRUE(state2);
    EXPECT_EQ(state2->OrganizationCode, "o");
}

TEST_F(BackendControllerTest, AnswersAreRead) {
    server.RespondToAll({200, kCardAction});
    // The fields checked below come from kCardAction: the dealt card is 103, and CardStates lists
    // two cards.
    auto payload = Await(backend.ChangeCardState(101, 3, 0, "", "", "", "", std::nullopt));
    ASSERT_TRUE(payload);
    ASSERT_TRUE(payload->DealtCard);
    EXPECT_EQ(payload->DealtCard->Id, 103);
    EXPECT_EQ(payload->CardStates.size(), 2u);
    EXPECT_EQ(payload->quests.size(), 1u);
    EXPECT_EQ(payload->CurrentLevelNumber, 2);
    EXPECT_TRUE(payload->IsLevelUp);
    EXPECT_EQ(payload->Events, std::vector<std::string>{"level_up"});

    server.RespondToAll({200, R"({"Item1":false,"Item2":"D"})"});
    // A wrong answer still brings the right one: false together with "D". A failed request gives
    // false with no text, so the two can be told apart.
    EXPECT_EQ(Await(backend.QuizValidate(1, "A")), (std::pair<bool, std::optional<std::string>>{false, "D"}));

    server.RespondToAll({200, R"({"Response":"ok","TimeInApp":70.25})"});
    auto time = Await(backend.UpdateTimeInApp(1));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->TimeInApp, 70.25f);

    server.RespondToAll({200, R"([{"Id":3,"Points":12},{"Id":4,"Points":8}])"});
    // The second part holds an error and is empty here, when the list was read.
    auto [teams, error] = Await(backend.UpdateTeamStates());
    ASSERT_TRUE(teams);
    EXPECT_EQ(teams->size(), 2u);
    EXPECT_EQ((*teams)[1]->Points, 8);
    EXPECT_FALSE(error);

    server.RespondToAll({200, R"({"TotalSings":30,"PlayedCards":4,"Superpowers":[{"SuperPowerNumber":1}]})"});
    auto profile = Await(backend.GetProfileScreenInfo());
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->PlayedCards, 4);
    EXPECT_EQ(profile->Superpowers.size(), 1u);

    // Both operations turn the status into a yes or no: 0 is true and 1 is false.
    for (auto [body, valid] : {std::pair{R"({"status":0})", true}, std::pair{R"({"status":1})", false}}) {
        server.RespondToAll({200, body});
        EXPECT_EQ(Await(backend.ValidateTeamCode("x")), valid) << body;
        EXPECT_EQ(Await(backend.SavePhotoUrl(1, "k")), valid) << body;
    }
}

TEST_F(BackendControllerTest, KeysMatchIgnoringCase) {
    for (const char* body : {R"({"IsLoggedIn":true})", R"({"isLoggedIn":true})", R"({"ISLOGGEDIN":true})"}) {
        server.RespondToAll({200, body});
        EXPECT_TRUE(Await(backend.Login())) << body;
    }
    // Keys the record does not have are skipped, nested content included.
    server.RespondToAll({200, R"({"isLoggedIn":false,"unknown":{"deep":[1,2]}})"});
    EXPECT_FALSE(Await(backend.Login()));
    // Login also returns false when it fails, so the absence of error lines is what shows that
    // this false was read from the answer.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// Two number formats are in use. ChangeCardState follows the culture, so de-DE sends "2,5",
// whereas UpdateTimeInApp sends "2.5" under each culture tried.
TEST_F(BackendControllerTest, NumbersFollowTheirFormat) {
    server.RespondToAll({200, kCardAction});
    struct Case {
        std::string culture, slider, played;
    };
    // Culture names are taken in the form en-US as well as in the form of a Unix locale such as
    // fr_FR.UTF-8; "C" gives a decimal point.
    for (const Case& c : {Case{"de-DE", "2,5", "90,5"}, Case{"en-US", "2.5", "90.5"},
                          Case{"fr_FR.UTF-8", "2,5", "90,5"}, Case{"C", "2.5", "90.5"}}) {
        backend.SetCulture(c.culture);
        // 90500 milliseconds are 90.5 seconds, so the fraction has to survive the conversion.
        Await(backend.ChangeCardState(1, 3, 2.5f, "", "", "", "", std::chrono::milliseconds(90500)));
        auto form = server.Last().form;
        // Two ids, the slider and the duration make four fields; the size is asserted before
        // positions 2 and 3 are read.
        ASSERT_EQ(form.size(), 4u) << c.culture;
        EXPECT_EQ(form[2], (std::pair<std::string, std::string>{"sliderFeedback", c.slider})) << c.culture;
        EXPECT_EQ(form[3], (std::pair<std::string, std::string>{"lengthOfTimePlayed", c.played}))
            << c.culture;
        Await(backend.UpdateTimeInApp(2.5f));
        EXPECT_EQ(server.Last().form, (QueryParameters{{"TimeInApp", "2.5"}})) << c.culture;
    }
    struct Text {
        double value;
        std::string text;
    };
    // Plain digits are used for 0.0001 and 1234567.125, while 0.000001 and 1e15 switch to an
    // exponent of at least two digits with its sign: "1E-06" and "1E+15".
    for (const Text& t :
         {Text{0, "0"}, Text{100, "100"}, Text{-2.5, "-2.5"}, Text{1234567.125, "1234567.125"},
          Text{0.0001, "0.0001"}, Text{0.000001, "1E-06"}, Text{1e15, "1E+15"}})
        EXPECT_EQ(BackendController::FormatInvariant(t.value), t.text);
    EXPECT_EQ(BackendController::FormatInvariant(0.1f), "0.1");  // the float's own shortest digits
    // Eight digits are enough to identify this float. Widened to double first, it would print as
    // 0.3333333432674408.
    EXPECT_EQ(BackendController::FormatInvariant(1.0f / 3), "0.33333334");
}

// Every way a request can fail gives the operation's failure value, an error line and, where
// the operation asks for it, a reconnect.
TEST_F(BackendControllerTest, FailuresGiveTheFailureValue) {
    struct Op {
        std::string name;
        // False for operations that do not look at the body, since an unreadable body cannot make
        // them fail.
        bool readsAnswer;
        bool reconnect;
        // Valid JSON in which one field has the wrong type, so the parser accepts it and the
        // record reader must not.
        std::string wrongType;
        // Read as the record, but without a list the state is replaced with (empty: not checked).
        std::string lacking;
        // Runs the operation; true when it completed with its failure value.
        std::function<Task<bool>(BackendController&)> run;
    };
    const std::vector<Op> ops = {
        {"Login", true, false, R"({"IsLoggedIn":"yes"})", R"({"Response":"ok"})",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.Login(); }},
        {"ValidateTeamCode", true, true, R"({"status":[0]})", "",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.ValidateTeamCode("x"); }},
        {"FetchInitialState", true, true, R"({"Item1":{"status":0},"Item2":{"Version":"four"}})",
         R"({"Item1":{"status":0},"Item2":{"User":{"ChallengeState":{}},"Superpowers":[],"TeamStates":[],"QuestStates":[],"MissionStates":[]}})",
         [](BackendController& b) -> Task<bool> {
             // The failure value is a status together with a null state, so both parts are
             // checked.
             auto r = co_await b.FetchInitialState("x");
             co_return r.first == ResponseStatus::CONNECTION_ERROR && !r.second;
         }},
        {"ChangeCardState", true, true, R"({"CardStates":{}})",
         R"({"NewCardState":{"Id":1,"State":3},"TeamStates":[],"quests":[],"missions":[]})",
         [](BackendController& b) -> Task<bool> {
             co_return !co_await b.ChangeCardState(1, 3, 0, "", "", "", "", std::nullopt);
         }},
        {"UpdateCardStates", true, true, R"({"Id":1})", "null",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.UpdateCardStates(); }},
        {"UpdateTeamStates", true, true, R"([{"Points":"many"}])", "null",
         [](BackendController& b) -> Task<bool> {
             // Both parts are empty after a failure. A caller has to recognise it by the missing
             // list and not by the second part.
             auto r = co_await b.UpdateTeamStates();
             co_return !r.first && !r.second;
         }},
        {"UpdateTimeInApp", true, false, R"({"TimeInApp":"soon"})", "",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.UpdateTimeInApp(1); }},
        {"GetProfileScreenInfo", true, false, R"({"PlayedCards":[1]})", "",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.GetProfileScreenInfo(); }},
        {"SavePhotoUrl", true, true, "[0]", "",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.SavePhotoUrl(1, "k"); }},
        {"QuizValidate", true, true, R"({"Item1":"yes","Item2":"B"})", "",
         [](BackendController& b) -> Task<bool> {
             // False and no text, unlike a wrong answer, which comes with the right one.
             auto r = co_await b.QuizValidate(1, "A");
             co_return !r.first && !r.second;
         }},
        {"RemoveUserData", false, true, "", "",
         [](BackendController& b) -> Task<bool> { co_return !co_await b.RemoveUserData(1, kGuid); }},
        {"PushTokenAuthorize", false, true, "", "",
         [](BackendController& b) -> Task<bool> {
             co_await b.PushTokenAuthorize();  // completes normally: the failure is only logged
             co_return true;
         }},
    };
    struct Kind {
        std::string name;
        CannedResponse answer;  // unused for the refused connection
        // Compared as a beginning, because the reader's own message follows it and differs between
        // operations.
        std::string logPrefix;  // after "<operation> failed: "
        bool needsReading;
    };
    // The body of the 500 answer would read as a successful login, which shows that the status
    // decides before the body is looked at. The last two kinds have no body here; it is taken from
    // the operation's row.
    const std::vector<Kind> kinds = {
        {"refused", {}, "Couldn't connect to server", false},
        {"500", {500, "{\"IsLoggedIn\":true}"}, "HTTP/1.1 500 Internal Server Error", false},
        {"html",
         {200, "<!DOCTYPE html><html><body>Gateway</body></html>", "text/html"},
         "Cannot read the answer: ",
         true},
        {"truncated",
         {200, "{\"Item1\":{\"status\":0},\"Item2\":{\"User\":{\"UserName\":\"A"},
         "Cannot read the answer: ",
         true},
        {"wrong type", {}, "Cannot read the answer: ", true},
        {"lacking", {}, "The answer ", true},
    };
    // A second controller that points at a port nobody listens on. It shares the messaging object,
    // so PushTokenAuthorize finds a token and gets as far as the connection.
    BackendController refused;
    refused.SetAppContext("http://127.0.0.1:" + std::to_string(testing::UnusedPort()) + "/api/", kGuid, "En");
    refused.SetCloudMessaging(messaging);
    int refusedReconnects = 0;
    refused.ReconnectRequested.Add([&] { ++refusedReconnects; });

    // Runs the operations against the kinds of failure, leaving out pairs that make no sense. With
    // twelve operations that is 12 each for "refused" and "500", 10 each for the three kinds of
    // unreadable answer, and 5 for "lacking": 59 in total.
    for (const auto& kind : kinds) {
        for (const auto& op : ops) {
            if (kind.needsReading && !op.readsAnswer) continue;
            if (kind.name == "lacking" && op.lacking.empty()) continue;
            SCOPED_TRACE(op.name + " / " + kind.name);
            log.Clear();
            // Both counters are cleared, so their sum below is right whichever of the two
            // controllers the round uses.
            reconnects = refusedReconnects = 0;
            CannedResponse answer = kind.answer;
            if (kind.name == "wrong type") answer = {200, op.wrongType};
            if (kind.name == "lacking") answer = {200, op.lacking};
            // The refused controller does not reach this server; for it the answer has no effect.
            server.RespondToAll(answer);
            BackendController& b = kind.name == "refused" ? refused : backend;
            EXPECT_TRUE(Await(op.run(b))) << "not the failure value";
            // Exactly one reconnect or none: an operation that asks twice would fail here as well.
            EXPECT_EQ(reconnects + refusedReconnects, op.reconnect ? 1 : 0);
            auto lines = log.Lines();
            std::vector<std::string> expected;
            // Login writes a line of its own before the common one, so two lines are expected, in
            // this order.
            if (op.name == "Login") expected.push_back("Unable To Login. Exception was thrown.");
            expected.push_back(op.name + " failed: " + kind.logPrefix);
            // Asserted first because the loop below reads both lists by the same index.
            ASSERT_EQ(lines.size(), expected.size());
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_TRUE(lines[i].starts_with(expected[i])) << lines[i];
            EXPECT_EQ(log.Count(engine::LogLevel::Error), expected.size());
        }
    }
}

TEST_F(BackendControllerTest, SetUserDetailsFailureFaultsItsTask) {
    server.RespondToAll({500, "no"});
    // Not run through Await, which would throw the exception out of the test. Unlike the
    // operations in the table above, this one has no failure value; it faults.
    auto task = backend.SetUserDetails({{"userMotto", UserDetailValue(std::string("hi"))}});
    ASSERT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_THROW(task.Result(), std::runtime_error);
    EXPECT_TRUE(log.Contains("SetUserDetails failed: HTTP/1.1 500 Internal Server Error"));
    EXPECT_EQ(reconnects, 0);
}

TEST_F(BackendControllerTest, NoPushTokenFaultsWithoutARequest) {
    // The persistent folder is a file: no token can be stored.
    std::filesystem::create_directories(folder.parent_path());
    { std::ofstream(folder.string()) << "x"; }
    // The messaging object was created in SetUp with this path, so it meets the file when the
    // token is asked for. The token comes before the request, hence the count of 0 requests below.
    auto task = backend.PushTokenAuthorize();
    ASSERT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(server.Count(), 0u);
    // A missing token is a local problem, so no reconnect is asked for, unlike a failed request of
    // the same operation in the table above.
    EXPECT_EQ(reconnects, 0);
    EXPECT_TRUE(log.ContainsSubstring("PushTokenAuthorize failed: no push token: "));
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace kelvara::server
