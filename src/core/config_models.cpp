/*
 * Carries the logic of the configuration models: composing the bucket's base URL, choosing the
 * game server and settling the language. The language lives both in currentLanguage_ and in the
 * stored settings. UpdateLanguage copies the stored value into the member, then lets a SetLang
 * other than SystemDefault win over it. Such a change also reloads the texts if the application
 * context already has a localization provider.
 */
#include "core/config_models.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "core/app_context.h"
#include "core/system_language.h"
#include "engine/services/app_info.h"
#include "engine/storage/stored_settings.h"

namespace kelvara::core {
namespace {
constexpr const char* kLangKey = "lang";
}

std::string ObjectStorageConfigModel::HostForEndpoint(std::string_view endpoint) const {
    std::string base(endpoint);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (!VirtualHostedStyle) return base + "/" + Bucket + "/";
    const auto scheme = base.find("://");
    // Skips the three characters of "://"; without a scheme the bucket goes to the very front.
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    return base.substr(0, hostStart) + Bucket + "." + base.substr(hostStart) + "/";
}

// These keys are also what the stored language is compared with, so a changed spelling no longer
// matches values already saved.
std::string LanguageKey(LanguageCode code) {
    switch (code) {
        case LanguageCode::En:
            return "En";
        case LanguageCode::De:
            return "De";
        case LanguageCode::Zh:
            return "Zh";
        case LanguageCode::SystemDefault:
            break;
    }
    return {};
}

std::string WebApiUrlName(WebApiUrl url) {
    switch (url) {
        case WebApiUrl::Dev:
            return "Dev";
        case WebApiUrl::Local:
            return "Local";
        case WebApiUrl::Staging:
            return "Staging";
        case WebApiUrl::Analysis:
            return "Analysis";
        case WebApiUrl::Prod:
            return "Prod";
        case WebApiUrl::Quest:
            return "Quest";
        case WebApiUrl::Sarvik:
            return "Sarvik";
    }
    // A number outside the enum gives its decimal digits, so the error text in Init can still name
    // it.
    return std::to_string(static_cast<int32_t>(url));
}

void BackendConnectionConfigModel::Init() {
    // Keeps a repeated Init from retaining addresses of the previous one.
    baseUrls_.clear();
    for (WebApiUrl url : {WebApiUrl::Dev, WebApiUrl::Staging, WebApiUrl::Analysis, WebApiUrl::Prod,
                          WebApiUrl::Quest, WebApiUrl::Sarvik}) {
        auto it = WebApiBaseUrls.find(WebApiUrlName(url));
        if (it != WebApiBaseUrls.end() && !it->second.empty()) baseUrls_[url] = it->second;
    }
    // Local: the loop-back server on the developer's own machine, the network one elsewhere.
    char machine[256] = {};
    // The last byte stays zero, so even a cut-off name is terminated. On failure the name is empty
    // and cannot equal the non-empty DeveloperMachineName, which selects the network URL.
    if (gethostname(machine, sizeof machine - 1) != 0) machine[0] = 0;
    const std::string& local = !DeveloperMachineName.empty() && DeveloperMachineName == machine
                                   ? LocalLoopbackUrl
                                   : LocalDeveloperNetworkUrl;
    if (!local.empty()) baseUrls_[WebApiUrl::Local] = local;

    // Only the chosen environment needs an address; gaps for the others are accepted.
    auto chosen = baseUrls_.find(CurrentWebApiUrl);
    if (chosen == baseUrls_.end())
        throw std::runtime_error("No game server base URL configured for the environment " + WebApiName());
    WebApiBaseUrl = chosen->second;
}

bool BackendConnectionConfigModel::IsDev() {
    return engine::Application::isDeveloperBuild();
}

std::string BackendConnectionConfigModel::GetLanguageKeyFromSystemLanguage() {
    return LanguageKeyFromLocale(SystemLanguage());
}

std::string BackendConnectionConfigModel::Language() {
    if (currentLanguage_.empty()) {
        engine::StoredSettings::SetString(kLangKey, GetLanguageKeyFromSystemLanguage());
        engine::StoredSettings::Save();
    } else if (engine::StoredSettings::GetString(kLangKey).empty()) {
        // Written back because UpdateLanguage reads the member from the settings and would
        // otherwise empty it.
        engine::StoredSettings::SetString(kLangKey, currentLanguage_);
    }
    // Its synchronous part settles the language; a reload it starts is not waited for.
    UpdateLanguage().Forget();
    return currentLanguage_;
}

// Sets member and setting together, so the next UpdateLanguage reads the same value back. It loads
// no texts.
void BackendConnectionConfigModel::SetLanguage(const std::string& language) {
    currentLanguage_ = language;
    engine::StoredSettings::SetString(kLangKey, language);
    engine::StoredSettings::Save();
}

// With "De" stored and SetLang En, the first call switches to "En" and may reload; the next finds
// them equal and does neither.
engine::Task<void> BackendConnectionConfigModel::UpdateLanguage() {
    currentLanguage_ = engine::StoredSettings::GetString(kLangKey);
    if (SetLang != LanguageCode::SystemDefault && currentLanguage_ != LanguageKey(SetLang)) {
        SetLanguage(LanguageKey(SetLang));
        // During context creation there is no provider yet; start-up then loads this language.
        auto* context = KelvaraAppContext::Instance();
        if (context && context->HasLocalizationManager()) co_await context->LoadLocalization();
    }
    co_return;
}

// The model holds no copy of the counter, so each read goes to the settings.
int TutorialConfigModel::CardsCountDiscarded() const {
    return engine::StoredSettings::GetInt(key, 0);
}

void TutorialConfigModel::SetCardsCountDiscarded(int value) {
    engine::StoredSettings::SetInt(key, value);
}

}  // namespace kelvara::core
