/*
 * Turns marked-up UTF-8 text into runs of UTF-32 text that each carry one complete style, and
 * converts between the two encodings. The parser walks the bytes once, collecting plain text until
 * a tag it accepts, then closes the run in the style that held so far and changes the open-tag
 * state. That state lives only within one call, so nothing is shared between calls. Malformed
 * input never fails: broken bytes become U+FFFD, and markup that is not accepted stays in the
 * text.
 */
#include "engine/render/rich_text.h"

#include "engine/scene/html_colors.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace engine {

// The lead byte's high bits tell how many continuation bytes follow, and each of those adds six
// bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
std::u32string Utf8ToUtf32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, costs one replacement
            // character and one byte.
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size()) {
                bad = true;
                break;
            }
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again on its
        // own: C3 41 gives U+FFFD and then "A".
        if (bad) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80)
        out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // from 0x80 up would be where char is signed.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces and both kinds of quotes in any mix. The result is a view into the argument and
// must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<Color32> ParseColor32(std::string_view text) {
    auto c = ParseHtmlColorBytes(Trim(text));
    if (!c) return std::nullopt;
    return Color32{c->r, c->g, c->b, c->a};
}

namespace {
struct Tag {
    std::string name;  // lower case, without "/"
    bool closing = false;
    std::string value;  // after "="
};

// An empty result means "not a tag", and the caller then keeps the characters as text.
std::optional<Tag> ReadTag(std::string_view inside) {
    Tag t;
    if (!inside.empty() && inside[0] == '/') {
        t.closing = true;
        inside.remove_prefix(1);
    }
    auto eq = inside.find('=');
    std::string name = Lower(Trim(inside.substr(0, eq)));
    // Only the first "=" splits, so a link value may itself contain "=".
    if (eq != std::string_view::npos) t.value = std::string(Trim(inside.substr(eq + 1)));
    static const char* known[] = {"color", "b", "i", "u", "s", "size", "link"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return name == k; }) ==
        std::end(known))
        return std::nullopt;
    if (!t.closing && (name == "color" || name == "size" || name == "link") && eq == std::string_view::npos)
        return std::nullopt;
    t.name = std::move(name);
    return t;
}
}  // namespace

RichText ParseRichText(std::string_view utf8, const TextRunStyle& base, bool richText) {
    RichText out;
    if (!richText) {
        out.runs.push_back({Utf8ToUtf32(utf8), base});
        return out;
    }
    // Each valued tag has its own stack and each flag its own counter, so tags of different kinds
    // may overlap without nesting properly.
    std::vector<Color32> colors;
    std::vector<float> sizes;
    std::vector<int> links;
    int bold = 0, italic = 0, underline = 0, strike = 0;
    std::string pending;
    auto current = [&] {
        TextRunStyle s = base;
        if (!colors.empty()) s.color = colors.back();
        if (!sizes.empty()) s.size = sizes.back();
        if (!links.empty()) s.link = links.back();
        // The base flag is or-ed in, so closing tags cannot switch off a style the caller asked
        // for.
        s.bold = base.bold || bold > 0;
        s.italic = base.italic || italic > 0;
        s.underline = base.underline || underline > 0;
        s.strike = base.strike || strike > 0;
        return s;
    };
    // Has to run before the state changes, because the run takes the style current at this moment.
    // Empty text makes no run.
    auto flush = [&] {
        if (pending.empty()) return;
        out.runs.push_back({Utf8ToUtf32(pending), current()});
        pending.clear();
    };
    size_t i = 0;
    while (i < utf8.size()) {
        if (utf8[i] == '<') {
            auto close = utf8.find('>', i + 1);
            auto nextOpen = utf8.find('<', i + 1);
            // Another "<" before the ">" makes this one plain text: in "a < b <b>" only the second
            // opens a tag.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close)) {
                if (auto tag = ReadTag(utf8.substr(i + 1, close - i - 1))) {
                    flush();
                    const std::string& n = tag->name;
                    // A closing tag with nothing open changes no style, but is still removed from
                    // the text.
                    if (tag->closing) {
                        if (n == "color" && !colors.empty())
                            colors.pop_back();
                        else if (n == "size" && !sizes.empty())
                            sizes.pop_back();
                        else if (n == "link" && !links.empty())
                            links.pop_back();
                        else if (n == "b")
                            bold = std::max(0, bold - 1);
                        else if (n == "i")
                            italic = std::max(0, italic - 1);
                        else if (n == "u")
                            underline = std::max(0, underline - 1);
                        else if (n == "s")
                            strike = std::max(0, strike - 1);
                    } else if (n == "color") {
                        // An unreadable colour pushes the current one again, so its closing tag
                        // pops this entry and not an outer one.
                        colors.push_back(ParseColor32(tag->value).value_or(current().color));
                    } else if (n == "size") {
                        float cur = current().size;
                        const std::string& v = tag->value;
                        float sz = cur;
                        // Relative sizes build on the enclosing size: at 36, "50%" gives 18, "+4"
                        // gives 40 and "-6" gives 30, while "20" is absolute.
                        if (!v.empty() && v.back() == '%')
                            sz = cur * std::strtof(v.c_str(), nullptr) / 100.0f;
                        else if (!v.empty() && (v[0] == '+' || v[0] == '-'))
                            sz = cur + std::strtof(v.c_str(), nullptr);
                        else
                            sz = std::strtof(v.c_str(), nullptr);
                        // Zero, negative or unparsable results keep the current size, yet are
                        // pushed to stay paired with the closing tag.
                        sizes.push_back(sz > 0 ? sz : cur);
                    } else if (n == "link") {
                        out.linkIds.push_back(tag->value);
                        links.push_back(static_cast<int>(out.linkIds.size()) - 1);
                    } else if (n == "b")
                        ++bold;
                    else if (n == "i")
                        ++italic;
                    else if (n == "u")
                        ++underline;
                    else if (n == "s")
                        ++strike;
                    i = close + 1;
                    continue;
                }
            }
        }
        pending.push_back(utf8[i]);
        ++i;
    }
    flush();
    return out;
}

// Only accepted tags disappear; unknown ones remain in the result.
std::string StripRichText(std::string_view utf8) {
    RichText rt = ParseRichText(utf8, TextRunStyle{}, true);
    std::string out;
    for (const auto& r : rt.runs) out += Utf32ToUtf8(r.text);
    return out;
}

}  // namespace engine
