/*
 * Drives the game-state model against a local server that gives canned answers and records the
 * requests. A test registers an answer for a method and path, starts a model task, pumps frames
 * until it completes, and then checks both the model's fields and what was sent. Most tests call
 * Refresh first, because team, deck, levels and organization code come from that answer. The
 * model's callbacks write to fixture fields, which show whether settings, localization or the
 * reconnect request were touched.
 */
#include <gtest/gtest.h>

#include "engine/async/task.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "http_test_support.h"
#include "model/game_state_model.h"

using namespace kelvara::model;
using kelvara::testing::CannedResponse;
using kelvara::testing::PumpUntil;
using kelvara::testing::RecordingServer;

namespace {

const char* kGuid = "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b";
// The guid is part of the path, and both reading the state and changing a card use it, told apart
// by GET and POST.
const std::string kStatePath = std::string("/api/gamestate/") + kGuid;

// Builds a full answer around the given status. The default levels are deliberately unsorted and
// include -1. Cards 1 and 3 are in hand, and the player's team is 7, the second in the list,
// beside a team whose id is 0.
std::string GameState(int status, const std::string& levels = R"([
      {"Id": 13, "LevelNumber": 3}, {"Id": 99, "LevelNumber": -1},
      {"Id": 11, "LevelNumber": 1}, {"Id": 12, "LevelNumber": 2}])") {
    return R"({"Item1": {"status": )" + std::to_string(status) + R"(}, "Item2": {
  "User": {"Id": 42, "UserName": "Ada", "UserMotto": "Onwards", "Email": "ada@example.org",
           "AcceptedEULA": true, "PlayerAvatarPath": "Preconfigured/Avatars/fox.png", "Language": "De",
           "TimeInApp": 125.5, "CurrentDiscards": 2,
           "ChallengeState": {"TeamStateId": 7, "JoinedChallengeAtDateTime": "2026-12-01T08:00:00Z",
             "Challenge": {"Id": 1, "Title": "Winter", "DiscardsPerDay": 3, "Levels": )" +
           levels + R"(},
             "CardStates": [{"Id": 1, "State": 1}, {"Id": 2, "State": 0}, {"Id": 3, "State": 1}, {"Id": 4, "State": 3}]}},
  "Superpowers": [{"Id": 5, "SuperPowerNumber": 2, "Name": "sp_courage"}],
  "TotalSings": {"LevelNumber": 1, "SingsGoalCurrentLevel": 30},
  "TeamStates": [{"Id": 0, "Team": {"Title": "team_zero"}}, {"Id": 7, "Team": {"Title": "team_owls"}}],
  "QuestStates": [], "MissionStates": [],
  "OrganizationCode": "acme", "Version": 4,
  "ChallengeStateData": {"HasStarted": true, "HasEnded": false}}})";
}

// The argument is inserted as raw JSON, so "null" stands for an answer that deals no card. The new
// card list has three entries, where the game state has four.
std::string CardAction(const std::string& dealt) {
    return R"({"CardStates": [{"Id": 1, "State": 3}, {"Id": 3, "State": 1}, {"Id": 5, "State": 1}],
  "DealtCard": )" + dealt + R"(, "TotalSings": {"LevelNumber": 2}, "TeamStates": [], "CurrentDiscards": 1,
  "quests": [], "missions": [], "CurrentLevelNumber": 2, "IsLevelUp": true})";
}

class GameStateModelTest : public ::testing::Test {
protected:
    // Time is global; starting from zero lets a test predict the time in app from the frames it
    // runs.
    void SetUp() override { engine::Time::Reset(); }
    // The scheduler is shared by the tests of a process, so leftover work must not run in the next
    // one.
    void TearDown() override { engine::Scheduler::Instance().Reset(); }

    // The callbacks capture the fixture, so the model must not outlive it; tests hold it in a
    // local variable, which is destroyed first.
    std::unique_ptr<GameStateModel> Make() {
        GameStateModelContext c;
        c.apiBaseUrl = server_.Url() + "api/";
        c.configuredLanguage = [this] { return configured_; };
        c.setConfiguredLanguage = [this](const std::string& l) { configured_ = l; };
        c.userGuid = [] { return std::string(kGuid); };
        // A coroutine lambda keeps its captures in the lambda object, not in the coroutine frame,
        // so the object has to live as long as the task does.
        c.reloadLocalization = [this]() -> engine::Task<> {
            ++reloads_;
            co_return;
        };
        c.localize = [](const std::string& key) { return "<" + key + ">"; };
        auto m = std::make_unique<GameStateModel>(std::move(c));
        m->ReconnectRequested.Add([this] { ++reconnects_; });
        return m;
    }
    // Runs the loop until the task is done and hands back its result. EXPECT is used because
    // ASSERT returns without a value and does not compile in a function that returns one.
    template <class T>
    T Run(engine::Task<T> task) {
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
        if constexpr (std::is_void_v<T>) task.Result();
        else return task.Result();
    }
    // Counts requests by exact method and path, so traffic to other paths does not disturb the
    // number.
    size_t Count(const std::string& method, const std::string& path) {
        size_t n = 0;
        for (auto& r : server_.Requests())
            if (r.method == method && r.path == path) ++n;
        return n;
    }

    RecordingServer server_;
    std::string configured_ = "En";
    int reloads_ = 0;
    int reconnects_ = 0;
};

}  // namespace

TEST_F(GameStateModelTest, RefreshCopiesTheStateSortsLevelsAndReloadsTexts) {
    server_.Respond("GET", kStatePath, CannedResponse(200, GameState(0)));
    auto m = Make();
    EXPECT_EQ("En", m->Language());
    EXPECT_EQ(ResponseStatus::OK, Run(m->Refresh("sunrise")));
    EXPECT_EQ("sunrise", server_.Last().queryParameters.at(0).second);

    std::vector<int> order;
    for (auto& l : m->ChallengeModel->Levels) order.push_back(l->LevelNumber);
    // Levels are ordered by number, but the bonus level -1 goes last, where a plain ascending sort
    // would put it first.
    EXPECT_EQ((std::vector<int>{1, 2, 3, -1}), order);
    EXPECT_EQ(7, m->TeamStateId);
    EXPECT_EQ("acme", m->Database);
    EXPECT_EQ("Ada", m->UserName());
    // The answer's language replaces the configured one, "En" before the call, and is also stored
    // through the callback; the texts are reloaded once.
    EXPECT_EQ("De", m->Language());
    EXPECT_EQ("De", configured_);
    EXPECT_EQ(2, m->UserDiscardsToday);
    EXPECT_FLOAT_EQ(125.5f, m->TimeInApp);
    EXPECT_EQ(std::optional<bool>(true), m->HasStarted);
    EXPECT_EQ(1, reloads_);
    // Hand: InHand only, deck order kept.
    auto hand = m->HandState();
    ASSERT_EQ(2u, hand.size());
    EXPECT_EQ(1, hand[0]->Id);
    EXPECT_EQ(3, hand[1]->Id);
    // TeamStateId 7 picks the team, and its title "team_owls" is used as a translation key.
    EXPECT_EQ("<team_owls>", m->GetMyTeamName());
    // Assignments from the server never send profile updates.
    EXPECT_EQ(1u, server_.Count());
}

TEST_F(GameStateModelTest, RefreshStatusesAndFailures) {
    auto m = Make();
    server_.Respond("GET", kStatePath, CannedResponse(200, R"({"Item1": {"status": 1}, "Item2": null})"));
    // A rejected team code is an ordinary answer: the status is passed on, nothing is applied and
    // no reconnect is requested.
    EXPECT_EQ(ResponseStatus::INVALID_TEAM_CODE, Run(m->Refresh("nope")));
    EXPECT_EQ(0, reconnects_);
    EXPECT_EQ(nullptr, m->ChallengeModel);
    EXPECT_EQ(0, reloads_);

    // Unauthorized but with a state: applied as success.
    server_.Respond("GET", kStatePath, CannedResponse(200, GameState(2)));
    EXPECT_EQ(ResponseStatus::OK, Run(m->Refresh("")));
    EXPECT_EQ(42, m->UserId);

    // A failed request keeps everything and asks for the reconnect screen.
    server_.Respond("GET", kStatePath, CannedResponse(500, "down"));
    engine::LogCapture log;
    EXPECT_EQ(ResponseStatus::CONNECTION_ERROR, Run(m->Refresh("")));
    EXPECT_TRUE(log.Contains("Could not fetch initial game state from server."));
    EXPECT_TRUE(log.Contains("Network: request failed"));
    // At least one, because the test leaves open how often a single failure raises the event.
    EXPECT_GE(reconnects_, 1);
    EXPECT_EQ(42, m->UserId);

    // A newer interface version.
    std::string newer = GameState(0);
    // The replaced part, "Version": 4 with its quotes, is 12 characters long. Changing the format
    // of GameState breaks this step.
    newer.replace(newer.find("\"Version\": 4"), 12, "\"Version\": 5");
    server_.Respond("GET", kStatePath, CannedResponse(200, newer));
    EXPECT_EQ(ResponseStatus::API_VERSION_MISMATCH, Run(m->Refresh("")));
    EXPECT_TRUE(log.Contains("Network: Api Version Mismatch"));
}

TEST_F(GameStateModelTest, ChangeCardStateAppliesTheAnswerAndHandsOutTheDealtCardOnce) {
    server_.Respond("GET", kStatePath, CannedResponse(200, GameState(0)));
    auto m = Make();
    Run(m->Refresh(""));
    // The first card in hand is card 1, which is why the form below carries "1" as its
    // cardStateId.
    auto card = m->HandState()[0];
    card->SilderFeedback = 0.5f;
    card->TextFeedback = "fun";

    server_.Respond("POST", kStatePath, CannedResponse(200, CardAction(R"({"Id": 5, "State": 1})")));
    // Receives the callback's argument, which must be the same object that the task returns.
    std::shared_ptr<kelvara::server::CardActionPayload> seen;
    auto answer = Run(m->ChangeCardState(card, static_cast<int>(CardPlayState::Played), std::nullopt,
                                         [&](auto a) { seen = a; }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer, seen);
    auto form = server_.Last().form;
    ASSERT_GE(form.size(), 2u);
    EXPECT_EQ("cardStateId", form[0].first);
    EXPECT_EQ("1", form[0].second);
    EXPECT_TRUE(m->IsLevelUp);
    // Level, discards and deck are taken over from the answer: the deck shrinks from four entries
    // to the three that the server sent.
    EXPECT_EQ(2, m->LevelNumber);
    EXPECT_EQ(1, m->UserDiscardsToday);
    EXPECT_TRUE(m->CardPlayedInfo->SuccessfullyPlayedCard);
    EXPECT_EQ(3u, m->Deck.size());

    // An answer without a dealt card keeps the unread one; reading takes it once.
    server_.Respond("POST", kStatePath, CannedResponse(200, CardAction("null")));
    // After the first answer the hand consists of cards 3 and 5, so this discards card 3. The
    // success flag set by the play before it has to go back to false.
    Run(m->ChangeCardState(m->HandState()[0], static_cast<int>(CardPlayState::Discarded), std::nullopt));
    EXPECT_FALSE(m->CardPlayedInfo->SuccessfullyPlayedCard);
    auto dealt = m->DealtCard();
    ASSERT_TRUE(dealt);
    EXPECT_EQ(5, dealt->Id);
    // Reading hands the card over and clears it, so a caller needs to keep the first result.
    EXPECT_EQ(nullptr, m->DealtCard());

    // No answer: callback with none, nothing changes.
    server_.Respond("POST", kStatePath, CannedResponse(500, ""));
    bool called = false;
    // A failed request still runs the callback, with null, so waiting code can finish.
    auto none = Run(m->ChangeCardState(m->HandState()[0], 3, std::nullopt, [&](auto a) {
        called = true;
        EXPECT_EQ(nullptr, a);
    }));
    EXPECT_TRUE(called);
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(3u, m->Deck.size());
}

TEST_F(GameStateModelTest, ProfileSettersSendOnlyChangesButPushIdAlways) {
    // Any path gets this answer, as the setters send updates on their own and the test counts
    // them.
    server_.RespondToAll(CannedResponse(200, "true"));
    auto m = Make();
    const std::string users = "/api/users";
    m->SetUserName("Ada");
    // The setter returns before its request has arrived, so the loop has to be pumped before
    // looking at the server.
    ASSERT_TRUE(PumpUntil([&] { return Count("POST", users) == 1; }));
    // Searches the whole form, which keeps the checks independent of the order of its fields.
    auto has = [](const engine::QueryParameters& form, const std::string& k, const std::string& v) {
        for (auto& [key, value] : form)
            if (key == k && value == v) return true;
        return false;
    };
    auto form = server_.Last().form;
    EXPECT_TRUE(has(form, "userName", "Ada"));
    // Setting the name sends the EULA flag along with it, written as "True" with a capital.
    EXPECT_TRUE(has(form, "userAcceptedEULA", "True"));
    m->SetUserName("Ada");
    m->SetPushUserId("");
    m->SetPushUserId("");
    // One request so far plus two: the repeated name sends nothing, while each empty push id is
    // sent although it is the same value twice.
    ASSERT_TRUE(PumpUntil([&] { return Count("POST", users) == 3; }));
    EXPECT_TRUE(has(server_.Last().form, "pushId", ""));
    EXPECT_EQ("Ada", m->UserName());
}

TEST_F(GameStateModelTest, TimeInAppReportsWholeTimeFirstThenTheDifference) {
    server_.RespondToAll(CannedResponse(200, R"({"Response": "ok", "TimeInApp": 99})"));
    auto m = Make();
    // Ten frames of one second each give the first report its 10 seconds.
    for (int i = 0; i < 10; ++i) engine::FrameLoop::Instance().RunFrame(1.0f);
    Run(m->UpdateTimeInApp());
    EXPECT_NEAR(10.0, std::stod(server_.Last().form.at(0).second), 0.01);
    for (int i = 0; i < 60; ++i) engine::FrameLoop::Instance().RunFrame(1.0f);
    Run(m->UpdateTimeInApp());
    // 70 seconds have passed in total, but 10 were already reported, so 60 are sent. The tolerance
    // absorbs rounding from adding up frame times.
    EXPECT_NEAR(60.0, std::stod(server_.Last().form.at(0).second), 0.01);
    // The model takes over the server's total of 99 instead of its own 70.
    EXPECT_FLOAT_EQ(99.f, m->TimeInApp);
}

TEST_F(GameStateModelTest, TimelinePagesAppendNewestFirstPerPage) {
    server_.Respond("GET", kStatePath, CannedResponse(200, GameState(0)));
    auto m = Make();
    // Supplies the organization code "acme", which forms the last part of the timeline path.
    Run(m->Refresh(""));
    const std::string path = "/api/timelineevents/acme";
    server_.Respond("GET", path, CannedResponse(200, R"([
        {"Title": "p0-old", "TimeStamp": "2026-12-01T08:00:00Z"},
        {"Title": "p0-new", "TimeStamp": "2026-12-03T08:00:00Z"}])"));
    // The page number comes first. Page 0 arrives oldest first and has to be turned around.
    EXPECT_TRUE(Run(m->RefreshTimeline(0, false, true)));
    server_.Respond("GET", path, CannedResponse(200, R"([
        {"Title": "p1-old", "TimeStamp": "2026-11-01T08:00:00Z"},
        {"Title": "p1-new", "TimeStamp": "2026-11-03T08:00:00Z"}])"));
    EXPECT_TRUE(Run(m->RefreshTimeline(1, false, true)));
    std::vector<std::string> titles;
    for (auto& e : m->TimelineEvents[TimelineEventsGroup::TEAM]) titles.push_back(e->Title);
    // Sorting happens within a page, and the later page is appended behind the earlier one.
    EXPECT_EQ((std::vector<std::string>{"p0-new", "p0-old", "p1-new", "p1-old"}), titles);
    EXPECT_TRUE(m->TimelineEvents[TimelineEventsGroup::USER].empty());

    server_.Respond("GET", path, CannedResponse(500, ""));
    // A failed page reports false and leaves the four entries already loaded in place.
    EXPECT_FALSE(Run(m->RefreshTimeline(2, false, true)));
    EXPECT_EQ(4u, m->TimelineEvents[TimelineEventsGroup::TEAM].size());
}

TEST_F(GameStateModelTest, LookupsWithoutTeamOrLevel) {
    auto m = Make();
    // Before any refresh there is no team, so the lookup gives null and the name is empty, with no
    // exception.
    EXPECT_EQ(nullptr, m->TeamStatePlayer());
    EXPECT_EQ("", m->GetMyTeamName());
    // The inner catch checks the message and then rethrows; without the rethrow EXPECT_THROW would
    // see no exception and fail.
    EXPECT_THROW(
        {
            try {
                m->GetLevelFromLevelNumber(4);
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ("Unknown level 4", e.what());
                throw;
            }
        },
        std::out_of_range);
    server_.Respond("GET", kStatePath, CannedResponse(200, GameState(0)));
    Run(m->Refresh(""));
    m->TeamStateId = 0;  // a team with id 0 exists, but 0 means "no team"
    EXPECT_EQ(nullptr, m->TeamStatePlayer());
    // The argument is matched against SuperPowerNumber, not used as a position: the list has one
    // entry, yet 2 finds it and 9 gives null.
    EXPECT_EQ(2, m->SuperpowerFromIndex(2)->SuperPowerNumber);
    EXPECT_EQ(nullptr, m->SuperpowerFromIndex(9));
    // Looks up by level number, so 3 leads to the level whose Id is 13.
    EXPECT_EQ(13, m->GetLevelFromLevelNumber(3)->Id);
}
