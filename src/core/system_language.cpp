/*
 * Finds the locale in use, an override or else ICU's default, and maps locale text to a language
 * key or an English language name. Both mappings split the text with Subtags and start from its
 * first part.
 */
#include "core/system_language.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace kelvara::core {
namespace {

// Function-local statics are built on first use, so the override can be set even during static
// initialisation.
std::mutex& OverrideLock() {
    static std::mutex m;
    return m;
}
std::string& Override() {
    static std::string value;
    return value;
}

std::vector<std::string> Subtags(std::string_view locale) {
    // "zh_Hans_CN.UTF-8@x" -> zh, hans, cn: the encoding and modifiers say nothing of the language.
    locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
    std::vector<std::string> parts;
    std::string current;
    for (char c : locale) {
        if (c == '-' || c == '_') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    // Pushed even when empty, so the list has at least one entry and front() is valid for empty
    // text.
    parts.push_back(current);
    return parts;
}

}  // namespace

void SetSystemLanguageOverride(std::string locale) {
    std::lock_guard<std::mutex> lock(OverrideLock());
    Override() = std::move(locale);
}

std::string SystemLanguage() {
    {
        std::lock_guard<std::mutex> lock(OverrideLock());
        // An empty override counts as none.
        if (!Override().empty()) return Override();
    }
    return icu::Locale::getDefault().getName();
}

std::string LanguageKeyFromLocale(std::string_view locale) {
    auto parts = Subtags(locale);
    const std::string& language = parts.front();
    if (language == "de") return "De";
    if (language == "zh") {
        // The first telling subtag wins: "zh_Hans_HK" gives "Zh" at hans before hk is seen, while
        // "zh_TW" gives "En".
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string& p = parts[i];
            if (p == "hans") return "Zh";
            if (p == "hant" || p == "tw" || p == "hk" || p == "mo") return "En";
        }
        return "Zh";
    }
    return "En";
}

std::string LanguageNameFromLocale(std::string_view locale) {
    const std::string language = Subtags(locale).front();
    if (language.empty() || language == "c" || language == "posix" || language == "en") return "English";
    if (language == "de") return "German";
    if (language == "zh") return "Chinese";
    // An unlisted language keeps its code: "fr_FR" gives "fr" here but the key "En" above.
    return language;
}

}  // namespace kelvara::core
