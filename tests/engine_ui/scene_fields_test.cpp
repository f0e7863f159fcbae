// Widgets read their settings from scene files by the names the files use.
#include <filesystem>
#include <fstream>

#include "engine/scene/resources.h"
#include "engine/scene/type_registry.h"
#include "engine/ui/animator.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/sprite_assets.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "ui_fixture.h"

namespace engine {
namespace {

// Prepares a resource folder with one real image, so that a sprite named in the scene text is
// loaded from disk like any other. The folder has a fixed name under the test temp directory, so a
// later run writes over the same file.
class SceneFieldsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Scene text names components by strings such as "Engine.UI.Text", so the types have to be
        // registered before anything is instantiated.
        RegisterUiTypes();
        root = std::filesystem::path(::testing::TempDir()) / "kelvara_ui_resources";
        std::filesystem::create_directories(root / "Sprites");
        // The size of 64 by 32 serves as a mark: the test recognises the loaded texture by its
        // width.
        auto tex = Texture2D::Create(64, 32, {255, 0, 0, 255});
        auto png = tex->EncodeToPNG();
        // Binary mode keeps the PNG bytes unchanged on platforms that translate line ends. The
        // stream is a temporary and closes at the end of this statement, so the file is complete
        // before the resource root is set.
        std::ofstream(root / "Sprites" / "Pill.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        Resources::SetRoot(root);
        SpriteAssets::Clear();
    }
    std::filesystem::path root;
};

TEST_F(SceneFieldsTest, WidgetsLoadTheirFieldsAndReferences) {
    // Covers three ways to name another object: a path from the loaded root ("Screen/Name/Text"),
    // one from the component's own object ("./Label") and one by way of its parent
    // ("../Name/Hint"). Components stand before the children they refer to, so a reference can be
    // bound only once the children exist. Some components have no fields at all and must load with
    // their defaults. The checks below look objects up by these names, so a change here has to be
    // followed there.
    const char* json = R"({
      "name": "Screen",
      "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [0, 0], "offsetMax": [0, 0]},
      "components": [{"type": "Engine.UI.CanvasGroup", "fields": {"alpha": 0.5, "interactable": false, "blocksRaycasts": false}},
                     {"type": "Engine.UI.VerticalLayoutGroup", "fields": {"padding": [1, 2, 3, 4], "spacing": 12,
                       "childAlignment": "MiddleCenter", "childForceExpandHeight": false}}],
      "children": [
        {"name": "Title", "components": [{"type": "Engine.UI.Text", "fields": {"text": "<b>Hi</b>", "fontSize": 64,
          "fontStyle": "Bold", "alignment": "LowerRight", "autoSize": true, "minSize": 20, "maxSize": 64,
          "wrap": false, "color": "#FF5E24"}}]},
        {"name": "Play", "components": [
          {"type": "Engine.UI.Image", "fields": {"sprite": "Sprites/Pill", "border": [10, 8, 10, 8], "type": "Sliced",
            "color": "#00FF00"}},
          {"type": "Engine.UI.Button", "fields": {"interactable": false, "colors": {"pressedColor": "#808080"}}}]},
        {"name": "Ring", "components": [{"type": "Engine.UI.Image", "fields": {"type": "Filled", "fillMethod": "Radial360",
          "fillOrigin": 2, "fillClockwise": false, "fillAmount": 0.25, "raycastTarget": false}}]},
        {"name": "Language", "components": [{"type": "Engine.UI.Dropdown", "fields": {
          "options": ["Deutsch", "English", "中文"], "value": 2, "captionText": "./Label"}}],
          "children": [{"name": "Label", "components": [{"type": "Engine.UI.Text"}]}]},
        {"name": "Name", "components": [{"type": "Engine.UI.InputField", "fields": {"characterLimit": 12,
          "contentType": "Pin", "textComponent": "Screen/Name/Text", "placeholder": "../Name/Hint"}}],
          "children": [{"name": "Text", "components": [{"type": "Engine.UI.Text"}]},
                       {"name": "Hint", "components": [{"type": "Engine.UI.Text", "fields": {"text": "PIN"}}]}]},
        {"name": "List", "components": [{"type": "Engine.UI.ScrollRect", "fields": {"content": "./Content",
          "horizontal": false, "movementType": "Clamped", "inertia": false}}, {"type": "Engine.UI.RectMask2D"}],
          "children": [{"name": "Content", "components": [{"type": "Engine.UI.GridLayoutGroup", "fields": {
            "cellSize": [200, 100], "spacing": [8, 8], "constraint": "FixedColumnCount", "constraintCount": 3}}]}]},
        {"name": "Badge", "components": [{"type": "Engine.UI.Animator", "fields": {"defaultState": "Pulse", "states": [
          {"name": "Pulse", "clip": {"length": 1, "loop": true, "tracks": [
            {"path": "", "property": "scale", "times": [0, 0.5, 1], "values": [1, 1.2, 1]}]}}]}}]},
        {"name": "Blocker", "components": [{"type": "Engine.UI.Canvas", "fields": {"overrideSorting": true, "sortingOrder": 7}},
                                           {"type": "Engine.UI.Outline", "fields": {"effectDistance": [4, 4]}}]}
      ]
    })";
    SceneObject* s = Resources::InstantiateJson(json, canvas, "fields test");
    // Stops the test here if loading failed, since the lines below use the object directly. The
    // other ASSERT lines protect later accesses in the same way.
    ASSERT_TRUE(s);
    auto* group = s->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
    auto* vlg = s->GetComponent<VerticalLayoutGroup>();
    // Padding is listed as left, right, top, bottom, so the fourth value is the bottom.
    EXPECT_FLOAT_EQ(vlg->padding.bottom, 4);
    EXPECT_FLOAT_EQ(vlg->spacing, 12);
    EXPECT_EQ(vlg->childAlignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(vlg->childForceExpandHeight);

    auto* title = s->Find("Title")->GetComponent<Text>();
    EXPECT_EQ(title->text(), "<b>Hi</b>");
    EXPECT_TRUE(title->bold());
    EXPECT_EQ(title->alignment(), TextAnchor::LowerRight);
    EXPECT_TRUE(title->autoSize());
    EXPECT_FLOAT_EQ(title->minSize(), 20);
    EXPECT_FALSE(title->wrap());
    // Colours are read as hex bytes and scaled to 0..1: 0x5E is 94, and 94 / 255 is about 0.369.
    EXPECT_NEAR(title->color().g, 0x5E / 255.0f, 1e-4f);

    auto* play = s->Find("Play")->GetComponent<Image>();
    ASSERT_TRUE(play->sprite());
    // A width of 64 shows that this is the image written in SetUp. The sprite was named without
    // its file extension.
    EXPECT_EQ(play->sprite()->texture()->width(), 64);
    // The PNG carries no border, so this one has to come from the image component's own field.
    EXPECT_EQ(play->sprite()->border(), (SpriteBorder{10, 8, 10, 8}));
    EXPECT_EQ(play->type(), Image::Type::Sliced);
    auto* button = s->Find("Play")->GetComponent<Button>();
    EXPECT_FALSE(button->interactable());
    // The file gives just one entry of the nested colors object, which must be accepted without
    // the rest. 0x80 is 128, about 0.502.
    EXPECT_NEAR(button->colors.pressedColor.r, 128 / 255.0f, 1e-4f);

    auto* ring = s->Find("Ring")->GetComponent<Image>();
    EXPECT_EQ(ring->fillMethod(), Image::FillMethod::Radial360);
    EXPECT_EQ(ring->fillOrigin(), 2);
    EXPECT_FALSE(ring->fillClockwise());
    EXPECT_FLOAT_EQ(ring->fillAmount(), 0.25f);
    // Checked against false because a switch like this shows that the field was read only if the
    // file differs from the default.
    EXPECT_FALSE(ring->raycastTarget());

    auto* dd = s->Find("Language")->GetComponent<Dropdown>();
    ASSERT_EQ(dd->options.size(), 3u);
    // The value is an index from 0, so 2 selects the third and last option.
    EXPECT_EQ(dd->value(), 2);
    ASSERT_TRUE(dd->captionText);
    // The reference leads to a Text component, so the comparison goes through the object that owns
    // it.
    EXPECT_EQ(&dd->captionText->gameObject(), s->Find("Language/Label"));

    auto* field = s->Find("Name")->GetComponent<InputField>();
    EXPECT_EQ(field->characterLimit, 12);
    EXPECT_EQ(field->contentType, InputField::ContentType::Pin);
    // The two references of this field are written differently in the file, one from the root and
    // one through the parent, and must both end at children of "Name".
    EXPECT_EQ(&field->textComponent->gameObject(), s->Find("Name/Text"));
    EXPECT_EQ(&field->placeholder->gameObject(), s->Find("Name/Hint"));

    auto* sr = s->Find("List")->GetComponent<ScrollRect>();
    // Unlike the text references, content refers to the scene object itself, so it is compared
    // without a step through a component.
    EXPECT_EQ(sr->content.Get(), s->Find("List/Content"));
    EXPECT_FALSE(sr->horizontal);
    EXPECT_EQ(sr->movementType, ScrollRect::MovementType::Clamped);
    auto* grid = s->Find("List/Content")->GetComponent<GridLayoutGroup>();
    EXPECT_EQ(grid->cellSize, (Vector2{200, 100}));
    EXPECT_EQ(grid->constraint, GridLayoutGroup::Constraint::FixedColumnCount);
    EXPECT_EQ(grid->constraintCount, 3);

    auto* canvasC = s->Find("Blocker")->GetComponent<Canvas>();
    EXPECT_TRUE(canvasC->overrideSorting);
    EXPECT_EQ(canvasC->sortingOrder, 7);

    // Start plays the default state; the first frames show the values the file gave.
    Frame(0.25f);
    // The clip rises from 1 to 1.2 in its first half second. Whether the animator has advanced by
    // one frame or by two, the scale is about 1.1 or 1.2, so the limit of 1.05 holds in both
    // cases.
    Frame(0.25f);
    auto* anim = s->Find("Badge")->GetComponent<Animator>();
    EXPECT_EQ(anim->currentState(), "Pulse");
    EXPECT_GT(s->Find("Badge")->transform().localScale().x, 1.05f);
    // The label has no text in the file, so this must have been written by the dropdown from the
    // option its value selects.
    EXPECT_EQ(dd->captionText->text(), "中文");
}

}  // namespace
}  // namespace engine
