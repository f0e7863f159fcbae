#pragma once
// SceneObject: a named node of the scene with an active flag, ordered children, a
// RectTransform and components. A parent owns its children and an object owns its
// components; hand out Handle<T> for anything kept beyond the current call.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/rect_transform.h"

namespace engine {

class Scene;

class SceneObject : public Object {
public:
    // Creates an object under `parent` (last sibling), or as a root of the active scene.
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Scene& scene() const { return *scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnable/OnDisable (and a first Awake) down the hierarchy when that changes.
    void SetActive(bool value);

    // Marked by Destroy: still in the hierarchy until the end of the frame.
    bool IsDestroying() const { return destroying_; }
    // Cancelled when the object is destroyed: tasks bound to it stop at their next await.
    CancellationToken destroyCancellationToken();

    // Survives Scene::Unload (a scene reload). Applies to the object's root.
    void DontDestroyOnLoad();
    bool dontDestroyOnLoad() const;

    RectTransform& transform() { return transform_; }
    const RectTransform& transform() const { return transform_; }

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    SceneObject* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* GetChild(int index) const;
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    // children()[i]->activeSelf(), read without touching the child: a walk passes over many
    // hidden children (a hand of cards) at the cost of a byte each.
    bool childActiveSelf(size_t i) const { return childActive_[i] != 0; }
    // Child by slash-separated path of names ("Scroll View/Viewport/Content"), inactive ones
    // included; null if any step is missing.
    SceneObject* Find(std::string_view path) const;
    // Moves the object under `parent` (null: a root) as its last child. With
    // worldPositionStays the world position, rotation and scale are kept.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    bool IsChildOf(const SceneObject* ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // "Root/Child/Grandchild", for log lines.
    std::string Path() const;

    Handle<SceneObject> handle() { return Handle<SceneObject>(this); }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c), {});
        return raw;
    }
    // A component created by its registered type name; null (logged) if the name is unknown.
    Component* AddComponentByName(std::string_view typeName);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first; inactive objects only if asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then up the parent chain.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (includeInactive || o->activeInHierarchy_)
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

private:
    friend class Scene;
    friend class Component;
    friend class RectTransform;
    friend struct ComponentLifecycle;

    SceneObject(Scene& scene, std::string name);
    void Attach(std::unique_ptr<Component> c, std::string typeName);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }

    Scene* scene_;
    std::string name_;
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<char> childActive_;  // each child's activeSelf_, in the order of children_
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform transform_{*this};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool persistent_ = false;
    std::unique_ptr<CancellationSource> destroySource_;
};

// Deferred destruction: the target is marked now and destroyed at the end of the frame
// (OnDisable, then OnDestroy, then removal); handles to it read as null afterwards.
void Destroy(SceneObject* object);
void Destroy(Component* component);

}  // namespace engine
