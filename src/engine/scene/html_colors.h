#pragma once
// HTML colour notation: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and the colour keywords.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct HtmlRgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const HtmlRgba&) const = default;
};

// A text that is neither a "#" notation nor a known keyword (case ignored) gives nothing.
// The one parser of colour texts: scene files, rich-text tags and the system's hex colours.
std::optional<HtmlRgba> ParseHtmlColorBytes(std::string_view text);

}  // namespace engine
