// Decoding a large game-state answer into records, against a bare simdjson DOM parse of the
// same bytes in the same run. Prints both throughputs and their ratio at the end.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "server/backend_records.h"

namespace {

using namespace kelvara::model;
using namespace kelvara::server;

// The last argument counts repeats of an 18-character filler, not single words: Text("Level", 1,
// 2) gives "Level 1" followed by the filler twice, and 0 leaves just the prefix and the number.
std::string Text(const char* prefix, int i, int words) {
    std::string s = std::string(prefix) + " " + std::to_string(i);
    for (int w = 0; w < words; ++w) s += " lorem ipsum dolor";
    return s;
}

// 3000 card states, 50 teams of 20 users, 30 quests and 30 missions: about 6 MB.
std::string MakeGameState() {
    // Every value below comes from loop indexes or constants, with no clock and no random source,
    // so repeated runs decode the same content and their figures can be compared.
    auto state = std::make_shared<GameStateAPIResults>();
    state->Version = 4;
    state->OrganizationCode = "ACME";
    state->User = std::make_shared<User>();
    state->User->UserName = "Player";
    state->User->ChallengeState = std::make_shared<ChallengeState>();
    auto& challenge = *state->User->ChallengeState;
    challenge.Challenge = std::make_shared<ChallengeModel>();
    for (int l = 1; l <= 10; ++l) {
        auto level = std::make_shared<LevelModel>();
        level->Id = l;
        level->LevelNumber = l;
        level->Title = Text("Level", l, 2);
        level->Description = Text("Level description", l, 10);
        challenge.Challenge->Levels.push_back(level);
    }
    challenge.JoinedChallengeAtDateTime = DateTime(std::chrono::hours(475'000));
    for (int i = 0; i < 3000; ++i) {
        auto cs = std::make_shared<CardState>();
        cs->Id = 10'000 + i;
        cs->State = static_cast<CardPlayState>(i % 4);
        cs->PositionInHand = i % 7;
        cs->PlayedAtLevelNumber = i % 10;
        cs->SilderFeedback = 0.5f * (i % 5);
        cs->PhotoUrl = "UserGenerated/Photos/3/8/card_" + std::to_string(i) + ".jpg";
        cs->Card = std::make_shared<CardModel>();
        auto& card = *cs->Card;
        card.Id = i;
        card.SystemName = Text("card_system_name", i, 0);
        card.SuperpowerId = i % 5 + 1;
        card.Sings = i % 9;
        // Each third card keeps the model's default rarity, so the data mixes set and untouched
        // fields: i = 3 is skipped, while i = 4 gets the enum value 0.
        if (i % 3) card.Rarity = static_cast<CardRarity>(i % 4);
        card.Time = (i % 4) * 60;
        card.CreatedBy = "Author " + std::to_string(i % 40);
        card.IllustrationPath = "illustration_" + std::to_string(i % 200);
        card.Feedback = static_cast<FeedbackTypes>(i % 4);
        // One card in five carries a quiz, 600 of the 3000; for the others the pointer stays as
        // the model leaves it.
        if (i % 5 == 0) {
            card.QuizTranslation = std::make_shared<QuizTranslation>();
            card.QuizTranslation->Question = Text("Question", i, 6);
            card.QuizTranslation->A = "Answer A";
            card.QuizTranslation->B = "Answer B";
            card.QuizTranslation->C = "Answer C";
            card.QuizTranslation->D = "Answer D";
        }
        cs->LocalizedCard = std::make_shared<LocalizedCard>();
        cs->LocalizedCard->Title = Text("Title", i, 2);
        // The two longest texts carry 40 and 20 fillers, 720 and 360 characters. Over 3000 cards
        // that is more than 3 MB, so changing these counts shifts the balance between string
        // copying and structure in the measurement.
        cs->LocalizedCard->Description = Text("Do this small thing today", i, 40);
        cs->LocalizedCard->BackSideContent = Text("Why it matters", i, 20);
        cs->LocalizedCard->Question = Text("How did it go", i, 3);
        cs->LocalizedCard->Label1 = "Great";
        cs->LocalizedCard->Label2 = "Fine";
        challenge.CardStates.push_back(cs);
    }
    for (int s = 1; s <= 5; ++s) {
        auto sp = std::make_shared<SuperpowerModel>();
        sp->Id = s;
        sp->SuperPowerNumber = s;
        sp->PrimaryColor = "#A01020";
        sp->Name = "superpower_" + std::to_string(s);
        state->Superpowers.push_back(sp);
    }
    state->TotalSings = std::make_shared<TotalSings>();
    // Both keys start at 1, like the level and superpower numbers above; level 10 with superpower
    // 5 holds 50.
    for (int l = 1; l <= 10; ++l)
        for (int s = 1; s <= 5; ++s) state->TotalSings->TotalUserSingsPerLevel[l][s] = l * s;
    for (int t = 0; t < 50; ++t) {
        auto team = std::make_shared<TeamState>();
        team->Id = t;
        team->Points = t * 13;
        team->MissionsProgress = 0.02f * t;
        team->Team = std::make_shared<TeamModel>();
        team->Team->Title = "team_" + std::to_string(t);
        team->Team->Color = "#30C050";
        for (int u = 0; u < 20; ++u) {
            auto user = std::make_shared<OtherUser>();
            // Unique across teams as long as a team has at most 100 users: team 3, user 7 becomes
            // 307.
            user->Id = t * 100 + u;
            user->UserName = "Player " + std::to_string(user->Id);
            user->UserMotto = Text("Motto", u, 3);
            user->PlayerAvatarPath = "Preconfigured/Avatars/avatar_" + std::to_string(u) + ".png";
            team->Users.push_back(user);
        }
        state->TeamStates.push_back(team);
    }
    // One loop fills both lists, since quests and missions share a record type: q from 0 to 29
    // goes to the quests, 30 to 59 to the missions.
    for (int q = 0; q < 60; ++q) {
        auto quest = std::make_shared<QuestState>();
        quest->Id = q;
        quest->Title = Text("Quest", q, 2);
        quest->Description = Text("Quest description", q, 10);
        quest->EndDate = DateTime(std::chrono::hours(476'000 + q));
        for (int o = 0; o < 4; ++o) {
            auto objective = std::make_shared<ObjectiveModel>();
            // Unique while a quest has at most ten objectives: quest 12, objective 3 becomes 123.
            objective->Id = q * 10 + o;
            objective->Description = Text("Objective", o, 4);
            objective->UsersContributed = {1, 2, 3, 4, 5};
            quest->Objectives.push_back(objective);
        }
        (q < 30 ? state->QuestStates : state->MissionStates).push_back(quest);
    }
    // Written from the same answer type that the benchmarks read back, so a field added to the
    // records and filled here reaches both sides.
    return engine::json::Write(GameStateAnswer{StatusPayload{}, state});
}

// Held as the HTTP transport holds an answer: with the parser's padding in spare capacity, so
// both the DOM parse and the records read it where it lies.
const std::string& Document() {
    // Built once, on the first call, then shared by all the benchmarks. Callers should keep the
    // reference: a copy of the string need not keep the spare capacity.
    static const std::string text = [] {
        std::string s = MakeGameState();
        // Only the capacity grows; size() remains the length of the JSON, so the throughput
        // figures don't count the padding.
        s.reserve(s.size() + engine::json::kPadding);
        return s;
    }();
    return text;
}

// Filled from two sides: the reporter stores rates under benchmark names, and BM_DecodeToDomRatio
// stores its own under two descriptive labels. main looks up both kinds, so the keys must match
// there to the letter.
std::map<std::string, double> g_bytesPerSecond;

void BM_DomParse(benchmark::State& st) {
    const std::string& text = Document();
    // Kept outside the loop so that its buffers are reused from one parse to the next. The root
    // element points into the parser and holds only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : st) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root)) st.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
    }
    // This makes the library compute the bytes_per_second counter that RatioReporter looks for.
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}
BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);

void BM_DecodeRecords(benchmark::State& st) {
    const std::string& text = Document();
    for (auto _ : st) {
        // The optional lets the records be destroyed at a chosen point, inside the paused stretch;
        // a plain local would be destroyed at the end of the body, with the clock running again.
        std::optional<engine::json::Result<GameStateAnswer>> result =
            engine::json::Read<GameStateAnswer>(text);
        if (!*result) st.SkipWithError(result->error().message.c_str());
        benchmark::DoNotOptimize(*result);
        // Releasing the records is not decoding: the previous state goes when it is replaced.
        st.PauseTiming();
        result.reset();
        st.ResumeTiming();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMillisecond);

// Both kinds in turn, the fastest of each: on a machine that others share, a slow spell then
// hits both alike, and the ratio holds better than from two benchmarks run one after the other.
void BM_DecodeToDomRatio(benchmark::State& st) {
    const std::string& text = Document();
    simdjson::dom::parser parser;
    using Clock = std::chrono::steady_clock;
    // In seconds, and far above any real sample, so the first iteration replaces both.
    double dom = 1e9, records = 1e9;
    for (auto _ : st) {
        // Three stamps bound two adjacent spans: t0 to t1 is the DOM parse, t1 to t2 the decoding.
        // The decoded records are destroyed at the end of the body, after t2, so neither span
        // includes their release.
        auto t0 = Clock::now();
        simdjson::dom::element root;
        if (parser.parse(text).get(root)) st.SkipWithError("parse failed");
        benchmark::DoNotOptimize(root);
        auto t1 = Clock::now();
        auto result = engine::json::Read<GameStateAnswer>(text);
        auto t2 = Clock::now();
        if (!result) st.SkipWithError(result.error().message.c_str());
        benchmark::DoNotOptimize(result);
        dom = std::min(dom, std::chrono::duration<double>(t1 - t0).count());
        records = std::min(records, std::chrono::duration<double>(t2 - t1).count());
    }
    g_bytesPerSecond["fastest DOM parse"] = text.size() / dom;
    g_bytesPerSecond["fastest record decoding"] = text.size() / records;
    // These are times, so the quotient is inverted compared with the one in main: 2 ms for the DOM
    // and 4 ms for the records give 0.5, the same as record throughput over DOM throughput.
    st.counters["ratio"] = dom / records;
}
// The fixed count gives each minimum sixty samples, however long an iteration takes.
BENCHMARK(BM_DecodeToDomRatio)->Unit(benchmark::kMillisecond)->Iterations(60);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            // Aggregate rows such as mean or median are passed over. With repetitions, the last
            // one overwrites the earlier ones. BM_DecodeToDomRatio sets no byte count, so it has
            // no such counter and is skipped here.
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                g_bytesPerSecond[run.benchmark_name()] = it->second.value;
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Calling Document() here builds the text before any benchmark starts.
    std::printf("game-state answer: %.2f MB, simdjson implementation: %s\n", Document().size() / 1e6,
                simdjson::get_active_implementation()->name().c_str());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry, and operator[] then yields 0; the check below
    // skips the line and so also avoids dividing by zero.
    double dom = g_bytesPerSecond["BM_DomParse"], records = g_bytesPerSecond["BM_DecodeRecords"];
    if (dom > 0 && records > 0)
        std::printf("DOM parse %.0f MB/s, record decoding %.0f MB/s, ratio %.2f\n", dom / 1e6, records / 1e6,
                    records / dom);
    // The same two variables now take the fastest-sample rates, which stay 0 if the ratio
    // benchmark did not run.
    dom = g_bytesPerSecond["fastest DOM parse"], records = g_bytesPerSecond["fastest record decoding"];
    if (dom > 0 && records > 0)
        std::printf(
            "taken in turn, fastest of each: DOM parse %.0f MB/s, record decoding %.0f MB/s, ratio %.2f "
            "(target >= 0.50)\n",
            dom / 1e6, records / 1e6, records / dom);
    benchmark::Shutdown();
    return 0;
}
