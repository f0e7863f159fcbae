#pragma once
// Internal to the scene library: what a Fields view needs to resolve object paths.
#include <string>
#include <vector>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::detail {

struct LoadContext {
    Scene* scene = nullptr;
    std::string file;                 // resource path, for log lines
    std::vector<SceneObject*> roots;  // the tops of this file's tree(s)
};

}  // namespace engine::detail
