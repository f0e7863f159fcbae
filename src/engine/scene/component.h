#pragma once
// Component: behaviour attached to a scene object. The scene calls the lifecycle in this
// order: Awake (when added to an object active in the hierarchy, else on its first
// activation), OnEnable, Start (before the first Update), Update and LateUpdate each frame,
// OnDisable (when disabled, deactivated or destroyed), OnDestroy (once, if it was awake).
#include <string>
#include <string_view>

#include "engine/scene/handle.h"

namespace engine {

class SceneObject;
class RectTransform;
class Scene;
class Fields;
class IMeshModifier;
class ILayoutElement;

// What the drawing pass looks for on every object, each frame: told without a cast.
enum class DrawRole : unsigned char { None, Graphic, CanvasGroup, Canvas, Mask, RectMask2D, CachedGroup };
// What the layout pass looks for on every object, twice a frame: told without a cast too.
enum class LayoutRole : unsigned char { None, Element, Group, SizeFitter, AspectFitter };

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& gameObject() const { return *object_; }
    RectTransform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    // Marked by Destroy; removed at the end of the frame.
    bool IsDestroying() const { return destroying_; }
    // OnDestroy has run (it awaits removal).
    bool IsDestroyed() const { return destroyed_; }

    // The mesh effect this component is, if it is one: asked for every graphic drawn, so
    // without a cast.
    virtual IMeshModifier* AsMeshModifier() { return nullptr; }
    virtual DrawRole drawRole() const { return DrawRole::None; }
    virtual LayoutRole layoutRole() const { return LayoutRole::None; }
    // The sizes it reports to layout, if it reports any.
    virtual ILayoutElement* AsLayoutElement() { return nullptr; }

    // The name it was registered under (empty for components added by C++ type only).
    const std::string& typeName() const { return typeName_; }

    Handle<Component> handle() { return Handle<Component>(this); }
    // A handle to this component seen through one of its interfaces.
    template <class I>
    Handle<I> HandleAs(I* self) {
        return Handle<I>(self, lifeFlag());
    }

    // Reads the component's settings from a scene or template file. Called once, after every
    // object of the file exists (so references resolve) and before Awake.
    virtual void LoadFields(const Fields& fields);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;
    friend struct ComponentLifecycle;

    SceneObject* object_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledState_ = false;  // OnEnable ran without a matching OnDisable
    bool started_ = false;
    bool destroying_ = false;
    bool destroyed_ = false;  // OnDestroy ran
    long listIndex_ = -1;     // slot in the scene's list of enabled components
};

}  // namespace engine
