/*
 * Pins down the exact requests TimelineController sends and how it turns replies into events,
 * using a local server that gives canned answers and records what it receives. A typical test sets
 * the answer, awaits a fetch, then inspects both the result and the recorded request. Both kinds
 * of fetch yield a value and a success flag: an empty page is a success with an empty list, while
 * a bad reply gives false, a null value and one log line. The fixture supplies the context and
 * checks after each test that no HTTP request is still active.
 */
#include "server/timeline_controller.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/services/log.h"
#include "http_test_support.h"

namespace kelvara::server {
namespace {

using engine::QueryParameters;
using testing::PumpUntil;
using testing::RecordingServer;

constexpr const char* kGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The entries differ on purpose: key case, a level given as a string, missing fields, and times
// with Z, with an offset and with neither. Ben's 09:30+01:00 is 08:30 UTC, later than Ana's 08:00,
// so sorting newest first would move him ahead of her and break the order check.
const char* kPage = R"([
  {"EventType":2,"UserName":"Ana","TeamName":"Blue","TimeStamp":"2024-05-02T08:00:00Z","Sings":3,"CardTitle":"Walk"},
  {"eventType":3,"userName":"Ben","timeStamp":"2024-05-02T09:30:00+01:00","LevelUser":"2","Content":"Level"},
  {"EventType":0,"UserName":"Cy","TimeStamp":"2024-05-01T10:00:00"}])";

class TimelineControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Silences the console only; the failure test still reads its lines through the capture.
        engine::Log::SetConsoleEnabled(false);
        timeline.SetContext(server.Url() + "api/", "acme", kGuid);
    }
    void TearDown() override {
        engine::Log::SetConsoleEnabled(true);
        // The transport is shared between tests, so a request left running here could reach into
        // the next one.
        EXPECT_EQ(engine::HttpTransport::Shared().Active(), 0);
        engine::Scheduler::Instance().Reset();
    }
    template <class T>
    T Await(engine::Task<T> task) {
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
        return task.Result();
    }
    // Declared first and therefore destroyed last, so the server outlives the controller that
    // talks to it.
    RecordingServer server;
    TimelineController timeline;
    engine::LogCapture log;
};

TEST_F(TimelineControllerTest, FetchSendsPageAndFlagsAndKeepsTheServerOrder) {
    server.RespondToAll({200, kPage});
    auto [events, ok] = Await(timeline.Fetch(2, false, true));
    auto r = server.Last();
    EXPECT_EQ(r.method, "GET");
    // Compares the whole target, so the order of the parameters and the capitalised True and False
    // are part of the contract.
    EXPECT_EQ(r.target, "/api/timelineevents/acme?pageIndex=2&userOnly=False&teamOnly=True&userGuid=" +
                            std::string(kGuid));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), 3u);
    // Sorting newest first is the game state model's job; the page comes as the server sent it.
    EXPECT_EQ((*events)[0]->UserName, "Ana");
    EXPECT_EQ((*events)[0]->EventType, model::TimeLineEventType::CARD_PLAYED);
    EXPECT_EQ((*events)[1]->EventType, model::TimeLineEventType::LVL_UP);
    EXPECT_EQ((*events)[1]->Content, "Level");
    // Times are UTC: an offset is converted, none is taken as UTC.
    EXPECT_EQ(engine::json::FormatDateTime((*events)[1]->TimeStamp), "2024-05-02T08:30:00Z");
    EXPECT_EQ(engine::json::FormatDateTime((*events)[2]->TimeStamp), "2024-05-01T10:00:00Z");

    // Swaps both flags and changes the page, so values kept from the first request would show.
    Await(timeline.Fetch(0, true, false));
    EXPECT_EQ(server.Last().queryParameters,
              (QueryParameters{
                  {"pageIndex", "0"}, {"userOnly", "True"}, {"teamOnly", "False"}, {"userGuid", kGuid}}));
}

TEST_F(TimelineControllerTest, AllEventsAreGroupedByKey) {
    server.RespondToAll(
        {200, R"({"Data":{"0":[{"UserName":"me"}],"1":[{"UserName":"mate"},{"UserName":"mate2"}],
                                  "2":[]}})"});
    auto [payload, ok] = Await(timeline.FetchAllEvents(0));
    EXPECT_EQ(server.Last().target,
              "/api/timelineevents/acme/all?pageIndex=0&userGuid=" + std::string(kGuid));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(payload);
    // The JSON keys "0", "1" and "2" stand for USER, TEAM and OTHER_TEAMS; a group with an empty
    // list still counts towards the three.
    ASSERT_EQ(payload->Data.size(), 3u);
    EXPECT_EQ(payload->Data[TimelineEventsGroup::USER].at(0)->UserName, "me");
    EXPECT_EQ(payload->Data[TimelineEventsGroup::TEAM].size(), 2u);
    EXPECT_TRUE(payload->Data[TimelineEventsGroup::OTHER_TEAMS].empty());
}

TEST_F(TimelineControllerTest, EmptyDatabaseAndEmptyPage) {
    timeline.SetContext(server.Url() + "api/", "", kGuid);
    server.RespondToAll({200, "[]"});
    auto [events, ok] = Await(timeline.Fetch(0, false, false));
    // An empty name leaves an empty path segment and keeps the slash before it, which is why the
    // second request below has a double slash.
    EXPECT_EQ(server.Last().path, "/api/timelineevents/");
    EXPECT_TRUE(ok);
    // A null list is how failure is shown, so an empty page must still give a list.
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->empty());
    server.RespondToAll({200, R"({"Data":{}})"});
    Await(timeline.FetchAllEvents(1));
    EXPECT_EQ(server.Last().path, "/api/timelineevents//all");
}

TEST_F(TimelineControllerTest, ContextIsReadForEveryRequest) {
    std::string db = "first";
    // The context can also be given as functions. This one captures db by reference, so assigning
    // a new name changes the next path without another SetContext call.
    timeline.SetContext(
        server.Url() + "api/", [&db] { return db; }, [] { return std::string(kGuid); });
    server.RespondToAll({200, "[]"});
    Await(timeline.Fetch(0, true, false));
    EXPECT_EQ(server.Last().path, "/api/timelineevents/first");
    db = "second";
    Await(timeline.Fetch(0, true, false));
    EXPECT_EQ(server.Last().path, "/api/timelineevents/second");
}

TEST_F(TimelineControllerTest, FailuresAreLoggedAndTheNextRequestIsWellFormed) {
    struct Case {
        testing::CannedResponse answer;
        std::string fetchLine, allLine;  // exact, or a prefix when it ends in a space
    };
    // Four ways to fail: an HTTP error, an HTML page sent with status 200, JSON cut off in the
    // middle, and valid JSON of the wrong shape. The last suits neither call, since Fetch expects
    // a list at the top and FetchAllEvents expects an object under Data. Only the HTTP error has
    // its full text fixed; the others check the prefix.
    const Case cases[] = {
        {{500, "oops", "text/plain"},
         "<color=red>GOT EXCEPTION </color> HTTP/1.1 500 Internal Server Error",
         "<color=red>Exception caught refreshing timeline.</color> HTTP/1.1 500 Internal Server Error"},
        {{200, "<!DOCTYPE html><html></html>", "text/html"},
         "<color=red>GOT EXCEPTION </color> ",
         "<color=red>Exception caught refreshing timeline.</color> "},
        {{200, R"([{"UserName":"A)"},
         "<color=red>GOT EXCEPTION </color> ",
         "<color=red>Exception caught refreshing timeline.</color> "},
        {{200, R"({"Data":[1]})"},
         "<color=red>GOT EXCEPTION </color> ",
         "<color=red>Exception caught refreshing timeline.</color> "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body);
        server.RespondToAll(c.answer);
        // Drops the lines of the previous case, so exactly two remain: one from Fetch, then one
        // from FetchAllEvents.
        log.Clear();
        auto [events, ok] = Await(timeline.Fetch(1, true, false));
        EXPECT_FALSE(ok);
        EXPECT_FALSE(events);
        auto [payload, okAll] = Await(timeline.FetchAllEvents(1));
        EXPECT_FALSE(okAll);
        EXPECT_FALSE(payload);
        auto lines = log.Lines();
        // Must stop the test on a mismatch, because the checks below index both lines.
        ASSERT_EQ(lines.size(), 2u);
        // For a prefix the line must also be longer than it, so a message without any detail after
        // the colour tag fails.
        EXPECT_TRUE(c.fetchLine.ends_with(' ')
                        ? lines[0].starts_with(c.fetchLine) && lines[0].size() > c.fetchLine.size()
                        : lines[0] == c.fetchLine)
            << lines[0];
        EXPECT_TRUE(c.allLine.ends_with(' ')
                        ? lines[1].starts_with(c.allLine) && lines[1].size() > c.allLine.size()
                        : lines[1] == c.allLine)
            << lines[1];
    }
    // The same controller has just failed eight times; page 3 with both flags off must carry
    // nothing over from those requests.
    server.RespondToAll({200, "[]"});
    auto [events, ok] = Await(timeline.Fetch(3, false, false));
    EXPECT_TRUE(ok);
    EXPECT_EQ(
        server.Last().target,
        "/api/timelineevents/acme?pageIndex=3&userOnly=False&teamOnly=False&userGuid=" + std::string(kGuid));
}

TEST_F(TimelineControllerTest, GroupsInFlightTogetherStayApart) {
    server.Respond("GET", "/api/timelineevents/acme",
                   {200, R"([{"UserName":"x"}])", "application/json", {}, 50});
    // All three calls are made before the first is awaited, so their requests can overlap. Each
    // has its own page and flags, which makes a mix-up visible.
    auto user = timeline.Fetch(0, true, false);
    auto team = timeline.Fetch(4, false, true);
    auto others = timeline.Fetch(9, false, false);
    Await(user);
    Await(team);
    Await(others);
    // A set, because the order of arrival is not fixed. If state were shared, a query such as page
    // 4 with userOnly=True could appear, and it would match none of the expected strings.
    std::set<std::string> queries;
    for (const auto& r : server.Requests()) queries.insert(r.query);
    const std::string g = kGuid;
    EXPECT_EQ(queries, (std::set<std::string>{"pageIndex=0&userOnly=True&teamOnly=False&userGuid=" + g,
                                              "pageIndex=4&userOnly=False&teamOnly=True&userGuid=" + g,
                                              "pageIndex=9&userOnly=False&teamOnly=False&userGuid=" + g}));
}

}  // namespace
}  // namespace kelvara::server
