#pragma once
// Small shared helpers: services by type name, templates, whole-file text, HTML colours.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "engine/scene/math.h"
#include "engine/scene/type_registry.h"

namespace engine {
class SceneObject;
}

namespace kelvara::core {

// No class is registered under the name.
class TypeNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The class exists but is not of the asked kind.
class InvalidCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Utility {
public:
    // This desktop build stands in for the phone build, which reports PC.
    static constexpr core::Platform Platform() { return core::Platform::PC; }

    // A new instance of the service class registered under its full dotted name, seen as T.
    template <class T>
    static std::shared_ptr<T> InstantiateTypeByName(std::string_view fullQualifiedName) {
        engine::TypeRegistry::CreateError error = engine::TypeRegistry::CreateError::None;
        auto made = engine::TypeRegistry::Instance().CreateService<T>(fullQualifiedName, &error);
        if (error == engine::TypeRegistry::CreateError::UnknownType)
            throw TypeNotFoundError("Could not find a type named '" + std::string(fullQualifiedName) + "'");
        if (error == engine::TypeRegistry::CreateError::InvalidCast || !made)
            throw InvalidCastError("The type '" + std::string(fullQualifiedName) +
                                   "' is not of the requested kind");
        return made;
    }

    // Copies the template at the resource path, then, in this order: names it, sets its world
    // position and rotation, attaches it under `parent` without keeping the world placement,
    // sets its local position and rotation, and its local scale. Null when the path holds no
    // template.
    static engine::SceneObject* LoadTemplate(std::string_view path, std::string_view name = {},
                                             engine::SceneObject* parent = nullptr,
                                             std::optional<engine::Vector3> position = std::nullopt,
                                             std::optional<float> rotation = std::nullopt,
                                             std::optional<engine::Vector3> scale = std::nullopt,
                                             std::optional<engine::Vector3> localPosition = std::nullopt,
                                             std::optional<float> localRotation = std::nullopt);

    // The whole text of filepath + filename + "." + filetype; empty when there is no such file.
    static std::string ReadFile(const std::string& filepath, const std::string& filename,
                                const std::string& filetype);
    // Replaces that file with `content` (through a temporary file, so it is never half written).
    // Throws std::runtime_error when it cannot be written.
    static void WriteFile(const std::string& filepath, const std::string& filename,
                          const std::string& filetype, std::string_view content);
    static void DeleteFile(const std::string& filepath, const std::string& filename,
                           const std::string& filetype);

    // HTML colour notation with or without the leading "#", or a colour name. A text that
    // does not parse gives transparent black and a warning.
    static engine::Color ConvertFromHex(std::string_view hexValue);
};

}  // namespace kelvara::core
