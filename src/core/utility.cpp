/*
 * Reads, writes and deletes whole files, sets up copies of scene templates and turns HTML colour
 * text into colours. The functions share no state, and the three file functions build their path
 * in the same way. They report failure differently: a failed write throws, a file that cannot be
 * opened reads as empty, a failed delete is silent, and a template that cannot be copied gives
 * null.
 */
#include "core/utility.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/scene/html_colors.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"

namespace kelvara::core {
namespace fs = std::filesystem;

namespace {
// Joins the parts as they are, so filepath must bring its own separator: "saves/", "slot1" and
// "json" give saves/slot1.json, while "saves" would give savesslot1.json.
std::string FullPath(const std::string& filepath, const std::string& filename, const std::string& filetype) {
    return filepath + filename + "." + filetype;
}
}  // namespace

std::string Utility::ReadFile(const std::string& filepath, const std::string& filename,
                              const std::string& filetype) {
    std::ifstream in(FullPath(filepath, filename, filetype), std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Utility::WriteFile(const std::string& filepath, const std::string& filename, const std::string& filetype,
                        std::string_view content) {
    const fs::path target = FullPath(filepath, filename, filetype);
    if (!engine::files::WriteAllAtomic(target, content))
        throw std::runtime_error("Cannot write " + target.string());
}

void Utility::DeleteFile(const std::string& filepath, const std::string& filename,
                         const std::string& filetype) {
    // With an error_code, remove reports problems through it instead of throwing. The code is then
    // dropped, so a missing file or a failed delete goes unnoticed by the caller.
    std::error_code error;
    fs::remove(FullPath(filepath, filename, filetype), error);
}

engine::SceneObject* Utility::LoadTemplate(std::string_view path, std::string_view name,
                                           engine::SceneObject* parent,
                                           std::optional<engine::Vector3> position,
                                           std::optional<float> rotation,
                                           std::optional<engine::Vector3> scale,
                                           std::optional<engine::Vector3> localPosition,
                                           std::optional<float> localRotation) {
    engine::SceneObject* copy = engine::Resources::Instantiate(path);
    if (!copy) return nullptr;
    if (!name.empty()) copy->SetName(std::string(name));
    if (position) copy->transform().SetPosition(*position);
    if (rotation) copy->transform().SetRotation(*rotation);
    // The position and rotation above were set before this attach, which does not keep the world
    // placement. To place a copy relative to its parent, pass localPosition and localRotation,
    // which are applied afterwards.
    if (parent) copy->SetParent(parent, false);
    if (localPosition) copy->transform().SetLocalPosition(*localPosition);
    if (localRotation) copy->transform().SetLocalRotation(*localRotation);
    if (scale) copy->transform().SetLocalScale(*scale);
    return copy;
}

engine::Color Utility::ConvertFromHex(std::string_view hexValue) {
    std::optional<engine::HtmlRgba> parsed;
    if (!hexValue.empty() && hexValue.front() == '#') {
        parsed = engine::ParseHtmlColorBytes(hexValue);
    } else {
        parsed = engine::ParseHtmlColorBytes("#" + std::string(hexValue));
        // Prefixing a colour name with "#" never parses; names are accepted as written.
        if (!parsed) parsed = engine::ParseHtmlColorBytes(hexValue);
    }
    if (!parsed) {
        engine::Log::Warning("ConvertFromHex: not a colour: \"" + std::string(hexValue) + "\"");
        return engine::Color::clear();
    }
    // Scales bytes to the range 0 to 1: "FF8000" is tried as "#FF8000", and its 255, 128, 0 become
    // 1.0, about 0.502 and 0.0.
    return {parsed->r / 255.0f, parsed->g / 255.0f, parsed->b / 255.0f, parsed->a / 255.0f};
}

}  // namespace kelvara::core
