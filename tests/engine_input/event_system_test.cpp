/*
 * Drives the event system with pointer positions in screen pixels and checks which object is hit
 * and which events follow. Most tests build boxes with images, attach recorders that write to one
 * shared log, send down, move and up, then compare the log, so the order of events across objects
 * is checked too. Ray casts are also tested directly, without recorders. Injected input is held
 * until Process runs, and double taps depend on engine time that the test advances by hand.
 */
#include "engine/input/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../engine_ui/ui_fixture.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/image.h"

namespace engine {
namespace {

// Writes "Object:Event" for every event it gets.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public ISelectHandler,
                 public IDeselectHandler {
public:
    // The recorder only borrows the log. Sharing one between recorders is what makes the order
    // between two objects visible.
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData& e) override {
        Add("click");
        lastClickCount = e.clickCount;
    }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    void OnDrag(PointerEventData& e) override {
        Add("drag");
        lastDelta = e.delta;
    }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
    // Also logs the dragged object. pointerDrag is read without a check, so it must still be set
    // when the drop is delivered.
    void OnDrop(PointerEventData& e) override { Add("drop<" + e.pointerDrag->name()); }
    void OnSelect(BaseEventData&) override { Add("select"); }
    void OnDeselect(BaseEventData&) override { Add("deselect"); }
    int lastClickCount = 0;
    Vector2 lastDelta;

private:
    void Add(const std::string& e) { log_->push_back(gameObject().name() + ":" + e); }
    std::vector<std::string>* log_;
};

class EventSystemTest : public UiTest {
protected:
    // An image centred at (x, y) in screen pixels.
    SceneObject* Box(const char* name, float x, float y, float w, float h, SceneObject* parent = nullptr) {
        // With a parent, x and y are offsets from the parent's centre: Inner at (0, 0) in Front is
        // hit at (500, 500).
        SceneObject* o = Make(name, {x, y}, {w, h}, parent);
        o->AddComponent<Image>();
        return o;
    }
    Recorder* Rec(SceneObject* o) { return o->AddComponent<Recorder>(&log); }
    std::string Top(float x, float y) {
        // "-" stands for no hit, so a miss can be compared like a name.
        SceneObject* o = es.RaycastTop({x, y});
        return o ? o->name() : "-";
    }
    void Tap(Vector2 p) {
        es.PointerDown(p);
        es.PointerUp(p);
    }
    using UiTest::Tap;

    std::vector<std::string> log;
};

TEST_F(EventSystemTest, RaycastFindsTheTopmostTargetThroughGroupsMasksAndCanvases) {
    SceneObject* back = Box("Back", 500, 500, 400, 400);
    SceneObject* front = Box("Front", 500, 500, 200, 200);
    EXPECT_EQ(Top(500, 500), "Front");
    // Front covers x from 400 to 600 and Back from 300 to 700, so 650 reaches only Back.
    EXPECT_EQ(Top(650, 500), "Back");
    EXPECT_EQ(Top(900, 500), "-");

    // Not a raycast target, or under a group that lets rays through: the one below is hit.
    front->GetComponent<Image>()->SetRaycastTarget(false);
    EXPECT_EQ(Top(500, 500), "Back");
    front->GetComponent<Image>()->SetRaycastTarget(true);
    auto* group = front->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(Top(500, 500), "Back");
    // A child group that ignores its parents blocks again.
    SceneObject* inner = Box("Inner", 0, 0, 50, 50, front);
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    // A child group with default settings does not undo the parent's setting, so Inner is let
    // through as well.
    EXPECT_EQ(Top(500, 500), "Back");
    innerGroup->ignoreParentGroups = true;
    EXPECT_EQ(Top(500, 500), "Inner");
    group->blocksRaycasts = true;

    // Inactive objects and disabled images are not hit.
    front->SetActive(false);
    // Inner is a child of Front and goes inactive with it, which leaves Back.
    EXPECT_EQ(Top(500, 500), "Back");
    front->SetActive(true);

    // A sorting canvas lifts an earlier sibling over later ones.
    auto* c = back->AddComponent<Canvas>();
    c->overrideSorting = true;
    c->sortingOrder = 5;
    // Back was made first and would lie below. Order 5 lifts it over Front and Inner, and -5 puts
    // it under them again.
    EXPECT_EQ(Top(500, 500), "Back");
    c->sortingOrder = -5;
    EXPECT_EQ(Top(500, 500), "Inner");

    // A child outside its mask cannot be hit there.
    SceneObject* clip = Box("Clip", 200, 1500, 100, 100);
    clip->AddComponent<RectMask2D>();
    Box("Wide", 0, 0, 400, 100, clip);
    // Clip covers x from 150 to 250 and Wide from 0 to 400. At 320 the point is inside Wide but
    // outside the mask.
    EXPECT_EQ(Top(200, 1500), "Wide");
    EXPECT_EQ(Top(320, 1500), "-");

    // A rotated object is hit by its shape, not its bounding box.
    SceneObject* rot = Box("Rot", 800, 1500, 300, 20);
    rot->transform().SetLocalRotation(45);
    // The point lies about 99 pixels from the centre along the bar, within its half length of 150.
    // The mirrored point is as far off across the bar, beyond its half height of 10, yet still
    // inside the bounding box.
    EXPECT_EQ(Top(800 + 70, 1500 + 70), "Rot");
    EXPECT_EQ(Top(800 + 70, 1500 - 70), "-");
}

TEST_F(EventSystemTest, TapGoesToTheFirstHandlerUpTheParentChainWithDoubleTaps) {
    SceneObject* button = Box("Button", 300, 300, 200, 100);
    Recorder* r = Rec(button);
    Box("Label", 0, 0, 100, 50, button);  // no handlers: events go to the parent
    Tap({300, 300});
    // Selection comes before the press, and the click comes after the release.
    EXPECT_EQ(log, (std::vector<std::string>{"Button:select", "Button:down", "Button:up", "Button:click"}));
    EXPECT_EQ(r->lastClickCount, 1);

    Time::Advance(0.1f);
    Tap({300, 300});
    // Taps 0.1 s apart count as a double tap. After a gap of 0.5 s the count starts again at 1.
    EXPECT_EQ(r->lastClickCount, 2);
    Time::Advance(0.5f);
    Tap({300, 300});
    EXPECT_EQ(r->lastClickCount, 1);

    // Released elsewhere (the recorder also drags): up and end of drag, but no click.
    log.clear();
    es.PointerDown({300, 300});
    es.PointerUp({900, 1800});
    // PointerUp first moves to the release point, which is far enough to begin a drag. There is no
    // select because the button is still selected from the earlier taps, and no drop because
    // nothing lies there.
    EXPECT_EQ(log, (std::vector<std::string>{"Button:down", "Button:begin", "Button:drag", "Button:up",
                                             "Button:end"}));
    // Tapping empty space deselects.
    log.clear();
    Tap({900, 1800});
    EXPECT_EQ(log, (std::vector<std::string>{"Button:deselect"}));
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdAndDropsOnTheObjectUnderThePointer) {
    SceneObject* card = Box("Card", 300, 300, 200, 200);
    Rec(card);
    SceneObject* area = Box("Area", 800, 300, 200, 200);
    Rec(area);
    es.pixelDragThreshold = 10;

    es.PointerDown({300, 300});
    es.PointerMove({306, 300});  // below the threshold
    // 6 pixels from the press point is under the threshold of 10, so the move is not reported. The
    // next one is 12 pixels away and begins the drag.
    EXPECT_EQ(log, (std::vector<std::string>{"Card:select", "Card:down"}));
    es.PointerMove({312, 300});
    EXPECT_EQ(log.back(), "Card:drag");
    EXPECT_EQ(log[log.size() - 2], "Card:begin");
    // The delta is counted from the previous move, 312 - 306 = 6, and not from the press point.
    EXPECT_FLOAT_EQ(card->GetComponent<Recorder>()->lastDelta.x, 6);
    log.clear();
    es.PointerUp({800, 300});  // moves there first, then releases
    // The drop is delivered between the release and the end of the drag, and goes to the object
    // under the pointer.
    EXPECT_EQ(log, (std::vector<std::string>{"Card:drag", "Card:up", "Area:drop<Card", "Card:end"}));

    // Released back on the card itself: still a drag, never a tap.
    log.clear();
    es.PointerDown({300, 300});
    es.PointerMove({340, 300});
    es.PointerUp({300, 300});
    // The pointer ends where it was pressed, a distance of 0, but a drag that has begun still
    // rules out the click.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Card:click"), 0);
    EXPECT_EQ(log.back(), "Card:end");
}

TEST_F(EventSystemTest, DraggingAwayFromAPressedButtonCancelsItsPress) {
    // A button inside a draggable list: the press is cancelled when the list drag begins.
    SceneObject* list = Box("List", 500, 500, 600, 600);
    Rec(list);
    SceneObject* item = Box("Item", 0, 0, 200, 100, list);
    // Handles presses and clicks but not drags or selection, so those go up to List.
    struct ClickOnly : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
        std::vector<std::string>* log;
        void OnPointerDown(PointerEventData&) override { log->push_back("Item:down"); }
        void OnPointerUp(PointerEventData&) override { log->push_back("Item:up"); }
        void OnPointerClick(PointerEventData&) override { log->push_back("Item:click"); }
    };
    item->AddComponent<ClickOnly>()->log = &log;
    es.PointerDown({500, 500});
    es.PointerMove({500, 540});
    es.PointerUp({500, 540});
    // Item takes the press and List the drag, so Item gets its up as soon as the drag begins, and
    // no click follows. The release is still over Item, whose parent List handles the drop and so
    // receives itself. PointerUp at an unchanged position adds no second drag.
    EXPECT_EQ(log, (std::vector<std::string>{"List:select", "Item:down", "List:begin", "Item:up", "List:drag",
                                             "List:drop<List", "List:end"}));
}

TEST_F(EventSystemTest, InjectedEventsAndKeysArriveInTheNextProcess) {
    SceneObject* b = Box("B", 100, 100, 100, 100);
    Rec(b);
    es.InjectPointerDown({100, 100});
    es.InjectPointerUp({100, 100});
    es.InjectKeyPress(KeyCode::Escape);
    es.InjectText("hé");
    // Injecting only queues the input, so nothing may reach the handlers before Process.
    EXPECT_TRUE(log.empty());
    es.Process();
    EXPECT_EQ(log.back(), "B:click");
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    // A key press injected as a whole shows as down and up in the same frame, and so is not held.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "hé");
    es.Process();
    // Key edges and typed text last for one Process call, and the next one clears them.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "");
}

// Letters are accepted in either case, "back" is a second name for Escape, and unknown names give
// None, including "f13" just past a valid one. Going the other way, names come out in lower case.
TEST(KeyNamesTest, NamesMapToKeys) {
    struct Case {
        const char* name;
        KeyCode key;
    } cases[] = {{"Escape", KeyCode::Escape}, {"back", KeyCode::Escape},
                 {"enter", KeyCode::Return},  {"a", KeyCode::A},
                 {"Z", KeyCode::Z},           {"7", KeyCode::Alpha7},
                 {"f12", KeyCode::F12},       {"f13", KeyCode::None},
                 {"nonsense", KeyCode::None}, {"backspace", KeyCode::Backspace}};
    for (const auto& c : cases) EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
    EXPECT_EQ(KeyCodeName(KeyCode::U), "u");
    EXPECT_EQ(KeyCodeName(KeyCode::Escape), "escape");
}

}  // namespace
}  // namespace engine
