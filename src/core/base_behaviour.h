#pragma once
// A component base with cached accessors for its object and transform.
#include "engine/scene/component.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"

namespace kelvara::core {

class BaseBehaviour : public engine::Component {
public:
    engine::RectTransform& CachedTransform() {
        if (!transform_) transform_ = &transform();
        return *transform_;
    }
    engine::RectTransform& CachedRectTransform() { return CachedTransform(); }
    engine::SceneObject& CachedSceneObject() {
        if (!object_) object_ = &gameObject();
        return *object_;
    }

private:
    // The component never outlives its object, so plain pointers are safe here.
    engine::RectTransform* transform_ = nullptr;
    engine::SceneObject* object_ = nullptr;
};

}  // namespace kelvara::core
