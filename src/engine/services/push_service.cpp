/*
 * Computes reconnect delays; with the default limits they run 1, 2, 4, 8, 16, 32, then 60.
 */
#include "engine/services/push_service.h"

#include <algorithm>
#include <cmath>

namespace engine {

double ReconnectBackoff::Next() {
    // Capping the exponent keeps the power finite however many attempts fail.
    const double delay = initial_ * std::pow(2.0, std::min(attempts_, 30));
    ++attempts_;
    return std::min(delay, maximum_);
}

}  // namespace engine
