#pragma once
// Stored copies of text tables, under "localization_" + organisation code (or "general").
#include <memory>
#include <optional>
#include <string>

#include "localization/localization_provider.h"

namespace engine {
struct SaveFileSettings;
}

namespace kelvara::localization {

class LocalizationStore {
public:
    virtual ~LocalizationStore() = default;
    virtual void Save(const std::string& key, const TextTable& table) = 0;
    virtual std::optional<TextTable> Load(const std::string& key) = 0;

    // The save file's default file in the persistent folder.
    static std::shared_ptr<LocalizationStore> Default();
    static std::shared_ptr<LocalizationStore> InFile(engine::SaveFileSettings settings);
    // The key of a copy: "localization_" + db, or "localization_general" for none.
    static std::string KeyFor(const std::optional<std::string>& db);
};

}  // namespace kelvara::localization
