#pragma once
// Textures and sprites loaded by resource path ("Sprites/PanelRounded"), cached by path so
// every image showing the same file shares one texture.
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/image.h"

namespace engine {

class SpriteAssets {
public:
    // Null (logged once) when the image is missing or unreadable.
    static std::shared_ptr<Texture2D> LoadTexture(std::string_view path);
    // The whole image as a sprite with a 9-slice border in pixels.
    static std::shared_ptr<Sprite> LoadSprite(std::string_view path, SpriteBorder border = {},
                                              float pixelsPerUnit = 100.0f);
    static void Clear();
};

}  // namespace engine
