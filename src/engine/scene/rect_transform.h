#pragma once
// RectTransform: the placement of a scene object inside its parent's rectangle.
//
// anchorMin/anchorMax are fractions of the parent's rectangle; the object's own rectangle is
// the anchored area grown by sizeDelta, placed so that its pivot sits at anchoredPosition from
// the anchor reference point. offsetMin/offsetMax are the lower-left and upper-right corners
// relative to the anchor corners:
//   offsetMin = anchoredPosition - sizeDelta * pivot
//   offsetMax = anchoredPosition + sizeDelta * (1 - pivot)
// localPosition is the pivot relative to the parent's pivot; rotation is in degrees about the
// view axis (counter-clockwise positive); world space is screen pixels, y up.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/scene/math.h"

namespace engine {

class SceneObject;

// 2-D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Matrix2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix2D TRS(Vector2 t, float degrees, Vector2 s);
    Matrix2D operator*(const Matrix2D& o) const;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Matrix2D Inverse() const;  // identity-safe: a singular matrix (zero scale) maps to the origin
};

enum class RectAxis { Horizontal = 0, Vertical = 1 };

class RectTransform {
public:
    explicit RectTransform(SceneObject& owner) : owner_(&owner) {}
    RectTransform(const RectTransform&) = delete;
    RectTransform& operator=(const RectTransform&) = delete;

    SceneObject& gameObject() const { return *owner_; }
    RectTransform* parent() const;

    // Hierarchy shortcuts (the object holds the hierarchy).
    int childCount() const;
    RectTransform* GetChild(int index) const;
    RectTransform* Find(std::string_view path) const;
    void SetParent(RectTransform* parent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    Vector3 anchoredPosition3D() const { return {anchoredPosition_.x, anchoredPosition_.y, z_}; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 offsetMin() const { return anchoredPosition_ - sizeDelta_ * pivot_; }
    Vector2 offsetMax() const { return anchoredPosition_ + sizeDelta_ * (Vector2::one() - pivot_); }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v, Changed(); }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v, Changed(); }
    // Moves the rectangle around the pivot point (anchoredPosition is kept).
    void SetPivot(Vector2 v) { pivot_ = v, Changed(); }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v, Changed(); }
    void SetAnchoredPosition3D(Vector3 v) {
        anchoredPosition_ = v.xy();
        z_ = v.z;
        Changed();
    }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v, Changed(); }
    // Each keeps the opposite corner where it is.
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Sets the size along one axis, keeping the anchors and the pivot point.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);

    // The own rectangle in local space (relative to the pivot).
    Rect rect() const;
    // The parent's rectangle in the parent's local space (the screen for a root).
    Rect parentRect() const;

    Vector3 localPosition() const;
    void SetLocalPosition(Vector3 p);
    float localRotation() const { return rotation_; }  // degrees
    void SetLocalRotation(float degrees) { rotation_ = degrees, Changed(); }
    Vector3 localEulerAngles() const { return {0, 0, rotation_}; }
    void SetLocalEulerAngles(Vector3 e) { rotation_ = e.z, Changed(); }
    Vector3 localScale() const { return scale_; }
    void SetLocalScale(Vector3 s) { scale_ = s, Changed(); }

    // World placement through the parent chain.
    Vector3 position() const;
    void SetPosition(Vector3 worldPosition);
    float rotation() const;  // degrees
    void SetRotation(float worldDegrees);
    Vector3 eulerAngles() const { return {0, 0, rotation()}; }
    void SetEulerAngles(Vector3 e) { SetRotation(e.z); }
    Vector3 lossyScale() const;

    Matrix2D localMatrix() const;
    Matrix2D worldMatrix() const;  // local rect space -> world (screen pixels)

    // Corners of rect() in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> WorldCorners() const;
    std::array<Vector3, 4> LocalCorners() const;
    Vector2 WorldToLocal(Vector2 worldPoint) const;
    Vector2 LocalToWorld(Vector2 localPoint) const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    bool ContainsWorldPoint(Vector2 worldPoint) const { return rect().Contains(WorldToLocal(worldPoint)); }

    // A root canvas driven by the screen: it covers the screen, scaled from the scene's
    // reference resolution (see Scene::SetScreenSize).
    void SetScreenCanvas(bool value);
    bool isScreenCanvas() const { return screenCanvas_; }

private:
    friend class Scene;
    friend class SceneObject;
    // Any change of a placement or of the hierarchy: every cached rectangle and matrix below
    // is stale from then on (a parent's change moves its children too).
    static void Changed() { ++epoch_; }
    void ApplyScreenCanvas();
    Vector2 AnchorReference(const Rect& parent) const;

    SceneObject* owner_;
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100, 100};
    float z_ = 0;
    float rotation_ = 0;
    Vector3 scale_{1, 1, 1};
    bool screenCanvas_ = false;
    // Drawing, layout and hit tests ask for these many times a frame, each walking up the
    // parents; kept until the next change anywhere.
    static inline std::uint64_t epoch_ = 1;
    mutable std::uint64_t rectAt_ = 0, localAt_ = 0, worldAt_ = 0;
    mutable Rect rect_;
    mutable Matrix2D local_, world_;
};

}  // namespace engine
