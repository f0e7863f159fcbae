/*
 * Turns a sprite or a texture into quads and triangles that fill the object's rectangle.
 * PopulateMesh() takes the rectangle, may narrow it to the sprite's proportions, and hands it to
 * one builder for the plain, nine-patch, straight-fill or radial-fill shape. The builders start
 * from the texture coordinates of SpriteUv() and flip them vertically, because the canvas grows
 * upward while texture rows grow downward. LoadFields() changes the settings by field name, and
 * the next mesh build reads them.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/fields.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/sprite_assets.h"

namespace engine {

void Image::SetFillAmount(float v) {
    fillAmount_ = std::clamp(v, 0.0f, 1.0f);
}

const Texture2D* Image::mainTexture() const {
    return sprite_ ? sprite_->texture().get() : nullptr;
}

// Divides the sprite's pixel rectangle by the texture size: x 64 and width 32 in a 256-pixel-wide
// texture give u0 0.25 and u1 0.375. Without a sprite, or with a texture of no size, the full 0 to
// 1 range stands, so callers get usable values and nothing divides by zero.
void Image::SpriteUv(float& u0, float& v0, float& u1, float& v1) const {
    u0 = v0 = 0;
    u1 = v1 = 1;
    if (!sprite_ || !sprite_->texture()) return;
    const auto& t = *sprite_->texture();
    if (t.width() <= 0 || t.height() <= 0) return;
    const SpriteRect& r = sprite_->rect();
    u0 = r.x / t.width();
    u1 = (r.x + r.width) / t.width();
    v0 = r.y / t.height();
    v1 = (r.y + r.height) / t.height();
}

void Image::SetNativeSize() {
    if (!sprite_) return;
    transform().SetSizeDelta({sprite_->rect().width, sprite_->rect().height});
}

float Image::preferredWidth() const {
    return sprite_ ? sprite_->rect().width : 0;
}
float Image::preferredHeight() const {
    return sprite_ ? sprite_->rect().height : 0;
}

void Image::PopulateMesh(Mesh& mesh, float) {
    Rect r = transform().rect();
    Color c = color();
    if (r.width <= 0 || r.height <= 0) return;
    // Fits the largest centred rectangle of the sprite's proportions. A square sprite in a 200 by
    // 100 rectangle has aspect 1, so the width drops to 100 and x moves right by 50. Sliced images
    // are left out: they are built to stretch between their borders.
    if (preserveAspect_ && sprite_ && sprite_->rect().height > 0 && type_ != Type::Sliced) {
        float aspect = sprite_->rect().width / sprite_->rect().height;
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    switch (type_) {
        case Type::Simple:
            Simple(mesh, r, c);
            break;
        case Type::Sliced:
            if (sprite_ && !sprite_->border().IsZero())
                Sliced(mesh, r, c);
            else
                Simple(mesh, r, c);
            break;
        case Type::Filled:
            if (fillAmount_ <= 0) return;
            if (fillMethod_ == FillMethod::Radial360)
                FilledRadial(mesh, r, c);
            else
                FilledLinear(mesh, r, c);
            break;
    }
}

void Image::Simple(Mesh& mesh, Rect r, Color c) const {
    float u0, v0, u1, v1;
    SpriteUv(u0, v0, u1, v1);
    mesh.AddQuad(r.min(), r.max(), c, {u0, v1}, {u1, v0});
}

void Image::Sliced(Mesh& mesh, Rect r, Color c) const {
    float u0, v0, u1, v1;
    SpriteUv(u0, v0, u1, v1);
    const SpriteBorder& b = sprite_->border();
    const SpriteRect& sr = sprite_->rect();
    // Borders in canvas units: one sprite pixel per unit at 100 pixels a unit.
    float k = (100.0f / sprite_->pixelsPerUnit()) / ppuMultiplier_;
    float l = b.left * k, rt = b.right * k, t = b.top * k, bt = b.bottom * k;
    // A rectangle smaller than its borders shrinks all four by one factor, so round corners
    // stay round (a pill thinner than its radius keeps round ends instead of pointed ones).
    float s = 1;
    // With 20-unit left and right borders in a width of 30, s becomes 30 / 40 = 0.75 and each
    // border 15. The second test can only lower s further, so both axes fit.
    if (l + rt > r.width && l + rt > 0) s = std::min(s, r.width / (l + rt));
    if (t + bt > r.height && t + bt > 0) s = std::min(s, r.height / (t + bt));
    l *= s;
    rt *= s;
    t *= s;
    bt *= s;
    float xs[4] = {r.x, r.x + l, r.xMax() - rt, r.xMax()};
    float ys[4] = {r.y, r.y + bt, r.yMax() - t, r.yMax()};  // bottom to top
    // The cuts in the texture use the unscaled borders: when s shrinks a corner on the canvas, its
    // whole picture is squeezed in, not cropped.
    float us[4] = {u0, u0 + b.left / std::max(1.0f, static_cast<float>(sprite_->texture()->width())),
                   u1 - b.right / std::max(1.0f, static_cast<float>(sprite_->texture()->width())), u1};
    float th = std::max(1.0f, static_cast<float>(sprite_->texture()->height()));
    float vs[4] = {v1, v1 - b.bottom / th, v0 + b.top / th, v0};  // bottom to top, texture y down
    (void)sr;
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            if (xi == 1 && yi == 1 && !fillCenter_) continue;
            // Borders that meet or are zero leave no strip to draw.
            if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
            mesh.AddQuad({xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}, c, {us[xi], vs[yi]},
                         {us[xi + 1], vs[yi + 1]});
        }
}

void Image::FilledLinear(Mesh& mesh, Rect r, Color c) const {
    float u0, v0, u1, v1;
    SpriteUv(u0, v0, u1, v1);
    float f = fillAmount_;
    Vector2 mn = r.min(), mx = r.max();
    Vector2 uvMin{u0, v1}, uvMax{u1, v0};
    if (fillMethod_ == FillMethod::Horizontal) {
        // The right edge stays fixed and the left one moves. Width 200 from x 0 at fill 0.25 draws
        // 150 to 200 with the last quarter of the sprite, so the picture is cropped and keeps its
        // scale.
        if (fillOrigin_ == 1) {
            mn.x = r.xMax() - r.width * f;
            uvMin.x = u1 - (u1 - u0) * f;
        } else {
            mx.x = r.x + r.width * f;
            uvMax.x = u0 + (u1 - u0) * f;
        }
    } else {
        if (fillOrigin_ == 1) {
            mn.y = r.yMax() - r.height * f;
            uvMin.y = v0 + (v1 - v0) * f;
        } else {
            mx.y = r.y + r.height * f;
            uvMax.y = v1 - (v1 - v0) * f;
        }
    }
    mesh.AddQuad(mn, mx, c, uvMin, uvMax);
}

void Image::FilledRadial(Mesh& mesh, Rect r, Color c) const {
    float u0, v0, u1, v1;
    SpriteUv(u0, v0, u1, v1);
    const float pi = std::numbers::pi_v<float>;
    Vector2 center = r.center();
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // Start direction: bottom, right, top, left.
    static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    float start = kStart[std::clamp(fillOrigin_, 0, 3)] * pi / 180.0f;
    // Angles grow counter-clockwise with y up, so a clockwise fill sweeps negative.
    float sweep = fillAmount_ * 2 * pi * (fillClockwise_ ? -1.0f : 1.0f);
    // Follows a ray from the centre until it meets the nearer of the vertical and horizontal
    // edges. A ray almost parallel to one pair gets a huge distance there, so the other pair
    // decides and nothing divides by zero.
    auto pointAt = [&](float a) {
        float cs = std::cos(a), sn = std::sin(a);
        float tx = std::fabs(cs) > 1e-6f ? hw / std::fabs(cs) : 1e30f;
        float ty = std::fabs(sn) > 1e-6f ? hh / std::fabs(sn) : 1e30f;
        float t = std::min(tx, ty);
        return Vector2{center.x + cs * t, center.y + sn * t};
    };
    auto uvAt = [&](Vector2 p) {
        float fx = r.width > 0 ? (p.x - r.x) / r.width : 0;
        float fy = r.height > 0 ? (p.y - r.y) / r.height : 0;
        return Vector2{u0 + (u1 - u0) * fx, v1 + (v0 - v1) * fy};
    };
    // Between corners the rectangle's edge is straight, so a fan over the corner angles is exact.
    std::vector<float> angles{0.0f};
    float corner[4] = {std::atan2(hh, hw), std::atan2(hh, -hw), std::atan2(-hh, -hw), std::atan2(-hh, hw)};
    for (float ca : corner) {
        // atan2 gives angles within half a turn of zero, so whole turns are added to catch the
        // copy lying inside the sweep. In a square filled clockwise from the bottom, the
        // bottom-right corner is at -45 and the start at -90 degrees: rel is 45, or -315 one turn
        // back, so s is 315.
        for (int k = -2; k <= 2; ++k) {
            float rel = ca + k * 2 * pi - start;  // corner angle relative to the start
            float s = sweep >= 0 ? rel : -rel;
            // The margin drops corners that coincide with either end, which would add empty
            // triangles.
            if (s > 1e-5f && s < std::fabs(sweep) - 1e-5f) angles.push_back(s);
        }
    }
    angles.push_back(std::fabs(sweep));
    std::sort(angles.begin(), angles.end());
    float dir = sweep >= 0 ? 1.0f : -1.0f;
    int ci = mesh.AddVertex(center, c, uvAt(center));
    int prev = -1;
    for (float s : angles) {
        Vector2 p = pointAt(start + dir * s);
        int vi = mesh.AddVertex(p, c, uvAt(p));
        // The first edge point has no predecessor; each later one closes a triangle with it and
        // the centre.
        if (prev >= 0) mesh.AddTriangle(ci, prev, vi);
        prev = vi;
    }
}

namespace {
Image::Type TypeFromString(const std::string& s, Image::Type def) {
    if (s == "Simple" || s == "simple") return Image::Type::Simple;
    if (s == "Sliced" || s == "sliced") return Image::Type::Sliced;
    if (s == "Filled" || s == "filled") return Image::Type::Filled;
    return def;
}
Image::FillMethod FillFromString(const std::string& s, Image::FillMethod def) {
    if (s == "Horizontal" || s == "horizontal") return Image::FillMethod::Horizontal;
    if (s == "Vertical" || s == "vertical") return Image::FillMethod::Vertical;
    if (s == "Radial360" || s == "radial360") return Image::FillMethod::Radial360;
    return def;
}
}  // namespace

void Image::LoadFields(const Fields& f) {
    Graphic::LoadFields(f);
    if (f.Has("sprite")) {
        std::string path = f.GetString("sprite");
        SpriteBorder border;
        // [left, top, right, bottom] in pixels, or one number for all four.
        std::string bj = f.GetJson("border");
        if (bj.find('[') != std::string::npos) {
            auto b = f.GetFloats("border");
            if (b.size() == 4) border = {b[0], b[1], b[2], b[3]};
        } else if (f.Has("border")) {
            float v = f.GetFloat("border");
            border = {v, v, v, v};
        }
        if (!path.empty()) sprite_ = SpriteAssets::LoadSprite(path, border, f.GetFloat("pixelsPerUnit", 100));
    }
    type_ = TypeFromString(f.GetString("type"), type_);
    fillMethod_ = FillFromString(f.GetString("fillMethod"), fillMethod_);
    // Kept as given: FilledRadial() clamps it to 0 to 3, and FilledLinear() treats anything but 1
    // as the left or bottom origin.
    fillOrigin_ = f.GetInt("fillOrigin", fillOrigin_);
    fillClockwise_ = f.GetBool("fillClockwise", fillClockwise_);
    SetFillAmount(f.GetFloat("fillAmount", fillAmount_));
    fillCenter_ = f.GetBool("fillCenter", fillCenter_);
    preserveAspect_ = f.GetBool("preserveAspect", preserveAspect_);
    // The setter turns zero or less into 1, which Sliced() needs because it divides by this value.
    SetPixelsPerUnitMultiplier(f.GetFloat("pixelsPerUnitMultiplier", ppuMultiplier_));
}

void RawImage::PopulateMesh(Mesh& mesh, float) {
    Rect r = transform().rect();
    if (r.width <= 0 || r.height <= 0) return;
    // uvRect is y-up like the canvas; textures are stored top row first.
    mesh.AddQuad(r.min(), r.max(), color(), {uvRect_.x, 1 - uvRect_.y}, {uvRect_.xMax(), 1 - uvRect_.yMax()});
}

void RawImage::LoadFields(const Fields& f) {
    Graphic::LoadFields(f);
    if (f.Has("texture")) {
        std::string path = f.GetString("texture");
        if (!path.empty()) texture_ = SpriteAssets::LoadTexture(path);
    }
    if (f.Has("uvRect")) {
        auto v = f.GetFloats("uvRect");
        // Anything but exactly four numbers keeps the old rectangle.
        if (v.size() == 4) uvRect_ = {v[0], v[1], v[2], v[3]};
    }
}

}  // namespace engine
