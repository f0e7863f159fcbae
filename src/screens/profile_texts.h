#pragma once
// The small text rules of the profile, settings and card-list screens: amounts with their
// singular or plural word, the day of the challenge, and the name and motto limits.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/json/json.h"
#include "engine/time/time.h"

namespace kelvara::screens {

// The text for a key from the provider the text bindings use; the key itself without one.
std::string Localized(const std::string& key);
// "n word": the singular key's text when n is 1, else the plural key's.
std::string AmountText(int amount, const std::string& singularKey, const std::string& pluralKey);
// Replaces every "{0}" of `format` by `value`.
std::string FormatFirst(std::string format, const std::string& value);
// The day of the challenge: whole days since joining, plus 1, never below 1 (a join time ahead
// of the device clock still reads as the first day).
int ChallengeDay(engine::json::DateTime joinedUtc, engine::SystemTimePoint nowUtc);

// Characters (code points) of UTF-8 text.
size_t CodePoints(std::string_view utf8);
// At most `maxBytes` bytes of UTF-8 text, cut before a character, never inside one.
std::string TruncateUtf8(std::string_view utf8, size_t maxBytes);
// A player name: at least `minCharacters` characters that are not all white space.
bool IsAcceptableName(std::string_view name, size_t minCharacters = 3);

}  // namespace kelvara::screens
