/*
 * Reads the canvas, the reference resolution and the rectangle anew on each call and stores none
 * of them, so callers should not expect a fixed size.
 */
#include "ui_toolkit/master_canvas.h"

#include "engine/render/graphic.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"

namespace tiralo {

engine::Canvas* MasterCanvas::canvas() const {
    return gameObject().GetComponent<engine::Canvas>();
}

engine::Vector2 MasterCanvas::ReferenceResolution() const {
    return scene().referenceResolution();
}

engine::Vector2 MasterCanvas::Size() const {
    engine::Rect r = transform().rect();
    return {r.width, r.height};
}

}  // namespace tiralo
