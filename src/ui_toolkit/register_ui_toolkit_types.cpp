/*
 * Registers the switch and the press ripple in the shared type registry, then calls
 * RegisterViewToolkitTypes, so one call covers the screen-level components as well.
 */
#include "ui_toolkit/register_ui_toolkit_types.h"

#include "engine/scene/type_registry.h"
#include "ui_toolkit/press_effect.h"
#include "ui_toolkit/register_view_toolkit_types.h"
#include "ui_toolkit/switch.h"

namespace tiralo {

void RegisterUiToolkitTypes() {
  auto& registry = engine::TypeRegistry::Instance();
  registry.RegisterComponent<Switch>(Switch::kFullTypeName);
  registry.RegisterComponent<PressEffect>(PressEffect::kFullTypeName);
  RegisterViewToolkitTypes();
}

}  // namespace tiralo
