#pragma once
// E-mail address check used by the profile screens.
#include <string_view>

namespace kelvara::screens {

class ValidateEmailUtils {
public:
    // Addresses are at most this long; longer texts are refused before the pattern runs.
    static constexpr size_t kMaxLength = 254;

    // False for an empty text; otherwise whether the whole text is an address of the form
    // name@domain (dotted names, a dotted-quad IPv4 address or a host with a 2-12 letter end).
    static bool ValidateEmail(std::string_view email);
};

}  // namespace kelvara::screens
