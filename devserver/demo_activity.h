#pragma once
// The demo's past for a freshly seeded challenge: what the simulated team mates did before the
// player joined (objectives advanced, a quest and a mission completed, a quest left to expire,
// cards played, levels reached, profiles edited), so the missions, timeline and score screens
// have real activity to show. Written straight into the server's tables.
#include <chrono>

namespace kelvara::devserver {

class Database;
struct ChallengeDef;
struct ContentPack;

// Runs inside the seeding transaction, after the challenge's teams and mates exist.
void SeedDemoActivity(Database& db, const ContentPack& content, const ChallengeDef& challenge,
                      std::chrono::system_clock::time_point challengeStart,
                      std::chrono::system_clock::time_point now);

}  // namespace kelvara::devserver
