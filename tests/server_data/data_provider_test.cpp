/*
 * Checks the data provider's look-ups, database strings, developer text and push request against
 * the hand-filled model. The provider owns no game state: it reaches the model, the game data and
 * the configuration through callbacks, so a change a test makes to the model shows in the next
 * call. Most tests use the fixture's provider, while the push test builds its own, whose base
 * address leads to a recording server.
 */
#include <gtest/gtest.h>

#include "engine/async/task.h"
#include "engine/services/log.h"
#include "fixture.h"
#include "http_test_support.h"
#include "model/game_data.h"
#include "server/data_provider.h"

using namespace kelvara;
using kelvara::testing::CannedResponse;
using kelvara::testing::PumpUntil;
using kelvara::testing::RecordingServer;

namespace {
struct DataProviderTest : ::testing::Test {
    void TearDown() override { engine::Scheduler::Instance().Reset(); }
    std::unique_ptr<model::GameStateModel> model = kelvara::testing::FilledModel();
    // The callbacks capture the fixture and fetch the model at call time, so the model must stay
    // owned by it for as long as the data and the provider are used.
    std::shared_ptr<model::GameData> data =
        std::make_shared<model::GameData>([this] { return model.get(); }, nullptr);
    int hidden = 0;
    server::NewBackendDataProvider provider{server::DataProviderContext{
        [this] { return model.get(); }, [this] { return data; }, [] { return std::string("http://h/api/"); },
        [] { return std::string("app-1"); }, [] { return std::string("ops@example.org"); }, [this] { ++hidden; }}};
};
}  // namespace

TEST_F(DataProviderTest, LookUpsReadTheModel) {
    EXPECT_TRUE(provider.IsReady());
    // Superpower 11 carries number 2, so it is the one found. Asking for 10 gives null although a
    // superpower has that id, because none has that number.
    EXPECT_EQ(11, provider.GetSuperpowerModelById(2)->Id);  // by number, not by id
    EXPECT_EQ(nullptr, provider.GetSuperpowerModelById(10));
    EXPECT_EQ(3u, provider.GetCardsBySuperpowerId(2).size());
    // Goal 0 is a real value held by card 2. Cards 1 and 4 have no goal at all and must not be
    // taken for goal 0, and card 3 has goal 7.
    auto byGoal = provider.GetCardsByGoalId(0);  // cards without a goal are skipped
    ASSERT_EQ(1u, byGoal.size());
    EXPECT_EQ(2, byGoal[0]->Id);
    EXPECT_EQ(52, provider.GetLevelModelById(52)->Id);
    EXPECT_EQ(3u, provider.GetLevelModels().size());
    EXPECT_EQ(2, provider.GetCurrentTeamMembersLength());
    EXPECT_EQ(43, provider.GetTeamMemberById(43)->Id);
    EXPECT_EQ(2u, provider.GetTeamMemberModelByTeamId(999).size());
    EXPECT_EQ("owls", provider.GetTeamModels().at(0)->Code);
    EXPECT_EQ(103, provider.GetCardStateById(103)->Id);
    EXPECT_TRUE(provider.GetGoalModels().empty());

    auto copy = provider.GetCardModelById(1);
    ASSERT_TRUE(copy);
    // The card handed out is a copy: renaming it must leave the deck's own card untouched.
    copy->SystemName = "changed";
    EXPECT_EQ("card_1", model->Deck[0]->Card->SystemName);

    model->ChallengeModel = nullptr;
    EXPECT_FALSE(provider.IsReady());
}

TEST_F(DataProviderTest, DatabaseStringsAndPageCheck) {
    EXPECT_EQ("/Kelvara", provider.GetDbString(std::string()));
    // An explicit empty optional falls back to the default name just like an empty string, whereas
    // the call without an argument takes the model's database, "acme".
    EXPECT_EQ("/Kelvara", provider.GetDbString(std::nullopt));
    EXPECT_EQ("/acme", provider.GetDbString(std::string("acme")));
    EXPECT_EQ("/acme", provider.GetDbString());
    EXPECT_EQ("acme", provider.GetCurrentDB());

    EXPECT_TRUE(provider.IsDataIntegrityInvalid("<!DOCTYPE html><html></html>"));
    EXPECT_EQ(1, hidden);
    // The page marker counts at the very start of the text, so two leading spaces make the check
    // pass and the hide callback is not called again.
    EXPECT_FALSE(provider.IsDataIntegrityInvalid("  <!DOCTYPE html>"));
    EXPECT_FALSE(provider.IsDataIntegrityInvalid("[]"));
    EXPECT_EQ(1, hidden);
}

TEST_F(DataProviderTest, DeveloperInformationText) {
    auto text = provider.DeveloperInformationText();
    EXPECT_EQ(0u, text.find("build "));
    for (const char* part : {", API: http://h/api/", "\n<color=blue>DB: acme", "\nChallengeId: 5", "\nId: 0",
                             "\nPush AppId: app-1", "\nPush Email: ops@example.org", " \n DeviceType: Desktop",
                             "\nSelectedChallengeModel.DB: acme", "\nSelectedTeamModel.Code: owls",
                             "\nSelectedGoal == NULL"})
        EXPECT_NE(std::string::npos, text.find(part)) << part;
}

TEST_F(DataProviderTest, SendPushLogsTheUrlAndTheOutcome) {
    RecordingServer server;
    server.Respond("GET", "/api/push/hello", CannedResponse(200, "ok"));
    // This path needs just the model, the base address and the hide callback; the other three stay
    // null.
    server::NewBackendDataProvider p{server::DataProviderContext{
        [this] { return model.get(); }, nullptr, [&] { return server.Url() + "api/"; }, nullptr, nullptr,
        [this] { ++hidden; }}};
    engine::LogCapture log;
    auto t = p.SendPushAsync("hello");
    ASSERT_TRUE(PumpUntil([&] { return t.IsCompleted(); }));
    EXPECT_TRUE(log.Contains("MySqlDP - SendPush: " + server.Url() + "api/push/hello"));
    EXPECT_TRUE(log.Contains("Push - message: hello"));

    // No answer is registered for this path, so the request ends in the error branch. Over both
    // sends the hide callback runs once.
    auto failed = p.SendPushAsync("missing");
    ASSERT_TRUE(PumpUntil([&] { return failed.IsCompleted(); }));
    EXPECT_TRUE(log.ContainsSubstring("MySqlDP - SendPush error: "));
    EXPECT_EQ(1, hidden);
}
