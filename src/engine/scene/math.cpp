/*
 * Turns HTML colour text into a float Color: trims surrounding whitespace, lets
 * ParseHtmlColorBytes do the parsing, then scales the bytes.
 */
#include "engine/scene/math.h"

#include "engine/scene/html_colors.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {


std::optional<Color> ParseHtmlColor(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    auto c = ParseHtmlColorBytes(text);
    if (!c) return std::nullopt;
    // Byte 255 becomes exactly 1 and byte 51 becomes 0.2.
    return Color(c->r / 255.f, c->g / 255.f, c->b / 255.f, c->a / 255.f);
}

}  // namespace engine
