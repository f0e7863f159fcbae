#pragma once
#include <string>
#include <string_view>

namespace kelvara::core {

// A random (version 4) GUID in the hyphenated lower-case form, 8-4-4-4-12 digits.
std::string NewGuid();
// True for 36 characters of lower- or upper-case hexadecimal digits in groups 8-4-4-4-12.
bool IsGuid(std::string_view text);

}  // namespace kelvara::core
