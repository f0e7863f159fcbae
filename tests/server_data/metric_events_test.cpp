/*
 * Tests two ways of reporting events and the JSON helper. Metric events go as form posts to a
 * recording server, at an address built from the context's callbacks. Analytics events go as JSON
 * lines to a temporary file, enriched with the challenge, team and server taken from the model and
 * a callback. The helper tests cover Base64, splitting an array's text and reading arrays of
 * described structs.
 */
#include "server/metric_events.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/async/task.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "fixture.h"
#include "http_test_support.h"
#include "server/json_helper.h"

using namespace kelvara;
using kelvara::testing::CannedResponse;
using kelvara::testing::PumpUntil;
using kelvara::testing::RecordingServer;

TEST(MetricEventTest, TracksToTheOrganisationsEndpointOrWarnsWithoutContext) {
    RecordingServer server;
    server.RespondToAll(CannedResponse(200, "ok"));
    engine::Scene scene;
    auto* metric = scene.CreateObject("metrics")->AddComponent<server::MetricEvent>();
    EXPECT_GT(metric->session, 1700000000u);

    engine::LogCapture log;
    // No context is set yet, so there is no endpoint: the event is dropped with a log entry, at
    // once and without pumping.
    metric->Track("session_start", server::MetricParameters{{"version", std::int64_t(1)}});
    EXPECT_TRUE(log.Contains("Cannot get endpoint for MetricEvent - not sending."));

    metric->SetContext(server::MetricEventContext{[&] { return server.Url() + "api/"; },
                                                  [] { return std::optional<std::string>("acme"); }});
    // The awaitable form is used here so that the test can pump until the request has arrived.
    auto t = metric->TrackAsync(
        "card_discarded",
        server::MetricParameters{{"UserID", std::int64_t(42)}, {"CardTitle", std::string("Walk \"far\"")}});
    ASSERT_TRUE(PumpUntil([&] { return t.IsCompleted(); }));
    auto r = server.Last();
    EXPECT_EQ("/api/metricevents/acme", r.path);
    // The form holds the session, the event name and the parameters as JSON, in that order. The
    // parameters keep the order in which they were given, and the quotes in the title are escaped.
    ASSERT_EQ(3u, r.form.size());
    EXPECT_EQ((std::pair<std::string, std::string>{"session", std::to_string(metric->session)}), r.form[0]);
    EXPECT_EQ("card_discarded", r.form[1].second);
    EXPECT_EQ(R"({"UserID":42,"CardTitle":"Walk \"far\""})", r.form[2].second);
    engine::Scheduler::Instance().Reset();
}

TEST(KelvaraAnalyticsTest, SendsNothingBeforeAChallengeThenEnrichedEvents) {
    auto file = std::filesystem::temp_directory_path() / "kelvara-analytics-test.jsonl";
    // A leftover file could put an old line ahead of the first one read below.
    std::filesystem::remove(file);
    engine::AnalyticsClient client;
    client.SetFile(file);
    // The fixed clock makes the whole line comparable; these seconds are written as
    // 2026-01-01T00:00:00Z.
    client.SetClock([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)); });
    std::unique_ptr<model::GameStateModel> m = kelvara::testing::FilledModel();
    // Holds on to the challenge while the model has none, so that it can be put back for the
    // second half.
    auto challenge = m->ChallengeModel;
    m->ChallengeModel = nullptr;
    server::KelvaraAnalytics analytics([&] { return m.get(); }, [] { return std::string("Dev"); }, &client);
    analytics.LogEvent(server::KelvaraAnalyticsEventType::SCREEN_OPENED,
                       {{"screen", std::string("HandView")}});
    EXPECT_EQ(0u, client.EventsLogged());

    m->ChallengeModel = challenge;
    analytics.LogEvent(server::KelvaraAnalyticsEventType::SCREEN_OPENED,
                       {{"screen", std::string("HandView")}});
    analytics.LogEvent(server::KelvaraAnalyticsEventType::QUIZ_SENT, {{"isCorrect", std::int64_t(1)}});
    // The client is still open here, so each event must have reached the file by the time LogEvent
    // returns.
    std::ifstream in(file);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // Challenge and team appear as untranslated keys, ahead of the caller's own parameters, and
    // the server name "Dev" is written in lower case.
    EXPECT_EQ(
        R"({"time":"2026-01-01T00:00:00Z","event":"screen_opened","parameters":{"challenge":"challenge_winter","team":"team_owls","server":"dev","screen":"HandView"}})",
        first);
    EXPECT_NE(std::string::npos, second.find(R"("event":"quiz_sent")"));
    EXPECT_NE(std::string::npos, second.find(R"("isCorrect":1)"));
    std::filesystem::remove(file);
}

TEST(JsonHelperTest, Base64AndArraySplitting) {
    // Lengths 0 to 3 cover each padding case, and the last text adds multi-byte characters.
    for (std::string text : {"", "a", "ab", "abc", "Grüße, 你好!"})
        EXPECT_EQ(text, server::JsonHelper::Base64Decode(server::JsonHelper::Base64Encode(text))) << text;
    EXPECT_EQ("aGk=", server::JsonHelper::Base64Encode("hi"));
    // Invalid input gives an empty string, the same result as decoding an empty one, so callers
    // cannot tell the two apart.
    EXPECT_EQ("", server::JsonHelper::Base64Decode("not base64!"));
    auto pieces = server::JsonHelper::SplitArray(R"([{"a":1},{"a":2}])");
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(R"({"a":1})", pieces[0]);
    EXPECT_EQ(R"({"a":2})", pieces[1]);
    EXPECT_TRUE(server::JsonHelper::SplitArray("[]").empty());
}

namespace {
struct HelperItem {
    int a = 0;
    std::string b;
};
// Gives the JSON layer the member names. A member left out of this list would be neither read nor
// written.
BOOST_DESCRIBE_STRUCT(HelperItem, (), (a, b))
}  // namespace

TEST(JsonHelperTest, ArraysGoThroughTheJsonLayer) {
    // Nested arrays and "},{" inside a text survive, which splitting the text would break.
    auto items = server::JsonHelper::FromJson<HelperItem>(R"([{"a":1,"b":"x},{y"},{"A":2,"b":"[z]"}])");
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(1, items[0].a);
    EXPECT_EQ("x},{y", items[0].b);
    // The key was "A" in the input: names match regardless of case when read, and are written back
    // as declared.
    EXPECT_EQ(2, items[1].a);
    EXPECT_EQ("[z]", items[1].b);
    EXPECT_EQ(R"([{"a":1,"b":"x},{y"},{"a":2,"b":"[z]"}])", server::JsonHelper::ToJson(items));
    engine::LogCapture log;
    // A single object is not accepted as an array of one. Like broken JSON, it gives an empty list
    // and one warning.
    EXPECT_TRUE(server::JsonHelper::FromJson<HelperItem>(R"({"a":1})").empty());
    EXPECT_TRUE(server::JsonHelper::FromJson<HelperItem>("not json").empty());
    EXPECT_EQ(2u, log.Count(engine::LogLevel::Warning));
}
