/*
 * Checks the fades of whole buttons, the move onto another rectangle and the fades of single
 * elements. Button fades keep their running sequences in a shared collection, whose size shows
 * whether a fade was started, replaced or cleaned up. Whether a button counts as shown is told by
 * its active flag, not by its alpha. A fade that meets a running one brings that to its end first.
 */
#include "ui_toolkit/ui_tweens_extensions.h"

#include "engine/scene/rect_transform.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "widget_fixture.h"

namespace tiralo::testing {
namespace {

class UITweensTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    auto* object = engine::SceneObject::Create("Button");
    button_ = object->AddComponent<engine::Button>();
    image_ = object->AddComponent<engine::Image>();
    image_->SetColor({1, 0, 0, 1});
    auto* label = engine::SceneObject::Create("Label", object);
    text_ = label->AddComponent<engine::Text>();
    text_->SetColor({0, 0, 1, 1});
    icon_ = engine::SceneObject::Create("Icon", object)->AddComponent<engine::Image>();
  }
  engine::SceneObject& object() const { return button_->gameObject(); }
  // Checks the button's own image and both child graphics, since a fade has to reach the children
  // as well.
  void ExpectAlpha(float a) const {
    EXPECT_FLOAT_EQ(image_->color().a, a);
    EXPECT_FLOAT_EQ(icon_->color().a, a);
    EXPECT_FLOAT_EQ(text_->color().a, a);
    EXPECT_FLOAT_EQ(image_->color().r, 1);  // colour channels kept
    EXPECT_FLOAT_EQ(text_->color().b, 1);
  }

  engine::Button* button_ = nullptr;
  engine::Image* image_ = nullptr;
  engine::Image* icon_ = nullptr;
  engine::Text* text_ = nullptr;
};

// Alpha 0.5 would reveal either fade, as both would have moved it. Skipped calls must not leave a
// sequence behind.
TEST_F(UITweensTest, FadesOnlyChangeButtonsInTheOtherState) {
  image_->SetColor({1, 0, 0, 0.5f});
  UITweensExtensions::FadeIn(*button_, 0.2f);  // already shown
  object().SetActive(false);
  UITweensExtensions::FadeOut(*button_, 0.2f);  // already hidden
  Frames(5);
  EXPECT_FLOAT_EQ(image_->color().a, 0.5f);
  EXPECT_FALSE(object().activeSelf());
  EXPECT_TRUE(UITweensExtensions::Sequences().empty());
}

// A fade of 0.2 s spans four frames of 0.05 s. The object is active from the call on, but the
// button accepts input only once the fade is over.
TEST_F(UITweensTest, FadeInShowsAndEndsInteractive) {
  object().SetActive(false);
  button_->SetInteractable(false);
  image_->SetColor({1, 0, 0, 0});
  UITweensExtensions::FadeIn(*button_, 0.2f);
  EXPECT_TRUE(object().activeSelf());
  EXPECT_EQ(UITweensExtensions::Sequences().size(), 1u);
  Frame();
  EXPECT_GT(image_->color().a, 0.0f);
  EXPECT_LT(image_->color().a, 1.0f);
  EXPECT_FALSE(button_->interactable());
  Frames(4);
  ExpectAlpha(1);
  EXPECT_TRUE(button_->interactable());
  EXPECT_TRUE(UITweensExtensions::Sequences().empty());
}

// The fade-in is carried to alpha 1 inside the FadeOut call, and its sequence is replaced, so the
// count stays at one. The callback runs before the object is deactivated and still sees it active.
TEST_F(UITweensTest, FadeOutDuringAFadeInCompletesItFirstAndCallsBackBeforeHiding) {
  object().SetActive(false);
  button_->SetInteractable(false);
  UITweensExtensions::FadeIn(*button_, 0.2f);
  Frame();
  bool shownInCallback = false;
  UITweensExtensions::FadeOut(*button_, 0.2f, [&] { shownInCallback = object().activeSelf(); });
  ExpectAlpha(1);  // the fade-in jumped to its end
  EXPECT_FALSE(button_->interactable());  // and the fade-out took interactivity away at once
  EXPECT_EQ(UITweensExtensions::Sequences().size(), 1u);
  Frames(5);
  ExpectAlpha(0);
  EXPECT_TRUE(shownInCallback);
  EXPECT_FALSE(object().activeSelf());
}

// Halfway through a fade-out the object is still active, which otherwise makes FadeIn do nothing;
// here the call must take effect all the same.
TEST_F(UITweensTest, FadeInDuringAFadeOutEndsShown) {
  UITweensExtensions::FadeOut(*button_, 0.2f);
  Frame();
  UITweensExtensions::FadeIn(*button_, 0.2f);
  Frames(5);
  EXPECT_TRUE(object().activeSelf());
  ExpectAlpha(1);
  EXPECT_TRUE(button_->interactable());
}

TEST_F(UITweensTest, DestroyedButtonLeavesNoRunningFade) {
  UITweensExtensions::FadeOut(*button_, 0.2f);
  engine::Destroy(&object());
  // Two frames are 0.1 s, half the fade, so the sequence is gone because of the destruction and
  // not because it ran out.
  Frames(2);
  EXPECT_TRUE(UITweensExtensions::Sequences().empty());
}

// Two frames of 0.05 s just fill the 0.1 s move. World positions are compared, and the callback
// must run exactly once.
TEST_F(UITweensTest, TweenToRectTransformMovesOntoTheOther) {
  auto& target = engine::SceneObject::Create("Target")->transform();
  target.SetLocalPosition({120, -40, 0});
  int called = 0;
  UITweensExtensions::TweenToRectTransform(button_->transform(), target, 0.1f, [&] { ++called; });
  Frames(2);
  EXPECT_NEAR(button_->transform().position().x, target.position().x, 1e-3);
  EXPECT_NEAR(button_->transform().position().y, target.position().y, 1e-3);
  EXPECT_EQ(called, 1);
}

TEST_F(UITweensTest, ElementFadeTouchesOnlyImagesAndTexts) {
  int done = 0;
  UIElementFade::FadeOut(image_, 0.1f, [&] { ++done; });
  UIElementFade::FadeIn(text_, 0.1f);
  // Set after the fade has begun but before a frame has run; the text must still end at alpha 1.
  text_->SetColor({0, 0, 1, 0});
  auto* raw = engine::SceneObject::Create("Raw")->AddComponent<engine::RawImage>();
  raw->SetColor({1, 1, 1, 0.5f});
  // A RawImage is neither image nor text for these helpers, so both this fade and SetAlpha leave
  // its 0.5 alone.
  UIElementFade::FadeOut(raw, 0.1f);
  UIElementFade::SetAlpha(raw, 0);
  Frames(3);
  EXPECT_EQ(image_->color(), engine::Color(1, 0, 0, 0));
  EXPECT_EQ(text_->color(), engine::Color(0, 0, 1, 1));
  EXPECT_EQ(raw->color().a, 0.5f);
  EXPECT_EQ(done, 1);
  UIElementFade::SetAlpha(icon_, 0.25f);
  EXPECT_EQ(icon_->color().a, 0.25f);
}

}  // namespace
}  // namespace tiralo::testing
