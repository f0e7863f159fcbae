/*
 * Fetches localized texts from the server or from saved copies and looks them up by key and
 * language. Each LoadData merges its entries over those already held, so the general texts should
 * be loaded first and an organisation's second, letting the latter win. The backend provider saves
 * the general texts whole and, for an organisation, just the entries that differ; the local
 * provider merges these copies back in the same way. Both providers share one lookup function, and
 * both fire loaded_ at the end of a load. Init should run before LoadData, since it supplies the
 * default store.
 */
#include "localization/backend_localization_provider.h"

#include <boost/describe.hpp>

#include "engine/http/http_client.h"
#include "engine/http/url.h"
#include "engine/json/json_impl.h"
#include "engine/services/log.h"
#include "localization/shipped_english_texts.h"

namespace kelvara::localization {

// One entry of a "localizedstrings" answer.
struct LocalizedStringEntry {
    // The texts are optional so that an entry lacking a language can still be represented;
    // LoadData turns an absent one into an empty string.
    int Id = 0;
    std::optional<std::string> Key;
    std::optional<std::string> De;
    std::optional<std::string> En;
    std::optional<std::string> Zh;
};
// Has to stand in the struct's own namespace for Boost.Describe to find it, and a field added to
// the struct must be added to this list too.
BOOST_DESCRIBE_STRUCT(LocalizedStringEntry, (), (Id, Key, De, En, Zh))

}  // namespace kelvara::localization

// An explicit instantiation must appear in a namespace that encloses the template's own, which is
// why the surrounding namespace is closed before it and opened again after.
template engine::json::Result<std::vector<kelvara::localization::LocalizedStringEntry>>
    engine::json::Read<std::vector<kelvara::localization::LocalizedStringEntry>>(engine::json::Input);

namespace kelvara::localization {

// Works in one pass from left to right. The characters a\tb become atb, because only the backslash
// goes. Two backslashes followed by n give a single line feed: the first is dropped, and the
// second pairs with the n. A backslash at the very end is dropped as well.
std::string UnescapeLocalizedText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 < text.size() && text[i + 1] == 'n') {
                out.push_back('\n');
                ++i;
            }
            continue;  // any other backslash is dropped
        }
        out.push_back(text[i]);
    }
    return out;
}

// Tries the table first, then the shipped English, then falls back to a marked key. The shipped
// text is used only if the key is absent altogether; a key that exists without the requested
// language goes straight to the marked form. An empty text is reported as "not set." instead. The
// result is always a string that can be displayed.
std::string LookUpTableText(const TextTable& table, const std::optional<std::string>& key,
                            const std::string& language) {
    if (!key) return "NULL";
    // An empty table is only logged; the lookup carries on, so the shipped English text still
    // works before a load or after a failed one.
    if (table.empty())
        engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " _localizedText.Count == 0");
    auto entry = table.find(*key);
    if (entry != table.end()) {
        auto text = entry->second.find(language);
        if (text != entry->second.end()) {
            std::string result = UnescapeLocalizedText(text->second);
            if (result.empty()) {
                engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " , result: " + "not set.");
                return "not set.";
            }
            return result;
        }
    }
    if (entry == table.end()) {
        // No table has it: the English text the client ships is better than a raw key.
        const auto& shipped = ShippedEnglishTexts();
        if (auto english = shipped.find(*key); english != shipped.end())
            return UnescapeLocalizedText(english->second);
    }
    engine::Log::Warning("MySqlLP.GetLocalizedText - key: " + *key + " , result: " + *key + "***");
    return *key + "***";
}

// The store stays null here and is filled in by Init, so constructing a provider does not open the
// default store. A store passed to the other constructor is kept.
BackendLocalizationProvider::BackendLocalizationProvider()
    : BackendLocalizationProvider(LocalizationSource::FromConfig(), nullptr) {}

BackendLocalizationProvider::BackendLocalizationProvider(LocalizationSource source,
                                                         std::shared_ptr<LocalizationStore> store)
    : source_(std::move(source)), store_(std::move(store)) {}

void BackendLocalizationProvider::Init() {
    if (!store_) store_ = LocalizationStore::Default();
    if (source_.init) source_.init();
}

std::string BackendLocalizationProvider::GetLocalizedText(const std::optional<std::string>& key) {
    return LookUpTableText(localizedText_, key, source_.language());
}

// Loads one set of texts: the general one when db is absent or empty, otherwise that
// organisation's. A failed request and an unreadable body take the same path, which leaves the
// held texts unchanged and reports false. On success onCompleted runs after the merge but before
// the copy is saved, and loaded_ fires last in either case.
engine::Task<> BackendLocalizationProvider::LoadData(std::string /*fileName*/,
                                                     core::KelvaraAppContext* context,
                                                     std::optional<std::string> db,
                                                     std::function<void(bool)> onCompleted) {
    context_ = context;
    bool hasDb = db && !db->empty();
    // The organisation code comes from the server: escape it so it stays one path segment.
    std::string target = hasDb ? "localizedstrings/" + engine::PercentEncode(*db) : "localizedstrings";
    auto response = co_await engine::WebRequest::Get(source_.baseUrl() + target).SendAsync();

    std::optional<std::string> failure;
    TextTable newTexts;
    if (response.ok()) {
        auto parsed = engine::json::Read<std::vector<LocalizedStringEntry>>(response.body);
        if (!parsed) {
            // A garbled answer counts as a failed load: start-up awaits this and must go on.
            failure = "unreadable answer: " + parsed.error().message;
        } else {
            if (debug) engine::Log::Info("MySqlLP.LoadData (Lang): " + db.value_or("") + " " + response.body);
            for (auto& entry : parsed.value()) {
                // An entry without a key could not be looked up, so it is skipped while the rest
                // of the answer is still used.
                if (!entry.Key) continue;
                std::map<std::string, std::string> texts{{"De", entry.De.value_or("")},
                                                         {"En", entry.En.value_or("")},
                                                         {"Zh", entry.Zh.value_or("")}};
                // Copy first, then move: texts is empty after the next line. Assigning replaces
                // all languages of a key at once, and if a key occurs twice in an answer the later
                // entry wins.
                localizedText_[*entry.Key] = texts;
                newTexts[*entry.Key] = std::move(texts);
            }
            if (onCompleted) onCompleted(true);
        }
    } else {
        failure = response.ErrorText();
    }

    if (failure) {
        engine::Log::Info("MySqlLP - Lang Error: " + *failure);
        if (onCompleted) onCompleted(false);
    } else if (saveLocalizationsToFile) {
        // Receives only this answer's entries, not the merged table, so that general texts do not
        // end up in an organisation's copy.
        SaveNewTexts(hasDb ? db : std::nullopt, newTexts);
    }
    loaded_.Invoke();
}

// The general texts saved last are the baseline for an organisation's copy. If none were saved
// before, the baseline is empty and every entry counts as different.
void BackendLocalizationProvider::SaveNewTexts(const std::optional<std::string>& db,
                                               const TextTable& newTexts) {
    if (!store_) return;
    if (!db) {
        // Kept in memory too, because the comparison for a later organisation load reads this
        // table and not the store.
        generalTextsSaved_ = newTexts;
        store_->Save(LocalizationStore::KeyFor(std::nullopt), newTexts);
        return;
    }
    TextTable differences;
    for (auto& [key, texts] : newTexts) {
        auto general = generalTextsSaved_.find(key);
        if (general == generalTextsSaved_.end()) {
            differences[key] = texts;
            continue;
        }
        auto mine = texts.find(languageToCompareForSaving);
        auto theirs = general->second.find(languageToCompareForSaving);
        // Entries are compared in one language only, "De" by default. If the general text is
        // "Hallo", an override of "Hallo" is left out, while "Moin" is saved with all its
        // languages. Two entries that both lack that language count as the same.
        bool same =
            (mine == texts.end() && theirs == general->second.end()) ||
            (mine != texts.end() && theirs != general->second.end() && mine->second == theirs->second);
        if (!same) differences[key] = texts;
    }
    store_->Save(LocalizationStore::KeyFor(db), differences);
}

LocalStorageLocalizationProvider::LocalStorageLocalizationProvider()
    : LocalStorageLocalizationProvider(LocalizationSource::FromConfig(), nullptr) {}

LocalStorageLocalizationProvider::LocalStorageLocalizationProvider(LocalizationSource source,
                                                                   std::shared_ptr<LocalizationStore> store)
    : source_(std::move(source)), store_(std::move(store)) {}

void LocalStorageLocalizationProvider::Init() {
    if (!store_) store_ = LocalizationStore::Default();
    if (source_.init) source_.init();
}

std::string LocalStorageLocalizationProvider::GetLocalizedText(const std::optional<std::string>& key) {
    return LookUpTableText(localizedText_, key, source_.language());
}

// Sends no request. The general and the organisation's copies are stored under different keys, so
// offline play takes one call for each, general first. Without a store or a saved copy the table
// stays as it was, and loaded_ still fires so that waiting code can go on.
engine::Task<> LocalStorageLocalizationProvider::LoadData(std::string, core::KelvaraAppContext*,
                                                          std::optional<std::string> db,
                                                          std::function<void(bool)>) {
    bool hasDb = db && !db->empty();
    if (store_) {
        if (auto copy = store_->Load(LocalizationStore::KeyFor(hasDb ? db : std::nullopt))) {
            for (auto& [key, texts] : *copy) localizedText_[key] = texts;
        }
    }
    loaded_.Invoke();
    // Nothing here is awaited, so this statement is what makes the function a coroutine able to
    // return a Task.
    co_return;
}

}  // namespace kelvara::localization
