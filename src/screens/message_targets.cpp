/*
 * Finds the object that receives the screens' messages; with neither an application context nor an
 * active scene the result is null.
 */
#include "screens/message_targets.h"

#include "core/app_context.h"

namespace kelvara::screens {

engine::SceneObject* MessageTargetObject() {
    if (auto* context = core::KelvaraAppContext::Instance()) return &context->gameObject();
    engine::Scene* scene = engine::Scene::Active();
    return scene ? scene->Find("AppContext", true) : nullptr;
}

}  // namespace kelvara::screens
