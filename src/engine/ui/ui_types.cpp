/*
 * Connects the widget classes to the names by which scene and template files refer to them, then
 * installs the layout pass. It is one function that fills the shared TypeRegistry, so it has to
 * run before any file that uses these names is loaded.
 */
#include "engine/ui/ui_types.h"

#include "engine/scene/type_registry.h"
#include "engine/ui/animator.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/effects.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

void RegisterUiTypes() {
    auto& r = TypeRegistry::Instance();
    // The string is the lookup key and is independent of the C++ class name. A class can be
    // renamed freely, but changing a string breaks the files that contain it. A new widget needs
    // its own line here before files can name it; Selectable has none, being present only through
    // its subclasses.
    r.RegisterComponent<Image>("Engine.UI.Image");
    r.RegisterComponent<RawImage>("Engine.UI.RawImage");
    r.RegisterComponent<Text>("Engine.UI.Text");
    r.RegisterComponent<Canvas>("Engine.UI.Canvas");
    r.RegisterComponent<CanvasGroup>("Engine.UI.CanvasGroup");
    r.RegisterComponent<Mask>("Engine.UI.Mask");
    r.RegisterComponent<RectMask2D>("Engine.UI.RectMask2D");
    r.RegisterComponent<Button>("Engine.UI.Button");
    r.RegisterComponent<Toggle>("Engine.UI.Toggle");
    r.RegisterComponent<ToggleGroup>("Engine.UI.ToggleGroup");
    r.RegisterComponent<Slider>("Engine.UI.Slider");
    r.RegisterComponent<InputField>("Engine.UI.InputField");
    r.RegisterComponent<Dropdown>("Engine.UI.Dropdown");
    r.RegisterComponent<ScrollRect>("Engine.UI.ScrollRect");
    r.RegisterComponent<HorizontalLayoutGroup>("Engine.UI.HorizontalLayoutGroup");
    r.RegisterComponent<VerticalLayoutGroup>("Engine.UI.VerticalLayoutGroup");
    r.RegisterComponent<GridLayoutGroup>("Engine.UI.GridLayoutGroup");
    r.RegisterComponent<ContentSizeFitter>("Engine.UI.ContentSizeFitter");
    r.RegisterComponent<LayoutElement>("Engine.UI.LayoutElement");
    r.RegisterComponent<AspectRatioFitter>("Engine.UI.AspectRatioFitter");
    r.RegisterComponent<Shadow>("Engine.UI.Shadow");
    r.RegisterComponent<Outline>("Engine.UI.Outline");
    r.RegisterComponent<ParticleSystem>("Engine.UI.ParticleSystem");
    r.RegisterComponent<Animator>("Engine.UI.Animator");
    // Registration alone does not run layout; without this hook the layout components could be
    // created but would not get their pass.
    LayoutSystem::Hook();
}

}  // namespace engine
