#include "screens/validate_email_utils.h"

// libstdc++'s regex compiler trips a false -Wmaybe-uninitialized at -O1 and above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <string>

namespace kelvara::screens {

namespace {
const std::regex& EmailPattern() {
    static const std::regex pattern(
        R"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,12})$)",
        std::regex::ECMAScript | std::regex::optimize);
    return pattern;
}
}  // namespace

bool ValidateEmailUtils::ValidateEmail(std::string_view email) {
    if (email.empty()) return false;
    // The backtracking matcher recurses per character; a bounded input keeps it off the stack's edge.
    if (email.size() > kMaxLength) return false;
    return std::regex_match(email.begin(), email.end(), EmailPattern());
}

}  // namespace kelvara::screens

#pragma GCC diagnostic pop
