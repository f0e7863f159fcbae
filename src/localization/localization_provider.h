#pragma once
// Localized texts by key. Every provider answers every key: a missing text comes back as a
// marker text ("key***", "not set.", "not found.", "NULL"), never as nothing.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/async/task.h"
#include "engine/services/event.h"

namespace kelvara::core {
class KelvaraAppContext;
}

namespace kelvara::localization {

// key -> language code ("De", "En", "Zh") -> text
using TextTable = std::map<std::string, std::map<std::string, std::string>>;

class ILocalizationProvider {
public:
    virtual ~ILocalizationProvider() = default;

    virtual void Init() = 0;
    // Raised when texts have been loaded (providers that have no event never raise it).
    virtual engine::Event<>& LocalizationLoaded() { return loaded_; }
    virtual bool IsReady() const = 0;
    // The text for the key in the current language; never empty-handed (see the providers).
    virtual std::string GetLocalizedText(const std::optional<std::string>& key) = 0;
    std::string GetLocalizedText(const std::string& key) { return GetLocalizedText(std::optional<std::string>(key)); }
    std::string GetLocalizedText(const char* key) {
        return GetLocalizedText(key ? std::optional<std::string>(key) : std::nullopt);
    }
    // fileName: the game server's base URL as the context passes it; db: the organisation code or none.
    virtual engine::Task<> LoadData(std::string fileName, core::KelvaraAppContext* context, std::optional<std::string> db,
                                    std::function<void(bool)> onCompleted) = 0;

protected:
    engine::Event<> loaded_;
};

// Where the server-backed providers get the base URL and the current language. By default
// from the configuration; tests and tools may set their own.
struct LocalizationSource {
    std::function<std::string()> baseUrl;   // ends in "api/"
    std::function<std::string()> language;  // "En", "De", "Zh"
    std::function<void()> init;             // the configuration's language update at Init; may be empty
    static LocalizationSource FromConfig();
};

// Registers the four providers under the full names configuration uses.
void RegisterLocalizationTypes();

}  // namespace kelvara::localization
