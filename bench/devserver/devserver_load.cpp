// Load on the reference server over loopback: players play their whole decks from several
// client threads at once. Each run is a fixed number of card state changes and stops by
// itself; it fails when a request fails or a team score misses an update. Runs with 4, 50 and
// 200 clients, and with the players' team grown to 1,200 members first (every answer carries
// the members of each team). The reference is a bare round trip (the version request)
// measured in the same run. Pin it to the cores it is to be measured on (taskset -c 0,1): the
// server and the clients then share them. With --server-cpus=LIST the server runs in a process
// of its own on those cores and the clients on --client-cpus=LIST (or where they are let), so
// the figure is the server's alone; the counters say how the time was shared either way.
// The players read each answer for their hand and sings only (--dom-clients: parse it whole).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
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
    const auto u = static_cast<unsigned>(n);  // the product wraps, as it may
    std::snprintf(buf, sizeof buf, "%08x-2222-4333-8444-%012x", u, u * 104729u);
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

// Says what failed (once per run is enough to know the cause) and returns false.
bool Say(const char* what, const std::string& why) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) std::fprintf(stderr, "%s: %s\n", what, why.c_str());
    return false;
}

// The players' side of the connection: HTTP/1.1 on one kept-alive socket, each request written
// in one send and each answer read into one buffer that is kept, and padded for the parser,
// across requests. The library's client reads an answer a few kilobytes a call, grows a new
// string for it and copies it again for the padding, which made the clients a third of the
// load of a run with big answers; the server sees the same requests either way.
class PlayerConnection {
public:
    explicit PlayerConnection(int port) : port_(port) {}
    ~PlayerConnection() { Close(); }
    PlayerConnection(const PlayerConnection&) = delete;
    PlayerConnection& operator=(const PlayerConnection&) = delete;

    struct Answer {
        int status = 0;
        std::string_view body;  // valid until the next request; SIMDJSON_PADDING bytes follow it
        std::string error;      // why there is no answer
        explicit operator bool() const { return error.empty(); }
    };

    // Connects and grows the buffer to `bytes`, touching it so its pages are there.
    bool Prepare(size_t bytes) {
        std::string error;
        if (fd_ < 0 && !Connect(error)) return Say("connect", error);
        Reserve(bytes);
        std::memset(buf_.get(), 0, capacity_);
        return true;
    }

    Answer Get(const std::string& target) { return Send("GET", target, {}); }
    Answer Post(const std::string& target, std::string_view form) { return Send("POST", target, form); }

private:
    Answer Send(const char* method, const std::string& target, std::string_view form) {
        Answer a;
        if (fd_ < 0 && !Connect(a.error)) return a;
        request_.clear();
        request_ += method;
        request_ += ' ';
        request_ += target;
        request_ += " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!form.empty()) {
            request_ += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ";
            request_ += std::to_string(form.size());
            request_ += "\r\n";
        }
        request_ += "\r\n";
        request_ += form;
        for (size_t sent = 0; sent < request_.size();) {
            const ssize_t n = ::send(fd_, request_.data() + sent, request_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return Broken(a, "send failed");
            sent += static_cast<size_t>(n);
        }
        // The head, with as much of the body as has come with it.
        size_t have = 0, headEnd = 0;
        while (true) {
            Reserve(have + 16384);
            const ssize_t n = ::recv(fd_, buf_.get() + have, capacity_ - have - simdjson::SIMDJSON_PADDING, 0);
            if (n <= 0) return Broken(a, n == 0 ? "the server closed the connection" : "recv failed");
            have += static_cast<size_t>(n);
            const std::string_view got(buf_.get(), have);
            const size_t end = got.find("\r\n\r\n");
            if (end != std::string_view::npos) {
                headEnd = end + 4;
                break;
            }
            if (have > 65536) return Broken(a, "the answer's head is too long");
        }
        const std::string_view head(buf_.get(), headEnd);
        if (head.size() < 12 || head.substr(0, 9) != "HTTP/1.1 ") return Broken(a, "not an HTTP/1.1 answer");
        a.status = std::atoi(head.data() + 9);
        std::optional<size_t> length;
        bool close = false;
        for (size_t at = head.find("\r\n") + 2; at < headEnd - 2;) {
            const size_t eol = head.find("\r\n", at);
            const std::string_view line = head.substr(at, eol - at);
            at = eol + 2;
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos) return Broken(a, "a malformed header");
            std::string name(line.substr(0, colon));
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            if (name == "content-length") {
                size_t v = 0;
                auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
                if (ec != std::errc() || p != value.data() + value.size()) return Broken(a, "a malformed length");
                length = v;
            } else if (name == "transfer-encoding") {
                return Broken(a, "a chunked answer");  // the server gives every answer a length
            } else if (name == "connection") {
                close = value == "close";
            }
        }
        if (!length) return Broken(a, "an answer without a length");
        const size_t total = headEnd + *length;
        if (have > total) return Broken(a, "bytes after the answer");
        Reserve(total);
        while (have < total) {
            const ssize_t n = ::recv(fd_, buf_.get() + have, total - have, MSG_WAITALL);
            if (n <= 0) return Broken(a, "the answer was cut short");
            have += static_cast<size_t>(n);
        }
        std::memset(buf_.get() + total, 0, simdjson::SIMDJSON_PADDING);
        a.body = std::string_view(buf_.get() + headEnd, *length);
        if (close) Close();  // the server's limit of requests a connection; the next one reconnects
        return a;
    }

    bool Connect(std::string& error) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        if (fd_ < 0 || ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            error = std::string("connect failed: ") + std::strerror(errno);
            Close();
            return false;
        }
        return true;
    }
    Answer& Broken(Answer& a, const char* why) {
        a.error = why;
        Close();  // what is left of the answer, if any, would be read as the next one
        return a;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void Reserve(size_t bytes) {
        const size_t need = bytes + simdjson::SIMDJSON_PADDING;
        if (need <= capacity_) return;
        const size_t grown = std::max(need, capacity_ * 2);
        auto bigger = std::make_unique<char[]>(grown);
        if (capacity_) std::memcpy(bigger.get(), buf_.get(), capacity_);
        buf_ = std::move(bigger);
        capacity_ = grown;
    }

    int port_;
    int fd_ = -1;
    std::string request_;
    std::unique_ptr<char[]> buf_;
    size_t capacity_ = 0;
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

bool Failed(const char* what, const PlayerConnection::Answer& a) {
    return Say(what, a ? "status " + std::to_string(a.status) + " " + std::string(a.body.substr(0, 200)) : a.error);
}

bool gDomClients = false;  // --dom-clients: the clients parse each whole answer

// The hand and the player's sings from the answer of a change. The lean way reads only those,
// skipping the rest (the team lists are most of the bytes); the whole answer was checked
// against the server's own serialiser elsewhere, and here the server must keep up, not the
// client.
bool ReadChange(simdjson::ondemand::parser& lean, simdjson::dom::parser& dom, std::string_view body,
                std::vector<HandCard>& hand, int& sings) {
    hand.clear();
    sings = 0;
    try {
        if (gDomClients) {
            simdjson::dom::element doc;
            if (dom.parse(body.data(), body.size(), false).get(doc)) return false;
            hand = HandOf(doc["CardStates"]);
            for (auto [level, inner] : simdjson::dom::object(doc["TotalSings"]["TotalUserSingsPerLevel"]))
                for (auto [sp, amount] : simdjson::dom::object(inner)) sings += static_cast<int>(int64_t(amount));
            return true;
        }
        auto doc = lean.iterate(
            simdjson::padded_string_view(body.data(), body.size(), body.size() + simdjson::SIMDJSON_PADDING));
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

// Both parsers read a whole answer once, so their buffers are grown before the clock starts.
bool Warm(simdjson::dom::parser& dom, simdjson::ondemand::parser& lean, const std::string& answer) {
    // Room for the answers to grow a little as players join the team.
    if (dom.allocate(answer.size() * 2) || lean.allocate(answer.size() * 2))
        return Say("warming up", "no memory for the parsers");
    simdjson::padded_string padded(answer);
    simdjson::dom::element doc;
    if (dom.parse(padded).get(doc)) return Say("warming up", "the probe's answer does not parse");
    auto lazy = lean.iterate(padded);
    simdjson::ondemand::value item;
    if (lazy["Item2"].get(item)) return Say("warming up", "the probe's answer has no state");
    return true;
}

// One player joins and plays every card of the deck; false on a failed request.
bool PlayDeck(PlayerConnection& client, simdjson::dom::parser& parser, simdjson::ondemand::parser& lean,
              const std::string& guid, ClientStats& stats, Clock::time_point deadline) {
    auto joined = client.Get("/api/gamestate/" + guid + "?challengeCode=luna&language=En");
    if (!joined || joined.status != 200) return Failed("join", joined);
    simdjson::dom::element doc;
    if (parser.parse(joined.body.data(), joined.body.size(), false).get(doc)) return Failed("join answer", joined);
    auto hand = HandOf(doc["Item2"]["User"]["ChallengeState"]["CardStates"]);
    int sings = 0;
    while (!hand.empty()) {
        if (Clock::now() > deadline) return false;
        std::string form =
            "cardStateId=" + std::to_string(hand.front().id) + "&newCardState=3&sliderFeedback=0";
        if (hand.front().quiz) {
            auto v = client.Get("/api/gamestate/quiz/validate/" + guid + "?cardId=" + std::to_string(hand.front().id) +
                                "&answer=A");
            if (!v || v.status != 200 || parser.parse(v.body.data(), v.body.size(), false).get(doc))
                return Failed("quiz", v);
            form += "&quizAnswer=" + std::string(std::string_view(doc["Item2"]));
        }
        const auto sent = Clock::now();
        auto r = client.Post("/api/gamestate/" + guid, form);
        stats.latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!r || r.status != 200) return Failed("card state change", r);
        stats.answerBytes += static_cast<int64_t>(r.body.size());
        if (!ReadChange(lean, parser, r.body, hand, sings)) return Failed("card state change answer", r);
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
        // The clients start together, connected, their buffers and parsers grown to an answer
        // of this run's size by reading the probe's: what a client sets up once is no load of
        // the server's (with 200 clients, each plays a single deck).
        std::latch ready(clients), go(1);
        Clock::time_point started, deadline;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                PlayerConnection client(server.port);
                simdjson::dom::parser mine;
                simdjson::ondemand::parser lean;
                stats[c].failed = !client.Prepare(seed->body.size() * 2) || !Warm(mine, lean, seed->body);
                ready.count_down();
                go.wait();
                const double cpu = ThreadCpuSeconds();
                for (int p = c; p < kPlayers && !stats[c].failed; p += clients)
                    stats[c].failed = !PlayDeck(client, mine, lean, Guid(round * 100000 + p), stats[c], deadline);
                stats[c].cpuSeconds = ThreadCpuSeconds() - cpu;
            });
        ready.wait();
        const double cpuAtStart = ProcessCpuSeconds(), serverCpuAtStart = server.CpuSeconds();
        started = Clock::now();
        deadline = started + kRoundLimit;
        go.count_down();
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
