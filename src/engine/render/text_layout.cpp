/*
 * Turns rich text into placed glyphs, lines, decoration bars and link boxes, then draws such a
 * layout into an RGBA texture. Parsed runs are flattened into one item per character, line
 * breaking cuts that array into index ranges, and LayoutAt makes two passes over the ranges: the
 * first measures heights and widths, the second applies alignment and emits glyphs. Automatic
 * sizing repeats the whole layout at different sizes and searches by its fits flag. Positions are
 * in box units with y growing downwards, and RasterizeText alone converts them to pixels. Font
 * metrics and glyph bitmaps come from the shared FontLibrary.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The first range also takes in kana and CJK punctuation such as the ideographic full stop, and
// U+FF00 to U+FFEF has the fullwidth comma, so callers test NoBreakBefore separately.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

// Closing punctuation that must not start a line.
bool NoBreakBefore(char32_t c) {
    switch (c) {
        case U'，':
        case U'。':
        case U'、':
        case U'！':
        case U'？':
        case U'；':
        case U'：':
        case U'）':
        case U'」':
        case U'』':
        case U'》':
        case U'】':
        case U',':
        case U'.':
        case U'!':
        case U'?':
        case U';':
        case U':':
        case U')':
            return true;
        default:
            return false;
    }
}

// One character with its font choice resolved. Line breaking, measuring and glyph placement all
// index the same array, so items must not be added or removed once ranges have been cut.
struct Item {
    char32_t cp;
    TextRunStyle style;
    FontFace face;
    std::uint8_t synth;
    int px;         // font pixel size at canvas scale
    float advance;  // kerning with the next item included
};

// Font sizes are whole pixels and at least 1: 12.5 gives 13, and 0.3 rounds to 0 but is raised to
// 1.
int PixelSize(float size) {
    return std::max(1, static_cast<int>(std::lround(size)));
}

// Flattens the runs, dropping carriage returns and turning a tab into one space. A line feed stays
// as an item of zero advance, for BreakLines to cut at.
std::vector<Item> BuildItems(const RichText& rt, float scale) {
    FontLibrary& fl = FontLibrary::Instance();
    std::vector<Item> items;
    for (const auto& run : rt.runs) {
        for (char32_t cp : run.text) {
            if (cp == U'\r') continue;
            if (cp == U'\t') cp = U' ';
            Item it;
            it.cp = cp;
            it.style = run.style;
            // Sizes set on single runs keep their proportion to the base size: with a base of 20
            // laid out at 10, the scale is 0.5 and a run of 30 becomes 15.
            it.style.size = run.style.size * scale;
            it.face = fl.FaceFor(cp, it.style.bold, it.style.italic);
            it.synth = FontLibrary::SyntheticStyle(it.face, it.style.bold, it.style.italic);
            it.px = PixelSize(it.style.size);
            it.advance = cp == U'\n' ? 0 : fl.Advance(it.face, it.px, cp, it.synth);
            // This must run before the push, while the back of the array is still the previous
            // character. Pairs are kerned across run borders too, as long as face and pixel size
            // agree.
            if (!items.empty()) {
                // A pair's kerning moves the second glyph, so it belongs to the first one's advance.
                Item& p = items.back();
                if (p.face == it.face && p.px == it.px && p.cp != U'\n' && cp != U'\n')
                    p.advance += fl.Kerning(it.face, it.px, p.cp, cp);
            }
            items.push_back(it);
        }
    }
    return items;
}

// A wrap leaves the next line's begin equal to this end, while a line feed leaves a gap of one:
// "ab", a line feed and "cd" give 0..2 and 3..5. AvoidLoneLastWords tells the two apart by this.
struct LineRange {
    size_t begin, end;  // items [begin, end), a "\n" excluded
};

// Whether a line may break before item i (a0 < i): after a space, or between CJK glyphs.
bool BreakBefore(const std::vector<Item>& items, size_t i) {
    // A space never starts a word, so of several spaces in a row only the glyph after the last one
    // can be a break. The caller keeps i above 0, because the item before it is read.
    if (items[i].cp == U' ' || NoBreakBefore(items[i].cp)) return false;
    return items[i - 1].cp == U' ' || IsCjk(items[i].cp) || IsCjk(items[i - 1].cp);
}

float Width(const std::vector<Item>& items, size_t begin, size_t end) {
    while (end > begin && items[end - 1].cp == U' ') --end;  // trailing spaces take no room
    float w = 0;
    for (size_t k = begin; k < end; ++k) w += items[k].advance;
    return w;
}

// A paragraph whose wrapped last line holds one word or one character ("code.", "10?", "标？")
// takes the previous line's last word along, when that fits and leaves the previous line a word.
void AvoidLoneLastWords(const std::vector<Item>& items, std::vector<LineRange>& lines, float width) {
    for (size_t li = 1; li < lines.size(); ++li) {
        LineRange& a = lines[li - 1];
        LineRange& b = lines[li];
        if (a.end != b.begin) continue;  // a line feed, not a wrap, between them
        // The next line starting somewhere other than at b.end means that a line feed closed this
        // paragraph.
        const bool lastOfParagraph = li + 1 == lines.size() || lines[li + 1].begin != b.end;
        if (!lastOfParagraph || b.end <= b.begin) continue;
        bool lone = true;
        // The line is lone when no break is possible inside it. Trailing spaces do not count as a
        // second word, since BreakBefore is false for them.
        for (size_t k = b.begin + 1; k < b.end && lone; ++k) lone = !BreakBefore(items, k);
        if (!lone) continue;
        size_t p = 0;  // where the previous line's last word begins
        // Searches backwards, so the first hit is the last word. 0 can stand for "not found"
        // because k stays above a.begin.
        for (size_t k = a.end - 1; k > a.begin && !p; --k)
            if (BreakBefore(items, k)) p = k;
        if (!p) continue;
        // The previous line keeps two words or more, so no new lone word is made there.
        bool keepsTwo = false;
        // With "we read the" above "code.", p is at "the" and the break before "read" lets it move
        // down. With "read the" above "code." there is no break before p, so the lines stay as
        // they are.
        for (size_t k = a.begin + 1; k < p && !keepsTwo; ++k) keepsTwo = BreakBefore(items, k);
        if (!keepsTwo || Width(items, p, b.end) > width + 0.01f) continue;
        a.end = p;
        b.begin = p;
    }
}

// Greedy breaking in one pass: glyphs are added until one passes the width, then the line is cut
// at the latest allowed break. Without wrap only line feeds cut. The result has at least one
// range, even for empty text.
std::vector<LineRange> BreakLines(const std::vector<Item>& items, bool wrap, float width) {
    std::vector<LineRange> lines;
    size_t start = 0;
    float x = 0;
    size_t lastBreak = 0;  // 0 = none in this line (a break at the line's start is no break)
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.cp == U'\n') {
            lines.push_back({start, i});
            start = i + 1;
            x = 0;
            lastBreak = 0;
            continue;
        }
        // Allows a break between a Latin letter and the CJK glyph after it, which the update at
        // the end of the loop body misses, as that one only looks at the glyph just placed.
        if (i > start && IsCjk(it.cp) && !NoBreakBefore(it.cp)) lastBreak = std::max(lastBreak, i);
        // Spaces may hang over the edge without causing a wrap. The first glyph of a line is
        // placed whatever its width, so every cut leaves a non-empty line and the loop advances.
        // The 0.01 absorbs float rounding in the summed advances.
        if (wrap && it.cp != U' ' && i > start && x + it.advance > width + 0.01f) {
            // Without a break in this line, a word too long for the box is cut right before the
            // glyph that overflows.
            size_t cut = lastBreak > start ? lastBreak : i;
            if (cut == i && NoBreakBefore(it.cp) && i - 1 > start) cut = i - 1;  // carry the last glyph along
            lines.push_back({start, cut});
            start = cut;
            x = 0;
            // Glyphs between the cut and i already belong to the new line. With advances of 10 and
            // a width of 50, "ab cdef" overflows at "e", is cut before "c", and x restarts at 20
            // for "cd" before "e" is added.
            for (size_t k = start; k < i; ++k) x += items[k].advance;
            lastBreak = 0;
        }
        x += it.advance;
        if (it.cp == U' ' || IsCjk(it.cp)) lastBreak = i + 1;
    }
    // Closes the last line. Text ending in a line feed gets an empty line here, which still takes
    // up height.
    lines.push_back({start, items.size()});
    if (wrap) AvoidLoneLastWords(items, lines, width);
    return lines;
}

// Lays the text out at one given size. Too large a result is still laid out in full and only
// marked by fits, which the size search in LayoutText reads.
TextLayout LayoutAt(const RichText& rt, const TextLayoutSettings& s, float fontSize, float boxW, float boxH) {
    FontLibrary& fl = FontLibrary::Instance();
    TextLayout out;
    out.fontSize = fontSize;
    out.boxWidth = boxW;
    out.boxHeight = boxH;
    out.linkIds = rt.linkIds;
    float scale = s.fontSize > 0 ? fontSize / s.fontSize : 1.0f;
    std::vector<Item> items = BuildItems(rt, scale);
    std::vector<LineRange> ranges = BreakLines(items, s.wrap, boxW);

    // The alignment value counts row by row through a 3 by 3 grid: 5 gives column 2, right, and
    // row 1, middle.
    int hAlign = static_cast<int>(s.alignment) % 3;
    int vAlign = static_cast<int>(s.alignment) / 3;
    float y = 0;
    for (size_t li = 0; li < ranges.size(); ++li) {
        const LineRange& r = ranges[li];
        TextLine line;
        float maxSize = 0;
        FontFace bigFace = FontFace::Regular;
        for (size_t k = r.begin; k < r.end; ++k)
            if (items[k].style.size > maxSize) {
                maxSize = items[k].style.size;
                bigFace = items[k].face;
            }
        // An empty line has no glyph to measure, so it takes the base size and the regular face.
        if (maxSize <= 0) maxSize = fontSize;
        line.height = maxSize * kLineHeight * s.lineSpacing;
        float asc = fl.Ascent(bigFace, PixelSize(maxSize));
        float desc = fl.Descent(bigFace, PixelSize(maxSize));
        line.top = y;
        // Centres the glyph extent in the line. Descent is negative below the baseline: with
        // height 24, ascent 16 and descent -4, the baseline lies (24 - 20) / 2 + 16 = 18 below the
        // top.
        line.baseline = y + (line.height - (asc - desc)) * 0.5f + asc;
        size_t visibleEnd = r.end;
        while (visibleEnd > r.begin && items[visibleEnd - 1].cp == U' ') --visibleEnd;
        for (size_t k = r.begin; k < visibleEnd; ++k) line.width += items[k].advance;
        y += line.height;
        out.lines.push_back(line);
    }
    out.contentHeight = y;
    // The total height is known only after the first pass, hence the second one. Text taller than
    // the box gets a negative offset: 140 in a box of 100 starts at -20 when centred and sticks
    // out equally at both ends.
    float yOff = vAlign == 0 ? 0 : (vAlign == 1 ? (boxH - y) * 0.5f : boxH - y);
    for (size_t li = 0; li < ranges.size(); ++li) {
        TextLine& line = out.lines[li];
        line.top += yOff;
        line.baseline += yOff;
        line.x = hAlign == 0 ? 0 : (hAlign == 1 ? (boxW - line.width) * 0.5f : boxW - line.width);
        out.contentWidth = std::max(out.contentWidth, line.width);
        float pen = line.x;
        // Trailing spaces get glyphs as well, although line.width leaves them out; the index
        // arithmetic for decorations below needs one glyph per item.
        for (size_t k = ranges[li].begin; k < ranges[li].end; ++k) {
            const Item& it = items[k];
            PlacedGlyph g;
            g.cp = it.cp;
            g.face = it.face;
            g.style = it.synth;
            g.size = it.style.size;
            g.x = pen;
            g.baseline = line.baseline;
            g.advance = it.advance;
            g.ascent = fl.Ascent(it.face, it.px);
            g.descent = fl.Descent(it.face, it.px);
            g.color = it.style.color;
            g.link = it.style.link;
            g.line = static_cast<int>(li);
            pen += it.advance;
            out.glyphs.push_back(g);
        }
        // Underline, strike-through and link regions over runs of equal glyphs in the line.
        size_t b = ranges[li].begin, e = ranges[li].end;
        size_t gBase = out.glyphs.size() - (e - b);
        // Kind 0 is underline, 1 strike-through, 2 link regions. Each kind scans the line on its
        // own, so the three may overlap freely.
        for (int kind = 0; kind < 3; ++kind) {
            size_t k = b;
            while (k < e) {
                auto on = [&](size_t idx) {
                    const TextRunStyle& st = items[idx].style;
                    return kind == 0 ? st.underline : kind == 1 ? st.strike : st.link >= 0;
                };
                if (!on(k) || items[k].cp == U' ') {
                    ++k;
                    continue;
                }
                size_t j = k;
                // Spaces inside a run are covered, but the bar or box ends at the last visible
                // glyph. Bars also split where the colour changes, and link boxes where the link
                // index changes.
                size_t lastVisible = k;
                while (j < e && on(j) && (kind != 2 || items[j].style.link == items[k].style.link) &&
                       (kind == 2 || items[j].style.color == items[k].style.color)) {
                    if (items[j].cp != U' ') lastVisible = j;
                    ++j;
                }
                const PlacedGlyph& g0 = out.glyphs[gBase + (k - b)];
                const PlacedGlyph& g1 = out.glyphs[gBase + (lastVisible - b)];
                float x0 = g0.x, x1 = g1.x + g1.advance;
                float sz = items[k].style.size;
                if (kind == 2) {
                    out.linkBoxes.push_back(
                        {items[k].style.link, TextBox{x0, line.top, x1 - x0, line.height}});
                } else {
                    TextDecoration d;
                    d.x0 = x0;
                    d.x1 = x1;
                    // At size 20 the bar is 1.2 thick; at size 10 the 0.6 is raised to 1. d.y is
                    // the middle of the bar, which Bounds and RasterizeText both rely on.
                    d.thickness = std::max(1.0f, sz * 0.06f);
                    d.y = kind == 0 ? line.baseline + sz * 0.12f : line.baseline - sz * 0.28f;
                    d.color = items[k].style.color;
                    out.decorations.push_back(d);
                }
                k = j;
            }
        }
    }
    out.fits = out.contentHeight <= boxH + 0.5f && (s.wrap || out.contentWidth <= boxW + 0.5f);
    if (s.wrap && out.contentWidth > boxW + 0.5f) out.fits = false;
    return out;
}

}  // namespace

// A link wrapped over several lines has one box per line, and the first match wins. A link index
// without an entry in linkIds is passed over.
std::optional<std::string> TextLayout::LinkAt(float x, float y) const {
    for (const auto& [link, box] : linkBoxes)
        if (box.Contains(x, y) && link >= 0 && link < static_cast<int>(linkIds.size())) return linkIds[link];
    return std::nullopt;
}

// Covers what gets drawn, not the box the text was laid out in, so it may start at negative
// coordinates or exceed that box.
TextBox TextLayout::Bounds() const {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const auto& g : glyphs) {
        if (g.cp == U' ' || g.cp == U'\n') continue;
        float pad = g.size * 0.15f;  // overhangs: italics, 'f', 'j'
        x0 = std::min(x0, g.x - pad);
        x1 = std::max(x1, g.x + g.advance + pad);
        y0 = std::min(y0, g.baseline - g.ascent);
        y1 = std::max(y1, g.baseline - g.descent);
    }
    for (const auto& d : decorations) {
        x0 = std::min(x0, d.x0);
        x1 = std::max(x1, d.x1);
        y0 = std::min(y0, d.y - d.thickness);
        y1 = std::max(y1, d.y + d.thickness);
    }
    // The starting extremes are still crossed when there was no visible glyph and no decoration;
    // the result is then an empty box.
    if (x1 < x0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

TextLayout LayoutText(std::string_view text, const TextLayoutSettings& s, float boxWidth, float boxHeight) {
    TextRunStyle base;
    base.size = s.fontSize;
    base.bold = s.bold;
    base.italic = s.italic;
    base.color = s.color;
    RichText rt = ParseRichText(text, base, s.richText);
    if (!s.autoSize) return LayoutAt(rt, s, s.fontSize, boxWidth, boxHeight);
    // Only whole sizes are tried, rounded inwards: limits of 9.5 and 20.7 search 10 to 20. If the
    // limits cross, the lower one is used alone.
    int lo = std::max(1, static_cast<int>(std::ceil(s.minSize)));
    int hi = std::max(lo, static_cast<int>(std::floor(s.maxSize)));
    // Fitting is monotonic in the size: search the largest that fits.
    TextLayout best = LayoutAt(rt, s, static_cast<float>(lo), boxWidth, boxHeight);
    // Text too large even at the smallest size is returned at that size, with fits false.
    if (!best.fits) return best;
    while (lo < hi) {
        // Rounding up keeps the search moving: with lo 16 and hi 17, mid is 17, while 16 would
        // leave lo unchanged and never end.
        int mid = (lo + hi + 1) / 2;
        TextLayout t = LayoutAt(rt, s, static_cast<float>(mid), boxWidth, boxHeight);
        if (t.fits) {
            lo = mid;
            best = std::move(t);
        } else {
            hi = mid - 1;
        }
    }
    if (best.fontSize != static_cast<float>(lo))
        best = LayoutAt(rt, s, static_cast<float>(lo), boxWidth, boxHeight);
    return best;
}

// The width without wrapping, at the largest size when sizing is automatic. The box of 0 only
// shifts positions; contentWidth is summed from advances and does not depend on it.
float PreferredTextWidth(std::string_view text, const TextLayoutSettings& settings) {
    TextLayoutSettings s = settings;
    s.wrap = false;
    s.autoSize = false;
    if (settings.autoSize) s.fontSize = settings.maxSize;
    return LayoutText(text, s, 0, 0).contentWidth;
}

// Keeps the caller's wrap setting, so the width decides the line count. contentHeight is taken
// before vertical alignment, so a box height of 0 does not affect it.
float PreferredTextHeight(std::string_view text, const TextLayoutSettings& settings, float width) {
    TextLayoutSettings s = settings;
    s.autoSize = false;
    if (settings.autoSize) s.fontSize = settings.maxSize;
    return LayoutText(text, s, width, 0).contentHeight;
}

namespace {
// The pixel is four bytes in the order red, green, blue, alpha, not premultiplied. Red at coverage
// 128 over an empty pixel gives alpha 128 and red 255 * 128 / 128 = 255.
void BlendPixel(std::uint8_t* p, Color32 c, int coverage) {
    int a = coverage * c.a / 255;
    if (a <= 0) return;
    int da = p[3];
    int outA = a + da * (255 - a) / 255;
    if (outA <= 0) return;
    // Straight-alpha "over", so edges keep their colour instead of going dark.
    for (int ch = 0; ch < 3; ++ch) {
        int sc = ch == 0 ? c.r : ch == 1 ? c.g : c.b;
        int v = (sc * a + p[ch] * da * (255 - a) / 255) / outA;
        p[ch] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
    p[3] = static_cast<std::uint8_t>(std::clamp(outA, 0, 255));
}
}  // namespace

// Returns where the texture belongs in layout units, including its padding, so a caller can place
// it over the laid-out text. Text with nothing to draw gives a 0 by 0 texture and an empty box.
TextBox RasterizeText(const TextLayout& layout, float pixelScale, Texture2D& target) {
    TextBox b = layout.Bounds();
    if (b.width <= 0 || b.height <= 0 || pixelScale <= 0) {
        target.SetPixels(0, 0, {});
        return {};
    }
    FontLibrary& fl = FontLibrary::Instance();
    const int pad = 1;
    // The spare pixel on each side takes up rounding of glyph positions. A width of 50.3 at scale
    // 2 becomes 101 + 2 = 103 pixels.
    int W = static_cast<int>(std::ceil(b.width * pixelScale)) + 2 * pad;
    int H = static_cast<int>(std::ceil(b.height * pixelScale)) + 2 * pad;
    // A runaway text (a huge size, pages of it) must not take gigabytes: keep the texture
    // within 8192 pixels a side and 16 million pixels in all; the rest is cut off.
    W = std::min(W, 8192);
    H = std::min(H, 8192);
    const int64_t kMaxPixels = 16 * 1024 * 1024;
    // At the full width of 8192, the height is held to 2048. The product is taken in 64 bits.
    if (static_cast<int64_t>(W) * H > kMaxPixels) H = static_cast<int>(kMaxPixels / W);
    std::vector<std::uint8_t> px(static_cast<size_t>(W) * H * 4, 0);
    for (const auto& g : layout.glyphs) {
        if (g.cp == U' ' || g.cp == U'\n') continue;
        // Glyphs are fetched at their final pixel size instead of being stretched, while their
        // positions are scaled from the layout.
        int size = PixelSize(g.size * pixelScale);
        const GlyphBitmap* bm = fl.Glyph(g.face, size, g.cp, g.style);
        if (!bm || bm->width == 0) continue;
        float asc = fl.Ascent(g.face, size);
        int dx = static_cast<int>(std::lround((g.x - b.x) * pixelScale)) + pad;
        // Goes from the baseline up by the ascent at this pixel size to reach the bitmap's top
        // row.
        int dy = static_cast<int>(std::lround((g.baseline - b.y) * pixelScale - asc)) + pad;
        for (int y = 0; y < bm->height; ++y) {
            int ty = dy + y;
            if (ty < 0 || ty >= H) continue;
            for (int x = 0; x < bm->width; ++x) {
                int tx = dx + x;
                if (tx < 0 || tx >= W) continue;
                int cov = bm->coverage[static_cast<size_t>(y) * bm->width + x];
                if (cov) BlendPixel(&px[(static_cast<size_t>(ty) * W + tx) * 4], g.color, cov);
            }
        }
    }
    for (const auto& d : layout.decorations) {
        int x0 = static_cast<int>(std::lround((d.x0 - b.x) * pixelScale)) + pad;
        int x1 = static_cast<int>(std::lround((d.x1 - b.x) * pixelScale)) + pad;
        int th = std::max(1, static_cast<int>(std::lround(d.thickness * pixelScale)));
        // Moves from the bar's middle to its top row. Decorations are drawn after the glyphs, so a
        // strike-through lies over the letters.
        int y0 = static_cast<int>(std::lround((d.y - b.y) * pixelScale - th * 0.5f)) + pad;
        for (int y = std::max(0, y0); y < std::min(H, y0 + th); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x)
                BlendPixel(&px[(static_cast<size_t>(y) * W + x) * 4], d.color, 255);
    }
    target.SetPixels(W, H, std::move(px));
    float inv = 1.0f / pixelScale;
    // Uses the clamped W and H, so the box matches the texture even when text was cut off.
    return {b.x - pad * inv, b.y - pad * inv, W * inv, H * inv};
}

}  // namespace engine
