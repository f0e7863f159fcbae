// The render system draws a frame only when something changed, and the frame statistics
// count the frames and the drawn ones.
#include "engine/render/frame_stats.h"

#include <gtest/gtest.h>

#include "engine/render/scene_renderer.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

TEST(FrameStats, CountsFramesAndTheFramesDrawn) {
    Scene scene;
    scene.Hook();
    RendererOptions o;
    o.width = 270;
    o.height = 480;
    ASSERT_TRUE(RenderSystem::Instance().Start(o));
    RenderSystem::Instance().SetDrawEachFrame(true);
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->transform().SetScreenCanvas(true);
    SceneObject* box = SceneObject::Create("Box", canvas);
    box->transform().SetSizeDelta({200, 200});
    auto* image = box->AddComponent<Image>();
    image->SetColor({0.2f, 0.4f, 0.8f, 1});

    FrameStats stats;
    stats.Start(0);
    for (int i = 0; i < 3; ++i) FrameLoop::Instance().RunFrame(1.0f / 60);  // the first draws
    box->transform().SetAnchoredPosition({100, 0});
    for (int i = 0; i < 3; ++i) FrameLoop::Instance().RunFrame(1.0f / 60);  // the first draws
    image->SetColor({0.9f, 0.4f, 0.1f, 1});
    FrameLoop::Instance().RunFrame(1.0f / 60);
    stats.Stop();
    FrameLoop::Instance().RunFrame(1.0f / 60);  // not counted

    EXPECT_EQ(stats.total().frames, 7);
    EXPECT_EQ(stats.total().drawn, 3);
    EXPECT_EQ(RenderSystem::Instance().FramesDrawn(), 3);
    EXPECT_GT(stats.total().drawSeconds, 0);
    EXPECT_EQ(stats.Summary().rfind("7 frames, 3 drawn; a frame: update ", 0), 0u) << stats.Summary();

    // The screenshot shows the last change although the frame was drawn in part.
    auto pixels = RenderSystem::Instance().renderer()->ReadPixels();
    const size_t centre = (240u * 270u + 135u + 25u) * 4u;  // the box: moved 25 px right
    EXPECT_EQ(pixels[centre], 230);
    EXPECT_EQ(pixels[centre + 2], 26);
    RenderSystem::Instance().Stop();
    scene.Unhook();
}

}  // namespace
}  // namespace engine
