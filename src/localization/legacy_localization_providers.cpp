/*
 * Fills two in-memory text tables and answers lookups from them: one holds De and En texts fetched
 * over HTTP, the other a single text per key read from a JSON resource. Until LoadData has filled
 * the table, and for unknown keys later, callers get a marker string and a warning is logged. An
 * answer that cannot be parsed is logged and leaves the table and the ready flag as they were.
 */
#include "localization/legacy_localization_providers.h"

#include <boost/describe.hpp>

#include "core/platform.h"
#include "core/utility.h"
#include "engine/http/http_client.h"
#include "engine/http/url.h"
#include "engine/json/json_impl.h"
#include "engine/scene/resources.h"
#include "engine/services/log.h"
#include "localization/backend_localization_provider.h"

namespace kelvara::localization {

// A row without a Key is dropped on load; a missing De or En is stored as an empty text.
struct ConversionItem {
    int Id = 0;
    std::optional<std::string> Key;
    std::optional<std::string> De;
    std::optional<std::string> En;
};
BOOST_DESCRIBE_STRUCT(ConversionItem, (), (Id, Key, De, En))

struct LocalizationItem {
    std::string Key;
    std::string Value;
};
BOOST_DESCRIBE_STRUCT(LocalizationItem, (), (Key, Value))

struct LocalizationData {
    std::vector<LocalizationItem> Items;
};
BOOST_DESCRIBE_STRUCT(LocalizationData, (), (Items))

}  // namespace kelvara::localization

// Explicit instantiations must stand in a namespace that encloses the template's own, so the
// localization namespace is closed above and reopened below.
template engine::json::Result<std::vector<kelvara::localization::ConversionItem>>
engine::json::Read<std::vector<kelvara::localization::ConversionItem>>(engine::json::Input);
template engine::json::Result<kelvara::localization::LocalizationData>
engine::json::Read<kelvara::localization::LocalizationData>(engine::json::Input);

namespace kelvara::localization {

MySqlLocalizationProvider::MySqlLocalizationProvider() : source_(LocalizationSource::FromConfig()) {}

// Two kinds of miss: a stored but empty text gives "not set.", while an unknown key, or a language
// the rows do not carry such as "Zh", gives "not found."
std::string MySqlLocalizationProvider::GetLocalizedText(const std::optional<std::string>& key) {
    if (!key) return "NULL";
    if (table_.empty()) engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " _localizedText.Count == 0");
    auto entry = table_.find(*key);
    if (entry != table_.end()) {
        auto text = entry->second.find(source_.language());
        if (text != entry->second.end()) {
            std::string result = UnescapeLocalizedText(text->second);
            if (result.empty()) {
                engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " , result: " + "not set.");
                return "not set.";
            }
            return result;
        }
    }
    engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " , result: " + "not found.");
    return "not found.";
}

engine::Task<> MySqlLocalizationProvider::LoadData(std::string, core::KelvaraAppContext*, std::optional<std::string> db,
                                                   std::function<void(bool)>) {
    // Once a load has yielded rows, later calls do nothing. Both languages arrive together, so
    // switching between them needs no new request.
    if (!table_.empty()) co_return;
    std::string database = (db && !db->empty()) ? "/" + engine::PercentEncode(*db) : "/Kelvara";
    auto response = co_await engine::WebRequest::Get(source_.baseUrl() + "languages" + database).SendAsync();
    if (!response.ok()) {
        engine::Log::Info("MySqlLP - Lang Error: " + response.ErrorText());
        co_return;
    }
    auto parsed = engine::json::Read<std::vector<ConversionItem>>(response.body);
    if (!parsed) {
        engine::Log::Info("MySqlLP - Lang Error: unreadable answer: " + parsed.error().message);
        co_return;
    }
    // Built aside and moved in only when complete, so lookups made while the request is pending
    // never see half a table. If a key occurs twice, the later row wins.
    TextTable table;
    for (auto& item : parsed.value()) {
        if (!item.Key) continue;
        table[*item.Key] = {{"De", item.De.value_or("")}, {"En", item.En.value_or("")}};
    }
    table_ = std::move(table);
    isReady_ = true;
}

// This table has no language level and the value is returned as stored: no unescaping, and an
// empty text stays empty.
std::string LocalizationProvider::GetLocalizedText(const std::optional<std::string>& key) {
    if (!key) return "NULL";
    if (table_.empty()) engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " _localizedText.Count == 0");
    auto it = table_.find(*key);
    if (it == table_.end()) {
        engine::Log::Warning("LP.GetLocalizedText - key: " + *key + " , result: " + "not found.");
        return "not found.";
    }
    return it->second;
}

engine::Task<> LocalizationProvider::LoadData(std::string fileName, core::KelvaraAppContext*, std::optional<std::string>,
                                              std::function<void(bool)>) {
    // The reading method depends on the platform the program was built for; a platform
    // without one reads nothing.
    std::optional<std::string> text;
    switch (core::Utility::Platform()) {
        case core::Platform::Editor:
        case core::Platform::Ios:
        case core::Platform::Android:
            text = engine::Resources::LoadText("LocalizationFiles/" + fileName);
            break;
        default:
            break;
    }
    if (text && !text->empty()) {
        auto parsed = engine::json::Read<LocalizationData>(*text);
        if (parsed) {
            // Merges into the existing table: repeated keys are overwritten, and keys from an
            // earlier load that this file lacks stay.
            for (auto& item : parsed.value().Items) table_[item.Key] = item.Value;
            isReady_ = true;
        } else {
            engine::Log::Error("LP.LoadData - unreadable file: " + parsed.error().message);
        }
    }
    // The only coroutine keyword in this body; without it the function would not compile as a
    // coroutine.
    co_return;
}

}  // namespace kelvara::localization
