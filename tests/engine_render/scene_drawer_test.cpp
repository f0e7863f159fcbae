// The frame drawer repaints only what changed: its frames must be those of a full draw, and
// an unchanged frame is not drawn at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "engine/media/image.h"
#include "engine/render/graphic.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/scene.h"
#include "engine/time/frame_loop.h"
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

// A 64 x 64 9-slice with a soft edge (alpha below 255 at the rim) and a gradient inside, so
// stretching and blending both show in the pixels.
std::shared_ptr<Sprite> PanelSprite() {
    auto tex = Texture2D::Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool rim = x < 3 || y < 3 || x > 60 || y > 60;
            tex->SetPixel(x, y,
                          {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4), 120,
                           static_cast<std::uint8_t>(rim ? 90 : 255)});
        }
    return Sprite::Create(tex, {0, 0, 64, 64}, {}, 100, {16, 16, 16, 16});
}

class SceneDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RendererOptions o;
        o.width = 540;
        o.height = 960;
        renderer = Renderer::Create(o);
        ASSERT_TRUE(renderer);
        scene.SetScreenSize({540, 960});
        canvas = SceneObject::Create("Canvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<Canvas>();
        auto* background = Box(canvas, "Background", {0, 0}, {1080, 1920})->AddComponent<Image>();
        background->SetColor({0.9f, 0.85f, 0.8f, 1});
        auto sprite = PanelSprite();
        for (int i = 0; i < 4; ++i) {
            SceneObject* card =
                Box(canvas, "Card", {-300.0f + i * 200, -200.0f + i * 60}, {330, 470}, -12.0f + i * 8);
            auto* face = card->AddComponent<Image>();
            face->SetSprite(sprite);
            face->SetType(Image::Type::Sliced);
            auto* title = Box(card, "Title", {0, 150}, {280, 80})->AddComponent<Text>();
            title->SetText("Card " + std::to_string(i));
            title->SetFontSize(40);
            title->SetColor({0.1f, 0.1f, 0.2f, 1});
            cards.push_back(card);
        }
        SceneObject* panel = Box(canvas, "Panel", {0, 650}, {900, 300});
        auto* image = panel->AddComponent<Image>();
        image->SetSprite(sprite);
        image->SetType(Image::Type::Sliced);
        panel->AddComponent<RectMask2D>();
        label = Box(panel, "Label", {100, 0}, {900, 120})->AddComponent<Text>();
        label->SetText("Level <b>3</b>: 120 sings");
        label->SetFontSize(56);
        badge = Box(canvas, "Badge", {380, 820}, {90, 90})->AddComponent<Image>();
        badge->SetColor({0.2f, 0.6f, 0.9f, 0.8f});
    }

    // The incremental frame and a full draw of the same scene, pixel by pixel.
    int PixelsOff() {
        RendererOptions o;
        o.width = 540;
        o.height = 960;
        auto whole = Renderer::Create(o);
        whole->BeginFrame(kClear);
        DrawScene(*whole, scene);
        whole->EndFrame();
        const auto a = whole->ReadPixels(), b = renderer->ReadPixels();
        int off = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] || a[i + 3] != b[i + 3]) ++off;
        return off;
    }
    bool Draw() {
        renderer->BeginFrameKeepingPixels();
        bool drew = drawer.Draw(*renderer, scene, kClear);
        renderer->EndFrame();
        return drew;
    }
    long RepaintedArea() const {
        long a = 0;
        for (const auto& r : drawer.repainted()) a += static_cast<long>(r.w) * r.h;
        return a;
    }

    Scene scene;
    std::unique_ptr<Renderer> renderer;
    SceneDrawer drawer;
    SceneObject* canvas = nullptr;
    std::vector<SceneObject*> cards;
    Text* label = nullptr;
    Image* badge = nullptr;
};

TEST_F(SceneDrawerTest, AnUnchangedFrameIsNotDrawnAgain) {
    EXPECT_TRUE(Draw());
    EXPECT_EQ(RepaintedArea(), 540L * 960);
    EXPECT_FALSE(Draw());
    EXPECT_FALSE(Draw());
    EXPECT_TRUE(drawer.repainted().empty());
    EXPECT_EQ(PixelsOff(), 0);
}

// Each change repaints a part of the screen only, and the result is the full draw's frame.
TEST_F(SceneDrawerTest, ChangesRepaintTheirRectanglesWithTheFullDrawsPixels) {
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"move a rotated card",
         [&] {
             cards[1]->transform().SetAnchoredPosition({-90, -130});
         }},
        {"turn a card", [&] { cards[2]->transform().SetLocalRotation(17); }},
        {"scale a card",
         [&] {
             cards[0]->transform().SetLocalScale({1.08f, 1.08f, 1});
         }},
        {"fade the badge",
         [&] {
             badge->SetColor({0.2f, 0.6f, 0.9f, 0.3f});
         }},
        {"move the badge",
         [&] {
             badge->transform().SetAnchoredPosition({300, 780});
         }},
        {"change the masked text", [&] { label->SetText("Level <b>4</b>: 180 sings"); }},
        {"hide a card", [&] { cards[3]->SetActive(false); }},
        {"show it again", [&] { cards[3]->SetActive(true); }},
        {"bring a card to the front", [&] { cards[0]->transform().SetAsLastSibling(); }},
        {"destroy the badge",
         [&] {
             Destroy(&badge->gameObject());
             scene.EndOfFrame();
         }},
    };
    ASSERT_TRUE(Draw());
    for (const auto& [name, change] : changes) {
        change();
        EXPECT_TRUE(Draw()) << name;
        EXPECT_GT(RepaintedArea(), 0) << name;
        EXPECT_LT(RepaintedArea(), 540L * 960) << name;
        EXPECT_EQ(PixelsOff(), 0) << name;
        EXPECT_FALSE(Draw()) << name << ": drawn again unchanged";
    }
}

// Something animating frame after frame, on top of the cards and beneath one, is drawn over
// the kept pixels of what lies still below it; every frame is still the full draw's.
TEST_F(SceneDrawerTest, AnimationsRepaintOverTheStillPixelsBelowThem) {
    auto* spark = Box(cards[1], "Spark", {0, -100}, {60, 60})->AddComponent<Image>();
    spark->SetColor({1, 0.9f, 0.3f, 0.7f});
    SceneObject* plateObject = Box(canvas, "Plate", {370, 820}, {80, 80});
    plateObject->transform().SetSiblingIndex(badge->transform().GetSiblingIndex());  // below the badge
    auto* plate = plateObject->AddComponent<Image>();
    plate->SetColor({0.3f, 0.7f, 0.4f, 1});
    ASSERT_TRUE(Draw());
    for (int frame = 0; frame < 12; ++frame) {
        badge->transform().SetAnchoredPosition({380.0f - frame * 3, 820});
        spark->SetColor({1, 0.9f, 0.3f, 0.3f + frame * 0.05f});
        EXPECT_TRUE(Draw());
        EXPECT_LT(RepaintedArea(), 540L * 960 / 4) << frame;
        EXPECT_EQ(PixelsOff(), 0) << frame;
    }
    EXPECT_GT(drawer.backdropCount(), 0u);
    // What lay still below changes: the kept pixels are not used for it.
    plate->SetColor({0.3f, 0.75f, 0.4f, 1});
    badge->transform().SetAnchoredPosition({345, 820});
    EXPECT_TRUE(Draw());
    EXPECT_EQ(PixelsOff(), 0);
}

// A window keeps its frame between frames too: drawn in parts there, the pixels are those of
// a full draw into memory.
TEST_F(SceneDrawerTest, AWindowFrameDrawnInPartsIsTheFullDraw) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    RendererOptions o;
    o.headless = false;
    o.width = 540;
    o.height = 960;
    o.resizable = false;
    renderer = Renderer::Create(o);
    ASSERT_TRUE(renderer);
    ASSERT_FALSE(renderer->headless());
    ASSERT_TRUE(Draw());
    for (int frame = 0; frame < 6; ++frame) {
        badge->transform().SetAnchoredPosition({380.0f - frame * 3, 820});
        cards[2]->transform().SetLocalRotation(static_cast<float>(frame));
        EXPECT_TRUE(Draw());
        EXPECT_LT(RepaintedArea(), 540L * 960) << frame;
        EXPECT_EQ(PixelsOff(), 0) << frame;
    }
    EXPECT_FALSE(Draw());
    EXPECT_EQ(PixelsOff(), 0);
}

TEST_F(SceneDrawerTest, ANewTargetOrClearColourRepaintsEverything) {
    ASSERT_TRUE(Draw());
    renderer->Resize(600, 960);
    scene.SetScreenSize({600, 960});
    EXPECT_TRUE(Draw());
    EXPECT_EQ(RepaintedArea(), 600L * 960);
    drawer.Invalidate();
    EXPECT_TRUE(Draw());
    EXPECT_EQ(RepaintedArea(), 600L * 960);
}

// A card that moves is drawn from one texture of its pieces, made once and kept while they
// hold still; a piece that animates inside it is drawn on top as it is; at rest, or with an
// opacity of its own, the card is its pieces again.
TEST_F(SceneDrawerTest, AMovingGroupIsDrawnFromATextureOfItsPieces) {
    SceneObject* card = cards[1];
    card->transform().SetLocalRotation(0);
    card->transform().SetAnchoredPosition({-100, -140});
    auto* group = card->AddComponent<CachedGroup>();
    auto* spark = Box(card, "Spark", {0, -100}, {60, 60})->AddComponent<Image>();
    spark->SetColor({1, 0.9f, 0.3f, 0.7f});
    scene.Hook();
    auto frame = [&](Vector2 at) {
        card->transform().SetAnchoredPosition(at);
        FrameLoop::Instance().RunFrame(1.0f / 60);
        return Draw();
    };
    // The same frame, every group drawn as its pieces.
    auto piecesOff = [&](int tolerance) {
        RendererOptions o;
        o.width = 540;
        o.height = 960;
        auto plain = Renderer::Create(o);
        group->SetEnabled(false);
        plain->BeginFrame(kClear);
        DrawScene(*plain, scene);
        plain->EndFrame();
        group->SetEnabled(true);
        const auto a = plain->ReadPixels(), b = renderer->ReadPixels();
        int off = 0;
        for (size_t i = 0; i < a.size(); ++i) off += std::abs(a[i] - b[i]) > tolerance;
        return off;
    };
    ASSERT_TRUE(frame({-100, -140}));
    const size_t pieces = drawer.commandCount();
    EXPECT_EQ(piecesOff(0), 0);
    // Moving: its first frame is drawn from the pieces, the next ones from the texture.
    EXPECT_TRUE(frame({-96, -140}));
    EXPECT_EQ(group->facesDrawn(), 0);
    for (int i = 2; i < 8; ++i) {
        EXPECT_TRUE(frame({-100.0f + 4 * i, -140}));
        EXPECT_EQ(group->facesDrawn(), 1) << i;
        EXPECT_EQ(drawer.commandCount(), pieces - 2) << i;  // face, title and spark in one
        EXPECT_EQ(PixelsOff(), 0) << i;
        // Straight and on whole pixels, the texture gives the pieces' colours, give or take
        // the rounding at see-through edges.
        EXPECT_EQ(piecesOff(3), 0) << i;
    }
    {
        // A headless screenshot is the pieces exactly, whether something moved in its frame or not.
        auto& system = RenderSystem::Instance();
        ASSERT_TRUE(system.Start(RendererOptions{}));
        system.SetClearColor(kClear);
        const std::string path = ::testing::TempDir() + "moving_group_shot.png";
        ASSERT_TRUE(system.SaveScreenshot(path));
        system.Stop();
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const auto shot = Texture2D::Decode(bytes);
        ASSERT_TRUE(shot);
        const auto drawn = renderer->ReadPixels();
        renderer->BeginFrame(kClear);
        group->SetEnabled(false);
        DrawScene(*renderer, scene);
        group->SetEnabled(true);
        renderer->EndFrame();
        EXPECT_EQ(shot->pixels(), renderer->ReadPixels());
        EXPECT_NE(drawn, renderer->ReadPixels());  // the frame drawn from the face
        drawer.Invalidate();
    }
    // The spark animates inside the moving card: the texture keeps what held still below it.
    for (int i = 0; i < 6; ++i) {
        spark->SetColor({1, 0.9f, 0.3f, 0.3f + 0.1f * static_cast<float>(i)});
        card->transform().SetLocalRotation(static_cast<float>(2 * i));
        EXPECT_TRUE(frame({-60.0f + 4 * i, -140}));
        EXPECT_EQ(drawer.commandCount(), pieces - 1) << i;  // face and title, then the spark
        EXPECT_EQ(PixelsOff(), 0) << i;
    }
    EXPECT_EQ(group->facesDrawn(), 2);  // the spark left the texture once
    // A new title: the texture is drawn again from what held still, then from everything
    // once it all holds still.
    card->GetComponentInChildren<Text>()->SetText("Card one");
    EXPECT_TRUE(frame({-30, -140}));
    EXPECT_EQ(group->facesDrawn(), 3);
    EXPECT_EQ(drawer.commandCount(), pieces);  // the face of the image, the title, the spark
    EXPECT_TRUE(frame({-26, -140}));
    EXPECT_EQ(group->facesDrawn(), 4);
    EXPECT_EQ(drawer.commandCount(), pieces - 2);
    EXPECT_EQ(PixelsOff(), 0);
    // With an opacity of its own the card is drawn as its pieces.
    auto* fade = card->AddComponent<CanvasGroup>();
    fade->alpha = 0.6f;
    EXPECT_TRUE(frame({-22, -140}));
    EXPECT_EQ(drawer.commandCount(), pieces);
    EXPECT_EQ(piecesOff(0), 0);
    fade->alpha = 1;
    // At rest: the pieces as they are.
    EXPECT_TRUE(frame({-22, -140}));
    EXPECT_EQ(drawer.commandCount(), pieces);
    EXPECT_EQ(piecesOff(0), 0);
    scene.Unhook();
}

// A whole hand starting to move does not draw every card's face in one frame.
TEST_F(SceneDrawerTest, MovingGroupsGetTheirFacesOneAFrame) {
    std::vector<CachedGroup*> groups;
    for (SceneObject* card : cards) groups.push_back(card->AddComponent<CachedGroup>());
    scene.Hook();
    std::vector<int64_t> faces;
    for (int i = 0; i < 7; ++i) {
        for (size_t k = 0; k < cards.size(); ++k)
            cards[k]->transform().SetAnchoredPosition({-300.0f + 200 * static_cast<float>(k) + 3 * static_cast<float>(i),
                                                       -200.0f + 60 * static_cast<float>(k)});
        FrameLoop::Instance().RunFrame(1.0f / 60);
        ASSERT_TRUE(Draw());
        EXPECT_EQ(PixelsOff(), 0) << i;
        int64_t all = 0;
        for (CachedGroup* g : groups) all += g->facesDrawn();
        faces.push_back(all);
    }
    // The first moving frame gives nothing to reuse yet; then one face a frame, each kept.
    const int64_t n = static_cast<int64_t>(cards.size());
    for (size_t i = 0; i < faces.size(); ++i)
        EXPECT_EQ(faces[i], std::clamp<int64_t>(static_cast<int64_t>(i) - 1, 0, n)) << i;
    scene.Unhook();
}

}  // namespace
}  // namespace engine
