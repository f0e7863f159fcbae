/*
 * Builds a switch with a knob and checks its resting state and its reaction to taps. A tap changes
 * the state and reports it at once, while knob and colour follow over several frames; until they
 * arrive, further taps are dropped.
 */
#include "ui_toolkit/switch.h"

#include "engine/scene/rect_transform.h"
#include "engine/services/app_info.h"
#include "engine/ui/image.h"
#include "widget_fixture.h"

namespace tiralo::testing {
namespace {

class SwitchTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    auto* object = engine::SceneObject::Create("Switch");
    background_ = object->AddComponent<engine::Image>();
    knob_ = engine::SceneObject::Create("Knob", object);
    knob_->transform().SetSizeDelta({40, 40});
    switch_ = object->AddComponent<Switch>();
    switch_->m_handle = knob_->handle();
    switch_->m_onColor = {0, 1, 0, 1};
    switch_->m_offColor = {1, 0, 0, 1};
    switch_->OnValueChanged += [this] { ++changes_; };
    // References and colours have to be set before this frame, because Start places the knob and
    // colours the background from them.
    Frame();  // Start
  }
  float KnobX() const { return knob_->transform().localPosition().x; }

  engine::Image* background_ = nullptr;
  engine::SceneObject* knob_ = nullptr;
  Switch* switch_ = nullptr;
  int changes_ = 0;
};

TEST_F(SwitchTest, StartsOnItsOwnImageAtTheOffSide) {
  EXPECT_FLOAT_EQ(KnobX(), -20);
  EXPECT_EQ(background_->color(), engine::Color(1, 0, 0, 1));
}

// The vibration counter is global, so it is compared with its value before the tap. With frames of
// 0.05 s the move is still under way after one frame and over after four. The ignored tap must
// neither flip the state nor raise the event.
TEST_F(SwitchTest, TapSlidesOverAndIgnoresTapsWhileMoving) {
  const int vibrations = engine::Application::vibrationCount();
  switch_->Tap();
  EXPECT_TRUE(switch_->isOn);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(engine::Application::vibrationCount(), vibrations + 1);
  Frame();
  EXPECT_TRUE(switch_->IsAnimating());
  switch_->Tap();  // during the 0.1 s move
  EXPECT_TRUE(switch_->isOn);
  EXPECT_EQ(changes_, 1);
  Frames(3);
  EXPECT_FALSE(switch_->IsAnimating());
  EXPECT_FLOAT_EQ(KnobX(), 20);
  EXPECT_EQ(background_->color(), engine::Color(0, 1, 0, 1));

  switch_->Tap();
  Frames(4);
  EXPECT_FALSE(switch_->isOn);
  EXPECT_EQ(changes_, 2);
  EXPECT_FLOAT_EQ(KnobX(), -20);
}

}  // namespace
}  // namespace tiralo::testing
