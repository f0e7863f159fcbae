#pragma once
// Laying out (rich) text in a box: wrapping, nine alignments, line height 1.25 of the font
// size, auto size between a minimum and a maximum, link regions; and drawing the result
// into an RGBA texture. Coordinates are box-local, origin top-left, y down, in canvas units.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/image.h"
#include "engine/render/font_library.h"
#include "engine/render/rich_text.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

inline constexpr float kLineHeight = 1.25f;

struct TextLayoutSettings {
    float fontSize = 36;
    bool bold = false;
    bool italic = false;
    Color32 color{30, 30, 36, 255};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // false: lines only break at "\n"
    bool richText = true;
    float lineSpacing = 1.0f;  // multiplies the 1.25 line height
    bool autoSize = false;     // the largest size in [minSize, maxSize] whose text fits the box
    float minSize = 10;
    float maxSize = 72;
    friend bool operator==(const TextLayoutSettings&, const TextLayoutSettings&) = default;
};

struct PlacedGlyph {
    char32_t cp = 0;
    FontFace face = FontFace::Regular;
    std::uint8_t style = 0;  // synthetic bold/italic of the Chinese face
    float size = 0;          // font size in canvas units
    float x = 0;             // pen position
    float baseline = 0;
    float advance = 0;
    float ascent = 0, descent = 0;
    Color32 color;
    int link = -1;
    int line = 0;
};

struct TextDecoration {
    float x0 = 0, x1 = 0, y = 0, thickness = 1;
    Color32 color;
};

struct TextBox {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(float px, float py) const {
        return px >= x && px <= x + width && py >= y && py <= y + height;
    }
};

struct TextLine {
    float top = 0, height = 0, width = 0, baseline = 0, x = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextDecoration> decorations;
    std::vector<TextLine> lines;
    std::vector<std::string> linkIds;
    std::vector<std::pair<int, TextBox>> linkBoxes;  // link index, region
    float fontSize = 0;  // the size used (differs from the setting with auto size)
    float boxWidth = 0, boxHeight = 0;
    float contentWidth = 0;   // widest line
    float contentHeight = 0;  // sum of line heights
    bool fits = true;         // content inside the box

    // The id of the link under a box-local point, if any.
    std::optional<std::string> LinkAt(float x, float y) const;
    // The union of all glyph boxes, decorations included.
    TextBox Bounds() const;
};

TextLayout LayoutText(std::string_view text, const TextLayoutSettings& settings, float boxWidth,
                      float boxHeight);

// Preferred sizes for layout: the widest line without wrapping, and the height at a width.
float PreferredTextWidth(std::string_view text, const TextLayoutSettings& settings);
float PreferredTextHeight(std::string_view text, const TextLayoutSettings& settings, float width);

// Draws a layout into `target` (resized as needed) at pixelScale output pixels per canvas
// unit. The texture covers `Bounds()`; returns that region (canvas units, box-local).
TextBox RasterizeText(const TextLayout& layout, float pixelScale, Texture2D& target);

}  // namespace engine
