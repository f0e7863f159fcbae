/*
 * Drives the transform, shake, fade and colour tweens against a live scene object and reads the
 * results back from the object itself. The tests start tweens and advance virtual time in frames,
 * 0.25 s long unless a step is passed. Values at the end of a tween are compared exactly where the
 * tween must land on its target. Lifetime is covered too: what happens to a tween when its object
 * is destroyed, and how tweens are found by the transform they act on.
 */
#include "engine/tween/tween_shortcuts.h"

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "tween_fixture.h"

namespace engine::testing {
namespace {

class ShortcutTest : public TweenTest {
protected:
    Scene scene_;
    SceneObject* object_ = SceneObject::Create("Target");
    // Bound through object_, so it has to stay declared after it: members are initialised in
    // declaration order.
    RectTransform& rt_ = object_->transform();
};

TEST_F(ShortcutTest, TransformShortcutsReachTheirEndValues) {
    rt_.SetLocalRotation(10);
    TweenAnchoredPosition(rt_, {100, -50}, 0.5f);
    // Linear, so that the halfway value is easy to state: 1 + (2 - 1) * 0.5 = 1.5 after the first
    // 0.25 s frame.
    TweenScale(rt_, 2.0f, 0.5f).SetEase(TweenEase::Linear);
    TweenLocalRotation(rt_, 90, 0.5f);
    TweenSize(rt_, {300, 40}, 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(rt_.localScale().x, 1.5f);
    Frame();
    EXPECT_EQ(rt_.anchoredPosition(), Vector2(100, -50));
    EXPECT_EQ(rt_.localScale(), Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(rt_.localRotation(), 90);
    EXPECT_EQ(rt_.sizeDelta(), Vector2(300, 40));
}

TEST_F(ShortcutTest, WorldPositionTweenUnderAMovedParent) {
    SceneObject* parent = SceneObject::Create("Parent");
    parent->transform().SetLocalPosition({200, 0, 0});
    parent->transform().SetLocalScale({2, 2, 1});
    object_->SetParent(parent, false);
    // The target is in world space. Under this parent it means a local position of ((300 - 200) /
    // 2, 400 / 2) = (50, 200), so writing the target straight into the local position would fail
    // the checks.
    TweenPosition(rt_, {300, 400, 0}, 0.25f);
    Frame();
    EXPECT_NEAR(rt_.position().x, 300, 1e-3);
    EXPECT_NEAR(rt_.position().y, 400, 1e-3);
}

TEST_F(ShortcutTest, ATweenDiesWithItsTarget) {
    int completes = 0, kills = 0;
    Tween t = TweenAnchoredPosition(rt_, {100, 0}, 1).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
    Sequence s = Sequence::Create();
    s.Append(TweenScale(rt_, 3.0f, 1));
    Frame();
    // The order matters: the object is marked, EndOfFrame finishes the destruction, and the next
    // frame gives the tween system the chance to notice it before the checks.
    Destroy(object_);
    scene_.EndOfFrame();
    Frame();
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(kills, 1);
    t.Complete(true);  // nothing left to complete
    EXPECT_EQ(completes, 0);
    Frames(4);  // the sequence outlives its dead tween without touching it
    EXPECT_FALSE(s.IsActive());
}

TEST_F(ShortcutTest, KillByTarget) {
    TweenAnchoredPosition(rt_, {100, 0}, 1);
    TweenScale(rt_, 2.0f, 1);
    // Neither tween was given an id, so this relies on the shortcuts registering the transform's
    // address themselves.
    EXPECT_TRUE(Tweens::IsTweening(&rt_));
    EXPECT_EQ(Tweens::Kill(&rt_, true), 2);  // completing: both land on their ends
    EXPECT_EQ(rt_.anchoredPosition(), Vector2(100, 0));
    EXPECT_EQ(rt_.localScale(), Vector3(2, 2, 2));
}

TEST_F(ShortcutTest, ShakeScaleMovesAroundAndReturnsToTheStart) {
    // A fixed seed keeps the random shake the same on each run, so the lower limit on maxOffset
    // cannot fail by chance.
    Tweens::SetRandomSeed(7);
    rt_.SetLocalScale({1, 1, 1});
    ShakeScale(rt_, 1.0f, 0.5f, 10, 90);
    float maxOffset = 0;
    // Nine steps of 0.1 s stay inside the 1 s shake, where the offset may not pass the strength of
    // 0.5. The two frames after the loop carry it past the end, where the scale must be exactly 1
    // again.
    for (int i = 0; i < 9; ++i) {
        Frame(0.1f);
        const Vector3 s = rt_.localScale();
        maxOffset = std::max({maxOffset, std::abs(s.x - 1), std::abs(s.y - 1)});
        EXPECT_LE(std::abs(s.x - 1), 0.5f + 1e-4);
    }
    EXPECT_GT(maxOffset, 0.1f);
    Frames(2, 0.1f);
    EXPECT_EQ(rt_.localScale(), Vector3(1, 1, 1));
}

// A widget-like component with a colour, as the UI widgets have.
class Tinted : public Component {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    Color color_{1, 0, 0, 1};
};

TEST_F(ShortcutTest, GenericColourAndFadeTweensOnAnyColouredComponent) {
    auto* tinted = object_->AddComponent<Tinted>();
    // Alpha goes from 1 to 0 in two frames. The fade has to write alpha into the colour as it is
    // at that moment; a colour stored at the start would wipe out the green set between the
    // frames.
    TweenFade(*tinted, 0, 0.5f).SetEase(TweenEase::Linear);
    Frame();
    tinted->color_.g = 1;  // a colour change during a fade is kept
    Frame();
    EXPECT_EQ(tinted->color(), Color(1, 1, 0, 0));

    TweenColor(*tinted, Color(0, 0, 1, 1), 0.25f);
    Frame();
    EXPECT_EQ(tinted->color(), Color(0, 0, 1, 1));
}

}  // namespace
}  // namespace engine::testing
