/*
 * Fills a challenge with past activity for its simulated team members: objective progress,
 * finished quests and missions, played cards, level-ups and profile edits. SeedDemoActivity builds
 * a short-lived Seeder, whose Run goes team by team, looks up the members' user rows and writes
 * everything through one Database. Choices come from index arithmetic, not random numbers, so the
 * same content, users and times give the same activity. The simulated users must exist beforehand,
 * since a team with none is skipped.
 */
#include "demo_activity.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "content_pack.h"
#include "database.h"

namespace kelvara::devserver {

namespace {

using SysClock = std::chrono::system_clock;
using std::chrono::hours;
using std::chrono::minutes;

// Timeline kinds as the timeline requests number them.
enum : int {
    // Stored as numbers in timeline.type, so renumbering would change the meaning of rows already
    // written.
    kProfileEdited = 1,
    kCardPlayed = 2,
    kLevelUp = 3,
    kMissionCompleted = 4,
    kQuestCompleted = 5,
    kObjectiveCompleted = 6
};

// UTC in whole seconds with fixed-width fields, so that comparing the stored text also compares
// the times.
std::string FormatTime(SysClock::time_point tp) {
    const std::time_t t = SysClock::to_time_t(tp);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

struct Seeder {
    Database& db;
    const ContentPack& content;
    const ChallengeDef& ch;
    SysClock::time_point start, now;

    // Events never lie in the future of the seeding moment.
    SysClock::time_point Clamp(SysClock::time_point at) const { return std::min(at, now - minutes(1)); }

    // Appends one timeline row. Arguments a kind has no use for stay 0, and refId carries the
    // objective, quest or mission id.
    void Event(int teamId, int64_t userId, int type, SysClock::time_point at, int sings = 0,
               int superpower = 0, int cardId = 0, int level = 0, int refId = 0) {
        auto& q = db.Query(
            "INSERT INTO timeline(challenge_id, team_id, user_id, type, at, sings, superpower, card_id, "
            "level, ref_id) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        // The formatted time is a temporary; Bind has SQLite copy the text, so it need not live
        // until Run.
        q.Bind(1, ch.Id).Bind(2, teamId).Bind(3, userId).Bind(4, type).Bind(5, FormatTime(Clamp(at)));
        q.Bind(6, sings).Bind(7, superpower).Bind(8, cardId).Bind(9, level).Bind(10, refId);
        q.Run();
    }

    // Finds users by the guid built from team id and position, such as simulated-3-0. Positions
    // without a user are left out, so the result can be shorter than team.Mates, or empty.
    std::vector<int64_t> Mates(const TeamDef& team) {
        std::vector<int64_t> ids;
        for (size_t i = 0; i < team.Mates.size(); ++i) {
            auto& q = db.Query("SELECT id FROM users WHERE guid=?1");
            q.Bind(1, "simulated-" + std::to_string(team.Id) + "-" + std::to_string(i));
            if (q.Step()) ids.push_back(q.Int(0));
        }
        return ids;
    }

    // Replaces the team's row for this objective, while contributors are added to those already
    // there and repeats are ignored. Without completedAt the time is stored as NULL, which marks
    // the objective as still open.
    void Progress(int teamId, const ObjectiveDef& o, int amount, const std::vector<int64_t>& contributors,
                  std::optional<SysClock::time_point> completedAt) {
        auto& p = db.Query(
            "INSERT OR REPLACE INTO objective_progress(team_id, objective_id, amount, completed_at) "
            "VALUES(?1,?2,?3,?4)");
        p.Bind(1, teamId).Bind(2, o.Id).Bind(3, amount);
        if (completedAt)
            p.Bind(4, FormatTime(Clamp(*completedAt)));
        else
            p.Bind(4, std::nullopt);
        p.Run();
        for (int64_t user : contributors) {
            auto& c = db.Query("INSERT OR IGNORE INTO objective_contributors VALUES(?1,?2,?3)");
            c.Bind(1, teamId).Bind(2, o.Id).Bind(3, user);
            c.Run();
        }
    }

    // All objectives met by the mates in turn, then the quest itself.
    void Complete(int teamId, const QuestDef& quest, bool mission, const std::vector<int64_t>& mates,
                  SysClock::time_point at) {
        // Needs at least one mate, because of the modulo here and mates.back() below; Run makes
        // sure of it. With three objectives they are met at 0, 20 and 40 minutes, and the quest
        // follows at 60.
        for (size_t k = 0; k < quest.Objectives.size(); ++k) {
            const auto& o = quest.Objectives[k];
            const int64_t by = mates[k % mates.size()];
            std::vector<int64_t> contributors{by};
            // A second contributor is named only when the target has room for two and the
            // neighbour is someone else.
            if (mates.size() > 1 && o.Target > 1) contributors.push_back(mates[(k + 1) % mates.size()]);
            const auto when = at + minutes(20 * static_cast<int>(k));
            Progress(teamId, o, o.Target, contributors, when);
            Event(teamId, by, kObjectiveCompleted, when, 0, 0, 0, 0, o.Id);
        }
        const auto done = at + minutes(20 * static_cast<int>(quest.Objectives.size()));
        auto& qc = db.Query("INSERT OR REPLACE INTO quest_completions VALUES(?1,?2,?3)");
        qc.Bind(1, teamId).Bind(2, quest.Id).Bind(3, FormatTime(Clamp(done)));
        qc.Run();
        Event(teamId, mates.back(), mission ? kMissionCompleted : kQuestCompleted, done, 0, 0, 0, 0,
              quest.Id);
    }

    // Some objectives part-way, some met, each with one or more of the mates behind it.
    void Advance(int teamId, size_t teamIndex, const QuestDef& quest, const std::vector<int64_t>& mates,
                 SysClock::time_point at) {
        for (size_t k = 0; k < quest.Objectives.size(); ++k) {
            const auto& o = quest.Objectives[k];
            const size_t turn = teamIndex + k;
            // A target of 1 has no part-way state, and the clamp below would get an upper bound of
            // 0, so it is either met or left out by turn.
            if (o.Target == 1) {
                if (turn % 2 == 1) continue;  // not yet
                Progress(teamId, o, 1, {mates[turn % mates.size()]}, at + hours(static_cast<int>(k)));
                Event(teamId, mates[turn % mates.size()], kObjectiveCompleted,
                      at + hours(static_cast<int>(k)), 0, 0, 0, 0, o.Id);
                continue;
            }
            // A quarter, half or three quarters of the target, rounded down: a target of 10 gives
            // 2, 5 or 7. For a target of 2 the quarter rounds to 0 and is raised to 1, so progress
            // is neither empty nor complete.
            const int amount = std::clamp(o.Target * static_cast<int>(1 + turn % 3) / 4, 1, o.Target - 1);
            std::vector<int64_t> contributors;
            // Capped at the number of mates, so nobody is picked twice.
            for (size_t j = 0; j < std::min(mates.size(), 1 + turn % 3); ++j)
                contributors.push_back(mates[(turn + j) % mates.size()]);
            Progress(teamId, o, amount, contributors, std::nullopt);
        }
    }

    void Run() {
        size_t mateIndex = 0;
        for (size_t ti = 0; ti < ch.Teams.size(); ++ti) {
            const TeamDef& team = ch.Teams[ti];
            const std::vector<int64_t> mates = Mates(team);
            if (mates.empty()) continue;
            const auto base = start + hours(6 + static_cast<int>(ti));
            // Missions and quests: the first quest met (when there is more than one), the first
            // mission met by every other team, the rest part-way; a quest whose time ran out
            // stays part-way and so shows as expired.
            for (size_t qi = 0; qi < ch.Quests.size(); ++qi) {
                if (qi == 0 && ch.Quests.size() > 1)
                    Complete(team.Id, ch.Quests[qi], false, mates, base + hours(4));
                else
                    Advance(team.Id, ti, ch.Quests[qi], mates, base + hours(2));
            }
            for (size_t mi = 0; mi < ch.Missions.size(); ++mi) {
                // The last mission in the list is met by the teams at positions 0, 2, 4 and so on;
                // a lone mission stays part-way for everyone.
                const bool done = ch.Missions.size() > 1 && mi == ch.Missions.size() - 1 && ti % 2 == 0;
                if (done)
                    Complete(team.Id, ch.Missions[mi], true, mates, base + hours(14));
                else
                    Advance(team.Id, ti, ch.Missions[mi], mates, base + hours(9));
            }
            // Each mate: a run of played cards, a level reached, an edited profile.
            for (size_t m = 0; m < mates.size(); ++m, ++mateIndex) {
                // mateIndex runs on across teams, so each mate starts 53 minutes after the
                // previous one and their events interleave.
                const auto from = start + hours(12) + minutes(53 * static_cast<int>(mateIndex));
                for (int k = 0; k < 5 && !ch.Deck.empty(); ++k) {
                    // Each mate takes five consecutive deck places, wrapping at the end: with ten
                    // cards, mate 0 gets places 2 to 6 and mate 1 gets 7, 8, 9, 0 and 1.
                    const CardDef* card = content.FindCard(ch.Deck[(mateIndex * 5 + k + 2) % ch.Deck.size()]);
                    if (!card) continue;
                    // The third card falls 10h22m after from and the fourth 15h33m, either side of
                    // the level-up at 12h30m, hence level 1 for the first three and 2 afterwards.
                    // Sings go into the timeline row only, so the team_sings totals do not move.
                    Event(team.Id, mates[m], kCardPlayed, from + hours(5 * k) + minutes(11 * k), card->Sings,
                          card->SuperpowerId, card->Id, k < 3 ? 1 : 2);
                }
                Event(team.Id, mates[m], kLevelUp, from + hours(12) + minutes(30), 0, 0, 0, 2);
                Event(team.Id, mates[m], kProfileEdited, from + hours(20) + minutes(7));
                // The event only records the level-up; the user's row has to be raised to the same
                // level separately.
                auto& l = db.Query("UPDATE users SET level_number=2 WHERE id=?1");
                l.Bind(1, mates[m]);
                l.Run();
            }
        }
    }
};

}  // namespace

// Opens no transaction of its own: unless the caller holds one, each statement commits by itself.
void SeedDemoActivity(Database& db, const ContentPack& content, const ChallengeDef& challenge,
                      SysClock::time_point challengeStart, SysClock::time_point now) {
    if (challenge.Levels.size() < 2) return;  // a level reached needs a second level
    Seeder{db, content, challenge, challengeStart, now}.Run();
}

}  // namespace kelvara::devserver
