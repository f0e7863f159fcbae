/*
 * Names the platforms with fixed 32-bit values, 0 to 3.
 */
#pragma once
#include <cstdint>

namespace kelvara::core {

enum class Platform : int32_t { Editor = 0, Ios = 1, Android = 2, PC = 3 };

}  // namespace kelvara::core
