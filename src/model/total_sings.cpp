/*
 * Adds up sings for one level or for all levels in 64 bits and narrows the result to int once, at
 * the end.
 */
#include "model/total_sings.h"

#include <cstdint>
#include <limits>

namespace kelvara::model {

namespace {

// Server numbers are summed wide and clamped, so absurd answers cannot overflow an int.
int Clamp(std::int64_t sum) {
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

std::int64_t Sum(const std::map<int, int>& sings) {
    std::int64_t sum = 0;
    for (const auto& [superpower, value] : sings) sum += value;
    return sum;
}

}  // namespace

int TotalSings::GetTotalUserSingsCurrentLevel() const {
    auto it = TotalUserSingsPerLevel.find(LevelNumber);
    return it == TotalUserSingsPerLevel.end() ? 0 : Clamp(Sum(it->second));
}

int TotalSings::GetTotalUserSings() const {
    std::int64_t sum = 0;
    // Levels are added unclamped: sums of 3,000,000,000 and -2,000,000,000 give 1,000,000,000,
    // whereas clamping each level first would give 147,483,647.
    for (const auto& [level, sings] : TotalUserSingsPerLevel) sum += Sum(sings);
    return Clamp(sum);
}

}  // namespace kelvara::model
