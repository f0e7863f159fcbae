// The headless client against a broken game server: a fault proxy of ours stands between it
// and the reference server and breaks the answers of one request kind, at start-up (the login
// and the game state) or on a card action. In every case the client must end on the reconnect
// screen with the player's settings and GUID untouched, and its retry must bring the hand back
// once the server answers properly again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/guid.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "fault_proxy.h"

extern char** environ;

namespace kelvara::faults {
namespace {

namespace fs = std::filesystem;

enum class Phase { StartUp, CardAction };

struct Case {
    Phase phase;
    Fault fault;
};

const Fault kFaults[] = {Fault::Reset,     Fault::Status500,  Fault::Html,    Fault::Empty,
                         Fault::Truncated, Fault::WrongTypes, Fault::Lacking, Fault::Deep,
                         Fault::Huge,      Fault::Delay,      Fault::Silent};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Phase phase : {Phase::StartUp, Phase::CardAction})
        for (Fault fault : kFaults) cases.push_back({phase, fault});
    return cases;
}

std::string CaseName(const Case& c) {
    return std::string(c.phase == Phase::StartUp ? "StartUp_" : "CardAction_") + FaultName(c.fault);
}

const char* kRetry = "MasterCanvas/ReconnectView/Content/NextScreenButtonClickableArea";
const char* kTopCard = "MasterCanvas/HandView/CardHand/cardHandItem_0";

// Start-up: the login fails, the retry's login passes and its refresh fails, the second retry
// passes. The top card being there shows a hand, not an emptied one.
std::string StartUpScript() {
    return std::string("wait-screen ReconnectView 90\nwait 1\nscreenshot 01_reconnect\n") + "tap " + kRetry +
           "\n"
           "expect-text MasterCanvas/ReconnectView/Content/DescriptionTxt \"No Connection to the Server\"\n"
           "wait 1\nscreenshot 02_still_no_connection\n" +
           "tap " + kRetry +
           "\n"
           "wait-screen HandView 90\nexpect-log Logged in to the challenge\nwait 2\nscreenshot 03_hand\n" +
           "tap " + kTopCard + "\n";
}

// A card action: the first card (an instant one) is played and its answer is broken.
std::string CardActionScript() {
    return std::string("wait-screen HandView 90\nwait 2\n") + "tap " + kTopCard + "\nwait 1\ntap " +
           kTopCard + "\nwait 1\n" + "drag " + kTopCard +
           " 0 600 30\n"
           "wait-screen ReconnectView 90\nwait 1\nscreenshot 01_reconnect\n" +
           "tap " + kRetry + "\nwait-screen HandView 90\nwait 2\nscreenshot 02_hand\n" + "tap " + kTopCard +
           "\n";
}

// Settings a player has after some play; an erase would show in every one of them (the photo
// switch comes back as 1, the flags as absent, the language as the device's).
void WriteSettings() {
    engine::StoredSettings::Reload();
    engine::StoredSettings::SetString("lang", "De");
    engine::StoredSettings::SetInt("photo_evidence_local_save", 0);
    engine::StoredSettings::SetInt("hand_view_fist_time", 0);
    engine::StoredSettings::SetInt("cards_played", -1);
    engine::StoredSettings::SetInt("isTutorialNotActive", 1);
    engine::StoredSettings::SetInt("HintsTutorial", 0);
    ASSERT_TRUE(engine::StoredSettings::Save());
}

void ExpectSettingsKept() {
    engine::StoredSettings::Reload();
    EXPECT_EQ(engine::StoredSettings::GetString("lang"), "De");
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save", -9), 0);
    EXPECT_EQ(engine::StoredSettings::GetInt("hand_view_fist_time", -9), 0);
    EXPECT_EQ(engine::StoredSettings::GetInt("cards_played", -9), -1);
    EXPECT_EQ(engine::StoredSettings::GetInt("isTutorialNotActive", -9), 1);
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Tail(const std::string& text, size_t lines) {
    size_t at = text.size();
    for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// The shipped resources with the request time-outs made short, so that the faults that hold a
// request (Delay, Silent) end within a test: everything else is a link to the original.
void MakeResources(const fs::path& to) {
    const fs::path from = KELVARA_TEST_RESOURCES;
    fs::create_directories(to / "Configs");
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.path().filename() != "Configs")
            fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(from / "Configs")) {
        if (entry.path().filename() != "InternetConnectionConfig.json") {
            fs::create_symlink(entry.path(), to / "Configs" / entry.path().filename());
            continue;
        }
        boost::json::value config = boost::json::parse(ReadText(entry.path()));
        config.as_object()["ConnectTimeoutSeconds"] = 2;
        config.as_object()["RequestTimeoutSeconds"] = 3;
        std::ofstream(to / "Configs" / entry.path().filename()) << boost::json::serialize(config);
    }
}

struct ClientRun {
    int exitCode = -1;
    long maxRssKb = 0;
    std::string log;
};

ClientRun RunClient(const std::vector<std::string>& args, const fs::path& logFile) {
    std::vector<std::string> all = {KELVARA_CLIENT};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    ClientRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
    posix_spawn_file_actions_destroy(&actions);
    // Every wait of the scripts has its own limit; this one only stops a client that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    run.log = ReadText(logFile);
    return run;
}

// The player's cards as the reference server holds them.
int PlayedCards(httplib::Client& server, const std::string& apiPath, const std::string& guid) {
    auto answer = server.Get(apiPath + "gamestate/" + guid + "?challengeCode=&language=De");
    if (!answer || answer->status != 200) return -1;
    auto state = boost::json::parse(answer->body);
    int played = 0;
    for (const auto& c : state.at("Item2").at("User").at("ChallengeState").at("CardStates").as_array())
        if (c.at("State").to_number<int>() == 3) ++played;
    return played;
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << CaseName(c);
}

class FaultTable : public ::testing::TestWithParam<Case> {};

TEST_P(FaultTable, Recovers) {
    const char* serverUrl = std::getenv("KELVARA_TEST_SERVER_URL");
    const char* storageUrl = std::getenv("KELVARA_TEST_S3_URL");
    if (!serverUrl || !storageUrl)
        GTEST_SKIP() << "needs the reference server and the object store (kelvara.sh test)";
    const Case c = GetParam();
    const std::string name = CaseName(c);
    const fs::path folder =
        fs::temp_directory_path() / ("kelvara-faults-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    const fs::path data = folder / "data";
    fs::create_directories(data);
    MakeResources(folder / "resources");

    // A player who has joined the demo's first test deck and named themselves.
    const std::string guid = core::NewGuid();
    const std::string base = serverUrl;  // "http://127.0.0.1:PORT/api/"
    const size_t pathAt = base.find('/', base.find("//") + 2);
    httplib::Client server(base.substr(0, pathAt));
    const std::string api = base.substr(pathAt);
    auto joined = server.Get(api + "gamestate/" + guid + "?challengeCode=sunrise&language=De");
    ASSERT_TRUE(joined && joined->status == 200);
    auto named = server.Post(
        api + "users", "organizationName=&userIdentityKey=" + guid + "&userName=Ada&userAcceptedEULA=True",
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(named && named->status == 200);
    const std::string userData = "{\n  \"UserGuid\": \"" + guid + "\"\n}";
    std::ofstream(data / "LocalUserData.json") << userData;
    engine::PersistentFolder::SetPath(data);
    WriteSettings();
    // What a run killed in the middle of caching an image leaves behind.
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) ::_exit(0);
    ::waitpid(writer, nullptr, 0);
    fs::create_directories(data / "cache");
    std::ofstream(data / "cache" / ("avatar_10.png.tmp-" + std::to_string(writer) + "-10"));

    FaultProxy proxy(serverUrl);
    if (c.phase == Phase::StartUp) {
        proxy.Arm("GET", api + "gamestate/user_exists/" + guid, c.fault);
        proxy.Arm("GET", api + "gamestate/" + guid, c.fault);
    } else {
        proxy.Arm("POST", api + "gamestate/" + guid, c.fault);
    }
    std::ofstream(folder / "flow.script")
        << (c.phase == Phase::StartUp ? StartUpScript() : CardActionScript());

    const std::string shots = std::string(KELVARA_SCREENSHOTS) + "/faults/" + name;
    fs::create_directories(shots);
    ClientRun run =
        RunClient({"--headless", "--data-dir", data.string(), "--resources", (folder / "resources").string(),
                   "--server-url", proxy.BaseUrl(), "--storage-url", storageUrl, "--script",
                   (folder / "flow.script").string(), "--screenshot-dir", shots},
                  folder / "client.log");
    std::cout << "[fault] " << name << ": exit " << run.exitCode << ", faults served " << proxy.Served()
              << ", peak memory " << run.maxRssKb / 1024 << " MB\n";
    RecordProperty("peak_memory_kb", std::to_string(run.maxRssKb));

    EXPECT_EQ(run.exitCode, 0) << Tail(run.log, 60);
    EXPECT_EQ(proxy.Served(), c.phase == Phase::StartUp ? 2 : 1);
    EXPECT_EQ(run.log.find("AddressSanitizer"), std::string::npos);
    EXPECT_EQ(ReadText(data / "LocalUserData.json"), userData);
    ExpectSettingsKept();
    // Also the one left before the run.
    for (const auto& entry : fs::recursive_directory_iterator(data))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // Only a card action that reached the server counts: those whose answer was broken on the
    // way back (the server did play the card) and none of the others.
    if (c.phase == Phase::CardAction) {
        const bool reached = c.fault == Fault::Truncated || c.fault == Fault::Lacking;
        EXPECT_EQ(PlayedCards(server, api, guid), reached ? 1 : 0);
    }
    engine::PersistentFolder::SetPath({});
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTable, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace kelvara::faults
