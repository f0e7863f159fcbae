// Load on the reference server over loopback: players play their whole decks from several
// client threads at once. Each run is a fixed number of card state changes and stops by
// itself; it fails when a request fails or a team score misses an update. Runs with 4, 50 and
// 200 clients, and with the players' team grown to 1,200 members first (every answer carries
// the members of each team). The reference is a bare round trip (the version request)
// measured in the same run. Pin it to the cores it is to be measured on (taskset -c 0,1): the
// server and the clients then share them. With --server-cpus=LIST the server runs in a process
// of its own on those cores and the clients on --client-cpus=LIST (or where they are let), so
// the figure is the server's alone; the counters say how the time was shared either way.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "content_pack.h"
#include "game_service.h"
#include "http_server.h"

namespace {

using namespace kelvara::devserver;
using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 200;  // players per run, shared out over the clients; a deck is 24 cards
constexpr int kTeam = 31;      // the team the code "luna" joins
constexpr auto kRoundLimit = std::chrono::seconds(240);

std::string Guid(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-2222-4333-8444-%012x", n, n * 104729);
    return buf;
}

std::vector<int> gServerCpus, gClientCpus;  // empty: in this process / wherever allowed

std::vector<int> CpuList(const char* text) {
    std::vector<int> cpus;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const size_t dash = item.find('-');
        const int from = std::stoi(item.substr(0, dash));
        const int to = dash == std::string::npos ? from : std::stoi(item.substr(dash + 1));
        for (int c = from; c <= to; ++c) cpus.push_back(c);
    }
    return cpus;
}

bool PinTo(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The server of one run, on a fresh database: in this process, or in a child process of its
// own pinned to gServerCpus, which serves until the pipe to it closes.
struct Server {
    std::filesystem::path dir;
    std::unique_ptr<GameService> service;
    std::unique_ptr<HttpServer> http;
    int port = 0;
    pid_t child = -1;
    int stopPipe = -1;

    Server() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("kelvara-devserver-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        if (gServerCpus.empty()) {
            Open();
            return;
        }
        int portFds[2], stopFds[2];
        if (pipe(portFds) != 0 || pipe(stopFds) != 0) throw std::runtime_error("pipe failed");
        child = fork();
        if (child < 0) throw std::runtime_error("fork failed");
        if (child == 0) {
            close(portFds[0]);
            close(stopFds[1]);
            int bound = -1;
            if (PinTo(gServerCpus)) {
                try {
                    Open();
                    bound = port;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "server: %s\n", e.what());
                }
            }
            if (write(portFds[1], &bound, sizeof bound) == sizeof bound && bound > 0) {
                char c;
                while (read(stopFds[0], &c, 1) > 0) {
                }
            }
            Close();
            _exit(0);
        }
        close(portFds[1]);
        close(stopFds[0]);
        stopPipe = stopFds[1];
        if (read(portFds[0], &port, sizeof port) != sizeof port || port <= 0)
            throw std::runtime_error("the server process did not start");
        close(portFds[0]);
    }
    ~Server() {
        if (child > 0) {
            close(stopPipe);
            int status = 0;
            waitpid(child, &status, 0);
        }
        Close();
    }
    // CPU time the server has used: its process's, or (in this process) all but the clients'.
    double CpuSeconds() const {
        if (child <= 0) return ProcessCpuSeconds();
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the command's name
        std::string f;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i)
            if (i >= 14) ticks += std::stod(f);  // utime and stime
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    void Open() {
        GameService::Options o;
        o.databasePath = (dir / "bench.db").string();
        service = std::make_unique<GameService>(LoadContentPack(KELVARA_DEMO_CONTENT), o);
        http = std::make_unique<HttpServer>(*service, nullptr);
        port = http->Bind("127.0.0.1", 0);
        http->Start();
    }
    void Close() {
        http.reset();
        service.reset();
        if (child != 0) {  // the parent removes the files; the child leaves them to it
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
};

struct HandCard {
    int64_t id;
    bool quiz;
};

// Joins and the checks read answers with a DOM parse.
std::vector<HandCard> HandOf(simdjson::dom::array cards) {
    std::vector<HandCard> hand;
    for (simdjson::dom::object c : cards)
        if (int64_t(c["State"]) == 1)
            hand.push_back({int64_t(c["Id"]), !c["Card"]["QuizTranslation"].is_null()});
    return hand;
}

int TeamPoints(simdjson::dom::array teams, int id) {
    for (simdjson::dom::object t : teams)
        if (int64_t(t["Id"]) == id) return static_cast<int>(int64_t(t["Points"]));
    return -1;
}

int TeamMembers(simdjson::dom::array teams, int id) {
    for (simdjson::dom::object t : teams)
        if (int64_t(t["Id"]) == id) return static_cast<int>(simdjson::dom::array(t["Users"]).size());
    return -1;
}

struct ClientStats {
    double cpuSeconds = 0;  // the client thread's own, kernel time of its socket calls included
    int changes = 0;
    int sings = 0;
    bool failed = false;
    int64_t answerBytes = 0;
    std::vector<double> latenciesMs;  // of the card state changes
};

// Says what failed (once per run is enough to know the cause) and returns false.
bool Failed(const char* what, const httplib::Result& r) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr, "%s: %s\n", what,
                     r ? ("status " + std::to_string(r->status) + " " + r->body.substr(0, 200)).c_str()
                       : httplib::to_string(r.error()).c_str());
    return false;
}

bool gDomClients = false;  // --dom-clients: the clients parse each whole answer

// The hand and the player's sings from the answer of a change. The lean way reads only those,
// skipping the rest (the team lists are most of the bytes); the whole answer was checked
// against the server's own serialiser elsewhere, and here the server must keep up, not the
// client.
bool ReadChange(simdjson::ondemand::parser& lean, simdjson::dom::parser& dom, std::string& body,
                std::vector<HandCard>& hand, int& sings) {
    hand.clear();
    sings = 0;
    try {
        if (gDomClients) {
            simdjson::dom::element doc;
            if (dom.parse(body).get(doc)) return false;
            hand = HandOf(doc["CardStates"]);
            for (auto [level, inner] : simdjson::dom::object(doc["TotalSings"]["TotalUserSingsPerLevel"]))
                for (auto [sp, amount] : simdjson::dom::object(inner)) sings += static_cast<int>(int64_t(amount));
            return true;
        }
        body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
        auto doc = lean.iterate(body);
        // In the order the answer has them: the deck, then the sings.
        for (auto c : doc["CardStates"].get_array()) {
            simdjson::ondemand::object card = c.get_object();
            const int64_t id = card["Id"];
            const bool quiz = !card["Card"]["QuizTranslation"].is_null();
            if (int64_t(card["State"]) == 1) hand.push_back({id, quiz});
        }
        for (auto level : doc["TotalSings"]["TotalUserSingsPerLevel"].get_object())
            for (auto amount : level.value().get_object()) sings += static_cast<int>(int64_t(amount.value()));
        return true;
    } catch (const simdjson::simdjson_error&) {
        return false;
    }
}

// One player joins and plays every card of the deck; false on a failed request.
bool PlayDeck(httplib::Client& client, simdjson::dom::parser& parser, simdjson::ondemand::parser& lean,
              const std::string& guid, ClientStats& stats, Clock::time_point deadline) {
    auto joined = client.Get(("/api/gamestate/" + guid + "?challengeCode=luna&language=En").c_str());
    if (!joined || joined->status != 200) return Failed("join", joined);
    simdjson::dom::element doc;
    if (parser.parse(joined->body).get(doc)) return Failed("join answer", joined);
    auto hand = HandOf(doc["Item2"]["User"]["ChallengeState"]["CardStates"]);
    int sings = 0;
    while (!hand.empty()) {
        if (Clock::now() > deadline) return false;
        std::string form =
            "cardStateId=" + std::to_string(hand.front().id) + "&newCardState=3&sliderFeedback=0";
        if (hand.front().quiz) {
            auto v = client.Get(("/api/gamestate/quiz/validate/" + guid +
                                 "?cardId=" + std::to_string(hand.front().id) + "&answer=A")
                                    .c_str());
            if (!v || v->status != 200 || parser.parse(v->body).get(doc)) return Failed("quiz", v);
            form += "&quizAnswer=" + std::string(std::string_view(doc["Item2"]));
        }
        const auto sent = Clock::now();
        auto r = client.Post(("/api/gamestate/" + guid).c_str(), form, "application/x-www-form-urlencoded");
        stats.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!r || r->status != 200) return Failed("card state change", r);
        stats.answerBytes += static_cast<int64_t>(r->body.size());
        if (!ReadChange(lean, parser, r->body, hand, sings)) return Failed("card state change answer", r);
        ++stats.changes;
    }
    stats.sings += sings;
    return true;
}

void BM_BareRoundTrip(benchmark::State& state) {
    Server server;
    httplib::Client client("127.0.0.1", server.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    int64_t n = 0;
    for (auto _ : state) {
        auto r = client.Get("/api/version");
        if (!r || r->status != 200) state.SkipWithError("version request failed");
        ++n;
    }
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareRoundTrip)->UseRealTime()->Iterations(2000);

// Joins idle players into the team until it has `members`, on a few threads; not timed.
bool GrowTeam(int port, int members, int firstGuid) {
    std::atomic<int> next{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            for (int i = next++; i < members; i = next++) {
                auto r = client.Get(
                    ("/api/gamestate/" + Guid(firstGuid + i) + "?challengeCode=luna&language=En").c_str());
                if (!r || r->status != 200) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    return failures == 0;
}

// Arguments: client threads, and the size the players' team is grown to first (0: as seeded).
void BM_CardStateChanges(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const int teamSize = static_cast<int>(state.range(1));
    int64_t totalChanges = 0, answerBytes = 0;
    double seconds = 0, cpuServer = 0, cpuClients = 0;
    std::vector<double> latencies;
    int round = 0;
    for (auto _ : state) {
        Server server;
        const int probeGuid = round * 100000 + 99999;
        httplib::Client probe("127.0.0.1", server.port);
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        auto seed =
            probe.Get(("/api/gamestate/" + Guid(probeGuid) + "?challengeCode=luna&language=En").c_str());
        if (!seed || parser.parse(seed->body).get(doc)) {
            state.SkipWithError("the probe could not join");
            return;
        }
        const int seeded = TeamMembers(doc["Item2"]["TeamStates"], kTeam);
        if (teamSize > 0 && !GrowTeam(server.port, teamSize - seeded - kPlayers, round * 100000 + 50000)) {
            state.SkipWithError("growing the team failed");
            return;
        }
        seed = probe.Get(("/api/gamestate/" + Guid(probeGuid)).c_str());
        if (!seed || parser.parse(seed->body).get(doc)) {
            state.SkipWithError("the probe could not read the state");
            return;
        }
        const int base = TeamPoints(doc["Item2"]["TeamStates"], kTeam);

        std::vector<ClientStats> stats(clients);
        const double cpuAtStart = ProcessCpuSeconds(), serverCpuAtStart = server.CpuSeconds();
        const auto started = Clock::now();
        const auto deadline = started + kRoundLimit;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.port);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                simdjson::dom::parser mine;
                simdjson::ondemand::parser lean;
                const double cpu = ThreadCpuSeconds();
                for (int p = c; p < kPlayers && !stats[c].failed; p += clients)
                    stats[c].failed = !PlayDeck(client, mine, lean, Guid(round * 100000 + p), stats[c], deadline);
                stats[c].cpuSeconds = ThreadCpuSeconds() - cpu;
            });
        for (auto& t : threads) t.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        if (server.child > 0) {
            cpuServer += server.CpuSeconds() - serverCpuAtStart;
            cpuClients += ProcessCpuSeconds() - cpuAtStart;
        } else {
            double clientThreads = 0;
            for (const auto& s : stats) clientThreads += s.cpuSeconds;
            cpuServer += ProcessCpuSeconds() - cpuAtStart - clientThreads;
            cpuClients += clientThreads;
        }
        state.SetIterationTime(elapsed);

        // No lost update: the team's score is its start plus every sing its players earned.
        auto after = probe.Get(("/api/gamestate/" + Guid(probeGuid)).c_str());
        if (!after || parser.parse(after->body).get(doc)) {
            state.SkipWithError("the probe could not read the state");
            return;
        }
        int sings = 0, changes = 0;
        bool failed = false;
        for (const auto& s : stats) {
            sings += s.sings;
            changes += s.changes;
            failed |= s.failed;
            answerBytes += s.answerBytes;
            latencies.insert(latencies.end(), s.latenciesMs.begin(), s.latenciesMs.end());
        }
        if (failed) state.SkipWithError("a request failed or the round ran out of time");
        if (TeamPoints(doc["Item2"]["TeamStates"], kTeam) != base + sings)
            state.SkipWithError("a team score lost an update");
        totalChanges += changes;
        seconds += elapsed;
        ++round;
    }
    std::sort(latencies.begin(), latencies.end());
    auto quantile = [&](double q) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1, size_t(q * latencies.size()))];
    };
    state.counters["changes"] = static_cast<double>(totalChanges);
    state.counters["changes_per_s"] = seconds > 0 ? totalChanges / seconds : 0.0;
    state.counters["p50_ms"] = quantile(0.50);
    state.counters["p99_ms"] = quantile(0.99);
    state.counters["answer_kB"] = totalChanges ? answerBytes / 1000.0 / totalChanges : 0.0;
    // Where the cores went: the server's time per change, and the clients' part of all the time
    // used (in one process, the server is everything but the client threads).
    state.counters["server_cpu_us"] = totalChanges ? cpuServer * 1e6 / totalChanges : 0.0;
    state.counters["client_cpu_share"] =
        cpuServer + cpuClients > 0 ? cpuClients / (cpuServer + cpuClients) : 0.0;
}
BENCHMARK(BM_CardStateChanges)
    ->ArgNames({"clients", "team"})
    ->Args({4, 0})
    ->Args({50, 0})
    ->Args({200, 0})
    ->Args({50, 1200})
    ->Args({200, 1200})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--server-cpus=", 14) == 0)
            gServerCpus = CpuList(argv[i] + 14);
        else if (std::strncmp(argv[i], "--client-cpus=", 14) == 0)
            gClientCpus = CpuList(argv[i] + 14);
        else if (std::strcmp(argv[i], "--dom-clients") == 0)
            gDomClients = true;
        else
            rest.push_back(argv[i]);
    }
    if (!gClientCpus.empty() && !PinTo(gClientCpus)) {
        std::fprintf(stderr, "cannot pin the clients to --client-cpus\n");
        return 1;
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
