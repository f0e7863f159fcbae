#pragma once
// The two older providers, still selectable by configuration: texts from the server's
// "languages" answer, and texts from a JSON file among the program's data files.
#include <map>

#include "localization/localization_provider.h"

namespace kelvara::localization {

class MySqlLocalizationProvider : public ILocalizationProvider {
public:
    MySqlLocalizationProvider();
    explicit MySqlLocalizationProvider(LocalizationSource source) : source_(std::move(source)) {}

    void Init() override {}
    bool IsReady() const override { return isReady_; }
    std::string GetLocalizedText(const std::optional<std::string>& key) override;
    using ILocalizationProvider::GetLocalizedText;
    engine::Task<> LoadData(std::string fileName, core::KelvaraAppContext* context, std::optional<std::string> db,
                            std::function<void(bool)> onCompleted) override;

private:
    LocalizationSource source_;
    TextTable table_;
    bool isReady_ = false;
};

// Reads "LocalizationFiles/" + fileName + ".json" ({"Items": [{"Key", "Value"}]}) from the
// program's read-only data files.
class LocalizationProvider : public ILocalizationProvider {
public:
    void Init() override {}
    bool IsReady() const override { return isReady_; }
    std::string GetLocalizedText(const std::optional<std::string>& key) override;
    using ILocalizationProvider::GetLocalizedText;
    engine::Task<> LoadData(std::string fileName, core::KelvaraAppContext* context, std::optional<std::string> db,
                            std::function<void(bool)> onCompleted) override;

private:
    std::map<std::string, std::string> table_;
    bool isReady_ = false;
};

}  // namespace kelvara::localization
