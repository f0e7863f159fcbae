#include "ui_toolkit/register_view_toolkit_types.h"

#include "engine/scene/type_registry.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/navigation_menu.h"
#include "ui_toolkit/screen_transition_controller.h"

namespace tiralo {

void RegisterViewToolkitTypes() {
  auto& registry = engine::TypeRegistry::Instance();
  registry.RegisterComponent<MasterCanvas>(MasterCanvas::kFullTypeName);
  registry.RegisterComponent<ScreenTransitionController>(ScreenTransitionController::kFullTypeName);
  registry.RegisterComponent<NavigationMenu>(NavigationMenu::kFullTypeName);
}

}  // namespace tiralo
