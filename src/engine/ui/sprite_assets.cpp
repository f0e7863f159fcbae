/*
 * Loads images by resource path and wraps them as sprites. LoadSprite goes through LoadTexture,
 * which keeps its results in one process-wide map until Clear empties it. The map is not locked,
 * so calls must not overlap on different threads.
 */
#include "engine/ui/sprite_assets.h"

#include <map>

#include "engine/scene/resources.h"
#include "engine/services/log.h"

namespace engine {

namespace {
// The transparent comparator std::less<> lets find take a string_view without building a string
// for each lookup.
std::map<std::string, std::shared_ptr<Texture2D>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> cache;
    return cache;
}
}  // namespace

std::shared_ptr<Texture2D> SpriteAssets::LoadTexture(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    std::shared_ptr<Texture2D> tex;
    if (auto bytes = Resources::LoadImageBytes(path)) tex = Texture2D::Decode(*bytes);
    if (!tex) Log::Warning("Sprite not found or unreadable: " + std::string(path));
    // A null result is stored as well, so a missing file is neither read nor warned about again
    // until Clear.
    cache.emplace(std::string(path), tex);
    return tex;
}

std::shared_ptr<Sprite> SpriteAssets::LoadSprite(std::string_view path, SpriteBorder border,
                                                 float pixelsPerUnit) {
    auto tex = LoadTexture(path);
    if (!tex) return nullptr;
    return Sprite::Create(
        tex, SpriteRect{0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())},
        SpritePivot{}, pixelsPerUnit, border);
}

void SpriteAssets::Clear() {
    // Drops only the cache's own references; textures still held elsewhere through a shared_ptr
    // stay alive.
    Cache().clear();
}

}  // namespace engine
