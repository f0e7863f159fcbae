#include "engine/render/text_layout.h"

#include <gtest/gtest.h>

#include "engine/render/rich_text.h"

namespace engine {
namespace {

TEST(RichTextTest, TagsBecomeRunStyles) {
    TextRunStyle base;
    base.size = 40;
    RichText rt = ParseRichText(
        "a<b>b<i>c</i></b><color=#FF000080>d</color><size=50%>e</size><size=20>f</size>"
        "<u>g</u><s>h</s><link=tos>i</link>",
        base);
    ASSERT_EQ(rt.runs.size(), 9u);
    EXPECT_FALSE(rt.runs[0].style.bold);
    EXPECT_TRUE(rt.runs[1].style.bold);
    EXPECT_TRUE(rt.runs[2].style.bold && rt.runs[2].style.italic);
    EXPECT_EQ(rt.runs[3].style.color, (Color32{255, 0, 0, 128}));
    EXPECT_FLOAT_EQ(rt.runs[4].style.size, 20);
    EXPECT_FLOAT_EQ(rt.runs[5].style.size, 20);
    EXPECT_TRUE(rt.runs[6].style.underline);
    EXPECT_TRUE(rt.runs[7].style.strike);
    ASSERT_EQ(rt.linkIds.size(), 1u);
    EXPECT_EQ(rt.linkIds[0], "tos");
    EXPECT_EQ(rt.runs[8].style.link, 0);
}

TEST(RichTextTest, WhatIsNotATagStaysText) {
    struct Case {
        const char* in;
        const char* plain;
    } cases[] = {
        {"1 < 2 > 0", "1 < 2 > 0"},
        {"<foo>x</foo>", "<foo>x</foo>"},
        {"<b>open", "open"},
        {"a <b", "a <b"},
        {"<color=red>r</color>", "r"},
        {"<color>x</color>", "<color>x"},  // an opening colour needs a value; the closing tag is known
        {"</b>x", "x"},
        {"<B>x</B>", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripRichText(c.in), c.plain) << c.in;
    EXPECT_EQ(ParseColor32("#abc"), (Color32{0xAA, 0xBB, 0xCC, 255}));
    EXPECT_EQ(ParseColor32("white"), (Color32{255, 255, 255, 255}));
    EXPECT_FALSE(ParseColor32("#12345"));
    EXPECT_FALSE(ParseColor32("notacolour"));
}

TEST(RichTextTest, Utf8RoundTripAndBadBytes) {
    EXPECT_EQ(Utf8ToUtf32("a你😀"), (std::u32string{U'a', U'你', U'😀'}));
    EXPECT_EQ(Utf32ToUtf8(U"a你😀"), "a你😀");
    EXPECT_EQ(Utf8ToUtf32("\xE4\xBD"), (std::u32string{U'\uFFFD', U'\uFFFD'}));
}

TextLayoutSettings Settings(float size = 40) {
    TextLayoutSettings s;
    s.fontSize = size;
    return s;
}

int LineCount(const TextLayout& l) {
    return static_cast<int>(l.lines.size());
}

std::u32string LineText(const TextLayout& l, int line) {
    std::u32string out;
    for (const auto& g : l.glyphs)
        if (g.line == line) out.push_back(g.cp);
    return out;
}

TEST(TextLayoutTest, WrapsAtSpacesAndBreaksLongWordsAndChinese) {
    auto s = Settings();
    float word = LayoutText("word", s, 10000, 1000).contentWidth;
    // Room for two words but not three.
    TextLayout l = LayoutText("word word word", s, word * 2.6f, 1000);
    ASSERT_EQ(LineCount(l), 2);
    EXPECT_EQ(LineText(l, 0), U"word word ");
    EXPECT_EQ(LineText(l, 1), U"word");
    EXPECT_LE(l.lines[0].width, word * 2.6f);  // the trailing space does not count
    EXPECT_TRUE(l.fits);

    // A word wider than the box breaks between letters.
    TextLayout longWord = LayoutText("abcdefghijklmnop", s, word, 1000);
    EXPECT_GT(LineCount(longWord), 2);
    for (const auto& line : longWord.lines) EXPECT_LE(line.width, word + 0.5f);

    // Chinese breaks between characters, without spaces; a closing mark stays with its character.
    float han = LayoutText("你", s, 1000, 1000).contentWidth;
    TextLayout zh = LayoutText("你好世界，你好", s, han * 3.5f, 1000);
    ASSERT_EQ(LineCount(zh), 3);
    EXPECT_EQ(LineText(zh, 0), U"你好世");
    EXPECT_EQ(LineText(zh, 1), U"界，你");

    // Explicit breaks, and no wrapping.
    EXPECT_EQ(LineCount(LayoutText("a\nb\n\nc", s, 1000, 1000)), 4);
    auto nowrap = Settings();
    nowrap.wrap = false;
    TextLayout one = LayoutText("word word word", nowrap, word, 1000);
    EXPECT_EQ(LineCount(one), 1);
    EXPECT_FALSE(one.fits);
}

TEST(TextLayoutTest, NoLoneLastWordWhereABetterBreakExists) {
    auto s = Settings();
    const float word = LayoutText("word", s, 10000, 1000).contentWidth;
    // Greedy wrapping leaves "code." alone; the line before gives up its last word.
    const float box = LayoutText("type your word", s, 10000, 1000).contentWidth + 1;
    TextLayout l = LayoutText("type your word code.", s, box, 1000);
    ASSERT_EQ(LineCount(l), 2);
    EXPECT_EQ(LineText(l, 0), U"type your ");
    EXPECT_EQ(LineText(l, 1), U"word code.");
    for (const auto& line : l.lines) EXPECT_LE(line.width, box);
    // Only within a paragraph, and never when the line before would keep a single word.
    EXPECT_EQ(LineText(LayoutText("type your word\ncode.", s, box, 1000), 1), U"code.");
    EXPECT_EQ(LineText(LayoutText("word word word", s, word * 2.6f, 1000), 1), U"word");
    // Chinese: a character with its closing mark does not hang alone either.
    const float han = LayoutText("你", s, 1000, 1000).contentWidth;
    TextLayout zh = LayoutText("你好世界标？", s, han * 4.5f, 1000);
    ASSERT_EQ(LineCount(zh), 2);
    EXPECT_EQ(LineText(zh, 1), U"界标？");
}

TEST(TextLayoutTest, LineHeightAndNineAlignments) {
    auto s = Settings(40);
    TextLayout two = LayoutText("a\nb", s, 400, 300);
    EXPECT_FLOAT_EQ(two.contentHeight, 2 * 40 * kLineHeight);
    float w = LayoutText("abc", s, 400, 300).contentWidth;
    float h = 40 * kLineHeight;
    struct Case {
        TextAnchor a;
        float x, top;
    } cases[] = {
        {TextAnchor::UpperLeft, 0, 0},
        {TextAnchor::UpperCenter, (400 - w) / 2, 0},
        {TextAnchor::UpperRight, 400 - w, 0},
        {TextAnchor::MiddleLeft, 0, (300 - h) / 2},
        {TextAnchor::MiddleCenter, (400 - w) / 2, (300 - h) / 2},
        {TextAnchor::MiddleRight, 400 - w, (300 - h) / 2},
        {TextAnchor::LowerLeft, 0, 300 - h},
        {TextAnchor::LowerCenter, (400 - w) / 2, 300 - h},
        {TextAnchor::LowerRight, 400 - w, 300 - h},
    };
    for (const auto& c : cases) {
        s.alignment = c.a;
        TextLayout l = LayoutText("abc", s, 400, 300);
        EXPECT_NEAR(l.lines[0].x, c.x, 0.01f) << static_cast<int>(c.a);
        EXPECT_NEAR(l.lines[0].top, c.top, 0.01f) << static_cast<int>(c.a);
        EXPECT_NEAR(l.glyphs[0].x, c.x, 0.01f);
    }
}

TEST(TextLayoutTest, AutoSizePicksTheLargestSizeThatFits) {
    auto s = Settings(80);
    s.autoSize = true;
    s.minSize = 10;
    s.maxSize = 80;
    const char* text = "A longer sentence that has to wrap over several lines";
    TextLayout l = LayoutText(text, s, 500, 200);
    EXPECT_TRUE(l.fits);
    EXPECT_LT(l.fontSize, 80);
    EXPECT_GE(l.fontSize, 10);
    auto bigger = Settings(l.fontSize + 1);
    EXPECT_FALSE(LayoutText(text, bigger, 500, 200).fits);

    // Short text that fits at the maximum stays there.
    EXPECT_FLOAT_EQ(LayoutText("Hi", s, 500, 200).fontSize, 80);
    // Nothing fits: the minimum, reported as not fitting.
    TextLayout tiny = LayoutText(text, s, 40, 10);
    EXPECT_FLOAT_EQ(tiny.fontSize, 10);
    EXPECT_FALSE(tiny.fits);
    // Rich sizes scale with the chosen size.
    TextLayout rich = LayoutText("<size=160>x</size> a longer line of text here", s, 500, 100);
    EXPECT_NEAR(rich.glyphs[0].size, rich.fontSize * 2, 0.01f);
}

TEST(TextLayoutTest, LinkRegionsAnswerHitQueries) {
    auto s = Settings(40);
    TextLayout l = LayoutText("Read the <link=terms>terms</link> now", s, 1000, 100);
    ASSERT_EQ(l.linkBoxes.size(), 1u);
    const TextBox& b = l.linkBoxes[0].second;
    EXPECT_EQ(l.LinkAt(b.x + b.width / 2, b.y + b.height / 2), std::optional<std::string>("terms"));
    EXPECT_FALSE(l.LinkAt(b.x - 5, b.y + b.height / 2));
    EXPECT_FALSE(l.LinkAt(b.x + b.width + 5, b.y + b.height / 2));
    // The box starts where "terms" starts.
    float before = LayoutText("Read the ", s, 1000, 100).lines[0].width;
    EXPECT_GT(b.x, before);  // the trailing space of "Read the " is not in its line width
    EXPECT_LT(b.x, before + 20);
}

TEST(TextLayoutTest, RasterCoversTheInkAndKeepsColours) {
    auto s = Settings(40);
    s.color = {0, 0, 0, 255};
    TextLayout l = LayoutText("<color=#FF0000>I</color>I", s, 400, 100);
    Texture2D tex;
    TextBox box = RasterizeText(l, 2.0f, tex);
    ASSERT_GT(tex.width(), 0);
    EXPECT_NEAR(tex.width(), box.width * 2, 1.0f);
    int red = 0, black = 0;
    for (int y = 0; y < tex.height(); ++y)
        for (int x = 0; x < tex.width(); ++x) {
            Color32 c = tex.GetPixel(x, y);
            if (c.a > 200 && c.r > 200 && c.g < 50) ++red;
            if (c.a > 200 && c.r < 50) ++black;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(black, 20);
}

}  // namespace
TEST(TextLayoutTest, KerningMovesTheSecondGlyphOfAPair) {
    auto s = Settings();
    // "T" followed by "a" is a kerned pair in the Latin face: the "a" sits closer to the "T" than
    // the "T"'s own advance, and the glyph after it keeps its plain distance from the "a".
    TextLayout pair = LayoutText("Tax", s, 10000, 1000);
    float tAlone = LayoutText("T", s, 10000, 1000).contentWidth;
    float aAlone = LayoutText("a", s, 10000, 1000).contentWidth;
    ASSERT_EQ(pair.glyphs.size(), 3u);
    EXPECT_LT(pair.glyphs[1].x - pair.glyphs[0].x, tAlone - 0.5f);
    EXPECT_NEAR(pair.glyphs[2].x - pair.glyphs[1].x, aAlone, 0.5f);
}

}  // namespace engine
