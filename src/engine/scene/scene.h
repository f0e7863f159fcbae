#pragma once
// Scene: the root objects, the per-frame calls of live components and the deferred destroys.
// The program has one active scene; tests may make their own (the newest one is active).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/scene/scene_object.h"

namespace engine {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene new objects go to; null when none exists.
    static Scene* Active();
    void MakeActive();

    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);

    const std::vector<std::unique_ptr<SceneObject>>& rootObjects() const { return roots_; }

    // First object with this name, depth first over the roots in order. A name with slashes is
    // a path whose first step is a root's name. Inactive objects only if asked.
    SceneObject* Find(std::string_view nameOrPath, bool includeInactive = false) const;
    // First live (not being destroyed) component of type T.
    template <class T>
    T* FindFirst(bool includeInactive = false) const {
        for (auto& r : roots_)
            if (T* t = FindFirstIn<T>(*r, includeInactive)) return t;
        return nullptr;
    }
    // Every component of type T, roots in order, depth first.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_) {
            auto part = r->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // One frame: Start for new components, then Update; LateUpdate; then the deferred
    // destroys. Hook() puts them into the frame loop's phases.
    void Update();
    void LateUpdate();
    void EndOfFrame();
    void Hook();
    void Unhook();

    // Destroys every root not marked DontDestroyOnLoad, at once (a scene reload).
    void Unload();
    // Unload, then build the scene file again (Resources::LoadScene); false if that fails.
    bool Reload(std::string_view scenePath);
    // The scene file first built into this scene (Resources::LoadScene), empty if none.
    const std::string& path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    // Reloads the scene file at the end of this frame, after the deferred destroys, so that no
    // caller is torn down under its own feet. A hooked scene answers Application::ReloadScene.
    void RequestReload() { reloadRequested_ = true; }
    bool IsReloadRequested() const { return reloadRequested_; }
    // Destroys an object now, with OnDisable/OnDestroy. For loaders and teardown; components
    // should use Destroy().
    void DestroyImmediate(SceneObject* object);

    // Canvas units: screen canvases are scaled from the reference resolution to the screen,
    // matching the width (0), the height (1) or a blend of both.
    void SetScreenSize(Vector2 pixels);
    Vector2 screenSize() const { return screenSize_; }
    void SetReferenceResolution(Vector2 size);
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetMatchWidthOrHeight(float match);
    float matchWidthOrHeight() const { return match_; }
    float canvasScaleFactor() const;

    size_t enabledComponentCount() const;

private:
    friend class SceneObject;
    friend class Component;
    friend class RectTransform;
    friend struct ComponentLifecycle;
    friend void Destroy(SceneObject*);
    friend void Destroy(Component*);

    template <class T>
    static T* FindFirstIn(const SceneObject& o, bool includeInactive) {
        if (o.IsDestroying() || (!includeInactive && !o.activeInHierarchy())) return nullptr;
        for (auto& c : o.components())
            if (!c->IsDestroying())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        for (auto& ch : o.children())
            if (T* t = FindFirstIn<T>(*ch, includeInactive)) return t;
        return nullptr;
    }

    void AddEnabled(Component* c);
    void RemoveEnabled(Component* c);
    void Compact();
    void ApplyScreenCanvases();

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<Component*> enabled_;
    size_t enabledNulls_ = 0;
    int iterating_ = 0;
    std::vector<Handle<SceneObject>> pendingObjects_;
    std::vector<Handle<Component>> pendingComponents_;
    std::vector<int> hooks_;
    std::string path_;
    bool reloadRequested_ = false;
    Vector2 screenSize_{1080, 1920};
    Vector2 referenceResolution_{1080, 1920};
    float match_ = 0;
};

}  // namespace engine
