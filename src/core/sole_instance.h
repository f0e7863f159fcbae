#pragma once
// The two sole-instance bases. SoleInstance<T> is one live T per scene, found on demand;
// SoleInstanceBase<T> is found or created once and survives scene loads.
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace kelvara::core {

template <class T>
class SoleInstance : public engine::Component {
public:
    // The stored instance; when none (or it was destroyed), the first live T in the active
    // scene, which may be none.
    static T* Instance() {
        if (auto* self = instance.Get()) return static_cast<T*>(self);
        engine::Scene* scene = engine::Scene::Active();
        T* found = scene ? scene->FindFirst<T>() : nullptr;
        instance = engine::Handle<SoleInstance<T>>(found);
        return found;
    }
    // The T on the same scene object.
    T* GetInstance() const { return gameObject().template GetComponent<T>(); }

protected:
    // The newest created instance wins, as the derived classes expect.
    SoleInstance() { instance = engine::Handle<SoleInstance<T>>(this); }

    static inline engine::Handle<SoleInstance<T>> instance;
};

// T names itself for the created object: `static constexpr const char* kFullTypeName`.
template <class T>
class SoleInstanceBase : public engine::Component {
public:
    static T* Instance() {
        std::lock_guard<std::mutex> lock(m_Lock);  // released on every path, errors included
        if (T* stored = m_Instance.Get()) return stored;
        engine::Scene* scene = engine::Scene::Active();
        if (!scene) throw std::logic_error(std::string("no active scene for ") + T::kFullTypeName);
        T* found = scene->FindFirst<T>();
        if (!found) {
            engine::SceneObject* object = scene->CreateObject(std::string(T::kFullTypeName) + " (Kelvara)");
            found = object->AddComponent<T>();
            object->DontDestroyOnLoad();
        }
        m_Instance = engine::Handle<T>(found);
        return found;
    }

protected:
    static inline engine::Handle<T> m_Instance;
    static inline std::mutex m_Lock;
};

}  // namespace kelvara::core
