#pragma once
// MasterCanvas: the root drawing surface of the main scene. Start-up finds the pop-up, the
// bottom menu and the loading overlay under it; sizes are those of its rectangle in canvas units.
#include "core/sole_instance.h"
#include "engine/scene/math.h"

namespace engine {
class Canvas;
}

namespace tiralo {

class MasterCanvas : public kelvara::core::SoleInstance<MasterCanvas> {
public:
    static constexpr const char* kFullTypeName = "TiraloUI.MasterCanvas";

    engine::Canvas* canvas() const;
    // The scaler's reference resolution (1080 x 1920 for the main scene).
    engine::Vector2 ReferenceResolution() const;
    engine::Vector2 Size() const;
    float Width() const { return Size().x; }
    float Height() const { return Size().y; }
};

}  // namespace tiralo
