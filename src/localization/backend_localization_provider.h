#pragma once
// The provider in use: general texts and the organisation's overrides from the game server,
// with copies kept in the save file so a lost connection still has texts.
#include <memory>
#include <set>

#include "localization/localization_provider.h"
#include "localization/localization_store.h"

namespace kelvara::localization {

class BackendLocalizationProvider : public ILocalizationProvider {
public:
    BackendLocalizationProvider();
    explicit BackendLocalizationProvider(LocalizationSource source, std::shared_ptr<LocalizationStore> store = nullptr);

    void Init() override;
    bool IsReady() const override { return false; }  // never set by this provider
    bool HasData() const { return !localizedText_.empty(); }
    std::string GetLocalizedText(const std::optional<std::string>& key) override;
    using ILocalizationProvider::GetLocalizedText;
    engine::Task<> LoadData(std::string fileName, core::KelvaraAppContext* context, std::optional<std::string> db,
                            std::function<void(bool)> onCompleted) override;

    bool debug = false;
    bool saveLocalizationsToFile = true;
    std::string languageToCompareForSaving = "De";

    const TextTable& LocalizedText() const { return localizedText_; }
    const TextTable& GeneralTextsSaved() const { return generalTextsSaved_; }

private:
    void SaveNewTexts(const std::optional<std::string>& db, const TextTable& newTexts);

    LocalizationSource source_;
    std::shared_ptr<LocalizationStore> store_;
    core::KelvaraAppContext* context_ = nullptr;
    TextTable localizedText_;
    TextTable generalTextsSaved_;
};

// Reads the copies the backend provider saved; for playing offline.
class LocalStorageLocalizationProvider : public ILocalizationProvider {
public:
    LocalStorageLocalizationProvider();
    explicit LocalStorageLocalizationProvider(LocalizationSource source, std::shared_ptr<LocalizationStore> store = nullptr);

    void Init() override;
    bool IsReady() const override { return false; }
    std::string GetLocalizedText(const std::optional<std::string>& key) override;
    using ILocalizationProvider::GetLocalizedText;
    engine::Task<> LoadData(std::string fileName, core::KelvaraAppContext* context, std::optional<std::string> db,
                            std::function<void(bool)> onCompleted) override;

private:
    LocalizationSource source_;
    std::shared_ptr<LocalizationStore> store_;
    TextTable localizedText_;
};

// The lookup both table providers share: "\n" pairs become line feeds, other backslashes go,
// and a missing text yields key + "***".
std::string LookUpTableText(const TextTable& table, const std::optional<std::string>& key, const std::string& language);
// "\n" (backslash, n) -> line feed; every other backslash removed.
std::string UnescapeLocalizedText(const std::string& text);

}  // namespace kelvara::localization
