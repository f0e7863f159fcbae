#pragma once
// Rich-text markup: <color=...>, <b>, <i>, <u>, <s>, <size=...>, <link=...> and their
// closing tags. A tag we do not know is shown as written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/image.h"

namespace engine {

struct TextRunStyle {
    float size = 36;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    Color32 color{30, 30, 36, 255};
    int link = -1;  // index into RichText::linkIds
};

struct TextRun {
    std::u32string text;
    TextRunStyle style;
};

struct RichText {
    std::vector<TextRun> runs;
    std::vector<std::string> linkIds;
};

// richText false: the whole string is one run in the base style.
RichText ParseRichText(std::string_view utf8, const TextRunStyle& base, bool richText = true);
// The text without its tags.
std::string StripRichText(std::string_view utf8);

// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "white", ...).
std::optional<Color32> ParseColor32(std::string_view text);

std::u32string Utf8ToUtf32(std::string_view utf8);
std::string Utf32ToUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace engine
