// Triangles drawn into memory must be SDL's software renderer's triangles, pixel for pixel:
// the same triangles are drawn through SDL and through ours over the same pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/soft_raster.h"

namespace engine {
namespace {

constexpr int kW = 96, kH = 80;

// A see-through, patterned texture (as 0xAARRGGBB and as RGBA bytes).
struct Pattern {
    int w, h;
    std::vector<std::uint32_t> argb;
    std::vector<std::uint8_t> rgba;
};
// Wide: alpha in columns of eight texels (clear, opaque, in between), so that whole groups
// of pixels are clear or opaque, as in real images.
Pattern MakePattern(int w, int h, bool wide = false) {
    Pattern p{w, h, {}, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t r = static_cast<std::uint8_t>(x * 37 + y * 5), g = static_cast<std::uint8_t>(y * 29 + 7),
                               b = static_cast<std::uint8_t>((x ^ y) * 13);
            // Opaque, clear and in between, in bands.
            const int band = wide ? (x / 8 + y / 6) % 3 : (x + y) % 5 == 0 ? 0 : (x / 3 + y) % 3 == 0 ? 1 : 2;
            const std::uint8_t a = band == 0 ? 0 : band == 1 ? 255 : static_cast<std::uint8_t>(40 + x * 9 + y * 3);
            p.argb.push_back((std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b);
            p.rgba.insert(p.rgba.end(), {r, g, b, a});
        }
    return p;
}

// Background with varying colour and alpha, so that blending shows every rounding.
std::vector<std::uint32_t> Background() {
    std::vector<std::uint32_t> px(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[y * kW + x] = (std::uint32_t(200 + (x * 3) % 56) << 24) | (std::uint32_t(x * 2) << 16) |
                             (std::uint32_t(y * 3) << 8) | std::uint32_t((x * y) % 256);
    return px;
}

// SDL's software renderer drawing into pixels of ours, with a pattern as its texture (if
// given); everything drawn is flushed when it goes.
struct SdlCanvas {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    SDL_Texture* texture = nullptr;
    SdlCanvas(std::vector<std::uint32_t>& px, const Pattern* pattern)
        : surface(SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_ARGB8888)),
          renderer(SDL_CreateSoftwareRenderer(surface)) {
        if (pattern) {
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, pattern->w, pattern->h);
            SDL_UpdateTexture(texture, nullptr, pattern->argb.data(), pattern->w * 4);
        }
    }
    ~SdlCanvas() {
        SDL_RenderFlush(renderer);
        if (texture) SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void Clip(const PixelRect& c) {
        const SDL_Rect r{c.x, c.y, c.w, c.h};
        SDL_RenderSetClipRect(renderer, &r);
    }
    // Three corners, with the texture or plain.
    void Triangle(const std::vector<RenderVertex>& v, bool textured) {
        std::vector<SDL_Vertex> sv;
        for (const auto& x : v) sv.push_back({{x.x, x.y}, {x.color.r, x.color.g, x.color.b, x.color.a}, {x.u, x.v}});
        SDL_RenderGeometry(renderer, textured ? texture : nullptr, sv.data(), static_cast<int>(sv.size()), nullptr, 0);
    }
};

// Draws through SDL's software renderer into a copy of the background.
std::vector<std::uint32_t> BySdl(const Pattern* pattern, bool blend, const PixelRect* clip,
                                 const std::vector<RenderVertex>& v) {
    std::vector<std::uint32_t> px = Background();
    {
        SdlCanvas sdl(px, pattern);
        if (sdl.texture) SDL_SetTextureBlendMode(sdl.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawBlendMode(sdl.renderer, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        if (clip) sdl.Clip(*clip);
        sdl.Triangle(v, pattern != nullptr);
    }
    return px;
}

int PixelsOff(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int off = 0;
    for (size_t i = 0; i < a.size(); ++i) off += a[i] != b[i];
    return off;
}

RenderVertex V(float x, float y, float u, float v, Color32 c = {255, 255, 255, 255}) {
    return {x, y, c, u, v};
}

TEST(SoftRasterTest, TrianglesMatchSdlPixelForPixel) {
    const Pattern pattern = MakePattern(23, 17);
    const Color32 white{255, 255, 255, 255}, tint{200, 120, 255, 255}, faded{255, 255, 255, 140},
        tintFaded{90, 200, 160, 77};
    struct Case {
        const char* name;
        std::vector<RenderVertex> v;
    };
    std::vector<Case> cases = {
        {"whole pixels, clockwise", {V(10, 10, 0, 0), V(60, 12, 1, 0), V(20, 70, 0, 1)}},
        {"anticlockwise", {V(10, 10, 0, 0), V(20, 70, 0, 1), V(60, 12, 1, 0)}},
        {"fractions", {V(3.7f, 5.2f, 0.1f, 0.05f), V(77.9f, 9.5f, 0.93f, 0.2f), V(41.3f, 66.6f, 0.5f, 0.97f)}},
        {"flat top and bottom", {V(5, 10, 0, 0), V(50, 10, 1, 0), V(30, 40, 0.5f, 1)}},
        {"thin sliver", {V(5, 5, 0, 0), V(90, 7, 1, 0.1f), V(6, 6, 0.2f, 1)}},
        {"off the edges", {V(-30.5f, -12, 0, 0), V(130, 20, 1, 0.3f), V(20, 110.2f, 0.4f, 1)}},
        {"upscaled", {V(0, 0, 0.2f, 0.2f), V(95, 0, 0.4f, 0.2f), V(0, 79, 0.2f, 0.45f)}},
        {"mirrored texture", {V(10, 10, 1, 1), V(80, 20, 0, 1), V(30, 75, 1, 0)}},
        {"tiny", {V(40.2f, 40.2f, 0, 0), V(41.9f, 40.4f, 1, 0), V(40.5f, 42.8f, 0, 1)}},
    };
    // Every corner's colour different: interpolated modulation.
    std::vector<Case> shaded = cases;
    for (auto& c : shaded) {
        c.v[0].color = {255, 20, 128, 255};
        c.v[1].color = {10, 250, 60, 180};
        c.v[2].color = {120, 90, 255, 30};
    }
    const PixelRect clip{17, 9, 41, 50};
    // Plain blended triangles are drawn here where SDL's blits are known (it blits those).
    const bool x86Blits = SDL_HasMMX();
    int compared = 0;
    for (const bool textured : {true, false})
        for (const bool blend : {true, false})
            for (const bool clipped : {false, true})
                for (const Color32 colour : {white, tint, faded, tintFaded})
                    for (const auto* set : {&cases, &shaded})
                        for (Case c : *set) {
                            if (set == &cases)
                                for (auto& v : c.v) v.color = colour;
                            else if (!(colour == white))
                                continue;  // shaded once per mode
                            const Pattern* p = textured ? &pattern : nullptr;
                            std::vector<std::uint32_t> ours = Background();
                            raster::Target target{ours.data(), kW, kW, kH, clipped ? clip : PixelRect{0, 0, kW, kH},
                                                  x86Blits};
                            raster::Texels texels{pattern.argb.data(), pattern.w, pattern.h};
                            if (!raster::DrawTriangle(target, p ? &texels : nullptr, blend, c.v[0], c.v[1], c.v[2])) {
                                EXPECT_TRUE(!textured && blend && !x86Blits) << c.name;  // left to SDL
                                continue;
                            }
                            ++compared;
                            const auto sdl = BySdl(p, blend, clipped ? &clip : nullptr, c.v);
                            EXPECT_EQ(PixelsOff(ours, sdl), 0)
                                << c.name << (textured ? " textured" : " plain") << (blend ? " blended" : " opaque")
                                << (clipped ? " clipped" : "") << " colour " << int(colour.r) << "," << int(colour.g)
                                << "," << int(colour.b) << "," << int(colour.a) << (set == &shaded ? " shaded" : "");
                        }
    EXPECT_GT(compared, 100);
}

// Many random triangles, textured and blended with random corner colours, each compared, read
// from the texels' rows and from their tiles (the texture's size pads the last strip).
TEST(SoftRasterTest, RandomTrianglesMatchSdl) {
    const Pattern pattern = MakePattern(61, 47);
    const raster::Texels rows{pattern.argb.data(), pattern.w, pattern.h};
    const std::vector<std::uint32_t> tiles = raster::Tiles(rows);
    raster::Texels tiled = rows;
    tiled.tiles = tiles.data();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> px(-20, kW + 20), py(-20, kH + 20), uv(0, 1);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 1);
    for (int i = 0; i < 300; ++i) {
        std::vector<RenderVertex> v;
        const bool uniform = coin(rng);
        Color32 c{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                  static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng))};
        if (uniform && i % 3 == 0) c = {255, 255, 255, 255};  // texels as they are
        for (int k = 0; k < 3; ++k) {
            if (!uniform)
                c = {static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                     static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng))};
            v.push_back(V(px(rng), py(rng), uv(rng), uv(rng), c));
        }
        if (i < 2)  // first the two halves of the whole texture, turned: its edge texels too
            v = i == 0 ? std::vector{V(20, 4, 0, 0), V(92, 18, 1, 0), V(6, 60, 0, 1)}
                       : std::vector{V(92, 18, 1, 0), V(78, 74, 1, 1), V(6, 60, 0, 1)};
        else if (i < 4)  // then two far larger than the target: its spans too long to step
            v = i == 2 ? std::vector{V(-1500, -900, 0.9f, 0.1f), V(1800, -700, 0.2f, 0.95f), V(-1300, 1600, 0, 0)}
                       : std::vector{V(2100, 1900, 0.1f, 0.8f), V(-1700, 1500, 0.97f, 0.9f), V(300, -2000, 0, 0)};
        else if (i == 4)  // and one just small enough to step across the target
            v = {V(-1000, -1000, 0.3f, 0.9f), V(1236, -1000, 0.95f, 0.2f), V(-1000, 1236, 0, 0)};
        const bool blend = coin(rng);
        const std::vector<std::uint32_t> sdl = BySdl(&pattern, blend, nullptr, v);
        for (const raster::Texels* texels : {&rows, static_cast<const raster::Texels*>(&tiled)}) {
            std::vector<std::uint32_t> ours = Background();
            raster::Target target{ours.data(), kW, kW, kH, {0, 0, kW, kH}};
            ASSERT_TRUE(raster::DrawTriangle(target, texels, blend, v[0], v[1], v[2]));
            EXPECT_EQ(PixelsOff(ours, sdl), 0) << "triangle " << i << (texels == &tiled ? " from tiles" : "");
        }
    }
}

// Random triangles and fills, replacing and blended, in one batch (later replacing pieces
// hide parts of earlier ones), against SDL drawing each in turn.
TEST(SoftRasterTest, RandomBatchesMatchSdl) {
    const Pattern pattern = MakePattern(64, 48);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> px(-10, kW + 10), py(-10, kH + 10), uv(0, 1);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 1), kind(0, 3);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint32_t> ours = Background(), theirs = Background();
        raster::Target target{ours.data(), kW, kW, kH, {3, 2, kW - 9, kH - 5}};
        raster::Texels texels{pattern.argb.data(), pattern.w, pattern.h};
        raster::Batch batch;
        {
            SdlCanvas sdl(theirs, &pattern);
            SDL_Renderer* r = sdl.renderer;
            sdl.Clip(target.clip);
            for (int i = 0; i < 40; ++i) {
                const Color32 c{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                                static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng))};
                const int k = kind(rng);
                if (k == 0) {  // a fill
                    const bool blend = coin(rng);
                    const PixelRect rect{static_cast<int>(px(rng)), static_cast<int>(py(rng)), byte(rng) % 50,
                                         byte(rng) % 40};
                    ASSERT_TRUE(batch.AddRect(target, rect, c, blend));
                    SDL_SetRenderDrawBlendMode(r, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
                    const SDL_Rect q{rect.x, rect.y, rect.w, rect.h};
                    SDL_RenderFillRect(r, &q);
                    continue;
                }
                // Textured (blended or replacing) or a replacing plain colour.
                const bool textured = k != 3, blend = textured && coin(rng);
                std::vector<RenderVertex> v;
                for (int n = 0; n < 3; ++n) v.push_back(V(px(rng), py(rng), uv(rng), uv(rng), c));
                ASSERT_TRUE(batch.Add(target, textured ? &texels : nullptr, blend, v[0], v[1], v[2]));
                SDL_SetTextureBlendMode(sdl.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
                sdl.Triangle(v, textured);
            }
            batch.Flush(target);
        }
        EXPECT_EQ(PixelsOff(ours, theirs), 0) << "round " << round;
    }
}

// Texels of one colour over parts of the texture (opaque, clear, see-through, and a patterned
// part): triangles sampling only one such part are drawn as fills, which must still be SDL's
// pixels, alone and in batches where the opaque ones hide what lies below them.
TEST(SoftRasterTest, TrianglesOverOneColourMatchSdl) {
    Pattern blocks = MakePattern(32, 32);
    const std::uint32_t quarter[3] = {0xFFC83C1Eu, 0x00FFFFFFu, 0x8010A0F0u};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int q = (y / 16) * 2 + x / 16;
            if (q == 3) continue;
            const std::uint32_t v = quarter[q];
            blocks.argb[y * 32 + x] = v;
            std::uint8_t* c = &blocks.rgba[(y * 32 + x) * 4];
            c[0] = (v >> 16) & 0xFF, c[1] = (v >> 8) & 0xFF, c[2] = v & 0xFF, c[3] = v >> 24;
        }
    raster::Texels texels{blocks.argb.data(), 32, 32};
    const auto runs = raster::EqualRuns(texels);
    texels.runs = runs.data();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> px(-10, kW + 10), py(-10, kH + 10), within(0.02f, 0.48f);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 1), part(0, 3);
    auto triangle = [&] {
        // Corners in one quarter of the texture, or now and then across quarters.
        const int q = part(rng);
        const bool across = part(rng) == 0;
        Color32 c{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(byte(rng)),
                  static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(coin(rng) ? 255 : byte(rng))};
        if (coin(rng)) c = {255, 255, 255, 255};
        std::vector<RenderVertex> v;
        for (int k = 0; k < 3; ++k) {
            const float u = (q % 2) * 0.5f + within(rng) + (across ? 0.3f : 0), w = (q / 2) * 0.5f + within(rng);
            v.push_back(V(px(rng), py(rng), std::min(u, 0.98f), w, c));
        }
        return v;
    };
    for (int i = 0; i < 300; ++i) {
        const auto v = triangle();
        const bool blend = coin(rng);
        std::vector<std::uint32_t> ours = Background();
        raster::Target target{ours.data(), kW, kW, kH, {0, 0, kW, kH}};
        ASSERT_TRUE(raster::DrawTriangle(target, &texels, blend, v[0], v[1], v[2]));
        EXPECT_EQ(PixelsOff(ours, BySdl(&blocks, blend, nullptr, v)), 0) << "triangle " << i;
    }
    for (int round = 0; round < 10; ++round) {
        std::vector<std::uint32_t> ours = Background(), theirs = Background();
        raster::Target target{ours.data(), kW, kW, kH, {0, 0, kW, kH}};
        raster::Batch batch;
        {
            SdlCanvas sdl(theirs, &blocks);
            for (int i = 0; i < 30; ++i) {
                const auto v = triangle();
                const bool blend = coin(rng);
                ASSERT_TRUE(batch.Add(target, &texels, blend, v[0], v[1], v[2]));
                SDL_SetTextureBlendMode(sdl.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                sdl.Triangle(v, true);
            }
            batch.Flush(target);
        }
        EXPECT_EQ(PixelsOff(ours, theirs), 0) << "round " << round;
    }
}

// Rectangle copies at their size (what SDL blits between surfaces): blended and replacing,
// modulated or not, targets past the edges and clipped,
// several in one batch with triangles between them, against SDL drawing the same in turn.
TEST(SoftRasterTest, CopiesMatchSdlBlits) {
    if (!SDL_HasMMX()) GTEST_SKIP() << "the copies follow SDL's x86 blits";
    const Pattern patterns[] = {MakePattern(40, 30), MakePattern(40, 30, true)};
    std::mt19937 rng(21);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 1), kind(0, 3), pos(-30, kW), size(0, 45);
    for (int round = 0; round < 40; ++round) {
        const Pattern& pattern = patterns[round % 2];
        raster::Texels texels{pattern.argb.data(), pattern.w, pattern.h};
        std::vector<std::uint32_t> ours = Background(), theirs = Background();
        const PixelRect clip = round % 3 == 0 ? PixelRect{0, 0, kW, kH} : PixelRect{9, 5, 60, 50};
        raster::Target target{ours.data(), kW, kW, kH, clip, true};
        raster::Batch batch;
        {
            SdlCanvas sdl(theirs, &pattern);
            SDL_Texture* t = sdl.texture;
            sdl.Clip(clip);
            for (int i = 0; i < 12; ++i) {
                if (i % 4 == 3) {  // a triangle between the copies
                    std::vector<RenderVertex> v;
                    for (int k = 0; k < 3; ++k)
                        v.push_back(V(pos(rng) + 20.0f, pos(rng) + 20.0f, byte(rng) / 300.0f, byte(rng) / 300.0f));
                    ASSERT_TRUE(batch.Add(target, &texels, true, v[0], v[1], v[2]));
                    SDL_SetTextureColorMod(t, 255, 255, 255);
                    SDL_SetTextureAlphaMod(t, 255);
                    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                    sdl.Triangle(v, true);
                    continue;
                }
                const int k = kind(rng);  // plain, colour, alpha, both modulated
                Color32 mod{255, 255, 255, 255};
                if (k & 1)
                    mod.r = static_cast<std::uint8_t>(byte(rng)), mod.g = static_cast<std::uint8_t>(byte(rng)),
                    mod.b = static_cast<std::uint8_t>(byte(rng));
                if (k & 2) mod.a = static_cast<std::uint8_t>(byte(rng));
                const bool blend = coin(rng);
                // Within the texture, as the renderer copies (SDL scales a copy whose source it cuts).
                const int sx = byte(rng) % (pattern.w - 1), sy = byte(rng) % (pattern.h - 1);
                const PixelRect src{sx, sy, 1 + byte(rng) % (pattern.w - sx), 1 + byte(rng) % (pattern.h - sy)};
                const int dx = pos(rng), dy = pos(rng);
                ASSERT_TRUE(batch.AddCopy(target, texels, src, dx, dy, mod, blend));
                SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
                SDL_SetTextureAlphaMod(t, mod.a);
                SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
                const SDL_Rect from{src.x, src.y, src.w, src.h}, to{dx, dy, src.w, src.h};
                SDL_RenderCopy(sdl.renderer, t, &from, &to);
            }
            batch.Flush(target);
        }
        EXPECT_EQ(PixelsOff(ours, theirs), 0) << "round " << round;
    }
}

// Rectangle fills, replacing and blended, clipped, empty ones included (SDL fills at least a
// pixel each way), in one batch, against SDL's fills of the same rectangles.
TEST(SoftRasterTest, RectangleFillsMatchSdl) {
    struct Fill {
        PixelRect rect;
        Color32 color;
        bool blend;
    };
    const std::vector<Fill> fills = {{{-10, -5, 60, 40}, {200, 30, 90, 255}, false},
                                     {{20, 10, 50, 50}, {10, 220, 140, 128}, true},
                                     {{30, 30, 90, 70}, {255, 255, 255, 1}, true},
                                     {{5, 50, 0, 0}, {0, 0, 255, 255}, false},
                                     {{40, 20, 20, 20}, {90, 90, 10, 255}, false},
                                     {{35, 15, 40, 30}, {250, 120, 0, 254}, true},
                                     {{12, 8, 31, 50}, {70, 0, 255, 0}, true},
                                     {{50, 40, 23, 19}, {9, 250, 77, 255}, true}};
    const PixelRect clip{8, 6, 70, 60};
    std::vector<std::uint32_t> ours = Background();
    raster::Target target{ours.data(), kW, kW, kH, clip};
    raster::Batch batch;
    for (const Fill& f : fills) ASSERT_TRUE(batch.AddRect(target, f.rect, f.color, f.blend));
    batch.Flush(target);

    std::vector<std::uint32_t> px = Background();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    SDL_Rect c{clip.x, clip.y, clip.w, clip.h};
    SDL_RenderSetClipRect(r, &c);
    for (const Fill& f : fills) {
        SDL_SetRenderDrawBlendMode(r, f.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, f.color.r, f.color.g, f.color.b, f.color.a);
        SDL_Rect q{f.rect.x, f.rect.y, f.rect.w, f.rect.h};
        SDL_RenderFillRect(r, &q);
    }
    SDL_RenderFlush(r);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    EXPECT_EQ(PixelsOff(ours, px), 0);
}

// Through the renderer: turned quads (drawn here), axis-aligned quads off whole texels (which
// SDL draws as rectangles), lone triangles, and opaque quads over and under see-through ones
// (what an opaque quad covers is not drawn beneath it), drawn as SDL draws the same lists.
TEST(SoftRasterTest, RendererListsMatchSdl) {
    const Pattern pattern = MakePattern(32, 32);
    Pattern solid = MakePattern(16, 16);
    for (auto& p : solid.argb) p |= 0xFF000000u;
    for (size_t i = 3; i < solid.rgba.size(); i += 4) solid.rgba[i] = 255;
    auto toTexture = [](const Pattern& p) {
        auto tex = Texture2D::Create(p.w, p.h, {0, 0, 0, 0});
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const std::uint8_t* c = &p.rgba[(y * p.w + x) * 4];
                tex->SetPixel(x, y, {c[0], c[1], c[2], c[3]});
            }
        return tex;
    };
    auto seeThrough = toTexture(pattern), opaque = toTexture(solid);
    const Color32 c{230, 210, 255, 200}, tint{200, 255, 180, 255};
    struct Draw {
        const Pattern* pattern;
        const Texture2D* texture;
        std::vector<RenderVertex> v;
        std::vector<int> idx;
    };
    const std::vector<int> quad = {0, 1, 2, 2, 3, 0};
    const std::vector<Draw> draws = {
        {&pattern,
         seeThrough.get(),
         {// turned quad
          V(10, 30, 0, 1, c), V(14, 4, 0, 0, c), V(44, 8, 1, 0, c), V(40, 34, 1, 1, c),
          // axis-aligned, fractional texels
          V(50.5f, 40.5f, 0.1f, 0.9f, c), V(50.5f, 10.5f, 0.1f, 0.13f, c), V(90.5f, 10.5f, 0.77f, 0.13f, c),
          V(90.5f, 40.5f, 0.77f, 0.9f, c),
          // a lone triangle
          V(5, 75, 0, 1), V(30, 45, 0.5f, 0), V(60, 70, 1, 1),
          // axis-aligned, its texture turned a quarter
          V(70, 75, 1, 1), V(70, 50, 0, 1), V(94, 50, 0, 0), V(94, 75, 1, 0),
          // two axis-aligned quads over one texel row, as a sliced image shorter than its
          // borders draws its middle band
          V(4.3f, 40.6f, 0, 0.5f, c), V(4.3f, 12.2f, 0, 0.5f, c), V(11.4f, 12.2f, 0.47f, 0.5f, c),
          V(11.4f, 40.6f, 0.47f, 0.5f, c), V(11.4f, 40.6f, 0.53f, 0.5f, c), V(11.4f, 12.2f, 0.53f, 0.5f, c),
          V(18.5f, 12.2f, 1, 0.5f, c), V(18.5f, 40.6f, 1, 0.5f, c)},
         {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 11, 12, 13, 13, 14, 11, 15, 16, 17, 17, 18, 15, 19, 20, 21,
          21, 22, 19}},
        {&solid, opaque.get(), {V(20, 60, 0, 1), V(26.5f, 20, 0, 0), V(70, 25.2f, 1, 0), V(64, 66, 1, 1)}, quad},
        {&pattern, seeThrough.get(), {V(30, 50, 0, 1, c), V(33, 28, 0, 0, c), V(60, 31, 1, 0, c), V(58, 52, 1, 1, c)}, quad},
        {&solid, opaque.get(), {V(45, 78, 0, 1, tint), V(52, 35.5f, 0, 0, tint), V(93, 42, 1, 0, tint), V(86, 79, 1, 1, tint)},
         quad},
    };
    RendererOptions o;
    o.width = kW;
    o.height = kH;
    auto r = Renderer::Create(o);
    ASSERT_TRUE(r);
    r->BeginFrame({40, 80, 120, 255});
    for (const Draw& d : draws) r->DrawTriangles(d.texture, d.v, d.idx);
    r->EndFrame();
    const auto ours = r->ReadPixels();

    std::vector<std::uint32_t> px(kW * kH);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), kW, kH, 32, kW * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sr = SDL_CreateSoftwareRenderer(s);
    SDL_SetRenderDrawColor(sr, 40, 80, 120, 255);
    SDL_RenderClear(sr);
    for (const Draw& d : draws) {
        SDL_Texture* t =
            SDL_CreateTexture(sr, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, d.pattern->w, d.pattern->h);
        SDL_UpdateTexture(t, nullptr, d.pattern->argb.data(), d.pattern->w * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        std::vector<SDL_Vertex> sv;
        for (int i : d.idx) {
            const RenderVertex& x = d.v[static_cast<size_t>(i)];
            sv.push_back({{x.x, x.y}, {x.color.r, x.color.g, x.color.b, x.color.a}, {x.u, x.v}});
        }
        // Each corner once, with indices, as the renderer hands triangles to SDL: then SDL
        // pairs none of them into a rectangle.
        std::vector<int> sequence(sv.size());
        for (size_t k = 0; k < sequence.size(); ++k) sequence[k] = static_cast<int>(k);
        SDL_RenderGeometry(sr, t, sv.data(), static_cast<int>(sv.size()), sequence.data(),
                           static_cast<int>(sequence.size()));
        SDL_RenderFlush(sr);
        SDL_DestroyTexture(t);
    }
    std::vector<std::uint8_t> sdl(kW * kH * 4);
    SDL_Rect all{0, 0, kW, kH};
    SDL_RenderReadPixels(sr, &all, SDL_PIXELFORMAT_RGBA32, sdl.data(), kW * 4);
    SDL_DestroyRenderer(sr);
    SDL_FreeSurface(s);
    ASSERT_EQ(ours.size(), sdl.size());
    int off = 0;
    for (size_t i = 0; i < ours.size(); i += 4) off += std::memcmp(&ours[i], &sdl[i], 4) != 0;
    EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace engine
