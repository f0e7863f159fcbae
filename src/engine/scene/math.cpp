#include "engine/scene/math.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace engine {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    const char* name;
    Color color;
};
constexpr NamedColor kNames[] = {
    {"red", {1, 0, 0, 1}},
    {"cyan", {0, 1, 1, 1}},
    {"blue", {0, 0, 1, 1}},
    {"darkblue", {0, 0, 160 / 255.f, 1}},
    {"lightblue", {173 / 255.f, 216 / 255.f, 230 / 255.f, 1}},
    {"purple", {128 / 255.f, 0, 128 / 255.f, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"lime", {0, 1, 0, 1}},
    {"fuchsia", {1, 0, 1, 1}},
    {"magenta", {1, 0, 1, 1}},
    {"white", {1, 1, 1, 1}},
    {"silver", {192 / 255.f, 192 / 255.f, 192 / 255.f, 1}},
    {"grey", {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}},
    {"gray", {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}},
    {"black", {0, 0, 0, 1}},
    {"orange", {1, 165 / 255.f, 0, 1}},
    {"brown", {165 / 255.f, 42 / 255.f, 42 / 255.f, 1}},
    {"maroon", {128 / 255.f, 0, 0, 1}},
    {"green", {0, 128 / 255.f, 0, 1}},
    {"olive", {128 / 255.f, 128 / 255.f, 0, 1}},
    {"navy", {0, 0, 128 / 255.f, 1}},
    {"teal", {0, 128 / 255.f, 128 / 255.f, 1}},
    {"aqua", {0, 1, 1, 1}},
    {"clear", {0, 0, 0, 0}},
};
}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.front() == '#') {
        std::string_view hex = text.substr(1);
        int digits[8];
        if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
        for (size_t i = 0; i < hex.size(); ++i)
            if ((digits[i] = HexDigit(hex[i])) < 0) return std::nullopt;
        float ch[4] = {1, 1, 1, 1};
        if (hex.size() <= 4) {
            for (size_t i = 0; i < hex.size(); ++i) ch[i] = static_cast<float>(digits[i] * 17) / 255.f;
        } else {
            for (size_t i = 0; i < hex.size() / 2; ++i)
                ch[i] = static_cast<float>(digits[2 * i] * 16 + digits[2 * i + 1]) / 255.f;
        }
        return Color(ch[0], ch[1], ch[2], ch[3]);
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (auto& n : kNames)
        if (lower == n.name) return n.color;
    return std::nullopt;
}

}  // namespace engine
