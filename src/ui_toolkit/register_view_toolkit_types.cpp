/*
 * Registers the screen-level components in the shared registry, each under its own kFullTypeName;
 * RegisterUiToolkitTypes calls this after its own entries.
 */
#include "ui_toolkit/register_view_toolkit_types.h"

#include "engine/scene/type_registry.h"
#include "ui_toolkit/circular_chart.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/navigation_menu.h"
#include "ui_toolkit/progress_indicators.h"
#include "ui_toolkit/screen_transition_controller.h"
#include "ui_toolkit/tabs_controller.h"

namespace tiralo {

void RegisterViewToolkitTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<MasterCanvas>(MasterCanvas::kFullTypeName);
    registry.RegisterComponent<ScreenTransitionController>(ScreenTransitionController::kFullTypeName);
    registry.RegisterComponent<NavigationMenu>(NavigationMenu::kFullTypeName);
    registry.RegisterComponent<TabsController>(TabsController::kFullTypeName);
    // Tab buttons, galleries and chart items have entries of their own, so that scene files can
    // name them directly. A new component needs its own line here, and a changed kFullTypeName
    // needs the same change in the scene files that use it.
    registry.RegisterComponent<TabElement>(TabElement::kFullTypeName);
    registry.RegisterComponent<CardsGallery>(CardsGallery::kFullTypeName);
    registry.RegisterComponent<CircularChart>(CircularChart::kFullTypeName);
    registry.RegisterComponent<CircularChartItem>(CircularChartItem::kFullTypeName);
    registry.RegisterComponent<ProgressBar>(ProgressBar::kFullTypeName);
    registry.RegisterComponent<CircularProcessIndicator>(CircularProcessIndicator::kFullTypeName);
    registry.RegisterComponent<CircularProgressIndicator>(CircularProgressIndicator::kFullTypeName);
    registry.RegisterComponent<NumberLine>(NumberLine::kFullTypeName);
}

}  // namespace tiralo
