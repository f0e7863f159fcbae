#pragma once
// The resource loader: assets under the resource root, addressed by a path without extension
// ("Configs/GeneralConfig", "Prefabs/CardHandItem"). Scenes and templates are JSON trees:
//   { "name": "...", "active": true,
//     "rect": { "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//               "anchoredPosition": [x, y], "sizeDelta": [w, h]  |  "offsetMin": [..], "offsetMax": [..],
//               "z": 0, "rotation": degrees, "scale": s | [x, y] | [x, y, z],
//               "screenCanvas": true (a root canvas that covers the screen in canvas units) },
//     "components": [ { "type": "<registered name>", "enabled": true, "fields": { ... } } ],
//     "children": [ ... ] }
// A node may instead say "prefab": "<path>" to place a template there (name, active, rect,
// extra components and children in the node apply on top). A scene file holds
// { "roots": [ ... ] } or a single root node. Failures are logged and give no result.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;
class Scene;
namespace detail {
struct PrefabAccess;
}

// A parsed template, ready to be instantiated many times.
class Prefab {
public:
    ~Prefab();
    const std::string& path() const { return path_; }

private:
    friend class Resources;
    friend struct detail::PrefabAccess;
    struct Impl;
    Prefab(std::string path, std::unique_ptr<Impl> impl);
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

class Resources {
public:
    // Default: "resources" next to the executable.
    static void SetRoot(std::filesystem::path root);
    static std::filesystem::path Root();

    // The file of a resource path: the path as given if it names a file, else the path with
    // the first of `extensions` that exists.
    static std::optional<std::filesystem::path> Find(std::string_view path,
                                                     const std::vector<std::string>& extensions);
    static bool Exists(std::string_view path);  // any known extension

    // Text assets: ".json", then ".txt".
    static std::optional<std::string> LoadText(std::string_view path);
    // Raw bytes of images (".png", ".jpg", ".jpeg") and sounds (".wav", ".ogg").
    static std::optional<std::vector<uint8_t>> LoadImageBytes(std::string_view path);
    static std::optional<std::vector<uint8_t>> LoadSoundBytes(std::string_view path);
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path,
                                                         const std::vector<std::string>& extensions);

    // Builds the scene file's roots into `scene` (the active scene if null), after the roots
    // already there. Returns false (logged) if the file is missing or not a scene.
    static bool LoadScene(std::string_view path, Scene* scene = nullptr);
    // A parsed template (cached by path); null (logged) when missing or broken.
    static std::shared_ptr<const Prefab> LoadPrefab(std::string_view path);
    // A new copy of the template as the last child of `parent` (a root of the active scene if
    // null). Awake/OnEnable run once it is placed. Null (logged) on failure.
    static SceneObject* Instantiate(std::string_view path, SceneObject* parent = nullptr);
    static SceneObject* Instantiate(const Prefab& prefab, SceneObject* parent = nullptr);
    // Builds a tree from JSON text (for tests and tools); `where` names it in log lines.
    static SceneObject* InstantiateJson(std::string_view json, SceneObject* parent = nullptr,
                                        std::string_view where = "json");

    static void ClearCache();
};

}  // namespace engine
