/*
 * Times drawing at three depths: a whole scene through the renderer, text layout by itself, and
 * the triangle rasteriser writing straight into a pixel array. Screen builds its scene once, and
 * each Draw then runs BeginFrame, DrawScene and EndFrame in that order. The static and the
 * changing benchmark draw the same rows, so the gap between them is the price of new text in every
 * label.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/soft_raster.h"
#include "engine/render/text_layout.h"
#include "engine/scene/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {

using namespace engine;

struct Screen {
    Scene scene;
    std::unique_ptr<Renderer> renderer;
    std::vector<Text*> texts;

    Screen() {
        RendererOptions o;
        o.width = 540;
        o.height = 960;
        renderer = Renderer::Create(o);
        scene.SetScreenSize({540, 960});
        SceneObject* canvas = SceneObject::Create("Canvas");
        canvas->transform().SetScreenCanvas(true);
        auto tex = Texture2D::Create(64, 64, {255, 255, 255, 255});
        // Borders of 24 on each side of the 64-pixel sprite leave a 16-pixel middle for the sliced
        // image type to stretch.
        auto sprite = Sprite::Create(tex, {0, 0, 64, 64}, {}, 100, {24, 24, 24, 24});
        for (int i = 0; i < 40; ++i) {
            SceneObject* row = SceneObject::Create("Row", canvas);
            // Rows are 45 apart and 44 high, leaving a gap of 1. They run from y = 900 down to 900
            // - 39 * 45 = -855.
            row->transform().SetAnchoredPosition({0, 900.0f - i * 45});
            row->transform().SetSizeDelta({1000, 44});
            auto* img = row->AddComponent<Image>();
            img->SetSprite(sprite);
            img->SetType(Image::Type::Sliced);
            SceneObject* label = SceneObject::Create("Label", row);
            label->transform().SetSizeDelta({960, 44});
            auto* t = label->AddComponent<Text>();
            t->SetText("Mission " + std::to_string(i) + ": <b>play</b> three cards");
            t->SetFontSize(28);
            texts.push_back(t);
        }
    }
    void Draw() {
        renderer->BeginFrame({246, 241, 234, 255});
        DrawScene(*renderer, scene);
        renderer->EndFrame();
    }
};

void BM_StaticScreen(benchmark::State& state) {
    Screen s;
    // One frame before timing keeps first-frame work out of the static figure.
    s.Draw();
    for (auto _ : state) s.Draw();
}
BENCHMARK(BM_StaticScreen)->Unit(benchmark::kMicrosecond);

void BM_ScreenWithEveryTextChanging(benchmark::State& state) {
    Screen s;
    int n = 0;
    for (auto _ : state) {
        ++n;
        // The counter gives each label a string different from the one it had in the previous
        // round, so a layout kept from that frame cannot be reused.
        for (auto* t : s.texts) t->SetText("Mission " + std::to_string(n) + ": <b>play</b> three cards");
        s.Draw();
    }
}
BENCHMARK(BM_ScreenWithEveryTextChanging)->Unit(benchmark::kMicrosecond);

void BM_LayoutText(benchmark::State& state) {
    std::string text;
    // Each repeat mixes a Latin word with a CJK character and takes 9 bytes in UTF-8, so the two
    // arguments lay out 90 and 9000 bytes.
    for (int i = 0; i < state.range(0); ++i) text += "word 字 ";
    TextLayoutSettings s;
    for (auto _ : state) benchmark::DoNotOptimize(LayoutText(text, s, 900, 10000));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LayoutText)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One turned, upscaled, tinted quad of a see-through 96 x 96 texture drawn into memory, as the
// hand's card pieces are: the time per pixel drawn, blended and replacing.
void BM_SoftTriangles(benchmark::State& state) {
    const bool blend = state.range(0) != 0;
    std::vector<std::uint32_t> pixels(540 * 960, 0xFF808080u), texels(96 * 96);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = (static_cast<std::uint32_t>(i * 7 % 256) << 24) | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    raster::Target target{pixels.data(), 540, 540, 960, {0, 0, 540, 960}};
    raster::Texels tex{texels.data(), 96, 96};
    const Color32 tint{250, 240, 230, 255};
    // The corners stay inside the 540 x 960 target, so no part of the quad is cut off and the
    // pixel count used below holds. The sides measure about 301 and 402 pixels, enlarging the
    // 96-texel texture roughly 3 and 4 times.
    const RenderVertex q[4] = {{100.3f, 500.7f, tint, 0, 1}, {130.1f, 100.2f, tint, 0, 0},
                               {430.6f, 121.9f, tint, 1, 0}, {400.2f, 522.4f, tint, 1, 1}};
    for (auto _ : state) {
        // The two triangles share the diagonal from q[0] to q[2] and together cover the quad.
        raster::DrawTriangle(target, &tex, blend, q[0], q[1], q[2]);
        raster::DrawTriangle(target, &tex, blend, q[2], q[3], q[0]);
        // Makes the compiler treat the pixels as read, so the drawing cannot be optimised away.
        benchmark::ClobberMemory();
    }
    // About 300 x 400 pixels a quad.
    state.counters["ns_per_pixel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 300 * 400,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SoftTriangles)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
