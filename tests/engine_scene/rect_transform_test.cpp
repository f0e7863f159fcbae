/*
 * Checks where rectangles land once anchors, pivots, offsets, rotation, scale and parents are
 * combined, and how HTML colour strings parse. The transform tests set values on scene objects and
 * compare what the getters derive with numbers worked out by hand, or with a second chain of
 * objects. RectChain gives three tests the same turned and doubled parent, so a change to its
 * SetUp changes the numbers expected there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/scene.h"

using namespace engine;

namespace {

void ExpectNear(Vector2 a, Vector2 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
}
void ExpectNear(Vector3 a, Vector3 b, const char* what = "") {
    ExpectNear(a.xy(), b.xy(), what);
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

// One table row: the inputs, then the four results. rect is measured from the child's own pivot,
// localPosition from the parent's pivot, and each offset from the matching anchor corner.
struct Placement {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot;
    bool useOffsets;
    Vector2 a, b;  // offsetMin/offsetMax, or anchoredPosition/sizeDelta
    Rect rect;
    Vector2 localPosition, offsetMin, offsetMax;
};

// The parent is 400 x 200 with its pivot in the middle.
TEST(SceneRectTransform, AnchorsPivotAndOffsets) {
    // Bottom-right row: the anchor (1, 0) lies at (200, -100) from the parent's pivot, and adding
    // (-40, 10) gives (160, -90). A quarter of the width 80 lies left of the child's pivot, so
    // rect starts at x = -20 and offsetMin.x is -40 - 20 = -60. In the stretch row the offsets set
    // the width: 400 - 10 - 30 = 360.
    const Placement cases[] = {
        {"stretch with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         true,
         {10, 20},
         {-30, -40},
         Rect(-180, -70, 360, 140),
         {-10, -10},
         {10, 20},
         {-30, -40}},
        {"top-left corner",
         {0, 1},
         {0, 1},
         {0, 1},
         false,
         {5, -5},
         {50, 20},
         Rect(0, -20, 50, 20),
         {-195, 95},
         {5, -25},
         {55, -5}},
        {"horizontal band",
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 0.5f},
         false,
         {0, 0},
         {-20, 30},
         Rect(-190, -15, 380, 30),
         {0, 0},
         {10, -15},
         {-10, 15}},
        {"bottom-right, pivot off-centre",
         {1, 0},
         {1, 0},
         {0.25f, 0},
         false,
         {-40, 10},
         {80, 40},
         Rect(-20, 0, 80, 40),
         {160, -90},
         {-60, 10},
         {20, 50}},
    };
    for (const auto& c : cases) {
        Scene scene;
        SceneObject* parent = scene.CreateObject("Parent");
        parent->transform().SetSizeDelta({400, 200});
        RectTransform& t = scene.CreateObject("Child", parent)->transform();
        t.SetAnchorMin(c.anchorMin);
        t.SetAnchorMax(c.anchorMax);
        t.SetPivot(c.pivot);
        // Anchors and pivot are set before this, because both ways of giving the rectangle are
        // measured against them.
        if (c.useOffsets) {
            t.SetOffsetMin(c.a);
            t.SetOffsetMax(c.b);
        } else {
            t.SetAnchoredPosition(c.a);
            t.SetSizeDelta(c.b);
        }
        EXPECT_EQ(t.rect(), c.rect) << c.name;
        ExpectNear(t.localPosition().xy(), c.localPosition, c.name);
        ExpectNear(t.offsetMin(), c.offsetMin, c.name);
        ExpectNear(t.offsetMax(), c.offsetMax, c.name);

        // Setting one corner keeps the other; localPosition round-trips through the anchors.
        Vector2 max = t.offsetMax();
        // Takes 3 off the width and 4 off the height; unless the pivot is on the upper corner, the
        // anchored position has to shift too for that corner to stay put.
        t.SetOffsetMin(t.offsetMin() + Vector2(3, 4));
        ExpectNear(t.offsetMax(), max, c.name);
        Vector3 lp = t.localPosition();
        t.SetLocalPosition(lp + Vector3(7, -7, 2));
        ExpectNear(t.localPosition(), lp + Vector3(7, -7, 2), c.name);
    }
}

TEST(SceneRectTransform, StretchedChildFollowsItsParentsSize) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("Parent");
    parent->transform().SetSizeDelta({400, 200});
    RectTransform& t = scene.CreateObject("Child", parent)->transform();
    t.SetAnchorMin({0, 0});
    t.SetAnchorMax({1, 1});
    // With anchors on opposite corners this is added to the parent's size: 400 - 20 = 380, then
    // 100 - 20 = 80 once the parent shrinks.
    t.SetSizeDelta({-20, -20});
    EXPECT_EQ(t.rect().size(), Vector2(380, 180));
    parent->transform().SetSizeDelta({100, 50});
    EXPECT_EQ(t.rect().size(), Vector2(80, 30));
    // Asks for a final width, so the delta becomes 60 - 100 = -40; the height keeps its own delta.
    t.SetSizeWithCurrentAnchors(RectAxis::Horizontal, 60);
    EXPECT_EQ(t.rect().size(), Vector2(60, 30));
}

struct RectChain : ::testing::Test {
    Scene scene;
    SceneObject* parentObj = scene.CreateObject("Parent");
    SceneObject* childObj = scene.CreateObject("Child", parentObj);
    RectTransform& parent = parentObj->transform();
    RectTransform& child = childObj->transform();
    void SetUp() override {
        // Parent: a 100 x 100 root at (100, 50), turned a quarter and doubled.
        parent.SetAnchoredPosition({100, 50});
        parent.SetLocalRotation(90);
        parent.SetLocalScale({2, 2, 1});
        child.SetAnchoredPosition({10, 0});
        child.SetSizeDelta({10, 4});
    }
};

TEST_F(RectChain, WorldPlacementThroughParents) {
    // The offset (10, 0) doubles to (20, 0), the quarter turn makes it (0, 20), and the parent's
    // (100, 50) takes it to (100, 70).
    ExpectNear(child.position(), {100, 70, 0});
    child.SetLocalRotation(30);
    child.SetLocalScale({1, 3, 1});
    EXPECT_NEAR(child.rotation(), 120, 1e-4);
    ExpectNear(child.lossyScale(), {2, 6, 1});

    child.SetLocalRotation(0);
    child.SetLocalScale({1, 1, 1});
    auto corners = child.WorldCorners();  // bottom-left, top-left, top-right, bottom-right
    // The child spans 5..15 by -2..2 in the parent's space. Its corner (5, -2) doubles to (10,
    // -4), turns to (4, 10) and lands on (104, 60); the turn is why bottom-left has the larger x.
    ExpectNear(corners[0], {104, 60, 0}, "bl");
    ExpectNear(corners[1], {96, 60, 0}, "tl");
    ExpectNear(corners[2], {96, 80, 0}, "tr");
    ExpectNear(corners[3], {104, 80, 0}, "br");

    ExpectNear(child.WorldToLocal({100, 70}), {0, 0});
    ExpectNear(child.LocalToWorld(child.WorldToLocal({97, 61})), {97, 61});
    EXPECT_TRUE(child.ContainsWorldPoint({101, 75}));
    EXPECT_FALSE(child.ContainsWorldPoint({110, 75}));
}

TEST_F(RectChain, SettingWorldValuesSolvesForLocalOnes) {
    child.SetPosition({0, 0, 5});
    ExpectNear(child.position(), {0, 0, 5});
    child.SetRotation(45);
    EXPECT_NEAR(child.rotation(), 45, 1e-4);
    EXPECT_NEAR(child.localRotation(), -45, 1e-4);
}

TEST_F(RectChain, SetParentKeepsWorldPlacementOrLocalPosition) {
    child.SetLocalRotation(10);
    Vector3 pos = child.position();
    float rot = child.rotation();
    Vector3 scale = child.lossyScale();
    // Placement is kept by rewriting the local values: with no parent left, the child's own
    // rotation must become 10 + 90 = 100 and its scale 2.
    childObj->SetParent(nullptr, true);
    ExpectNear(child.position(), pos);
    EXPECT_NEAR(child.rotation(), rot, 1e-4);
    ExpectNear(child.lossyScale(), scale);

    // A template copy placed in the world, then attached without keeping that placement:
    // the world position is read as the local one.
    SceneObject* copy = scene.CreateObject("Copy");
    copy->transform().SetPosition({800, 2002, 0});
    copy->SetParent(parentObj, false);
    ExpectNear(copy->transform().localPosition(), {800, 2002, 0});
    // Read as local, (800, 2002) goes through the parent's doubling, turn and offset and ends at
    // (-3904, 1650).
    EXPECT_NE(copy->transform().position().xy(), Vector2(800, 2002));
}

// Rectangles and matrices are kept between changes: after any change to an ancestor, a
// grandchild read before it must read as one that was never read.
TEST(SceneRectTransform, KeptPlacementsFollowEveryChange) {
    // Each level depends on the one above: mid's anchors span a part of root, and leaf stretches
    // over mid. With root at 400 x 300, leaf is 304 x 148; the size change to 250 x 120 must bring
    // it to 184 x 58.
    struct Chain {
        Scene scene;
        SceneObject* root = scene.CreateObject("Root");
        SceneObject* mid = scene.CreateObject("Mid", root);
        SceneObject* leaf = scene.CreateObject("Leaf", mid);
        SceneObject* other = scene.CreateObject("Other");
        Chain() {
            root->transform().SetSizeDelta({400, 300});
            other->transform().SetAnchoredPosition({-30, 12});
            other->transform().SetLocalRotation(15);
            RectTransform& m = mid->transform();
            m.SetAnchorMin({0.1f, 0.2f});
            m.SetAnchorMax({0.9f, 0.7f});
            m.SetSizeDelta({-10, 4});
            m.SetLocalRotation(12);
            RectTransform& l = leaf->transform();
            l.SetAnchorMin({0, 0});
            l.SetAnchorMax({1, 1});
            l.SetSizeDelta({-6, -6});
            l.SetAnchoredPosition({3, -2});
        }
    };
    using Change = void (*)(Chain&);
    const std::pair<const char*, Change> changes[] = {
        {"anchored position", [](Chain& c) { c.root->transform().SetAnchoredPosition({5, 9}); }},
        {"size", [](Chain& c) { c.root->transform().SetSizeDelta({250, 120}); }},
        {"turn", [](Chain& c) { c.root->transform().SetLocalRotation(33); }},
        {"scale", [](Chain& c) { c.root->transform().SetLocalScale({1.5f, 0.5f, 1}); }},
        {"pivot", [](Chain& c) { c.mid->transform().SetPivot({0, 1}); }},
        {"anchors", [](Chain& c) { c.mid->transform().SetAnchorMax({1, 1}); }},
        {"offset", [](Chain& c) { c.mid->transform().SetOffsetMin({-20, -15}); }},
        {"size along an axis", [](Chain& c) { c.mid->transform().SetSizeWithCurrentAnchors(RectAxis::Vertical, 90); }},
        {"world position", [](Chain& c) { c.mid->transform().SetPosition({40, 50, 0}); }},
        {"world turn", [](Chain& c) { c.mid->transform().SetRotation(-8); }},
        {"new parent, placement kept", [](Chain& c) { c.mid->SetParent(c.other, true); }},
        {"new parent, local position kept", [](Chain& c) { c.mid->SetParent(c.other, false); }},
        {"screen canvas", [](Chain& c) { c.root->transform().SetScreenCanvas(true); }},
    };
    for (const auto& [name, change] : changes) {
        Chain read, fresh;
        // Reading before the change fills the kept values, which the change then has to drop. The
        // other chain gets no such read, so a stale value in this one shows up as a difference.
        const RectTransform& leaf = read.leaf->transform();
        (void)leaf.worldMatrix(), (void)leaf.rect(), (void)leaf.localMatrix();
        change(read);
        change(fresh);
        const RectTransform& expected = fresh.leaf->transform();
        const Matrix2D a = leaf.worldMatrix(), b = expected.worldMatrix();
        // Exact comparison works because both chains go through the same arithmetic; a tolerance
        // could hide a small stale difference.
        EXPECT_TRUE(a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty) << name;
        EXPECT_EQ(leaf.rect().size(), expected.rect().size()) << name;
        EXPECT_EQ(leaf.rect().position(), expected.rect().position()) << name;
    }
}

TEST(SceneRectTransform, ScreenCanvasScalesFromTheReferenceResolution) {
    Scene scene;
    scene.SetScreenSize({540, 960});
    SceneObject* canvas = scene.CreateObject("MasterCanvas");
    canvas->transform().SetScreenCanvas(true);
    // 540 / 1080 and 960 / 1920 both give 0.5, so the canvas keeps its reference size while its
    // world corners come out in screen pixels.
    EXPECT_FLOAT_EQ(scene.canvasScaleFactor(), 0.5f);
    EXPECT_EQ(canvas->transform().rect().size(), Vector2(1080, 1920));

    RectTransform& full = scene.CreateObject("Full", canvas)->transform();
    full.SetAnchorMin({0, 0});
    full.SetAnchorMax({1, 1});
    full.SetSizeDelta({0, 0});
    auto c = full.WorldCorners();
    ExpectNear(c[0], {0, 0, 0});
    ExpectNear(c[2], {540, 960, 0});

    // A wider screen: matching the width, the height or half-way (in log space).
    scene.SetScreenSize({1080, 960});
    EXPECT_FLOAT_EQ(scene.canvasScaleFactor(), 1.0f);
    EXPECT_EQ(canvas->transform().rect().size(), Vector2(1080, 960));
    scene.SetMatchWidthOrHeight(1);
    EXPECT_FLOAT_EQ(scene.canvasScaleFactor(), 0.5f);
    scene.SetMatchWidthOrHeight(0.5f);
    // The ratios are 1 for the width and 0.5 for the height; halfway between their logarithms is 2
    // to the power -0.5, about 0.707. The canvas size is the screen divided by the factor, so the
    // stretched child still reaches (1080, 960).
    EXPECT_NEAR(scene.canvasScaleFactor(), std::sqrt(0.5f), 1e-6);
    ExpectNear(full.WorldCorners()[2], {1080, 960, 0});
}

TEST(SceneHtmlColor, Notations) {
    // Short notations double each digit, so 8 becomes 0x88 = 136, and #FF80 is red, green, blue
    // and alpha, which makes it fully transparent. A digit string needs its #, and five digits or
    // letters outside hex give no value.
    struct Case {
        const char* text;
        std::optional<Color> expected;
    } cases[] = {
        {"#FF8000", Color(1, 128 / 255.f, 0, 1)},
        {"#ff800080", Color(1, 128 / 255.f, 0, 128 / 255.f)},
        {"#F80", Color(1, 136 / 255.f, 0, 1)},
        {"#F808", Color(1, 136 / 255.f, 0, 136 / 255.f)},
        {"red", Color(1, 0, 0, 1)},
        {"Clear", Color(0, 0, 0, 0)},
        {"FF8000", std::nullopt},
        {"#FF80", Color(1, 1, 136 / 255.f, 0)},
        {"#GG0000", std::nullopt},
        {"#12345", std::nullopt},
        {"", std::nullopt},
    };
    for (auto& c : cases) EXPECT_EQ(ParseHtmlColor(c.text), c.expected) << c.text;
}

}  // namespace
