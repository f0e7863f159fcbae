#pragma once
// The settings of one component in a scene or template file ("fields": {...}), with typed
// getters that fall back to a default when the key is missing or has the wrong type (the
// latter is logged). Object references are slash paths, resolved once every object of the
// file exists: "A/B" starts at the file's roots (then the whole scene), "./B" at the
// component's own object and "../B" at its parent. A Fields view lives only during LoadFields.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/math.h"

namespace engine {

class SceneObject;
class Component;

namespace detail {
struct LoadContext;
}

class Fields {
public:
    // `node` is the loader's JSON object; empty views answer every getter with its default.
    Fields() = default;
    Fields(const void* node, const detail::LoadContext* context, SceneObject* self, std::string where);

    bool Has(std::string_view key) const;
    bool IsNull(std::string_view key) const;
    std::vector<std::string> Keys() const;

    bool GetBool(std::string_view key, bool def = false) const;
    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    double GetDouble(std::string_view key, double def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    // "#RRGGBB", "#RRGGBBAA" (and the other HTML notations), or [r, g, b, a] in 0..1.
    Color GetColor(std::string_view key, Color def = Color::white()) const;
    // [x, y] or {"x": .., "y": ..}.
    Vector2 GetVector2(std::string_view key, Vector2 def = {}) const;
    Vector3 GetVector3(std::string_view key, Vector3 def = {}) const;
    std::vector<std::string> GetStrings(std::string_view key) const;
    std::vector<float> GetFloats(std::string_view key) const;
    std::vector<int> GetInts(std::string_view key) const;
    std::vector<Color> GetColors(std::string_view key) const;
    // A nested object, and an array of objects.
    Fields GetObject(std::string_view key) const;
    std::vector<Fields> GetObjects(std::string_view key) const;
    // The value as JSON text (empty if missing), for components with their own readers.
    std::string GetJson(std::string_view key) const;

    // An object by slash path; empty (logged) when the path leads nowhere.
    Handle<SceneObject> GetRef(std::string_view key) const;
    std::vector<Handle<SceneObject>> GetRefs(std::string_view key) const;
    // The first component T on the referenced object.
    template <class T>
    Handle<T> GetRef(std::string_view key) const {
        return ComponentOf<T>(GetRef(key));
    }
    template <class T>
    std::vector<Handle<T>> GetRefs(std::string_view key) const {
        std::vector<Handle<T>> out;
        for (auto& h : GetRefs(key)) out.push_back(ComponentOf<T>(h));
        return out;
    }
    // Resolves a path the same way GetRef does.
    SceneObject* Resolve(std::string_view path) const;

    // Where these fields come from ("Prefabs/X: Root/Child (Type)"), for log lines.
    const std::string& where() const { return where_; }

private:
    template <class T>
    static Handle<T> ComponentOf(const Handle<SceneObject>& h);
    void WrongType(std::string_view key, std::string_view expected) const;

    const void* node_ = nullptr;
    const detail::LoadContext* context_ = nullptr;
    SceneObject* self_ = nullptr;
    std::string where_;
};

}  // namespace engine

#include "engine/scene/scene_object.h"

template <class T>
engine::Handle<T> engine::Fields::ComponentOf(const Handle<SceneObject>& h) {
    if (!h) return {};
    T* t = h->GetComponent<T>();
    if (!t) return {};
    if constexpr (std::is_base_of_v<Object, T>)
        return Handle<T>(t);
    else
        return Handle<T>(t, dynamic_cast<Object*>(t) ? dynamic_cast<Object*>(t)->lifeFlag() : h->lifeFlag());
}
