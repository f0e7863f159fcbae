/*
 * Looks up localized words, joins them with amounts, fills placeholders, counts challenge days,
 * and measures or cuts UTF-8 text. AmountText takes its word from Localized, and IsAcceptableName
 * counts with CodePoints, so a name's minimum is in characters while TruncateUtf8's limit is in
 * bytes.
 */
#include "screens/profile_texts.h"

#include <algorithm>
#include <chrono>

#include "localization/localization_provider.h"
#include "localization/text_binding.h"

namespace kelvara::screens {

std::string Localized(const std::string& key) {
    auto* provider = localization::BindingProvider();
    return provider ? provider->GetLocalizedText(key) : key;
}

std::string AmountText(int amount, const std::string& singularKey, const std::string& pluralKey) {
    return std::to_string(amount) + " " + Localized(amount == 1 ? singularKey : pluralKey);
}

std::string FormatFirst(std::string format, const std::string& value) {
    // The search resumes after the inserted value, so a value that itself holds "{0}" is not
    // replaced again and the loop ends.
    for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

int ChallengeDay(engine::json::DateTime joinedUtc, engine::SystemTimePoint nowUtc) {
    using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
    const auto elapsed = nowUtc - std::chrono::time_point_cast<engine::SystemTimePoint::duration>(joinedUtc);
    // Rounds toward minus infinity: 47 hours gives 1, so day 2; a join one hour ahead gives -1,
    // raised to 0, so day 1.
    const auto days = std::chrono::floor<Days>(elapsed).count();
    return static_cast<int>(std::max<std::int64_t>(days, 0) + 1);
}

size_t CodePoints(std::string_view utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string TruncateUtf8(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) return std::string(utf8);
    // The return above ensures that utf8[end] exists. Cutting "aé" (3 bytes) at 2 finds a
    // continuation byte there, steps back to 1 and keeps "a".
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return std::string(utf8.substr(0, end));
}

bool IsAcceptableName(std::string_view name, size_t minCharacters) {
    const bool blank = std::all_of(name.begin(), name.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
    return !blank && CodePoints(name) >= minCharacters;
}

}  // namespace kelvara::screens
