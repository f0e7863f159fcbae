/*
 * Puts localized texts into labels and drop-down options and keeps them current. Init subscribes a
 * component to the provider's load event, each event runs SetLocalizedContent, and OnDestroy
 * unsubscribes. The language drop-down starts that chain from the other end: it stores the chosen
 * code and asks the context to load again. All components find their provider through
 * BindingProvider, so an override applies to the whole file.
 */
#include "localization/text_binding.h"

#include "core/app_context.h"
#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"
#include "localization/localization_provider.h"
#include "model/game_state_model.h"

namespace kelvara::localization {
namespace {
// Not owned: whoever sets it must keep the provider alive until it is reset to null, which brings
// back the context's provider.
ILocalizationProvider* s_override = nullptr;
}

ILocalizationProvider* BindingProvider() {
    if (s_override) return s_override;
    auto* context = core::KelvaraAppContext::Instance();
    return context && context->HasLocalizationManager() ? &context->LocalizationManager() : nullptr;
}

void SetBindingProviderOverride(ILocalizationProvider* provider) { s_override = provider; }

// ---- TextLocalization

void TextLocalization::LoadFields(const engine::Fields& fields) {
    key_ = fields.GetString("LocalizationKey", key_);
    // Loading, setting and refreshing all leave both keys equal.
    previousKey_ = key_;
    overrideText = fields.GetString("override", overrideText);
}

engine::Text* TextLocalization::Label() {
    // Looked up on first use and kept; while no label is found, each call searches again.
    if (!label_) label_ = engine::Handle<engine::Text>(gameObject().GetComponent<engine::Text>());
    return label_.Get();
}

void TextLocalization::Init() {
    auto* provider = BindingProvider();
    // A second Init with the same provider must not subscribe again, or each load would set the
    // text twice.
    if (!provider || subscribed_ == provider) return;
    // The callback holds a handle instead of this, so an event that arrives after the component is
    // gone does nothing.
    engine::Handle<TextLocalization> self(this);
    subscription_ = provider->LocalizationLoaded().Add([self] {
        if (auto* me = self.Get()) me->SetLocalizedContent();
    });
    subscribed_ = provider;
}

void TextLocalization::SetLocalizationKey(const std::string& key) {
    key_ = key;
    previousKey_ = key;
    SetLocalizedContent();
}

void TextLocalization::Refresh() {
    previousKey_ = key_;
    SetLocalizedContent();
}

void TextLocalization::SetLocalizedContent() {
    // Without a key the label keeps its text, and overrideText is not applied either.
    if (key_.empty()) return;
    auto* label = Label();
    auto* provider = BindingProvider();
    if (!label || !provider) return;
    label->SetText(provider->GetLocalizedText(key_));
    if (!overrideText.empty()) label->SetText(overrideText);
}

void TextLocalization::OnDestroy() {
    // The pointer is compared before it is used: if another provider has taken over, the old one
    // may no longer exist and is left alone.
    if (subscribed_ && subscribed_ == BindingProvider()) subscribed_->LocalizationLoaded().Remove(subscription_);
    subscribed_ = nullptr;
}

// ---- DropdownLocalization

void DropdownLocalization::LoadFields(const engine::Fields& fields) {
    overrideString = fields.GetString("overrideString", overrideString);
    localizeOnlyFirst = fields.GetBool("localizeOnlyFirst", localizeOnlyFirst);
}

engine::Dropdown* DropdownLocalization::Dropdown() {
    if (!dropdown_) dropdown_ = engine::Handle<engine::Dropdown>(gameObject().GetComponent<engine::Dropdown>());
    return dropdown_.Get();
}

void DropdownLocalization::Init() {
    auto* dropdown = Dropdown();
    // Blank slots, one per option, filled by the first SetLocalizedContent. Init must therefore
    // run while the options still show their keys.
    optionKeys_.assign(dropdown ? dropdown->options.size() : 0, std::string());
    auto* provider = BindingProvider();
    if (!provider || subscribed_ == provider) return;
    engine::Handle<DropdownLocalization> self(this);
    subscription_ = provider->LocalizationLoaded().Add([self] {
        if (auto* me = self.Get()) me->SetLocalizedContent();
    });
    subscribed_ = provider;
}

void DropdownLocalization::SetLocalizedContent() {
    auto* dropdown = Dropdown();
    auto* provider = BindingProvider();
    if (!dropdown || !provider) return;
    auto& options = dropdown->options;
    // Options added after Init get blank slots too: with 2 keys and 3 options, the third option's
    // current text becomes its key.
    if (optionKeys_.size() < options.size()) optionKeys_.resize(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        // The design-time text of each option is its key, captured once.
        if (optionKeys_[i].empty()) optionKeys_[i] = options[i].text;
        // This overwrites the text the key came from, so later loads must look up optionKeys_ and
        // not the option itself.
        options[i].text = !overrideString.empty() ? overrideString : provider->GetLocalizedText(optionKeys_[i]);
        if (localizeOnlyFirst) break;
    }
}

void DropdownLocalization::OnDestroy() {
    if (subscribed_ && subscribed_ == BindingProvider()) subscribed_->LocalizationLoaded().Remove(subscription_);
    subscribed_ = nullptr;
}

// ---- LanguageSelectionDropdown

std::optional<std::string> LanguageSelectionDropdown::LanguageForIndex(int index) {
    switch (index) {
        case 0: return "De";
        case 1: return "En";
        case 2: return "Zh";
        // HandleInputData ignores such an index, so the language stays as it was.
        default: return std::nullopt;
    }
}

void LanguageSelectionDropdown::Awake() {
    if (auto* dropdown = gameObject().GetComponent<engine::Dropdown>()) {
        engine::Handle<LanguageSelectionDropdown> self(this);
        dropdown->onValueChanged.Add([self](int index) {
            if (auto* me = self.Get()) me->HandleInputData(index);
        });
    }
}

void LanguageSelectionDropdown::HandleInputData(int input) {
    auto code = LanguageForIndex(input);
    if (!code) return;
    auto* context = core::KelvaraAppContext::Instance();
    if (!context) return;
    // Set before the reload because providers with the default source read their language from
    // this configuration.
    context->Config().BackendConnection().SetLanguage(*code);
    context->GameStateModel().SetLanguage(*code);
    context->LoadLocalization([](bool) {
        // The context is fetched again because it may be gone when the load completes; the success
        // flag is ignored.
        if (auto* c = core::KelvaraAppContext::Instance()) c->GameStateModel().UpdateCardStates().Forget();
    }).Forget();
    engine::Log::Info("Dropdown set to " + *code);
}

// ---- ExtendedDropDown

void ExtendedDropDown::OnPointerClick(engine::PointerEventData& e) {
    engine::Dropdown::OnPointerClick(e);
    // Raised after the base class has handled the click.
    onExpanded.Invoke();
}

void ExtendedDropDown::DestroyBlocker(engine::SceneObject* blocker) {
    engine::Dropdown::DestroyBlocker(blocker);
    onCollapsed.Invoke();
}

void InitAllBindings() {
    auto* scene = engine::Scene::Active();
    if (!scene) return;
    // Init only subscribes; the texts change with the next load event or a direct
    // SetLocalizedContent.
    for (auto* text : scene->FindAll<TextLocalization>(true)) text->Init();
    for (auto* dropdown : scene->FindAll<DropdownLocalization>(true)) dropdown->Init();
}

void RegisterTextBindingTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<TextLocalization>(TextLocalization::kFullTypeName);
    registry.RegisterComponent<DropdownLocalization>(DropdownLocalization::kFullTypeName);
    registry.RegisterComponent<LanguageSelectionDropdown>(LanguageSelectionDropdown::kFullTypeName);
    registry.RegisterComponent<ExtendedDropDown>(ExtendedDropDown::kFullTypeName);
}

}  // namespace kelvara::localization
