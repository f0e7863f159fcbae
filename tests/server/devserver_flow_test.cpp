/*
 * Starts a devserver process and drives the client controllers against it over real HTTP, from
 * first login to removal of the user. The steps form one story and depend on their order: a fresh
 * guid cannot log in until the initial state has been fetched with a valid team code, the profile
 * counts the card played before it, and the timeline needs the organization name which that fetch
 * filled in. Await turns each asynchronous call into a blocking step. Log lines captured on the
 * way are reported as failures at the end.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "core/guid.h"
#include "engine/async/task.h"
#include "engine/services/cloud_messaging.h"
#include "engine/services/log.h"
#include "http_test_support.h"
#include "server/backend_controller.h"
#include "server/timeline_controller.h"

extern char** environ;

namespace kelvara::server {
namespace {

using testing::PumpUntil;

// Probes by connecting and closing at once, so true means only that something is listening on the
// loopback port.
bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The reference server on a free loopback port with a database of its own.
class Devserver {
public:
    // Returns when the port accepts a connection or the wait runs out, and reports neither outcome
    // itself, so callers must ask Running() before using Url().
    explicit Devserver(const std::filesystem::path& folder) : port_(testing::UnusedPort()) {
        std::filesystem::create_directories(folder);
        std::string portText = std::to_string(port_), db = (folder / "devserver.db").string();
        std::vector<std::string> args = {KELVARA_DEVSERVER, "--port", portText, "--db", db};
        // The pointers lead into the strings held by args, so args must stay alive and unchanged
        // until the spawn; the list must end in a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        std::string logFile = (folder / "devserver.log").string();
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard error follows standard output into the log, which works only after the open
        // above; in the other order it would go to the test's own output.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // posix_spawn returns an error number instead of setting errno. A pid of 0 marks that
        // there is no child, which keeps the destructor from calling kill(0), a signal to the
        // whole process group.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Up to 500 tries with 20 ms pauses give the server about 10 seconds to start listening;
        // without a child the loop ends at once.
        for (int i = 0; i < 500 && pid_ && !Accepts(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Devserver() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        int status = 0;
        // Blocks until the child has exited and reaps it, so no zombie process is left behind.
        waitpid(pid_, &status, 0);
    }
    bool Running() const { return pid_ && Accepts(port_); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }

private:
    int port_;
    pid_t pid_ = 0;
};

template <class T>
T Await(engine::Task<T> task) {
    // A wait that ends without completion is recorded as a test failure; the result is read after
    // the wait.
    EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
    return task.Result();
}
void Await(engine::Task<> task) {
    EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
    task.Result();
}

TEST(DevserverFlow, EveryOperationIsUnderstood) {
    auto folder = std::filesystem::temp_directory_path() / ("kelvara-flow-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    Devserver devserver(folder);
    ASSERT_TRUE(devserver.Running()) << "kelvara-devserver did not start; see " << folder / "devserver.log";
    // Capture starts before the first backend call, so lines from the whole flow are seen by the
    // check at the end.
    engine::LogCapture log;

    const std::string guid = core::NewGuid();
    BackendController backend;
    backend.SetAppContext(devserver.Url(), guid, "De");
    backend.SetCulture("de-DE");  // decimal commas must be understood too
    backend.SetCloudMessaging(std::make_shared<engine::LocalCloudMessaging>(folder / "push"));
    int reconnects = 0;
    backend.ReconnectRequested.Add([&] { ++reconnects; });

    // The guid is new and the database belongs to this run, so no user exists yet; the same call
    // succeeds after the state fetch below.
    EXPECT_FALSE(Await(backend.Login()));
    EXPECT_TRUE(Await(backend.ValidateTeamCode("sunrise")));
    EXPECT_FALSE(Await(backend.ValidateTeamCode("no-such-code")));
    // A refused code comes back as a status with no state, not as a failed task.
    auto [badStatus, noState] = Await(backend.FetchInitialState("no-such-code"));
    EXPECT_EQ(badStatus, ResponseStatus::INVALID_TEAM_CODE);
    EXPECT_FALSE(noState);

    auto [status, state] = Await(backend.FetchInitialState("sunrise"));
    // These checks stop the test instead of carrying on, because the lines below dereference the
    // state and its nested pointers.
    ASSERT_EQ(status, ResponseStatus::OK);
    ASSERT_TRUE(state && state->User && state->User->ChallengeState);
    EXPECT_LE(state->Version, BackendController::CurrentAPIVersion);
    EXPECT_FALSE(backend.organizationName.empty());
    EXPECT_EQ(backend.organizationName, state->OrganizationCode);
    EXPECT_TRUE(Await(backend.Login()));

    std::shared_ptr<model::CardState> inHand;
    // Takes the first card in hand that has a definition and no quiz; null entries are skipped.
    for (auto& c : state->User->ChallengeState->CardStates)
        if (c && c->State == model::CardPlayState::InHand && c->Card && !c->Card->QuizTranslation) {
            inHand = c;
            break;
        }
    ASSERT_TRUE(inHand) << "the demo deals no card";

    UserDetails details;
    details.emplace_back("userName", std::string("Flow Tester"));
    details.emplace_back("userAcceptedEULA", true);
    // The percent sign, space and ampersand all have a meaning in URL-encoded text, so the motto
    // exercises escaping.
    details.emplace_back("userMotto", std::string("50% & more"));
    EXPECT_TRUE(Await(backend.SetUserDetails(std::move(details))));

    auto played =
        Await(backend.ChangeCardState(inHand->Id, static_cast<int>(model::CardPlayState::Played), 2.5f,
                                      "went well", "", "", "", std::chrono::milliseconds(30500)));
    ASSERT_TRUE(played);
    ASSERT_TRUE(played->NewCardState);
    EXPECT_EQ(played->NewCardState->State, model::CardPlayState::Played);

    auto time = Await(backend.UpdateTimeInApp(2.5f));
    ASSERT_TRUE(time);
    EXPECT_GE(time->TimeInApp, 2.5f);
    auto [teams, teamsError] = Await(backend.UpdateTeamStates());
    ASSERT_TRUE(teams);
    EXPECT_FALSE(teams->empty());
    auto cards = Await(backend.UpdateCardStates());
    ASSERT_TRUE(cards);
    EXPECT_FALSE(cards->empty());
    auto profile = Await(backend.GetProfileScreenInfo());
    ASSERT_TRUE(profile);
    // At least one, because a card was played above.
    EXPECT_GE(profile->PlayedCards, 1);
    Await(backend.PushTokenAuthorize());

    TimelineController timeline;
    // The organization name was filled in by FetchInitialState, so this must come after it.
    timeline.SetContext(devserver.Url(), backend.organizationName, guid);
    auto [mine, ok] = Await(timeline.Fetch(0, true, false));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(mine);
    EXPECT_FALSE(mine->empty());
    auto [all, allOk] = Await(timeline.FetchAllEvents(0));
    ASSERT_TRUE(allOk);
    // Counts the groups of events, not the events themselves.
    EXPECT_EQ(all->Data.size(), 3u);

    // Undoes the registration: the same guid must be refused again by the login that follows.
    EXPECT_TRUE(Await(backend.RemoveUserData(state->User->Id, guid)));
    EXPECT_FALSE(Await(backend.Login()));

    EXPECT_EQ(reconnects, 0);
    for (const auto& line : log.Lines()) ADD_FAILURE() << "unexpected log line: " << line;
    // The scheduler is shared by the whole process, so it is cleared for the tests that run next.
    engine::Scheduler::Instance().Reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kelvara::server
