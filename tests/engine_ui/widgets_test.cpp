/*
 * Drives the widgets headless through the fixture and checks values, events and geometry without
 * drawing. Input goes through the event system: pointer calls take effect at once, while injected
 * text and keys wait for the next Frame, which also runs layout and deferred destroys. Many tests
 * collect callbacks in a log, so the order of events is checked as well as their content. The
 * animator, particle and tween tests advance their own clocks directly and need no frames.
 */
#include <string>
#include <vector>

#include "engine/ui/animator.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/particle_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine {
namespace {

// Adds nothing to the fixture; it gives these tests their own suite name.
class WidgetsTest : public UiTest {};

// Reports collapse the way an extended drop-down does: after the list's own handling.
class ReportingDropdown : public Dropdown {
public:
    // Not owned, and used without a null check, so it must be set before the first click.
    std::vector<std::string>* log = nullptr;
    // Logs after each click on the control itself. Choosing an item does not pass through here, so
    // it adds no "expanded".
    void OnPointerClick(PointerEventData& e) override {
        Dropdown::OnPointerClick(e);
        log->push_back("expanded");
    }

protected:
    void DestroyBlocker(SceneObject* blocker) override {
        Dropdown::DestroyBlocker(blocker);
        log->push_back("collapsed");
    }
};

// A sliced pill (radius 60) drawn thinner than its radius: the corners shrink alike in both
// directions, so the ends stay round and never come to a point.
TEST_F(WidgetsTest, SlicedImageSmallerThanItsBordersKeepsItsCornersRound) {
    // The corner size expected is 60 scaled by the smaller of width / 120 and height / 120, and at
    // most 60. For 34 x 104 that is 60 * 34 / 120 = 17, for 400 x 40 it is 20, and the two large
    // sizes keep 60.
    auto tex = Texture2D::Create(128, 120);
    auto pill = Sprite::Create(tex, {0, 0, 128, 120}, {}, 100, {60, 60, 60, 60});
    struct Case {
        Vector2 size;
        float corner;  // width and height of every corner cell
    } cases[] = {{{400, 120}, 60}, {{34, 104}, 17}, {{400, 40}, 20}, {{600, 800}, 60}};
    for (const auto& c : cases) {
        SceneObject* o = Make("Pill", {540, 960}, c.size);
        auto* img = o->AddComponent<Image>();
        img->SetSprite(pill);
        img->SetType(Image::Type::Sliced);
        Mesh mesh;
        // The mesh is built by a direct call, so the case needs neither a frame nor a renderer.
        img->PopulateMesh(mesh, 1);
        ASSERT_FALSE(mesh.vertices.empty());
        // The smallest x and y of the whole mesh are the image's bottom-left corner, wherever its
        // pivot puts it.
        float minX = 1e9f, minY = 1e9f;
        for (const auto& v : mesh.vertices)
            minX = std::min(minX, v.position.x), minY = std::min(minY, v.position.y);
        // The bottom-left cell is the first quad.
        const Vector2 cornerMax = mesh.vertices[2].position;
        // Vertex 2 is the corner of the first quad opposite its start, so the differences are the
        // cell's width and height. A change to the vertex order in PopulateMesh would break this.
        EXPECT_FLOAT_EQ(cornerMax.x - minX, c.corner) << c.size.x << "x" << c.size.y;
        EXPECT_FLOAT_EQ(cornerMax.y - minY, c.corner) << c.size.x << "x" << c.size.y;
    }
}

TEST_F(WidgetsTest, DropdownOpensAListAndABlockerAndClosesOnChoiceOrOutsideTap) {
    std::vector<std::string> log;
    SceneObject* panel = Make("Panel", {540, 1500}, {600, 120});
    panel->AddComponent<Image>();
    auto* dd = panel->AddComponent<ReportingDropdown>();
    dd->log = &log;
    SceneObject* label = Make("Label", {}, {500, 100}, panel);
    dd->captionText = Handle<Text>(label->AddComponent<Text>());
    dd->AddOptions({"Deutsch", "English", "中文"});
    // Goes into the same log as the open and close entries, which is what lets the test check
    // their relative order.
    dd->onValueChanged += [&](int v) { log.push_back("value " + std::to_string(v)); };
    Frame();
    EXPECT_EQ(dd->captionText->text(), "Deutsch");

    Tap(panel);
    ASSERT_TRUE(dd->IsExpanded());
    // The lookups here go by object name, so "Dropdown List", "Blocker" and the "Item index: text"
    // pattern are part of what is tested.
    SceneObject* list = panel->Find("Dropdown List");
    ASSERT_TRUE(list);
    EXPECT_EQ(list, dd->dropdownList());
    // The blocker hangs under the canvas and not under the control, so it can catch taps outside
    // the panel.
    EXPECT_EQ(dd->blocker()->parent(), canvas);
    EXPECT_EQ(log, (std::vector<std::string>{"expanded"}));
    SceneObject* item = list->Find("Viewport/Content/Item 2: 中文");
    ASSERT_TRUE(item);

    // The list sits above the blocker, so the item is hit; choosing closes everything.
    Tap(item);
    // Value, caption and closed state change within the tap. The objects themselves go only at the
    // end of the next frame, so their absence is checked after Frame.
    EXPECT_EQ(dd->value(), 2);
    EXPECT_EQ(dd->captionText->text(), "中文");
    EXPECT_FALSE(dd->IsExpanded());
    Frame();  // deferred destroys
    EXPECT_FALSE(panel->Find("Dropdown List"));
    EXPECT_FALSE(canvas->Find("Blocker"));
    // The value is reported before the list collapses, so a listener hears of the choice first.
    EXPECT_EQ(log, (std::vector<std::string>{"expanded", "value 2", "collapsed"}));

    // A tap anywhere else lands on the blocker and closes without a change.
    log.clear();
    Tap(panel);
    ASSERT_TRUE(dd->IsExpanded());
    // The panel covers x 240 to 840 and y 1440 to 1560, so (50, 50) is well outside it.
    es.PointerDown({50, 50});
    es.PointerUp({50, 50});
    Frame();
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_FALSE(canvas->Find("Blocker"));
    EXPECT_EQ(log, (std::vector<std::string>{"expanded", "collapsed"}));
    EXPECT_EQ(dd->value(), 2);
    // Near the bottom of the screen the list opens upwards, above the control.
    panel->transform().SetAnchoredPosition(Vector2{540, 100} - Vector2{540, 960});
    // The panel now spans y 40 to 160, which leaves only 40 pixels beneath it.
    Tap(panel);
    ASSERT_TRUE(dd->IsExpanded());
    Rect listBox = ScreenBounds(*dd->dropdownList());
    // 100 + 60 is the top edge of the control; half a pixel is allowed for rounding.
    EXPECT_GE(listBox.y, 100 + 60 - 0.5f);
    dd->Hide();
    Frame();
    // The tap and Hide above have written their own entries, which must go before the check for
    // silence.
    log.clear();
    // Setting the value it already has raises nothing.
    dd->SetValue(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(WidgetsTest, InputFieldTypesFiltersLimitsAndEndsEdits) {
    std::vector<std::string> log;
    SceneObject* fieldObj = Make("Field", {540, 960}, {600, 100});
    fieldObj->AddComponent<Image>();
    auto* field = fieldObj->AddComponent<InputField>();
    SceneObject* textObj = Make("Text", {}, {580, 90}, fieldObj);
    field->textComponent = Handle<Text>(textObj->AddComponent<Text>());
    SceneObject* ph = Make("Placeholder", {}, {580, 90}, fieldObj);
    auto* phText = ph->AddComponent<Text>();
    phText->SetText("Your name");
    field->placeholder = Handle<Graphic>(phText);
    // The limit counts characters, not bytes: "Zoë" is three characters in four bytes and still
    // leaves room for two more.
    field->characterLimit = 5;
    field->onValueChanged += [&](const std::string& s) { log.push_back("changed " + s); };
    field->onEndEdit += [&](const std::string& s) { log.push_back("end " + s); };
    field->onSelect += [&](const std::string& s) { log.push_back("select " + s); };
    field->onDeselect += [&](const std::string& s) { log.push_back("deselect " + s); };
    Frame();
    EXPECT_TRUE(phText->enabled());

    Tap(fieldObj);
    EXPECT_TRUE(field->isFocused());
    es.InjectText("Zoë");
    Frame();
    es.InjectText("xyz");  // only two fit
    // Text and key wait in one queue order: the text becomes "Zoëxy" first, then Backspace removes
    // the y.
    es.InjectKeyPress(KeyCode::Backspace);
    Frame();
    EXPECT_EQ(field->text(), "Zoëx");
    EXPECT_EQ(field->textComponent->text(), "Zoëx");
    EXPECT_FALSE(phText->enabled());
    es.InjectKeyPress(KeyCode::Return);
    Frame();
    EXPECT_FALSE(field->isFocused());
    // One "changed" is raised for each injected piece or key, not for each letter. Return ends the
    // edit first and deselects afterwards, both with the final text.
    EXPECT_EQ(log, (std::vector<std::string>{"select ", "changed Zoë", "changed Zoëxy", "changed Zoëx",
                                             "end Zoëx", "deselect Zoëx"}));

    // Numbers only; leaving by tapping elsewhere ends the edit too.
    log.clear();
    field->contentType = InputField::ContentType::IntegerNumber;
    field->SetText("");
    Tap(fieldObj);
    // The minus is kept because it leads; the letter and the point are dropped, which leaves
    // "-42".
    es.InjectText("-4a2.");
    Frame();
    EXPECT_EQ(field->text(), "-42");
    // The field covers x 240 to 840, so this tap misses it. The end and deselect events come
    // during the pointer calls, with no frame in between.
    es.PointerDown({10, 10});
    es.PointerUp({10, 10});
    EXPECT_EQ(log.back(), "deselect -42");
    EXPECT_EQ(log[log.size() - 2], "end -42");
    // Nothing is typed into a field that is not focused.
    es.InjectText("7");
    Frame();
    EXPECT_EQ(field->text(), "-42");
}

// A 1000-unit content in a 400-unit view can travel 600 units. The normalized position is 1 - y /
// 600: 1 at the top, 0.5 at y = 300 and 0 at y = 600.
TEST_F(WidgetsTest, ScrollRectNormalizedPositionFollowsTheContent) {
    SceneObject* view = Make("Scroll View", {540, 960}, {400, 400});
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    SceneObject* content = Make("Content", {}, {400, 1000}, view);
    content->transform().SetAnchorMin({0, 1});
    content->transform().SetAnchorMax({1, 1});
    content->transform().SetPivot({0.5f, 1});
    content->transform().SetSizeDelta({0, 1000});
    auto* sr = view->AddComponent<ScrollRect>();
    sr->content = Handle<SceneObject>(content);
    sr->horizontal = false;
    // Without inertia the content stands still between pointer moves, so the positions can be
    // checked exactly.
    sr->inertia = false;
    sr->movementType = ScrollRect::MovementType::Clamped;
    std::vector<Vector2> changes;
    sr->onValueChanged += [&](Vector2 v) { changes.push_back(v); };
    Frame();
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 1, 1e-4f);  // top shown
    // The first layout must not count as a scroll.
    EXPECT_TRUE(changes.empty());

    sr->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->transform().anchoredPosition().y, 600, 0.01f);
    // Setting the position moves the content and raises one event at once, without a frame.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_NEAR(changes[0].y, 0, 1e-4f);
    sr->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(content->transform().anchoredPosition().y, 300, 0.01f);

    // Dragging up by 120 pixels shows what is further down; past the end it is clamped.
    Vector2 c = Centre(view);
    es.PointerDown(c);
    // This first move only starts the drag. The content follows from here, so the next move to 140
    // shifts it by 120 and not by 140.
    es.PointerMove(c + Vector2{0, 20});
    es.PointerMove(c + Vector2{0, 140});
    EXPECT_NEAR(content->transform().anchoredPosition().y, 300 + 120, 0.5f);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.5f - 120 / 600.0f, 1e-3f);
    // Unclamped, this would put the content at 300 + 880 = 1180; it stops at 600.
    es.PointerMove(c + Vector2{0, 900});
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0, 1e-3f);
    es.PointerUp(c + Vector2{0, 900});
    EXPECT_FALSE(sr->dragging());

    // With inertia a flick keeps moving after the release, slowing down; an elastic edge
    // pulls the content back.
    sr->inertia = true;
    sr->movementType = ScrollRect::MovementType::Elastic;
    sr->SetVerticalNormalizedPosition(1);
    Frame();
    es.PointerDown(c);
    for (int i = 1; i <= 4; ++i) {
        es.PointerMove(c + Vector2{0, 20.0f * i});
        // A frame after each move gives the drag a time step, so it has a speed of 20 units a
        // frame when released.
        Frame();
    }
    es.PointerUp(c + Vector2{0, 80});
    // Read before another frame runs, so the two steps measured next come from inertia alone.
    float released = content->transform().anchoredPosition().y;
    Frame();
    float after1 = content->transform().anchoredPosition().y;
    Frame();
    float after2 = content->transform().anchoredPosition().y;
    EXPECT_GT(after1, released);
    EXPECT_GT(after2 - after1, 0);
    // The second step must be shorter than the first, which shows the slowing down.
    EXPECT_LT(after2 - after1, after1 - released);
    // 600 frames are ten seconds of virtual time, enough for the motion to die out.
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_NEAR(sr->velocity().y, 0, 1e-3f);
    EXPECT_GE(sr->verticalNormalizedPosition(), -1e-3f);
    // 300 units beyond the limit of 600; the elastic edge has two seconds of virtual time to bring
    // it back.
    content->transform().SetAnchoredPosition({0, 900});  // past the end
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_NEAR(content->transform().anchoredPosition().y, 600, 1.0f);
}

TEST_F(WidgetsTest, ButtonsTogglesAndSlidersHonourInteractable) {
    SceneObject* b = Make("Button", {200, 200}, {200, 100});
    b->AddComponent<Image>();
    auto* button = b->AddComponent<Button>();
    int clicks = 0;
    button->onClick += [&] { ++clicks; };
    Frame();
    Tap(b);
    EXPECT_EQ(clicks, 1);
    auto* group = b->AddComponent<CanvasGroup>();
    group->interactable = false;
    // The group's flag must block the click at once; the disabled tint is checked only after a
    // frame.
    Tap(b);
    EXPECT_EQ(clicks, 1);
    Frame();
    EXPECT_EQ(b->GetComponent<Image>()->tintColor(), button->colors.disabledColor);

    // Two toggles in a group: one on at a time, and the last one stays on.
    SceneObject* gObj = Make("Group", {540, 600}, {10, 10});
    auto* tg = gObj->AddComponent<ToggleGroup>();
    Toggle* t[2];
    std::vector<std::string> log;
    for (int i = 0; i < 2; ++i) {
        SceneObject* o = Make(i ? "T1" : "T0", {300.0f + i * 300, 600}, {200, 100});
        o->AddComponent<Image>();
        t[i] = o->AddComponent<Toggle>();
        t[i]->SetGroup(tg);
        t[i]->onValueChanged +=
            [&, i](bool on) { log.push_back("t" + std::to_string(i) + (on ? " on" : " off")); };
    }
    // Counts as a change, so the log starts with "t0 on".
    t[0]->SetIsOn(true);
    Frame();
    Tap(&t[1]->gameObject());
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_FALSE(t[0]->isOn());
    // Tapping the toggle that is already on neither turns it off nor raises an event, so the log
    // stays at three entries.
    Tap(&t[1]->gameObject());
    EXPECT_TRUE(t[1]->isOn());
    EXPECT_EQ(log, (std::vector<std::string>{"t0 on", "t0 off", "t1 on"}));

    // Slider: pressing sets the value from the pointer, whole numbers, events on change only.
    SceneObject* s = Make("Slider", {540, 1200}, {1000, 50});
    SceneObject* area = Make("Fill Area", {}, {1000, 50}, s);
    SceneObject* fill = Make("Fill", {}, {0, 0}, area);
    auto* slider = s->AddComponent<Slider>();
    slider->fillRect = Handle<SceneObject>(fill);
    slider->SetMinValue(0);
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    s->AddComponent<Image>();
    std::vector<float> values;
    // Added after the range is set, so the setup cannot leave entries in the list.
    slider->onValueChanged += [&](float v) { values.push_back(v); };
    Frame();
    es.PointerDown({40 + 1000 * 0.72f, 1200});
    EXPECT_FLOAT_EQ(slider->value(), 7);
    es.PointerMove({40 + 1000 * 0.74f, 1200});
    es.PointerMove({40 + 1000 * 0.31f, 1200});
    es.PointerUp({40 + 1000 * 0.31f, 1200});
    // 7.2 rounds to 7, 7.4 is still 7 and raises nothing, and 3.1 gives 3.
    EXPECT_EQ(values, (std::vector<float>{7, 3}));
    // The fill is sized through its anchor: 3 of 10 puts the right edge at 0.3 of the area.
    EXPECT_FLOAT_EQ(fill->transform().anchorMax().x, 0.3f);
    slider->SetValue(42);
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST_F(WidgetsTest, AnimatorPlaysNamedStatesAndChains) {
    SceneObject* o = Make("Badge", {540, 960}, {100, 100});
    auto* g = o->AddComponent<CanvasGroup>();
    auto* anim = o->AddComponent<Animator>();
    // A curve with an empty path acts on the animator's own object. The last string names the
    // state that follows when the clip ends.
    Animator::State show{"Show",
                         {1.0f, false, {{"", "alpha", {{0, 0}, {1, 1}}}, {"", "scale", {{0, 0.5f}, {1, 1}}}}},
                         1,
                         "Idle"};
    Animator::State idle{"Idle", {0.5f, true, {{"", "rotation", {{0, 0}, {0.5f, 10}}}}}, 1, ""};
    anim->AddState(show);
    anim->AddState(idle);
    anim->Play("Show");
    // Play applies the clip's first keys at once, before time advances.
    EXPECT_FLOAT_EQ(g->alpha, 0);
    anim->Advance(0.25f);
    EXPECT_FLOAT_EQ(g->alpha, 0.25f);
    // A quarter of the way from 0.5 to 1 is 0.625.
    EXPECT_FLOAT_EQ(o->transform().localScale().x, 0.625f);
    // Runs 0.25 s past the end of the one-second clip: the last key is still applied, then the
    // next state takes over.
    anim->Advance(1.0f);
    EXPECT_FLOAT_EQ(g->alpha, 1);
    EXPECT_EQ(anim->currentState(), "Idle");
    anim->Advance(0.6f);  // loops
    // 0.6 s in a 0.5 s loop is 0.1 s into the second round: 10 * 0.1 / 0.5 = 2. The 0.25 s left
    // over from "Show" is not carried along; with it the angle would be 7.
    EXPECT_NEAR(o->transform().localRotation(), 2, 1e-4f);
    anim->Play("Missing");  // logged, ignored
    EXPECT_EQ(anim->currentState(), "Idle");
}

TEST_F(WidgetsTest, ParticlesBurstFallAndDie) {
    SceneObject* o = Make("Confetti", {540, 960}, {100, 100});
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->burstCount = 40;
    ps->startLifetime = 1;
    ps->duration = 1;
    ps->startColors = {Color(1, 0, 0, 1), Color(0, 0, 1, 1)};
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 40);
    // Each particle takes one of the listed colours whole, not a blend of them.
    for (const auto& p : ps->particles())
        EXPECT_TRUE(p.color == ps->startColors[0] || p.color == ps->startColors[1]);
    float y0 = ps->particles()[0].position.y;
    ps->Simulate(0.5f);
    EXPECT_EQ(ps->particleCount(), 40);
    // None has died by 0.5 s, so index 0 is still the same particle.
    EXPECT_NE(ps->particles()[0].position.y, y0);
    Mesh mesh;
    ps->PopulateMesh(mesh, 1);
    // Four vertices for each of the 40 particles.
    EXPECT_EQ(mesh.vertices.size(), 160u);
    // 1.1 s in total is past both the lifetime and the duration, so the system is empty and has
    // stopped.
    ps->Simulate(0.6f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

}  // namespace
}  // namespace engine

#include "engine/tween/tween.h"
#include "engine/ui/ui_tweens.h"

namespace engine {
namespace {

// The tweens take the end value and then the duration, and start from the widget's present value.
// With linear easing, 0.5 s of 1 s is exactly half way.
TEST_F(WidgetsTest, GroupAlphaAndFillTweensMoveTheirWidgets) {
    SceneObject* o = Make("Ring", {540, 960}, {100, 100});
    auto* g = o->AddComponent<CanvasGroup>();
    auto* img = o->AddComponent<Image>();
    img->SetType(Image::Type::Filled);
    img->SetFillAmount(0);
    TweenAlpha(*g, 0, 1).SetEase(TweenEase::Linear);
    TweenFillAmount(*img, 1, 1).SetEase(TweenEase::Linear);
    Tweens::Update(0.5f, 0.5f);
    EXPECT_NEAR(g->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(img->fillAmount(), 0.5f, 1e-4f);
    EXPECT_TRUE(Tweens::IsTweening(g));
    // Goes 0.1 s past the end; the values must stop at their targets and the tweens must no longer
    // be listed for their widgets.
    Tweens::Update(0.6f, 0.6f);
    EXPECT_FLOAT_EQ(g->alpha, 0);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1);
    EXPECT_FALSE(Tweens::IsTweening(img));
}

}  // namespace
}  // namespace engine
