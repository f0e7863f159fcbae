// A small screen of widgets drawn headless: checks what only shows on screen (the open
// drop-down list above everything, rich-text colours, shadows) and keeps the PNG to look at.
#include <cmath>
#include <filesystem>

#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/effects.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine {
namespace {

// White rounded rectangle, radius 24 in a 64 x 64 image, as a 9-slice sprite.
std::shared_ptr<Sprite> Rounded() {
    auto tex = Texture2D::Create(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Clamping the pixel centre to the inner square from 24 to 40 finds the nearest point
            // of the middle, so d is 0 inside that square and grows outwards; one formula then
            // serves both sides and corners.
            float cx = std::clamp(x + 0.5f, 24.0f, 40.0f), cy = std::clamp(y + 0.5f, 24.0f, 40.0f);
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Coverage falls from 1 to 0 between distances 23.5 and 24.5, which smooths the curve.
            // The outermost pixel of a straight side has its centre 23.5 away and stays opaque;
            // the corner pixel, about 33.2 away, is clear.
            float a = std::clamp(24.5f - d, 0.0f, 1.0f);
            tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(a * 255)});
        }
    // The borders equal the radius, so the curves stay inside the corner cells and only the 16
    // pixels between them stretch.
    return Sprite::Create(tex, {0, 0, 64, 64}, {}, 100, {24, 24, 24, 24});
}

// The pixel checks below depend on these channels: r 255, g 94, b 36. The rich text repeats them
// as #FF5E24, so a change here must be made there too.
const Color kAccent{1, 0x5E / 255.0f, 0x24 / 255.0f, 1};
const Color kInk{0x1E / 255.0f, 0x1E / 255.0f, 0x24 / 255.0f, 1};

class WidgetsRenderTest : public UiTest {
protected:
    Image* Panel(SceneObject* o, Color c) {
        auto* img = o->AddComponent<Image>();
        img->SetSprite(sprite);
        img->SetType(Image::Type::Sliced);
        img->SetColor(c);
        return img;
    }
    Text* Label(SceneObject* parent, const std::string& s, float size, Color c, bool bold = false,
                TextAnchor a = TextAnchor::MiddleCenter) {
        // The anchors set next span the parent, so the negative width is taken off the parent's:
        // 24 units of inset on the left and on the right.
        SceneObject* o = Make("Label", {}, {-48, 0}, parent);
        o->transform().SetAnchorMin({0, 0});
        o->transform().SetAnchorMax({1, 1});
        auto* t = o->AddComponent<Text>();
        t->SetText(s);
        t->SetFontSize(size);
        t->SetColor(c);
        t->SetBold(bold);
        t->SetAlignment(a);
        return t;
    }
    // Built once for each test object and shared by its panels.
    std::shared_ptr<Sprite> sprite = Rounded();
};

TEST_F(WidgetsRenderTest, AScreenOfWidgets) {
    SceneObject* title = Make("Title", {540, 1760}, {984, 100});
    Label(title, "Profile", 64, kInk, true, TextAnchor::MiddleLeft);

    SceneObject* card = Make("Card", {540, 1380}, {984, 560});
    Panel(card, Color::white());
    auto* shadow = card->AddComponent<Shadow>();
    shadow->effectDistance = {0, -8};
    shadow->effectColor = {0, 0, 0, 0.2f};
    // Its top edge is at 1380 + 60 + 200 = 1640 in canvas units; the search for accent-coloured
    // ink starts from that number.
    SceneObject* body = Make("Body", {0, 60}, {920, 400}, card);
    auto* rich = body->AddComponent<Text>();
    rich->SetText(
        "Play a card, earn <color=#FF5E24><b>sings</b></color> and level up. Read the "
        "<link=terms><u>terms</u></link>, <s>not this</s>, <i>then go</i>. 完成任务，赢得积分！");
    rich->SetFontSize(36);
    rich->SetColor(kInk);

    SceneObject* fieldObj = Make("Name", {540, 980}, {984, 120});
    Panel(fieldObj, Color(0.95f, 0.95f, 0.95f, 1));
    auto* field = fieldObj->AddComponent<InputField>();
    field->textComponent = Handle<Text>(Label(fieldObj, "", 36, kInk, false, TextAnchor::MiddleLeft));
    Text* ph = Label(fieldObj, "Your name", 36, Color(0.39f, 0.39f, 0.39f, 1), false, TextAnchor::MiddleLeft);
    ph->gameObject().SetName("Placeholder");
    field->placeholder = Handle<Graphic>(ph);

    SceneObject* dd = Make("Language", {540, 800}, {984, 120});
    Panel(dd, Color(0.95f, 0.95f, 0.95f, 1));
    auto* drop = dd->AddComponent<Dropdown>();
    drop->captionText = Handle<Text>(Label(dd, "", 36, kInk, false, TextAnchor::MiddleLeft));
    drop->AddOptions({"Deutsch", "English", "中文"});
    drop->SetValue(1);

    SceneObject* primary = Make("Primary", {540, 560}, {600, 120});
    Panel(primary, kAccent);
    primary->AddComponent<Button>();
    Label(primary, "Play card", 40, Color::white(), true);

    SceneObject* secondaryOutline = Make("Secondary", {540, 400}, {600, 120});
    Panel(secondaryOutline, kAccent);
    // 8 units smaller each way than the accent panel behind it, which leaves a 4-unit outline, 2
    // pixels in the half-size image.
    SceneObject* inner = Make("Inner", {}, {592, 112}, secondaryOutline);
    Panel(inner, Color::white());
    Label(inner, "Later", 40, kAccent, true);

    SceneObject* list = Make("List", {540, 190}, {984, 200});
    Panel(list, Color(0.85f, 0.85f, 0.85f, 1));
    list->AddComponent<RectMask2D>();
    SceneObject* content = Make("Content", {}, {984, 600}, list);
    content->transform().SetAnchorMin({0, 1});
    content->transform().SetAnchorMax({1, 1});
    content->transform().SetPivot({0.5f, 1});
    // Make gave a width of 984 for a single anchor point. With the anchors spread across the list
    // that would be added to the list's own width, so it goes back to 0.
    content->transform().SetSizeDelta({0, 600});
    auto* vlg = content->AddComponent<VerticalLayoutGroup>();
    vlg->spacing = 8;
    vlg->padding = {16, 16, 16, 16};
    // Six rows of 80, five gaps of 8 and 32 of padding take 552 of the 600 units; the spare 48 are
    // not to be shared out among the rows.
    vlg->childForceExpandHeight = false;
    for (int i = 0; i < 6; ++i) {
        SceneObject* row = Make("Row", {}, {10, 10}, content);
        row->AddComponent<LayoutElement>()->preferredHeightValue = 80;
        Panel(row, Color::white());
        Label(row, "Mission " + std::to_string(i + 1), 28, kInk, false, TextAnchor::MiddleLeft);
    }
    auto* sr = list->AddComponent<ScrollRect>();
    sr->content = Handle<SceneObject>(content);
    sr->horizontal = false;

    // Lays the widgets out before the tap; the second frame does the same for the newly opened
    // list.
    Frame();
    Tap(dd);  // opens the list over the buttons below
    ASSERT_TRUE(drop->IsExpanded());
    Frame();

    RendererOptions o;
    o.width = 540;
    o.height = 960;
    auto r = Renderer::Create(o);
    ASSERT_TRUE(r);
    // Changed only after the tap, whose coordinates are in full-size pixels. Layout is run
    // directly because a whole Frame would also process input and updates.
    scene.SetScreenSize({540, 960});
    LayoutSystem::Run(scene);
    r->BeginFrame({0xF6, 0xF1, 0xEA, 255});
    DrawScene(*r, scene);
    r->EndFrame();
    auto dir = std::filesystem::path(::testing::TempDir()) / "kelvara_ui";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(r->SaveScreenshot((dir / "widgets.png").string()));
    auto px = r->ReadPixels();
    auto at = [&](float cx, float cy) {  // canvas units (1080 x 1920, y up) to the half-size image
        int x = static_cast<int>(cx / 2), y = static_cast<int>((1920 - cy) / 2);
        // Rows are stored top first with four bytes to a pixel, hence the flipped y. The button's
        // centre (540, 560) becomes column 270, row 680.
        const std::uint8_t* p = &px[(static_cast<size_t>(y) * 540 + x) * 4];
        return Color32{p[0], p[1], p[2], p[3]};
    };
    // The open list (white, above everything) covers the primary button's centre.
    Color32 c = at(540, 560);
    // The accent panel underneath has g = 94, so a value above 200 cannot come from it.
    EXPECT_GT(c.g, 200) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    // The secondary button below the list keeps its accent outline and white inside.
    EXPECT_EQ(at(540 - 298, 420).r, 255);
    // The button starts at x = 240 and its white inside at 244, so 242 lies in the outline. A
    // height of 420 keeps clear of the rounded corners.
    EXPECT_LT(at(540 - 298, 420).b, 80);
    // x = 260 is past the outline but left of the label, which starts at 244 + 24 = 268, so no
    // glyph can disturb the exact match.
    EXPECT_EQ(at(540 - 280, 420), (Color32{255, 255, 255, 255}));
    // The shadow darkens the background just below the card.
    Color32 below = at(540, 1380 - 280 - 4);
    // The card ends at 1100 and its shadow reaches 8 units further; 1096 lies between. Black at
    // 0.2 over 246 gives about 197, well under the limit of 236.
    EXPECT_LT(below.r, 0xF6 - 10);
    // Somewhere in the first line of the body there is accent-coloured ink ("sings").
    int accent = 0;
    // Steps of 2 canvas units visit each pixel of the half-size image once.
    for (int x = 40; x < 1040; x += 2)
        for (int y = 1560; y < 1640; y += 2) {
            Color32 p = at(static_cast<float>(x), static_cast<float>(y));
            if (p.r > 220 && p.g > 60 && p.g < 130 && p.b < 80) ++accent;
        }
    // The bounds around 255, 94, 36 leave room for smoothed glyph edges, so a count is compared
    // and not exact pixels.
    EXPECT_GT(accent, 10);
}

}  // namespace
}  // namespace engine
