/*
 * Plays the ripple over a target and checks the whole course: it is moved under the target and
 * masked by it, grows and fades, then hides and takes away the mask it added. The start position
 * comes from the pointer while it is pressed, otherwise from the last stored position. The
 * component is also reachable through a static instance.
 */
#include "ui_toolkit/press_effect.h"

#include "engine/input/input.h"
#include "engine/render/graphic.h"
#include "engine/scene/rect_transform.h"
#include "engine/ui/image.h"
#include "widget_fixture.h"

namespace tiralo::testing {
namespace {

class PressEffectTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    auto* effectObject = engine::SceneObject::Create("Ripple");
    effectObject->transform().SetSizeDelta({10, 10});
    effectObject->AddComponent<engine::Image>();
    effect_ = effectObject->AddComponent<PressEffect>();
    target_ = engine::SceneObject::Create("Target");
    target_->transform().SetSizeDelta({200, 80});
    // Gives the target a child already, so that sibling index 0 proves the ripple goes in front of
    // it in the order, which draws it behind the label.
    engine::SceneObject::Create("Label", target_);
  }
  PressEffect* effect_ = nullptr;
  engine::SceneObject* target_ = nullptr;
};

TEST_F(PressEffectTest, HiddenUntilPlayedThenRipplesInsideTheTargetAndCleansUp) {
  EXPECT_FALSE(effect_->gameObject().activeSelf());
  EXPECT_EQ(effect_->startSize, engine::Vector2(10, 10));
  EXPECT_EQ(PressEffect::Instance(), effect_);

  engine::Input::SetPointer({30, 40});
  engine::Input::SetPointerButton(true);
  auto task = effect_->Play(target_->transform(), {0, 0, 1, 0.8f});
  // Released straight after Play, which shows that the position is read during the call.
  engine::Input::SetPointerButton(false);
  EXPECT_NE(target_->GetComponent<engine::Mask>(), nullptr);
  EXPECT_EQ(effect_->gameObject().parent(), target_);
  EXPECT_EQ(effect_->gameObject().GetSiblingIndex(), 0);
  EXPECT_TRUE(effect_->gameObject().activeSelf());
  EXPECT_EQ(effect_->pos, engine::Vector3(30, 40, 0));  // the touch, in world space
  EXPECT_NEAR(effect_->transform().position().x, 30, 1e-3);
  EXPECT_NEAR(effect_->transform().position().y, 40, 1e-3);
  Frames(20);  // 0.75 s fade plus delay, 0.5 s growth
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.IsFaulted());
  EXPECT_FALSE(effect_->gameObject().activeSelf());
  // Twice the target's 200 by 80.
  EXPECT_EQ(effect_->transform().sizeDelta(), engine::Vector2(400, 160));
  auto* image = effect_->gameObject().GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(image->color().a, 0);
  EXPECT_EQ(image->color().b, 1);
  EXPECT_EQ(target_->GetComponent<engine::Mask>(), nullptr);  // ours is gone again
}

// A mask the target brought along is reused: its graphic is switched on for the ripple, and the
// cleanup must leave the component in place.
TEST_F(PressEffectTest, KeepsAMaskTheTargetAlreadyHad) {
  auto* mask = target_->AddComponent<engine::Mask>();
  mask->showMaskGraphic = false;
  effect_->pos = {5, 6, 0};  // nothing touches: the last position is used
  auto task = effect_->Play(target_->transform(), {1, 1, 1, 1});
  EXPECT_TRUE(mask->showMaskGraphic);
  EXPECT_NEAR(effect_->transform().position().x, 5, 1e-3);
  Frames(20);
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_EQ(target_->GetComponent<engine::Mask>(), mask);
}

}  // namespace
}  // namespace tiralo::testing
