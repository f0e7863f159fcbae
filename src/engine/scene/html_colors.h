#pragma once
// HTML colour notation: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and the colour keywords.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara::core {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba8&) const = default;
};

// A text that is neither a "#" notation nor a known keyword (case ignored) gives nothing.
std::optional<Rgba8> ParseHtmlColor(std::string_view text);

}  // namespace kelvara::core
