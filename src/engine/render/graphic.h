#pragma once
// What the renderer and the raycaster know of the UI: graphics that build a mesh in their
// rectangle, opacity groups, masks and sorting canvases. The widgets live in engine/ui.
#include <memory>
#include <vector>

#include "engine/media/image.h"
#include "engine/scene/component.h"
#include "engine/scene/math.h"

namespace engine {

class SceneObject;

struct UIVertex {
    Vector2 position;  // the RectTransform's local space, y up
    Color color = Color::white();
    Vector2 uv;  // texture coordinates, (0, 0) top-left of the texture
};

struct Mesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    int AddVertex(Vector2 p, Color c, Vector2 uv) {
        vertices.push_back({p, c, uv});
        return static_cast<int>(vertices.size()) - 1;
    }
    void AddTriangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
    // An axis-aligned quad; uvMin is the texture coordinate at the bottom-left corner.
    void AddQuad(Vector2 min, Vector2 max, Color c, Vector2 uvMin = {0, 1}, Vector2 uvMax = {1, 0});
};

// Changes a graphic's mesh after it is built (outlines, shadows), from the same object.
class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(Mesh& mesh) = 0;
};

// Base of everything drawn: images, texts, particles.
class Graphic : public Component {
public:
    Color color() const { return color_; }
    virtual void SetColor(Color c) { color_ = c; }
    // A second colour multiplied in, for state transitions (button tints), so tweens of
    // `color` and transitions never fight.
    Color tintColor() const { return tint_; }
    void SetTintColor(Color c) { tint_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    // Null draws plain colour.
    virtual const Texture2D* mainTexture() const { return nullptr; }
    // Builds the mesh in local rect space. pixelScale: output pixels per local unit.
    virtual void PopulateMesh(Mesh& mesh, float pixelScale) = 0;
    // Whether a screen point (pixels, y up) hits this graphic; inside the rect by default.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint) const;

    void LoadFields(const Fields& fields) override;
    DrawRole drawRole() const final { return DrawRole::Graphic; }

private:
    Color color_ = Color::white();
    Color tint_ = Color::white();
    bool raycastTarget_ = true;
};

// Opacity and input of a subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void LoadFields(const Fields& fields) override;
    DrawRole drawRole() const final { return DrawRole::CanvasGroup; }

    // The product of the alphas of the groups over this object (up to one that ignores its parents).
    static float AlphaOf(const SceneObject& object);
    // Whether the groups over this object let its controls be used.
    static bool InteractableOf(const SceneObject& object);
    static bool BlocksRaycastsOf(const SceneObject& object);
};

// A canvas with its own sorting order draws (and catches input) above lower orders.
class Canvas : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;

    void LoadFields(const Fields& fields) override;
    DrawRole drawRole() const final { return DrawRole::Canvas; }
};

// Clips its children to its rectangle (a rotated mask clips by its bounding box). Mask also
// draws its own graphic unless showMaskGraphic is off; RectMask2D only clips.
class Mask : public Component {
public:
    bool showMaskGraphic = true;
    void LoadFields(const Fields& fields) override;
    DrawRole drawRole() const final { return DrawRole::Mask; }
};

class RectMask2D : public Component {
public:
    void LoadFields(const Fields& fields) override;
    DrawRole drawRole() const final { return DrawRole::RectMask2D; }
};

// While its object moves on screen, its graphics and those under it are drawn from one
// texture of them (drawn again only when they change), so something that moves costs one
// textured quad instead of its pieces. At rest, and where a piece has its own opacity or
// clipping, the pieces are drawn as they are.
class CachedGroup : public Component {
public:
    DrawRole drawRole() const final { return DrawRole::CachedGroup; }
    // Whether the object's place, turn or size on screen changed in this frame's update.
    bool moving() const { return moving_; }
    // How many times its texture was drawn (once, and again for each change of the pieces).
    int64_t facesDrawn() const;
    // The drawing's own record of the texture (what it was drawn from).
    struct Face;
    std::shared_ptr<Face>& face() const { return face_; }

protected:
    void LateUpdate() override;

private:
    float last_[6] = {};
    bool seen_ = false;
    bool moving_ = false;
    mutable std::shared_ptr<Face> face_;
};

// One graphic in draw order with what the objects above it say.
struct DrawItem {
    Graphic* graphic = nullptr;
    float alpha = 1;             // canvas groups' alpha
    bool blocksRaycasts = true;  // canvas groups
    bool clipped = false;
    Rect clip;                // screen pixels, y up
    bool maskHidden = false;  // a Mask with showMaskGraphic off: clips, not drawn
    const CachedGroup* group = nullptr;  // the outermost moving cached group it lies in
};

// Every live graphic of the scene, back to front: canvases by sorting order, then hierarchy
// order (parents before children, siblings by index).
std::vector<DrawItem> CollectDrawItems(const class Scene& scene);

// The screen-space (y-up) bounding box of an object's rectangle.
Rect ScreenBounds(const SceneObject& object);

// Colour of a vertex as drawn: straight alpha, 8 bits a channel.
Color32 ToColor32(Color c);

}  // namespace engine
