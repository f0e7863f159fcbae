/*
 * Holds one shared generator, seeded from the device on first use; Seed restarts its sequence.
 */
#include "engine/services/random.h"

namespace engine {

std::mt19937& Random::Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void Random::Seed(std::uint32_t seed) { Engine().seed(seed); }

}  // namespace engine
