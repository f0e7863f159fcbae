// Load on the reference server over loopback: players play their whole decks from several
// client threads at once. Each run is a fixed number of card state changes and stops by
// itself; it fails when a request fails or a team score misses an update. The reference is
// a bare round trip (the version request) measured in the same run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <httplib.h>

#include "content_pack.h"
#include "game_service.h"
#include "http_server.h"

namespace {

using namespace kelvara::devserver;
namespace json = boost::json;

constexpr int kClients = 4;           // client threads
constexpr int kPlayersPerClient = 5;  // each plays a whole deck (about 20 cards)

std::string Guid(int n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-2222-4333-8444-%012x", n, n * 104729);
    return buf;
}

struct Server {
    std::filesystem::path dir;
    std::unique_ptr<GameService> service;
    std::unique_ptr<HttpServer> http;
    int port = 0;
    Server() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("kelvara-devserver-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        GameService::Options o;
        o.databasePath = (dir / "bench.db").string();
        service = std::make_unique<GameService>(LoadContentPack(KELVARA_DEMO_CONTENT), o);
        http = std::make_unique<HttpServer>(*service, nullptr);
        port = http->Bind("127.0.0.1", 0);
        http->Start();
    }
    ~Server() {
        http.reset();
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

struct HandCard {
    int64_t id;
    bool quiz;
};

std::vector<HandCard> HandOf(const json::array& cards) {
    std::vector<HandCard> hand;
    for (const auto& c : cards) {
        const auto& o = c.as_object();
        if (o.at("State").as_int64() == 1) hand.push_back({o.at("Id").as_int64(), !o.at("Card").at("QuizTranslation").is_null()});
    }
    return hand;
}

int TeamPoints(const json::value& teams, int id) {
    for (const auto& t : teams.as_array())
        if (t.at("Id").as_int64() == id) return static_cast<int>(t.at("Points").as_int64());
    return -1;
}

// One player plays every card of the deck; returns the card state changes made, -1 on failure.
int PlayDeck(httplib::Client& client, const std::string& guid, int& sings) {
    auto joined = client.Get(("/api/gamestate/" + guid + "?challengeCode=luna&language=En").c_str());
    if (!joined || joined->status != 200) return -1;
    json::array cards = json::parse(joined->body).at("Item2").at("User").at("ChallengeState").at("CardStates").as_array();
    int changes = 0;
    for (auto hand = HandOf(cards); !hand.empty(); hand = HandOf(cards)) {
        std::string form = "cardStateId=" + std::to_string(hand.front().id) + "&newCardState=3&sliderFeedback=0";
        if (hand.front().quiz) {
            auto v = client.Get(("/api/gamestate/quiz/validate/" + guid + "?cardId=" + std::to_string(hand.front().id) +
                                 "&answer=A").c_str());
            if (!v || v->status != 200) return -1;
            form += "&quizAnswer=" + std::string(json::parse(v->body).at("Item2").as_string());
        }
        auto r = client.Post(("/api/gamestate/" + guid).c_str(), form, "application/x-www-form-urlencoded");
        if (!r || r->status != 200) return -1;
        auto answer = json::parse(r->body);
        cards = answer.at("CardStates").as_array();
        sings = 0;
        for (const auto& [level, inner] : answer.at("TotalSings").at("TotalUserSingsPerLevel").as_object())
            for (const auto& [sp, amount] : inner.as_object()) sings += static_cast<int>(amount.as_int64());
        ++changes;
    }
    return changes;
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
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareRoundTrip)->UseRealTime()->Iterations(2000);

void BM_CardStateChanges(benchmark::State& state) {
    int64_t totalChanges = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Server server;
        httplib::Client probe("127.0.0.1", server.port);
        auto seed = probe.Get(("/api/gamestate/" + Guid(round * 1000 + 999) + "?challengeCode=luna&language=En").c_str());
        const int base = TeamPoints(json::parse(seed->body).at("Item2").at("TeamStates"), 31);
        std::atomic<int> changes{0}, failures{0}, sings{0};
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c)
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", server.port);
                client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
                for (int p = 0; p < kPlayersPerClient; ++p) {
                    int mine = 0;
                    const int n = PlayDeck(client, Guid(round * 1000 + c * 100 + p), mine);
                    if (n < 0) {
                        ++failures;
                        return;
                    }
                    changes += n;
                    sings += mine;
                }
            });
        for (auto& t : threads) t.join();
        state.PauseTiming();
        // No lost update: the team's score is its start plus every sing its players earned.
        auto after = probe.Get(("/api/gamestate/" + Guid(round * 1000 + 999)).c_str());
        const int points = TeamPoints(json::parse(after->body).at("Item2").at("TeamStates"), 31);
        if (failures) state.SkipWithError("a request failed");
        if (points != base + sings) state.SkipWithError("a team score lost an update");
        totalChanges += changes;
        ++round;
        state.ResumeTiming();
    }
    state.counters["changes"] = static_cast<double>(totalChanges);
    state.counters["changes_per_s"] = benchmark::Counter(static_cast<double>(totalChanges), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CardStateChanges)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
