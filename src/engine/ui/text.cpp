/*
 * Turns a string and its settings into a textured quad, and answers size, link and caret queries
 * about it. The work runs in two cached stages: layout() places the glyphs for the current
 * rectangle, and PopulateMesh rasterizes that layout at the screen scale. A new layout marks the
 * texture stale. Setters store values without touching the caches, since each cache compares its
 * saved inputs when it is next asked. Preferred sizes have a separate cache, which does not depend
 * on the layout.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/scene/fields.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"

namespace engine {

// The texture object is created once and redrawn in place, so mainTexture() keeps returning the
// same non-null pointer.
Text::Text() : texture_(std::make_shared<Texture2D>()) {
    SetColor(Color(30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1));
}

void Text::SetText(std::string value) {
    text_ = std::move(value);
}

TextLayoutSettings Text::Effective() const {
    TextLayoutSettings s = settings_;
    Color c = color();
    // Colour goes into the texture; opacity stays a vertex colour so fades stay cheap.
    s.color = ToColor32(Color(c.r, c.g, c.b, 1));
    return s;
}

// Returns a reference to the cached member, whose contents are replaced by the next call that
// finds a change; copy what must outlast that.
const TextLayout& Text::layout() {
    Rect r = transform().rect();
    TextLayoutSettings s = Effective();
    // Effective() forces alpha to 1, so a fade from alpha 0.5 to 0.2 causes no mismatch here and
    // neither layout nor texture is rebuilt.
    if (!layoutValid_ || layoutText_ != text_ || !(layoutSettings_ == s) || !(layoutSize_ == r.size())) {
        layout_ = LayoutText(text_, s, r.width, r.height);
        layoutText_ = text_;
        layoutSettings_ = s;
        layoutSize_ = r.size();
        layoutValid_ = true;
        rasterValid_ = false;
    }
    return layout_;
}

void Text::PopulateMesh(Mesh& mesh, float pixelScale) {
    // Must come before the raster check below, because a fresh layout clears rasterValid_.
    const TextLayout& l = layout();
    if (l.glyphs.empty()) return;
    // While the on-screen scale animates, small steps reuse the texture (drawn scaled); once
    // the scale holds still, the text is drawn again at its exact size.
    bool scaleOff = std::fabs(rasterScale_ - pixelScale) > 1e-3f;
    // With a texture made at scale 1.0, a step to 1.03 is off by 3 percent, under the 5 percent
    // limit, so the old texture is stretched. If the next call still passes 1.03, the scale counts
    // as settled and the text is rasterized again. A jump to 1.10 redraws at once. The test for a
    // scale of 0 or less also guards the division.
    bool bigStep = rasterScale_ <= 0 || std::fabs(pixelScale / rasterScale_ - 1) > 0.05f;
    bool settled = std::fabs(lastScale_ - pixelScale) <= 1e-4f;
    lastScale_ = pixelScale;
    if (!rasterValid_ || (scaleOff && (bigStep || settled))) {
        rasterBox_ = RasterizeText(l, pixelScale, *texture_);
        rasterScale_ = pixelScale;
        rasterValid_ = true;
        ++rasterCount_;
    }
    if (texture_->width() == 0) return;
    Rect r = transform().rect();
    // Layout space is y-down from the rectangle's top-left corner.
    Vector2 mn{r.x + rasterBox_.x, r.yMax() - rasterBox_.y - rasterBox_.height};
    Vector2 mx{r.x + rasterBox_.x + rasterBox_.width, r.yMax() - rasterBox_.y};
    // The quad's lower corner gets v = 1 and its upper corner v = 0, matching the y-down layout.
    // The vertex colour is white because the glyph colour is already in the texture; only alpha is
    // applied here.
    mesh.AddQuad(mn, mx, Color(1, 1, 1, color().a), {0, 1}, {1, 0});
}

std::optional<std::string> Text::FindLinkAt(Vector2 screenPoint) {
    const TextLayout& l = layout();
    if (l.linkBoxes.empty()) return std::nullopt;
    Vector2 p = transform().WorldToLocal(screenPoint);
    Rect r = transform().rect();
    // Converts from y-up local space to y-down layout space: with r.x = -50 and yMax = 20, the
    // local point (-40, 5) becomes (10, 15).
    return l.LinkAt(p.x - r.x, r.yMax() - p.y);
}

// Walks the glyphs while remembering the end of the last one passed, so an index at or beyond the
// glyph count puts the caret after the final glyph. With no glyphs it falls back to the first
// line, or to the default line height if there are no lines either. The returned y is the vertical
// centre of the line, not its top or baseline.
Vector2 Text::CaretLocalPosition(size_t index, float* lineHeight) {
    const TextLayout& l = layout();
    Rect r = transform().rect();
    float x = 0, top = 0, h = l.fontSize * kLineHeight;
    // Newlines are not placed glyphs; count only placed ones (plain text, no tags).
    if (!l.lines.empty()) {
        const TextLine& first = l.lines.front();
        x = first.x;
        top = first.top;
        h = first.height;
    }
    size_t n = 0;
    for (const auto& g : l.glyphs) {
        if (n == index) {
            x = g.x;
            top = l.lines[g.line].top;
            h = l.lines[g.line].height;
            break;
        }
        ++n;
        x = g.x + g.advance;
        top = l.lines[g.line].top;
        h = l.lines[g.line].height;
    }
    if (lineHeight) *lineHeight = h;
    return {r.x + x, r.yMax() - top - h * 0.5f};
}

float Text::preferredWidth() const {
    if (prefWidth_ < 0 || prefText_ != text_ || !(prefSettings_ == settings_)) {
        prefText_ = text_;
        prefSettings_ = settings_;
        prefWidth_ = PreferredTextWidth(text_, settings_);
        // No real width comes near this value, so the next preferredHeight() has to measure again.
        prefHeightWidth_ = -1e9f;
    }
    return prefWidth_;
}

// Height depends on the wrapping width, so it is cached per width with a tolerance of 0.01. If the
// text or settings changed, preferredWidth() is run first, because it refreshes the shared key and
// voids the stored height.
float Text::preferredHeight() const {
    float w = transform().rect().width;
    if (prefText_ != text_ || !(prefSettings_ == settings_)) {
        prefWidth_ = -1;
        preferredWidth();
    }
    if (std::fabs(prefHeightWidth_ - w) > 0.01f) {
        prefHeight_ = PreferredTextHeight(text_, settings_, w);
        prefHeightWidth_ = w;
    }
    return prefHeight_;
}

// The array index is cast straight to the enum, so the names must stay in the order of TextAnchor;
// "MiddleCenter" gives 4. An unknown or empty name returns def.
TextAnchor TextAnchorFromString(std::string_view n, TextAnchor def) {
    static const char* names[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                  "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
    for (int i = 0; i < 9; ++i)
        if (n == names[i]) return static_cast<TextAnchor>(i);
    return def;
}

void Text::LoadFields(const Fields& f) {
    Graphic::LoadFields(f);
    text_ = f.GetString("text", text_);
    settings_.fontSize = f.GetFloat("fontSize", settings_.fontSize);
    // fontStyle can only switch flags on; any other style name leaves them as they were. The
    // separate bold and italic fields are read afterwards and win, so "Bold" together with bold =
    // false ends up not bold.
    std::string style = f.GetString("fontStyle");
    if (style == "Bold")
        settings_.bold = true;
    else if (style == "Italic")
        settings_.italic = true;
    else if (style == "BoldAndItalic")
        settings_.bold = settings_.italic = true;
    settings_.bold = f.GetBool("bold", settings_.bold);
    settings_.italic = f.GetBool("italic", settings_.italic);
    settings_.alignment = TextAnchorFromString(f.GetString("alignment"), settings_.alignment);
    settings_.wrap = f.GetBool("wrap", settings_.wrap);
    settings_.richText = f.GetBool("richText", settings_.richText);
    settings_.autoSize = f.GetBool("autoSize", settings_.autoSize);
    settings_.minSize = f.GetFloat("minSize", settings_.minSize);
    settings_.maxSize = f.GetFloat("maxSize", settings_.maxSize);
    settings_.lineSpacing = f.GetFloat("lineSpacing", settings_.lineSpacing);
}

}  // namespace engine
