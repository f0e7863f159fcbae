#include "localization/localization_store.h"

#include "engine/storage/save_file.h"

namespace kelvara::localization {
namespace {
// Each operation reads the file afresh and writes it back, so other users of the same save
// file never lose their keys to a stale copy held here.
class SaveFileLocalizationStore : public LocalizationStore {
public:
    explicit SaveFileLocalizationStore(engine::SaveFileSettings settings) : settings_(std::move(settings)) {}
    void Save(const std::string& key, const TextTable& table) override {
        engine::SaveFile file(settings_);
        file.SaveStringTable(key, table);
    }
    std::optional<TextTable> Load(const std::string& key) override {
        engine::SaveFile file(settings_);
        return file.LoadStringTable(key);
    }

private:
    engine::SaveFileSettings settings_;
};
}  // namespace

std::shared_ptr<LocalizationStore> LocalizationStore::Default() {
    return std::make_shared<SaveFileLocalizationStore>(engine::SaveFileSettings{});
}

std::shared_ptr<LocalizationStore> LocalizationStore::InFile(engine::SaveFileSettings settings) {
    return std::make_shared<SaveFileLocalizationStore>(std::move(settings));
}

std::string LocalizationStore::KeyFor(const std::optional<std::string>& db) {
    return "localization_" + (db && !db->empty() ? *db : std::string("general"));
}

}  // namespace kelvara::localization
