#pragma once
// The program's one source of chance for what a player sees and hears (a first avatar, text
// effects, sound variations). Seeded from the device at start; a headless run seeds it with a
// fixed value, so its frames repeat from run to run. Identities (GUIDs) never come from here.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    // The shared engine, main thread only.
    static std::mt19937& Engine();
    static void Seed(std::uint32_t seed);
};

}  // namespace engine
