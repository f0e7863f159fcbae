/*
 * Computes where an object's rectangle lies, from its anchors, pivot, size, rotation and scale,
 * and converts points between local and world space. Rectangles flow down from the parent: rect()
 * needs the parent's size, localMatrix() needs the parent's rectangle, and worldMatrix()
 * multiplies the local matrices up the chain. The three results are cached against one counter
 * shared by all transforms, so each setter must call Changed() after writing its fields or stale
 * values are returned. Hierarchy calls are passed on to the owning object.
 */
#include "engine/scene/rect_transform.h"

#include <cmath>
#include <numbers>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Matrix2D

Matrix2D Matrix2D::TRS(Vector2 t, float degrees, Vector2 s) {
    // Computed in double and narrowed afterwards, to lose less precision in the conversion to
    // radians.
    double rad = degrees * std::numbers::pi / 180.0;
    float cs = static_cast<float>(std::cos(rad)), sn = static_cast<float>(std::sin(rad));
    // Multiples of 90 degrees come out exact, so rotated layouts don't drift.
    if (std::fmod(degrees, 90.0f) == 0.0f) {
        cs = std::round(cs);
        sn = std::round(sn);
    }
    Matrix2D m;
    // Scales first, then rotates, then moves. (a, b) is where the x axis ends up and (c, d) the y
    // axis: 90 degrees with scale (2, 3) gives a = 0, b = 2, c = -3, d = 0.
    m.a = cs * s.x;
    m.b = sn * s.x;
    m.c = -sn * s.y;
    m.d = cs * s.y;
    m.tx = t.x;
    m.ty = t.y;
    return m;
}

// The product applies o first and this matrix second, so o's translation also passes through this
// matrix's rotation and scale.
Matrix2D Matrix2D::operator*(const Matrix2D& o) const {
    Matrix2D m;
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    return m;
}

Matrix2D Matrix2D::Inverse() const {
    float det = a * d - b * c;
    Matrix2D m;
    // A zero determinant would mean dividing by zero; the returned matrix has all six entries 0,
    // so every point maps to the origin.
    if (det == 0) {
        m.a = m.d = 0;
        return m;
    }
    m.a = d / det;
    m.b = -b / det;
    m.c = -c / det;
    m.d = a / det;
    // Uses the entries just inverted, so these lines must follow them. With scale 2 and tx = 10,
    // m.a is 0.5 and m.tx is -5: x = 2 maps to 14, and back to 0.5 * 14 - 5 = 2.
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    return m;
}

// ---------------------------------------------------------------------------------------------
// Hierarchy shortcuts

RectTransform* RectTransform::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}
int RectTransform::childCount() const {
    return owner_->childCount();
}
RectTransform* RectTransform::GetChild(int index) const {
    SceneObject* c = owner_->GetChild(index);
    return c ? &c->transform() : nullptr;
}
RectTransform* RectTransform::Find(std::string_view path) const {
    SceneObject* c = owner_->Find(path);
    return c ? &c->transform() : nullptr;
}
void RectTransform::SetParent(RectTransform* parent, bool worldPositionStays) {
    // A null parent is handed on as null, not dereferenced.
    owner_->SetParent(parent ? &parent->gameObject() : nullptr, worldPositionStays);
}
int RectTransform::GetSiblingIndex() const {
    return owner_->GetSiblingIndex();
}
void RectTransform::SetSiblingIndex(int index) {
    owner_->SetSiblingIndex(index);
}
void RectTransform::SetAsFirstSibling() {
    owner_->SetAsFirstSibling();
}
void RectTransform::SetAsLastSibling() {
    owner_->SetAsLastSibling();
}

// ---------------------------------------------------------------------------------------------
// Rectangles

void RectTransform::SetOffsetMin(Vector2 v) {
    // Read before anything is written, because offsetMax() is derived from the two fields changed
    // below. With offsetMax 50, pivot 0.5 and v = 10, sizeDelta becomes 40 and anchoredPosition
    // 30, so the upper corner is still 30 + 20 = 50.
    Vector2 max = offsetMax();
    sizeDelta_ = max - v;
    anchoredPosition_ = v + sizeDelta_ * pivot_;
    Changed();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 min = offsetMin();
    sizeDelta_ = v - min;
    anchoredPosition_ = min + sizeDelta_ * pivot_;
    Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    int i = static_cast<int>(axis);
    Vector2 parentSize = parentRect().size();
    // The part of the size that the anchors already supply; sizeDelta holds only the difference.
    // In a parent 800 wide with anchors 0 and 1, asking for 300 stores 300 - 800 = -500.
    float anchored =
        i == 0 ? parentSize.x * (anchorMax_.x - anchorMin_.x) : parentSize.y * (anchorMax_.y - anchorMin_.y);
    (i == 0 ? sizeDelta_.x : sizeDelta_.y) = size - anchored;
    Changed();
}

// A root gets an empty rectangle at the origin: its anchors add nothing, its size is sizeDelta and
// its local position is anchoredPosition.
Rect RectTransform::parentRect() const {
    const RectTransform* p = parent();
    return p ? p->rect() : Rect{};
}

Rect RectTransform::rect() const {
    // The stamps start at 0 and the counter at 1, so the first call computes. Any later change to
    // any transform makes the stamp differ and forces a new computation.
    if (rectAt_ != epoch_) {
        Vector2 parentSize = parentRect().size();
        Vector2 size = parentSize * (anchorMax_ - anchorMin_) + sizeDelta_;
        // The pivot is the local origin, hence the negative corner. A parent of 200 x 100, anchors
        // 0 to 1, sizeDelta (-20, -20) and pivot 0.5 give size 180 x 80 starting at (-90, -40).
        rect_ = Rect(-(size * pivot_), size);
        rectAt_ = epoch_;
    }
    return rect_;
}

Vector2 RectTransform::AnchorReference(const Rect& parent) const {
    // The pivot picks a point between the two anchors. If the parent's x runs from -100 to 100 and
    // the anchors span 0 to 1, pivot 0 refers to -100 and pivot 1 to 100.
    Vector2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
    return parent.position() + parent.size() * anchor;
}

Vector3 RectTransform::localPosition() const {
    Vector2 p = AnchorReference(parentRect()) + anchoredPosition_;
    return {p.x, p.y, z_};
}

void RectTransform::SetLocalPosition(Vector3 p) {
    // Inverse of localPosition(), valid for the current anchors, pivot and parent size: changing
    // those afterwards moves the object again.
    anchoredPosition_ = p.xy() - AnchorReference(parentRect());
    z_ = p.z;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// World placement

Matrix2D RectTransform::localMatrix() const {
    if (localAt_ != epoch_) {
        local_ = Matrix2D::TRS(localPosition().xy(), rotation_, scale_.xy());
        localAt_ = epoch_;
    }
    return local_;
}

// Multiplied from this end up, as always: a parent's own product would round differently.
Matrix2D RectTransform::worldMatrix() const {
    if (worldAt_ != epoch_) {
        Matrix2D m = localMatrix();
        // Each ancestor goes on the left, because it acts after everything below it.
        for (const RectTransform* p = parent(); p; p = p->parent()) m = p->localMatrix() * m;
        world_ = m;
        worldAt_ = epoch_;
    }
    return world_;
}

Vector3 RectTransform::position() const {
    Matrix2D m = worldMatrix();
    float z = 0;
    for (const RectTransform* t = this; t; t = t->parent()) z += t->z_;
    // The translation is the image of the local origin, which is the pivot. Depth is a plain sum
    // up the chain, not affected by scale.
    return {m.tx, m.ty, z};
}

void RectTransform::SetPosition(Vector3 world) {
    const RectTransform* p = parent();
    float parentZ = 0;
    for (const RectTransform* t = p; t; t = t->parent()) parentZ += t->z_;
    // Brings the target into the parent's space, where SetLocalPosition expects it. Under a parent
    // scaled to zero the inverse yields (0, 0), so the object lands on the parent's pivot.
    Vector2 local = p ? p->worldMatrix().Inverse().Apply(world.xy()) : world.xy();
    SetLocalPosition({local.x, local.y, world.z - parentZ});
}

// Adds up the angles without wrapping, so 270 under 180 reads 450; negative scales in the chain
// are not considered.
float RectTransform::rotation() const {
    float r = 0;
    for (const RectTransform* t = this; t; t = t->parent()) r += t->rotation_;
    return r;
}

void RectTransform::SetRotation(float worldDegrees) {
    const RectTransform* p = parent();
    rotation_ = worldDegrees - (p ? p->rotation() : 0.0f);
    Changed();
}

Vector3 RectTransform::lossyScale() const {
    // Multiplies the scales axis by axis and ignores rotation, so under a rotated parent with
    // uneven scale it only approximates the size seen in world space.
    Vector3 s = scale_;
    for (const RectTransform* t = parent(); t; t = t->parent()) s = Vector3::Scale(s, t->scale_);
    return s;
}

std::array<Vector3, 4> RectTransform::LocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin()), Vector3(r.xMin(), r.yMax()), Vector3(r.xMax(), r.yMax()),
            Vector3(r.xMax(), r.yMin())};
}

std::array<Vector3, 4> RectTransform::WorldCorners() const {
    Matrix2D m = worldMatrix();
    // The corners share the pivot's depth, since rotation is only about the view axis.
    float z = position().z;
    auto local = LocalCorners();
    std::array<Vector3, 4> out;
    for (size_t i = 0; i < 4; ++i) {
        Vector2 w = m.Apply(local[i].xy());
        out[i] = {w.x, w.y, z};
    }
    return out;
}

Vector2 RectTransform::WorldToLocal(Vector2 worldPoint) const {
    return worldMatrix().Inverse().Apply(worldPoint);
}
Vector2 RectTransform::LocalToWorld(Vector2 localPoint) const {
    return worldMatrix().Apply(localPoint);
}

Vector3 RectTransform::TransformPoint(Vector3 local) const {
    Vector2 w = LocalToWorld(local.xy());
    return {w.x, w.y, position().z + local.z};
}

Vector3 RectTransform::InverseTransformPoint(Vector3 world) const {
    Vector2 l = WorldToLocal(world.xy());
    return {l.x, l.y, world.z - position().z};
}

// ---------------------------------------------------------------------------------------------
// Screen canvas

void RectTransform::SetScreenCanvas(bool value) {
    screenCanvas_ = value;
    Changed();
    // Runs after the flag is set. Passing false only clears the flag and leaves the last placement
    // as it is.
    if (value) ApplyScreenCanvas();
}

void RectTransform::ApplyScreenCanvas() {
    if (owner_->parent()) return;  // only a root canvas follows the screen
    const Scene& scene = owner_->scene();
    float s = scene.canvasScaleFactor();
    Vector2 screen = scene.screenSize();
    anchorMin_ = anchorMax_ = Vector2::zero();
    pivot_ = {0.5f, 0.5f};
    anchoredPosition_ = screen / 2;
    // Size is divided by s and scale multiplied by it, so together they fill the screen; s must
    // not be zero. For 1920 x 1080 and s = 1.5 the canvas is 1280 x 720 units, centred at (960,
    // 540), and its corners land on (0, 0) and (1920, 1080).
    sizeDelta_ = screen / s;
    rotation_ = 0;
    z_ = 0;
    scale_ = {s, s, 1};
    Changed();
}

}  // namespace engine
