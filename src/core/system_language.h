#pragma once
// The device's language as a locale name ("de-DE", "zh_CN", "fr"), and the language key the
// client uses for it.
#include <string>
#include <string_view>

namespace kelvara::core {

// The override if set (--system-language), else the process's default locale.
std::string SystemLanguage();
void SetSystemLanguageOverride(std::string locale);

// "De" for German, "Zh" for simplified Chinese (also when no script or region says
// otherwise), "En" for everything else, traditional Chinese included.
std::string LanguageKeyFromLocale(std::string_view locale);

// The language's English name ("German", "Chinese", "English"), the code itself for others.
std::string LanguageNameFromLocale(std::string_view locale);

}  // namespace kelvara::core
