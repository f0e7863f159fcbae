// Draws a small scene headless, saves it as PNG, reads the PNG back and checks pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>

#include <cmath>
#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/media/image.h"
#include "engine/render/font_library.h"
#include "engine/render/graphic.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/text_layout.h"
#include "engine/scene/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

constexpr Color32 kClear{0xF6, 0xF1, 0xEA, 255};

SceneObject* Box(SceneObject* parent, const char* name, Vector2 pos, Vector2 size, float rotation = 0) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform().SetAnchoredPosition(pos);
    o->transform().SetSizeDelta(size);
    o->transform().SetLocalRotation(rotation);
    return o;
}

// A 64 x 64 sprite: red 16-pixel frame around a green centre, as a 9-slice.
std::shared_ptr<Sprite> FrameSprite() {
    auto tex = Texture2D::Create(64, 64, {220, 30, 30, 255});
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) tex->SetPixel(x, y, {30, 180, 60, 255});
    return Sprite::Create(tex, {0, 0, 64, 64}, {}, 100, {16, 16, 16, 16});
}

bool Near(Color32 a, Color32 b, int tol = 12) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        RendererOptions o;
        o.headless = true;
        o.width = 540;
        o.height = 960;
        renderer = Renderer::Create(o);
        ASSERT_TRUE(renderer);
        scene.SetScreenSize({540, 960});
        canvas = SceneObject::Create("Canvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<Canvas>();
    }

    // Draws, saves, decodes the PNG back. Canvas units are twice the pixels here (1080 -> 540).
    std::shared_ptr<Texture2D> DrawToPng(const std::string& name) {
        renderer->BeginFrame(kClear);
        DrawScene(*renderer, scene);
        renderer->EndFrame();
        auto dir = std::filesystem::path(::testing::TempDir()) / "kelvara_render";
        std::filesystem::create_directories(dir);
        auto path = (dir / name).string();
        EXPECT_TRUE(renderer->SaveScreenshot(path));
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return Texture2D::Decode(bytes);
    }

    // Canvas position (origin at the centre, y up) to a pixel of the 540 x 960 image.
    static Color32 At(const Texture2D& t, float cx, float cy) {
        int px = static_cast<int>(270 + cx / 2);
        int py = static_cast<int>(480 - cy / 2);
        return t.GetPixel(px, py);
    }

    Scene scene;
    std::unique_ptr<Renderer> renderer;
    SceneObject* canvas = nullptr;
};

TEST_F(RenderTest, SmallSceneDrawsRotatedSlicedRadialMaskedAndText) {
    // Rotated sliced image, upper left: 400 x 200 at 30 degrees.
    auto* sliced = Box(canvas, "Sliced", {-250, 600}, {400, 200}, 30)->AddComponent<Image>();
    sliced->SetSprite(FrameSprite());
    sliced->SetType(Image::Type::Sliced);

    // Radial fill, upper right: a quarter, clockwise from the bottom.
    auto* radial = Box(canvas, "Radial", {250, 600}, {300, 300})->AddComponent<Image>();
    radial->SetColor(Color(0, 0, 1, 1));
    radial->SetType(Image::Type::Filled);
    radial->SetFillMethod(Image::FillMethod::Radial360);
    radial->SetFillOrigin(0);
    radial->SetFillClockwise(true);
    radial->SetFillAmount(0.25f);

    // A 200 x 200 clip with a 400 x 400 child, centre left.
    SceneObject* mask = Box(canvas, "Mask", {-250, 0}, {200, 200});
    mask->AddComponent<RectMask2D>();
    auto* child = Box(mask, "Child", {0, 0}, {400, 400})->AddComponent<Image>();
    child->SetColor(Color(0.1f, 0.6f, 0.1f, 1));

    // Half-transparent white over black through a canvas group, centre right.
    auto* black = Box(canvas, "Black", {250, 0}, {200, 200})->AddComponent<Image>();
    black->SetColor(Color::black());
    SceneObject* group = Box(canvas, "Group", {250, 0}, {200, 200});
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Box(group, "White", {0, 0}, {200, 200})->AddComponent<Image>()->SetColor(Color::white());

    // Latin and Chinese text, bottom.
    auto* text = Box(canvas, "Text", {0, -500}, {1000, 200})->AddComponent<Text>();
    text->SetText("Hello <b>world</b> 你好世界");
    text->SetFontSize(72);
    text->SetColor(Color::black());
    text->SetAlignment(TextAnchor::MiddleCenter);

    auto png = DrawToPng("small_scene.png");
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width(), 540);
    ASSERT_EQ(png->height(), 960);

    // Sliced: centre green, the frame red along the rotated long edge, and a corner of the
    // unrotated box stays background.
    EXPECT_TRUE(Near(At(*png, -250, 600), {30, 180, 60, 255}));
    {
        // 90 units from the centre along the rotated "up" axis (inside the 16-unit frame).
        float ux = -0.5f, uy = 0.8660254f;
        EXPECT_TRUE(Near(At(*png, -250 + ux * 92, 600 + uy * 92), {220, 30, 30, 255}));
    }
    EXPECT_TRUE(Near(At(*png, -250 - 190, 600 + 90), kClear));

    // Radial: the bottom-left quarter is blue, the others are background.
    EXPECT_TRUE(Near(At(*png, 250 - 70, 600 - 70), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(*png, 250 + 70, 600 - 70), kClear));
    EXPECT_TRUE(Near(At(*png, 250 + 70, 600 + 70), kClear));
    EXPECT_TRUE(Near(At(*png, 250 - 70, 600 + 70), kClear));

    // Mask: inside the clip the child shows, outside it does not.
    EXPECT_TRUE(Near(At(*png, -250, 0), {26, 153, 26, 255}));
    EXPECT_TRUE(Near(At(*png, -250 + 150, 0), kClear));
    EXPECT_TRUE(Near(At(*png, -250, 150), kClear));

    // Group alpha: half white over black.
    EXPECT_TRUE(Near(At(*png, 250, 0), {128, 128, 128, 255}, 6));

    // Text: ink in the Latin (left) and the Chinese (right) part of the line.
    auto darkIn = [&](float x0, float x1) {
        int n = 0;
        for (float x = x0; x < x1; x += 2)
            for (float y = -560; y < -440; y += 2)
                if (At(*png, x, y).r < 80) ++n;
        return n;
    };
    EXPECT_GT(darkIn(-450, -100), 50);
    EXPECT_GT(darkIn(150, 450), 50);
    EXPECT_EQ(darkIn(-540, -495), 0);  // left of the centred line
}

TEST_F(RenderTest, StaticFrameReusesTexturesAndTextRaster) {
    auto* text = Box(canvas, "Text", {0, 0}, {800, 200})->AddComponent<Text>();
    text->SetText("Static");
    auto* img = Box(canvas, "Img", {0, 300}, {100, 100})->AddComponent<Image>();
    img->SetSprite(FrameSprite());
    for (int i = 0; i < 3; ++i) {
        renderer->BeginFrame(kClear);
        DrawScene(*renderer, scene);
        renderer->EndFrame();
    }
    EXPECT_EQ(renderer->TextureUploads(), 2);  // text and sprite, once each
    EXPECT_EQ(text->rasterCount(), 1u);
    text->SetText("Changed");
    renderer->BeginFrame(kClear);
    DrawScene(*renderer, scene);
    renderer->EndFrame();
    EXPECT_EQ(text->rasterCount(), 2u);
    EXPECT_EQ(renderer->TextureUploads(), 3);

    // A scale animation in small steps reuses the texture; big steps and the final size redraw.
    auto draw = [&] {
        renderer->BeginFrame(kClear);
        DrawScene(*renderer, scene);
        renderer->EndFrame();
    };
    text->transform().SetLocalScale({1.02f, 1.02f, 1});
    draw();
    EXPECT_EQ(text->rasterCount(), 2u);
    text->transform().SetLocalScale({1.3f, 1.3f, 1});
    draw();
    EXPECT_EQ(text->rasterCount(), 3u);
    text->transform().SetLocalScale({1.31f, 1.31f, 1});
    draw();
    EXPECT_EQ(text->rasterCount(), 3u);
    draw();  // held still: drawn at its exact size
    EXPECT_EQ(text->rasterCount(), 4u);
    draw();
    EXPECT_EQ(text->rasterCount(), 4u);
}

// Colour channels round half away from zero: the values next to every half-way point, and
// many others, against lround; out of range and NaN clamp.
TEST(ColorTest, ChannelsRoundAsLround) {
    auto expected = [](float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    std::vector<float> values = {-1.0f, 0.0f, 1.0f, 2.0f, 1e-30f};
    for (int i = 0; i < 256; ++i) {
        const float half = (i + 0.5f) / 255.0f;
        float v = half;
        for (int k = 0; k < 8; ++k) v = std::nextafter(v, 0.0f);
        for (int k = 0; k < 16; ++k, v = std::nextafter(v, 2.0f)) values.push_back(v);
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(0.0f, 1.0f);
    for (int i = 0; i < 100000; ++i) values.push_back(any(rng));
    // Each channel its own value, so channels cannot trade places.
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i) {
        const float r = values[i], g = values[(i + 1) % n], b = values[(i + 2) % n], a = values[(i + 3) % n];
        const Color32 c = ToColor32(Color(r, g, b, a));
        ASSERT_EQ(c.r, expected(r)) << r;
        ASSERT_EQ(c.g, expected(g)) << g;
        ASSERT_EQ(c.b, expected(b)) << b;
        ASSERT_EQ(c.a, expected(a)) << a;
    }
    const float nan = std::nanf("");
    EXPECT_EQ(ToColor32(Color(nan, 1, nan, 1)), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(ToColor32(Color(1, nan, 1, nan)), (Color32{255, 0, 255, 0}));
}

TEST(FontLibraryTest, ChineseFallsBackPerGlyph) {
    auto& f = FontLibrary::Instance();
    ASSERT_TRUE(f.Available());
    EXPECT_EQ(f.FaceFor(U'A', false, false), FontFace::Regular);
    EXPECT_EQ(f.FaceFor(U'A', true, false), FontFace::Bold);
    EXPECT_EQ(f.FaceFor(U'你', false, false), FontFace::Cjk);
    EXPECT_EQ(f.FaceFor(U'你', true, false), FontFace::Cjk);
    EXPECT_EQ(FontLibrary::SyntheticStyle(FontFace::Cjk, true, false), kGlyphPlain);  // never smeared
    EXPECT_EQ(FontLibrary::SyntheticStyle(FontFace::Cjk, true, true), kGlyphItalic);
    EXPECT_EQ(FontLibrary::SyntheticStyle(FontFace::Bold, true, false), kGlyphPlain);
}

TEST(FontLibraryTest, MissingStyledFacesAreSynthesised) {
    // Machines with only the core Latin fonts have no italic files.
    auto& f = FontLibrary::Instance();
    FontPaths paths;
    paths.italic = "/nonexistent/Italic.ttf";
    paths.boldItalic = "/nonexistent/BoldItalic.ttf";
    f.SetPaths(paths);
    EXPECT_FALSE(f.HasFace(FontFace::Italic));
    EXPECT_EQ(f.FaceFor(U'A', false, true), FontFace::Regular);
    EXPECT_EQ(f.FaceFor(U'A', true, true), FontFace::Bold);
    EXPECT_EQ(FontLibrary::SyntheticStyle(FontFace::Bold, true, true), kGlyphItalic);
    TextLayoutSettings s;
    TextLayout l = LayoutText("<i>slanted</i>", s, 1000, 100);
    ASSERT_FALSE(l.glyphs.empty());
    EXPECT_EQ(l.glyphs[0].style, kGlyphItalic);
    EXPECT_GT(l.contentWidth, 0);
    Texture2D tex;
    RasterizeText(l, 1, tex);
    EXPECT_GT(tex.width(), 0);
    f.SetPaths(FontPaths{});  // closes every font once
    EXPECT_TRUE(f.HasFace(FontFace::Italic));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A window on SDL's dummy video driver, which stands in for a display.
RendererOptions WindowOptions(int width, int height, RenderBackend backend = RenderBackend::Auto) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RendererOptions o;
    o.headless = false;
    o.width = width;
    o.height = height;
    o.backend = backend;
    return o;
}

// The window path draws through the same calls.
TEST(WindowRendererTest, DrawsIntoAWindowAndFollowsResizes) {
    auto r = Renderer::Create(WindowOptions(270, 480));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->headless());
    EXPECT_NE(r->NativeWindow(), nullptr);
    EXPECT_EQ(r->width(), 270);
    r->BeginFrame({10, 20, 30, 255});
    RenderVertex v[3] = {
        {0, 0, {255, 0, 0, 255}, 0, 0}, {270, 0, {255, 0, 0, 255}, 0, 0}, {0, 480, {255, 0, 0, 255}, 0, 0}};
    r->DrawTriangles(nullptr, v);
    auto px = r->ReadPixels();
    r->EndFrame();
    ASSERT_EQ(px.size(), 270u * 480 * 4);
    EXPECT_EQ(px[(10 * 270 + 10) * 4], 255);   // inside the triangle
    EXPECT_EQ(px[(470 * 270 + 260) * 4], 10);  // the clear colour
    r->Resize(200, 300);
    r->BeginFrame({0, 0, 0, 255});
    r->EndFrame();
    EXPECT_EQ(r->width(), 200);
    EXPECT_EQ(r->height(), 300);
}

// The software renderer shows its frame in the window where the frame changed, and all of it
// again once the window was uncovered.
TEST(WindowRendererTest, ShowsTheChangedRectanglesOfTheFrame) {
    auto r = Renderer::Create(WindowOptions(64, 48, RenderBackend::Software));
    ASSERT_TRUE(r);
    auto* window = static_cast<SDL_Window*>(r->NativeWindow());
    auto shown = [&](int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        Uint8 red = 0, green = 0, blue = 0;
        SDL_GetRGB(static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x], s->format, &red, &green, &blue);
        return std::array<int, 3>{red, green, blue};
    };
    r->BeginFrame({10, 20, 30, 255});
    r->EndFrame();
    EXPECT_EQ(shown(5, 5), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(shown(63, 47), (std::array<int, 3>{10, 20, 30}));
    // Filled all over, but said to have changed on the left only.
    r->BeginFrameKeepingPixels();
    r->FillOpaque({0, 0, 64, 48}, {200, 100, 0, 255});
    r->SetChangedRects({PixelRect{0, 0, 32, 48}});
    r->EndFrame();
    EXPECT_EQ(shown(5, 5), (std::array<int, 3>{200, 100, 0}));
    EXPECT_EQ(shown(40, 5), (std::array<int, 3>{10, 20, 30}));
    r->BeginFrameKeepingPixels();
    r->SetChangedRects({});
    r->EndFrame();
    EXPECT_EQ(shown(40, 5), (std::array<int, 3>{10, 20, 30}));
    r->ShowWholeFrame();
    r->BeginFrameKeepingPixels();
    r->SetChangedRects({});
    r->EndFrame();
    EXPECT_EQ(shown(40, 5), (std::array<int, 3>{200, 100, 0}));
    EXPECT_EQ(r->ReadPixels()[(10 * 64 + 40) * 4], 200);
}

// A renderer asked for by name: software in a window, and accelerated where the display has none
// (the dummy driver), which fails instead of quietly drawing in software.
TEST(WindowRendererTest, DrawsWithTheRendererAskedFor) {
    RendererOptions o = WindowOptions(64, 64, RenderBackend::Software);
    auto soft = Renderer::Create(o);
    ASSERT_TRUE(soft);
    EXPECT_EQ(soft->BackendName(), "software");
    EXPECT_FALSE(soft->accelerated());
    soft.reset();
    o.headless = true;
    o.backend = RenderBackend::Accelerated;
    EXPECT_EQ(Renderer::Create(o), nullptr);
    o.backend = RenderBackend::Auto;  // headless: the memory surface
    auto memory = Renderer::Create(o);
    ASSERT_TRUE(memory);
    EXPECT_TRUE(memory->headless());
    EXPECT_EQ(memory->NativeWindow(), nullptr);
}

TEST(RendererTest, ClipRectanglesNest) {
    RendererOptions o;
    o.width = 100;
    o.height = 100;
    auto r = Renderer::Create(o);
    ASSERT_TRUE(r);
    r->BeginFrame({0, 0, 0, 255});
    r->PushClip({10, 10, 50, 50});
    r->PushClip({40, 40, 50, 50});  // intersects to 40..60
    EXPECT_EQ(*r->CurrentClip(), (PixelRect{40, 40, 20, 20}));
    RenderVertex quad[6] = {{0, 0, {255, 255, 255, 255}, 0, 0},     {100, 0, {255, 255, 255, 255}, 0, 0},
                            {100, 100, {255, 255, 255, 255}, 0, 0}, {0, 0, {255, 255, 255, 255}, 0, 0},
                            {100, 100, {255, 255, 255, 255}, 0, 0}, {0, 100, {255, 255, 255, 255}, 0, 0}};
    r->DrawTriangles(nullptr, quad);
    r->PopClip();
    r->PopClip();
    EXPECT_EQ(r->CurrentClip(), nullptr);
    auto px = r->ReadPixels();
    auto red = [&](int x, int y) { return px[(static_cast<size_t>(y) * 100 + x) * 4]; };
    EXPECT_EQ(red(50, 50), 255);
    EXPECT_EQ(red(30, 30), 0);
    EXPECT_EQ(red(65, 65), 0);
}

// Turned quads go out as triangles; those over opaque texels replace what is below, the
// others still blend.
TEST(RendererTest, TurnedQuadsBlendOnlyWhereTheirTexelsAreSeeThrough) {
    RendererOptions o;
    o.width = 200;
    o.height = 200;
    auto r = Renderer::Create(o);
    ASSERT_TRUE(r);
    auto tex = Texture2D::Create(64, 64, {0, 0, 255, 128});  // half see-through blue ...
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) tex->SetPixel(x, y, {255, 0, 0, 255});  // ... opaque red on the left
    // Two quads turned a little: the left one shows texels 0..25 (opaque), the right one 38..63.
    auto corner = [](float x, float y, float u, float v) {
        return RenderVertex{x, y, {255, 255, 255, 255}, u, v};
    };
    std::vector<RenderVertex> v = {corner(10, 190, 0, 1),     corner(20, 10, 0, 0),
                                   corner(90, 14, 0.4f, 0),   corner(80, 194, 0.4f, 1),
                                   corner(110, 190, 0.6f, 1), corner(120, 10, 0.6f, 0),
                                   corner(190, 14, 1, 0),     corner(180, 194, 1, 1)};
    std::vector<int> idx = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    r->BeginFrame({255, 255, 255, 255});
    r->DrawTriangles(tex.get(), v, idx);
    r->EndFrame();
    auto px = r->ReadPixels();
    auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * 200 + x) * 4;
        return Color32{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    EXPECT_EQ(at(50, 100), (Color32{255, 0, 0, 255}));
    const Color32 mixed = at(150, 100);  // blue at half alpha over white
    EXPECT_NEAR(mixed.r, 127, 2);
    EXPECT_NEAR(mixed.g, 127, 2);
    EXPECT_EQ(mixed.b, 255);
    EXPECT_EQ(mixed.a, 255);
}

}  // namespace
}  // namespace engine
