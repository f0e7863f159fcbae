#pragma once
// Helpers on scene objects and rectangles.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"

namespace kelvara::core {

class Extensions {
public:
    // The child at the slash-separated path below `owner`, or null.
    static engine::SceneObject* GetChild(const engine::SceneObject& owner, std::string_view path) {
        return owner.Find(path);
    }
    // The T on the child at that path. The child has to exist (a scene error otherwise);
    // null when it has no T.
    template <class T>
    static T* GetChild(const engine::SceneObject& owner, std::string_view path) {
        engine::SceneObject* child = owner.Find(path);
        if (!child) throw std::runtime_error("No child \"" + std::string(path) + "\" below " + owner.Path());
        return child->GetComponent<T>();
    }

    static void SetLeft(engine::RectTransform& rect, float left) {
        rect.SetOffsetMin({left, rect.offsetMin().y});
    }
    static void SetRight(engine::RectTransform& rect, float right) {
        rect.SetOffsetMax({-right, rect.offsetMax().y});
    }
    static void SetTop(engine::RectTransform& rect, float top) {
        rect.SetOffsetMax({rect.offsetMax().x, -top});
    }
    static void SetBottom(engine::RectTransform& rect, float bottom) {
        rect.SetOffsetMin({rect.offsetMin().x, bottom});
    }
};

}  // namespace kelvara::core
