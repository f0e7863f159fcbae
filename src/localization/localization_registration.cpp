/*
 * Connects the localization code to the configuration and to the type registry. Providers built
 * with the default source reach the configuration through stored callbacks, and the registry maps
 * full type names to the provider classes.
 */
#include "core/config.h"
#include "engine/scene/type_registry.h"
#include "localization/backend_localization_provider.h"
#include "localization/legacy_localization_providers.h"
#include "localization/text_binding.h"

namespace kelvara::localization {

LocalizationSource LocalizationSource::FromConfig() {
    LocalizationSource source;
    // The callbacks ask the configuration each time they are called, so a changed language or
    // server address takes effect without building a new provider.
    source.baseUrl = [] { return core::Config::Instance()->BackendConnection().WebApiBaseUrl; };
    source.language = [] { return core::Config::Instance()->BackendConnection().Language(); };
    // The update is not awaited, so init may return before it has finished.
    source.init = [] { core::Config::Instance()->BackendConnection().UpdateLanguage().Forget(); };
    return source;
}

void RegisterLocalizationTypes() {
    RegisterTextBindingTypes();
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterService<BackendLocalizationProvider, ILocalizationProvider>(
        "Zemora.KelvaraApp.Core.Localization.BackendLocalizationProvider");
    registry.RegisterService<MySqlLocalizationProvider, ILocalizationProvider>(
        "Zemora.KelvaraApp.Core.Localization.MySqlLocalizationProvider");
    registry.RegisterService<LocalizationProvider, ILocalizationProvider>(
        "Zemora.KelvaraApp.Core.Localization.LocalizationProvider");
    registry.RegisterService<LocalStorageLocalizationProvider, ILocalizationProvider>(
        "Core.Localization.LocalStorageLocalizationProvider");
}

}  // namespace kelvara::localization
