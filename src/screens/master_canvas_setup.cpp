/*
 * Sets up the parts under the master canvas in a fixed sequence and ends by showing the loading
 * bar; with no canvas it reports false instead.
 */
#include "screens/master_canvas_setup.h"

#include <stdexcept>
#include <string>

#include "engine/scene/scene_object.h"
#include "notifications/pop_up.h"
#include "screens/ui_loading_overlay.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/navigation_menu.h"

namespace kelvara::screens {

namespace {

// A missing object and a missing component end in the same exception, whose text names the type
// and path, so callers get a valid reference.
template <class T>
T& Part(engine::SceneObject& canvas, const char* path) {
    engine::SceneObject* o = canvas.Find(path);
    T* t = o ? o->GetComponent<T>() : nullptr;
    if (!t) throw std::runtime_error(std::string("No ") + T::kFullTypeName + " at MasterCanvas/" + path);
    return *t;
}

}  // namespace

bool InitMasterCanvas() {
    auto* master = tiralo::MasterCanvas::Instance();
    if (!master) return false;
    engine::SceneObject& canvas = master->gameObject();
    Part<notifications::PopUp>(canvas, "PopUpCanvas/PopUp").Init();
    Part<tiralo::NavigationMenu>(canvas, "BottomNavigationMenu").Init();
    Part<UILoadingOverlay>(canvas, "LoadBarCanvas").Init();
    UILoadingOverlay::Instance()->ShowLoadBar();
    return true;
}

}  // namespace kelvara::screens
