#pragma once
// Internal to the scene library: the one place that drives component callbacks.
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace engine {

struct ComponentLifecycle {
    static void Call(Component* c, void (Component::*fn)(), const char* what);
    static void EnsureAwake(Component* c);
    static void Enable(Component* c);
    static void Disable(Component* c);
    // OnDisable (if enabled) and OnDestroy (if it was awake); the component stays in place.
    static void Finish(Component* c);
    static void Start(Component* c);
    static void Update(Component* c) { Call(c, &Component::Update, "Update"); }
    static void LateUpdate(Component* c) { Call(c, &Component::LateUpdate, "LateUpdate"); }

    static void ActivateTree(SceneObject* o);
    static void DeactivateTree(SceneObject* o);
    static void MarkTree(SceneObject* o);
    static void CancelTree(SceneObject* o);
    static void FinishTree(SceneObject* o);
    static void DestroyLater(SceneObject* o);
    static void DestroyLater(Component* c);
};

}  // namespace engine
