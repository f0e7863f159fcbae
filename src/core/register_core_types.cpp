#include "core/register_core_types.h"

#include "core/app_context.h"
#include "core/config.h"
#include "core/main.h"
#include "engine/scene/type_registry.h"
#include "model/toggle_stored_setting.h"

namespace kelvara::core {

void RegisterCoreTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<KelvaraAppContext>(KelvaraAppContext::kFullTypeName);
    registry.RegisterComponent<Config>(Config::kFullTypeName);
    registry.RegisterComponent<Main>(Main::kFullTypeName);
    registry.RegisterComponent<model::ToggleStoredSetting>(model::ToggleStoredSetting::kFullTypeName);
}

}  // namespace kelvara::core
