#pragma once
// Fixed screen texts and drop-down options carry localization keys and ask the provider for
// their texts, again whenever it announces a load.
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/services/event.h"
#include "engine/ui/dropdown.h"

namespace engine {
class Text;
}

namespace kelvara::localization {

class ILocalizationProvider;

// The provider the bindings use: the application context's, unless tests set their own.
ILocalizationProvider* BindingProvider();
void SetBindingProviderOverride(ILocalizationProvider* provider);

class TextLocalization : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Localization.TextLocalization";

    void Init();
    const std::string& LocalizationKey() const { return key_; }
    void SetLocalizationKey(const std::string& key);
    void Refresh();
    void SetLocalizedContent();
    engine::Text* Label();

    std::string overrideText;  // shown instead of the localized text when not empty
    const std::string& previousKey() const { return previousKey_; }

    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnDestroy() override;

private:
    std::string key_;
    std::string previousKey_;
    engine::Handle<engine::Text> label_;
    ILocalizationProvider* subscribed_ = nullptr;
    int subscription_ = 0;
};

class DropdownLocalization : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Localization.DropdownLocalization";

    void Init();
    void SetLocalizedContent();
    engine::Dropdown* Dropdown();

    std::string overrideString;
    bool localizeOnlyFirst = false;
    const std::vector<std::string>& optionKeys() const { return optionKeys_; }

    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnDestroy() override;

private:
    std::vector<std::string> optionKeys_;
    engine::Handle<engine::Dropdown> dropdown_;
    ILocalizationProvider* subscribed_ = nullptr;
    int subscription_ = 0;
};

// The language list: option 0 "De", 1 "En", 2 "Zh".
class LanguageSelectionDropdown : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Localization.LanguageSelectionDropdown";
    static std::optional<std::string> LanguageForIndex(int index);
    void HandleInputData(int input);

protected:
    void Awake() override;
};

// A drop-down that reports when its list opens and closes.
class ExtendedDropDown : public engine::Dropdown {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.UI.ExtendedDropDown";
    engine::Event<> onExpanded;
    engine::Event<> onCollapsed;

    void OnPointerClick(engine::PointerEventData& e) override;

protected:
    void DestroyBlocker(engine::SceneObject* blocker) override;
};

// Binds every text and drop-down of the scene, inactive ones included (start-up).
void InitAllBindings();
void RegisterTextBindingTypes();

}  // namespace kelvara::localization
