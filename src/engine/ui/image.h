#pragma once
// Image: a sprite (or plain colour) in the rectangle, simple, 9-slice sliced, or filled
// (horizontal, vertical, radial 360). RawImage: a texture with a uv rectangle.
#include <memory>

#include "engine/render/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: Left 0, Right 1. Vertical: Bottom 0, Top 1. Radial 360: Bottom 0, Right 1, Top 2, Left 3.
    enum class Origin { Left = 0, Right = 1 };

    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    Type type() const { return type_; }
    void SetType(Type t) { type_ = t; }
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool v) { fillClockwise_ = v; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool v) { fillCenter_ = v; }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v) { preserveAspect_ = v; }
    // Scales the 9-slice borders (1: a border pixel is one canvas unit).
    float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v) { ppuMultiplier_ = v > 0 ? v : 1; }
    // The sprite's pixel size, for layout.
    void SetNativeSize();

    const Texture2D* mainTexture() const override;
    void PopulateMesh(Mesh& mesh, float pixelScale) override;
    void LoadFields(const Fields& fields) override;

    ILayoutElement* AsLayoutElement() final { return this; }
    float preferredWidth() const override;
    float preferredHeight() const override;

private:
    void Simple(Mesh& mesh, Rect r, Color c) const;
    void Sliced(Mesh& mesh, Rect r, Color c) const;
    void FilledLinear(Mesh& mesh, Rect r, Color c) const;
    void FilledRadial(Mesh& mesh, Rect r, Color c) const;
    // Texture coordinates of the sprite: left, top, right, bottom.
    void SpriteUv(float& u0, float& v0, float& u1, float& v1) const;

    std::shared_ptr<Sprite> sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1;
    bool fillCenter_ = true;
    bool preserveAspect_ = false;
    float ppuMultiplier_ = 1;
};

class RawImage : public Graphic {
public:
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture2D> t) { texture_ = std::move(t); }
    Rect uvRect() const { return uvRect_; }  // (0, 0) bottom-left of the texture
    void SetUvRect(Rect r) { uvRect_ = r; }

    const Texture2D* mainTexture() const override { return texture_.get(); }
    void PopulateMesh(Mesh& mesh, float pixelScale) override;
    void LoadFields(const Fields& fields) override;

private:
    std::shared_ptr<Texture2D> texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace engine
