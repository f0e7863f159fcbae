/*
 * Checks that textures survive encoding and decoding, that failed loads leave them alone, and that
 * ids and versions behave as change markers. PNG is compared pixel for pixel and JPEG within a
 * tolerance. Sprite defaults and the choice of image format by file extension are covered as well.
 */
#include "engine/media/image.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using engine::Color32;
using engine::Texture2D;

// Red grows with x and green with y, so a flipped or transposed image cannot compare equal. Both
// sizes must be at least 2, since the code divides by w - 1 and h - 1. For w = 7, x = 3 gives 765
// / 6 = 127.
std::shared_ptr<Texture2D> Gradient(int w, int h) {
    auto t = Texture2D::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel(
                x, y,
                {static_cast<std::uint8_t>(x * 255 / (w - 1)), static_cast<std::uint8_t>(y * 255 / (h - 1)),
                 128, static_cast<std::uint8_t>(x == 0 ? 0 : 255)});
    return t;
}

TEST(Texture2D, PngRoundTripKeepsEveryPixelAndItsOrientation) {
    auto t = Gradient(7, 5);
    const auto png = t->EncodeToPNG();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto back = Texture2D::Decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 7);
    EXPECT_EQ(back->height(), 5);
    // Column 0 has zero alpha, so this also shows that colour is kept under fully transparent
    // pixels.
    EXPECT_EQ(back->pixels(), t->pixels());
    EXPECT_EQ(back->GetPixel(6, 0), (Color32{255, 0, 128, 255}));  // top-right stays top-right
}

TEST(Texture2D, JpegRoundTripIsCloseAndOpaque) {
    auto t = Texture2D::Create(16, 16, {200, 40, 90, 255});
    const auto jpg = t->EncodeToJPG(95);
    ASSERT_GT(jpg.size(), 2u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    auto back = Texture2D::Decode(jpg);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), 16);
    const auto p = back->GetPixel(8, 8);
    // JPEG is lossy, hence the margin. The bytes are promoted to int before subtracting, so a
    // value below 200 does not wrap around.
    EXPECT_LE(std::abs(p.r - 200), 6);
    EXPECT_LE(std::abs(p.g - 40), 6);
    EXPECT_LE(std::abs(p.b - 90), 6);
    EXPECT_EQ(p.a, 255);
}

TEST(Texture2D, UndecodableBytesLeaveTheTextureUnchanged) {
    auto t = Texture2D::Create(2, 2, {1, 2, 3, 4});
    // Starts with the opening bytes of a PNG but has no image behind them.
    const std::vector<std::uint8_t> junk = {0x89, 'P', 'N', 'G', 0, 1, 2};
    EXPECT_FALSE(t->LoadImage(junk));
    EXPECT_FALSE(t->LoadImage({}));
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->GetPixel(1, 1), (Color32{1, 2, 3, 4}));
    EXPECT_EQ(Texture2D::Decode(junk), nullptr);
    EXPECT_TRUE(Texture2D().EncodeToPNG().empty());  // 0 x 0 has nothing to encode
}

TEST(Texture2D, IdsAreUniqueAndVersionsMoveWithPixels) {
    auto a = Texture2D::Create(1, 1);
    auto b = Texture2D::Create(1, 1);
    EXPECT_NE(a->id(), b->id());
    const auto v = a->version();
    a->SetPixel(0, 0, {255, 255, 255, 255});
    EXPECT_GT(a->version(), v);
    const auto v2 = a->version();
    a->SetPixel(5, 5, {});  // outside: nothing changes
    EXPECT_EQ(a->version(), v2);
}

TEST(Sprite, FromTextureCoversTheWholeImage) {
    auto t = Texture2D::Create(30, 20);
    auto s = engine::Sprite::FromTexture(t);
    EXPECT_EQ(s->texture(), t);
    EXPECT_EQ(s->rect(), (engine::SpriteRect{0, 0, 30, 20}));
    EXPECT_EQ(s->pivot(), (engine::SpritePivot{0.5f, 0.5f}));
    EXPECT_EQ(s->pixelsPerUnit(), 100.0f);
    EXPECT_TRUE(s->border().IsZero());
}

TEST(ImageFormat, FromExtension) {
    using engine::ImageFormat;
    // Case is ignored, and only the last path component counts: dir.png/file has no extension.
    const std::pair<const char*, std::optional<ImageFormat>> cases[] = {
        {"a/b.png", ImageFormat::Png}, {"x.JPG", ImageFormat::Jpeg},   {"x.jpeg", ImageFormat::Jpeg},
        {"x.gif", std::nullopt},       {"dir.png/file", std::nullopt}, {"noext", std::nullopt},
    };
    for (const auto& [name, format] : cases)
        EXPECT_EQ(engine::ImageFormatFromExtension(name), format) << name;
}

}  // namespace
