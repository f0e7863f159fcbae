/*
 * Starts the command line tool as a child process and judges its api commands from outside, by
 * exit code, printed text and the requests that reach a RecordingServer. Each test gives the
 * server its answers before calling Tool, because Tool blocks until the child has ended. The
 * checks expect exit code 0 for an answer, 1 for a failed request and 2 for a command line that is
 * refused.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "http_test_support.h"
#include "server/backend_records.h"
#include "server/timeline_controller.h"

namespace kelvara::server {
namespace {

using engine::QueryParameters;
using testing::RecordingServer;

constexpr const char* kGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
// The lists are empty but present. The organization code "acme" matters beyond this answer: later
// requests carry it in their path or form.
const char* kState = R"({"Item1":{"status":0},"Item2":{"Version":4,"OrganizationCode":"acme",
  "User":{"UserName":"Ana","ChallengeState":{"TeamStateId":3,"CardStates":[]}},
  "Superpowers":[],"TeamStates":[],"QuestStates":[],"MissionStates":[]}})";

struct ToolRun {
    // Stays -1 when the child cannot be started or is ended by a signal, so it matches none of the
    // codes the tests expect.
    int exitCode = -1;
    std::string out;
};

// Runs kelvara-tool api with the arguments; the server answers while it runs on its own thread.
ToolRun Tool(const std::string& args) {
    // The arguments go through the shell, so a value with a space needs its own quotes, as in
    // --text "so far". Error output is dropped to keep log lines out of the text that is compared.
    std::string command = std::string(KELVARA_TOOL) + " api " + args + " 2>/dev/null";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reads to the end before pclose, as the output can exceed one buffer. fread adds no
    // terminator, hence the append with a byte count.
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // pclose waits for the child and returns a wait status, from which the exit code has to be
    // unpacked.
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class ApiToolTest : public ::testing::Test {
protected:
    // Begins with a space because it is appended directly to a command.
    std::string Common() const { return " --server-url " + server.Url() + "api/ --guid " + kGuid; }
    RecordingServer server;
};

TEST_F(ApiToolTest, PrintsTheAnswerAsRecordJson) {
    server.RespondToAll({200, kState});
    ToolRun run = Tool("state sunrise" + Common());
    EXPECT_EQ(run.exitCode, 0);
    auto back = engine::json::Read<GameStateAnswer>(run.out);
    ASSERT_TRUE(back) << run.out;
    EXPECT_EQ(back.value().first.status, ResponseStatus::OK);
    ASSERT_TRUE(back.value().second);
    EXPECT_EQ(back.value().second->OrganizationCode, "acme");
    // No language was given on the command line, yet the query carries language=En.
    EXPECT_EQ(server.Last().target,
              "/api/gamestate/" + std::string(kGuid) + "?challengeCode=sunrise&language=En");
}

TEST_F(ApiToolTest, ChangeCardSendsTheFormInTheGivenCulture) {
    server.RespondToAll({200, R"({"DealtCard":{"Id":7},"IsLevelUp":true,"CardStates":[{"Id":7,"State":1}],
      "TeamStates":[],"quests":[],"missions":[]})"});
    ToolRun run = Tool(
        "change-card 101 3 --slider 2.5 --text \"so far\" --played-seconds 90.5 --culture de-DE" + Common());
    EXPECT_EQ(run.exitCode, 0);
    // The culture turns 2.5 into "2,5" and 90.5 into "90,5". Options that were not given, such as
    // a quiz answer, leave no field behind.
    EXPECT_EQ(server.Last().form, (QueryParameters{{"cardStateId", "101"},
                                                   {"newCardState", "3"},
                                                   {"sliderFeedback", "2,5"},
                                                   {"textFeedback", "so far"},
                                                   {"lengthOfTimePlayed", "90,5"}}));
    auto back = engine::json::Read<CardActionPayload>(run.out);
    ASSERT_TRUE(back) << run.out;
    EXPECT_TRUE(back.value().IsLevelUp);
    EXPECT_EQ(back.value().DealtCard->Id, 7);
}

TEST_F(ApiToolTest, DetailsAndTimelineFetchTheStateFirst) {
    // The state answer supplies "acme", which the profile form and the timeline path then use.
    server.Respond("GET", "/api/gamestate/" + std::string(kGuid), {200, kState});
    server.Respond("POST", "/api/users", {200, ""});
    server.Respond("GET", "/api/timelineevents/acme", {200, R"([{"UserName":"Ana","EventType":2}])"});

    ToolRun details = Tool("set-details userName=Ana userAcceptedEULA=True" + Common());
    EXPECT_EQ(details.exitCode, 0);
    EXPECT_EQ(details.out, "true\n");
    EXPECT_EQ(server.Last().form, (QueryParameters{{"organizationName", "acme"},
                                                   {"userIdentityKey", kGuid},
                                                   {"userName", "Ana"},
                                                   {"userAcceptedEULA", "True"}}));
    // Empties the record so that the count below covers the next run alone. The answers set above
    // still serve.
    server.Clear();
    ToolRun noState = Tool("set-details userMotto=hi --no-state" + Common());
    EXPECT_EQ(noState.exitCode, 0);
    ASSERT_EQ(server.Count(), 1u);
    // Without the state the organization is unknown; the field is still sent, but empty.
    EXPECT_EQ(server.Last().form[0], (std::pair<std::string, std::string>{"organizationName", ""}));

    ToolRun timeline = Tool("timeline 1 --team-only" + Common());
    EXPECT_EQ(timeline.exitCode, 0);
    EXPECT_EQ(server.Last().query, "pageIndex=1&userOnly=False&teamOnly=True&userGuid=" + std::string(kGuid));
    auto events = engine::json::Read<model::TimelineEventBaseModelList>(timeline.out);
    ASSERT_TRUE(events) << timeline.out;
    ASSERT_EQ(events.value().size(), 1u);
    EXPECT_EQ(events.value()[0]->UserName, "Ana");
}

TEST_F(ApiToolTest, PushTokenIsKeptPerDataFolder) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    auto folder = std::filesystem::temp_directory_path() / ("kelvara-tool-push-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    server.RespondToAll({200, ""});
    ToolRun first = Tool("push-token --data-dir " + folder.string() + Common());
    EXPECT_EQ(first.exitCode, 0);
    auto sent = server.Last();
    EXPECT_EQ(sent.path, "/api/gamestate/pushtoken/" + std::string(kGuid));
    ASSERT_EQ(sent.form.size(), 1u);
    EXPECT_EQ(sent.form[0].first, "token");
    EXPECT_EQ(sent.form[0].second.size(), 64u);
    EXPECT_EQ(Tool("push-token --data-dir " + folder.string() + Common()).exitCode, 0);
    // The second run is a new process, so the equal token can come from nowhere but the data
    // folder.
    EXPECT_EQ(server.Last().form, sent.form) << "the same installation keeps its token";
    std::filesystem::remove_all(folder);
}

TEST_F(ApiToolTest, FailuresExitOneWithTheFailureValue) {
    server.RespondToAll({500, "down", "text/plain"});
    struct Case {
        std::string args, out;
    };
    // Yes/no commands print false on failure, commands that return a record print null.
    for (const Case& c : {Case{"login", "false\n"}, Case{"validate moon", "false\n"},
                          Case{"profile", "null\n"}, Case{"teams", "null\n"}}) {
        ToolRun run = Tool(c.args + Common());
        EXPECT_EQ(run.exitCode, 1) << c.args;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
    ToolRun refused = Tool("state --guid " + std::string(kGuid) + " --server-url http://127.0.0.1:" +
                           std::to_string(testing::UnusedPort()) + "/api/");
    // A state request that cannot connect still prints a readable answer, with CONNECTION_ERROR
    // and no state, and exits with 1.
    EXPECT_EQ(refused.exitCode, 1);
    auto back = engine::json::Read<GameStateAnswer>(refused.out);
    ASSERT_TRUE(back) << refused.out;
    EXPECT_EQ(back.value().first.status, ResponseStatus::CONNECTION_ERROR);
    EXPECT_FALSE(back.value().second);

    // A plain "false" answer is an answer, not a failure.
    server.RespondToAll({200, R"({"IsLoggedIn":false})"});
    ToolRun unknown = Tool("login" + Common());
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_EQ(unknown.out, "false\n");

    // The server would still answer with 200 here, so the code 2 comes from the arguments and not
    // from a failed request.
    EXPECT_EQ(Tool("login --server-url " + server.Url() + "api/ --guid not-a-guid").exitCode, 2);
    EXPECT_EQ(Tool("frobnicate" + Common()).exitCode, 2);
}

}  // namespace
}  // namespace kelvara::server
