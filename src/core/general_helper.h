#pragma once
#include <memory>

#include "engine/media/image.h"

namespace kelvara::core {

class GeneralHelper {
public:
    // A sprite of the whole texture, pivot at the centre; null without a texture.
    static std::shared_ptr<engine::Sprite> Texture2DToSprite(
        const std::shared_ptr<engine::Texture2D>& texture, float pixelsPerUnit) {
        if (!texture) return nullptr;
        engine::SpriteRect rect{0, 0, static_cast<float>(texture->width()),
                                static_cast<float>(texture->height())};
        return engine::Sprite::Create(texture, rect, engine::SpritePivot{0.5f, 0.5f}, pixelsPerUnit);
    }
};

}  // namespace kelvara::core
