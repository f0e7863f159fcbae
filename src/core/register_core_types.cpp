/*
 * Registers the server types, then the context, the configuration, Main and the setting switches
 * with the shared type registry. RegisterAllTypes calls this as one of its steps.
 */
#include "core/register_core_types.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/main.h"
#include "engine/scene/type_registry.h"
#include "server/register_server_types.h"
#include "model/setting_switches.h"
#include "model/toggle_stored_setting.h"

namespace kelvara::core {

void RegisterCoreTypes() {
    server::RegisterServerTypes();
    auto& registry = engine::TypeRegistry::Instance();
    // The name comes from the class's own constant, so changing that constant breaks scene files
    // that still use the old name.
    registry.RegisterComponent<KelvaraAppContext>(KelvaraAppContext::kFullTypeName);
    registry.RegisterComponent<Config>(Config::kFullTypeName);
    registry.RegisterComponent<Main>(Main::kFullTypeName);
    registry.RegisterComponent<model::ToggleStoredSetting>(model::ToggleStoredSetting::kFullTypeName);
    registry.RegisterComponent<model::SwitchSavePhotoSetting>(model::SwitchSavePhotoSetting::kFullTypeName);
    registry.RegisterComponent<model::SwitchAudioSetting>(model::SwitchAudioSetting::kFullTypeName);
    registry.RegisterComponent<model::SwitchHintsSetting>(model::SwitchHintsSetting::kFullTypeName);
}

}  // namespace kelvara::core
