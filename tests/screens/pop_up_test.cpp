/*
 * Tests the pop-up, its curtain and the toast on virtual frames. PopUpTest adds a pop-up canvas
 * built from JSON to the scene of ViewsTest; a test then calls Show, lets time pass with Wait,
 * presses buttons and reads the window's position, the curtain and the labels. No texts are
 * loaded, so a label shows its key, and the expectations compare keys.
 */
#include "notifications/pop_up.h"

#include "../support/pop_up_fixture.h"
#include "engine/scene/resources.h"
#include "engine/ui/ui_types.h"
#include "notifications/curtain.h"
#include "screens/views_controller.h"
#include "views_fixture.h"

namespace kelvara::notifications {
namespace {

using kelvara::testing::kPopUpJson;

class PopUpTest : public screens::testing::ViewsTest {
protected:
    // The base SetUp comes first: it hooks the scene and creates canvas_, the parent of the
    // pop-up. The types are registered before the JSON is turned into objects, and Init runs last,
    // on the finished tree.
    void SetUp() override {
        ViewsTest::SetUp();
        engine::RegisterUiTypes();
        screens::RegisterScreensTypes();
        canvasObject_ = engine::Resources::InstantiateJson(kPopUpJson, canvas_, "pop-up");
        ASSERT_NE(canvasObject_, nullptr);
        popUp_ = canvasObject_->Find("PopUp")->GetComponent<PopUp>();
        popUp_->Init();
    }
    engine::Button& Btn(const char* name) {
        return *canvasObject_->Find(std::string("PopUp/Window/") + name)->GetComponent<engine::Button>();
    }
    // Reads the button's own active flag, which does not tell whether the canvas is enabled.
    bool Shown(const char* name) {
        return canvasObject_->Find(std::string("PopUp/Window/") + name)->activeSelf();
    }
    // -1500 is where the window waits while hidden, 0 its place when shown.
    float WindowY() { return popUp_->_window->transform().anchoredPosition().y; }
    Curtain& TheCurtain() { return *popUp_->_curtain; }

    engine::SceneObject* canvasObject_ = nullptr;
    PopUp* popUp_ = nullptr;
};

TEST_F(PopUpTest, InitBindsTheButtonLabelsAndHidesTheCanvas) {
    EXPECT_EQ(PopUp::Instance(), popUp_);
    EXPECT_EQ(popUp_->_popUpCanvas.Get(), canvasObject_);
    // The path begins at the fixture's canvas, so it also proves where the pop-up was attached.
    EXPECT_EQ(popUp_->_okayTxt->gameObject().Path(), "MasterCanvas/PopUpCanvas/PopUp/Window/Okay/Label");
    EXPECT_FALSE(popUp_->IsCanvasEnabled());
}

TEST_F(PopUpTest, ShowMovesTheWindowInAndPicksTheButtons) {
    // The first argument chooses the buttons: false gives Confirm and Cancel, true gives Okay
    // alone. The last three strings are the label keys in the order confirm, cancel, okay.
    popUp_->Show(PopUpNotificationInfo(false, "Title", "Body", "yes_key", "no_key", "ok_key"), true);
    EXPECT_TRUE(popUp_->IsCanvasEnabled());
    EXPECT_TRUE(Shown("Confirm"));
    EXPECT_TRUE(Shown("Cancel"));
    EXPECT_FALSE(Shown("Okay"));
    EXPECT_EQ(popUp_->_title->text(), "Title");
    EXPECT_EQ(popUp_->_confirmTxt->text(), "yes_key");  // no texts loaded: the key itself
    EXPECT_FLOAT_EQ(WindowY(), -1500);
    Wait(0.25f);
    EXPECT_GT(WindowY(), -1500);
    EXPECT_LT(WindowY(), -700);  // cubic ease-in: slow first half
    Wait(0.3f);
    EXPECT_FLOAT_EQ(WindowY(), 0);
    EXPECT_FLOAT_EQ(TheCurtain().alpha(), 1.0f);
    EXPECT_TRUE(TheCurtain().image()->raycastTarget());

    popUp_->Show(PopUpNotificationInfo(true, "Only", "okay"), true);
    EXPECT_FALSE(Shown("Confirm"));
    EXPECT_TRUE(Shown("Okay"));
}

TEST_F(PopUpTest, AButtonWithoutALabelKeyGetsTheDefaultLabel) {
    // The out-of-cards, not-started, ended, push and hint notices name no button label.
    popUp_->Show(PopUpNotificationInfo(true, "hand_view_out_of_cards_title", "hand_"), false);
    EXPECT_EQ(popUp_->_okayTxt->text(), "popup_okey_text");
    popUp_->Show(PopUpNotificationInfo(false, "Push", "body"), true);
    EXPECT_EQ(popUp_->_confirmTxt->text(), "popup_confirm_text");
    EXPECT_EQ(popUp_->_cancelTxt->text(), "popup_cancel_text");
    // Empty strings hold the places of the confirm and cancel keys, so that the okay key can be
    // given as the sixth argument.
    popUp_->Show(PopUpNotificationInfo(true, "t", "m", "", "", "hand_view_okey_text"), false);
    EXPECT_EQ(popUp_->_okayTxt->text(), "hand_view_okey_text");
}

TEST_F(PopUpTest, ConfirmRunsItsActionThenHidesAndCancelWithoutActionHides) {
    int confirmed = 0;
    popUp_->Show(PopUpNotificationInfo(false, "t", "m", "", "", "", [&] { ++confirmed; }), true);
    Wait(0.6f);
    // Press runs the action at once, before a frame passes; the window then needs time to leave.
    Btn("Confirm").Press();
    EXPECT_EQ(confirmed, 1);
    Wait(0.6f);
    EXPECT_FALSE(popUp_->IsCanvasEnabled());
    EXPECT_FLOAT_EQ(WindowY(), -1500);
    EXPECT_FLOAT_EQ(TheCurtain().alpha(), 0.0f);

    popUp_->Show(PopUpNotificationInfo(false, "t", "m"), true);
    Wait(0.6f);
    Btn("Cancel").Press();
    Wait(0.6f);
    EXPECT_FALSE(popUp_->IsCanvasEnabled());
    EXPECT_EQ(confirmed, 1);  // the first content's action went with its content
}

TEST_F(PopUpTest, AnOkayActionReplacesHidingAndMayShowTheNextContent) {
    int hides = 0;
    popUp_->Show(
        PopUpNotificationInfo(true, "first", "m", "", "", "", {}, {},
                              [&] { popUp_->Show(PopUpNotificationInfo(true, "second", "m"), true); }),
        true);
    Wait(0.6f);
    Btn("Okay").Press();
    EXPECT_EQ(popUp_->_title->text(), "second");
    // 60 frames of 10 ms cover the 0.6 s that the other tests allow for a hide, so a hide started
    // by the first press would be noticed here.
    for (int i = 0; i < 60; ++i) {
        Frame();
        if (!popUp_->IsCanvasEnabled()) ++hides;
    }
    EXPECT_EQ(hides, 0);
    EXPECT_FLOAT_EQ(WindowY(), 0);
    Btn("Okay").Press();  // the second content has no action: it hides
    Wait(0.6f);
    EXPECT_FALSE(popUp_->IsCanvasEnabled());
}

TEST_F(PopUpTest, ATapOnTheCurtainHidesWithoutAnyAction) {
    int ran = 0;
    // Both actions raise the same counter, so 0 at the end rules out either one.
    popUp_->Show(PopUpNotificationInfo(
                     false, "t", "m", "", "", "", [&] { ++ran; }, [&] { ++ran; }),
                 true);
    Wait(0.6f);
    engine::PointerEventData tap;
    TheCurtain().OnPointerClick(tap);
    Wait(0.6f);
    EXPECT_FALSE(popUp_->IsCanvasEnabled());
    EXPECT_EQ(ran, 0);
}

TEST_F(PopUpTest, CurtainFadesCatchTouchesOnlyWhileFadedIn) {
    Curtain& c = TheCurtain();
    int in = 0, out = 0, after = 0;
    c.FadingInFinished += [&] { ++in; };
    c.FadingOutFinished += [&] { ++out; };
    c.Activate(true);
    EXPECT_FLOAT_EQ(c.alpha(), 0.0f);
    EXPECT_FALSE(c.image()->raycastTarget());
    // The callback copies the counter when it runs: 1 means that the event's handler had already
    // counted, 0 would mean the other order.
    c.FadeIn(0.2f, [&] { after = in; });
    EXPECT_TRUE(c.image()->raycastTarget());
    Wait(0.3f);
    EXPECT_EQ(in, 1);
    EXPECT_EQ(after, 1);  // the event first, then the caller's callback
    c.FadeOut(0.2f);
    Wait(0.3f);
    EXPECT_EQ(out, 1);
    EXPECT_FLOAT_EQ(c.alpha(), 0.0f);
    EXPECT_FALSE(c.image()->raycastTarget());
    // Fading out leaves the object active; what ends is the catching of touches.
    EXPECT_TRUE(c.gameObject().activeSelf());
}

TEST_F(PopUpTest, ToastSlidesInStaysTwoSecondsAndGoes) {
    auto* toastObject = engine::SceneObject::Create("Toast", canvas_);
    // Anchors and pivot lie at the top centre, so y places the toast's upper edge relative to the
    // canvas top: -120 is 120 units below it.
    toastObject->transform().SetAnchorMin({0.5f, 1});
    toastObject->transform().SetAnchorMax({0.5f, 1});
    toastObject->transform().SetPivot({0.5f, 1});
    toastObject->transform().SetSizeDelta({984, 120});
    toastObject->AddComponent<engine::Image>();
    engine::SceneObject::Create("Text", toastObject)->AddComponent<engine::Text>();
    auto* toast = toastObject->AddComponent<PopUpLocal>();
    toast->SetUp(engine::Color(0.18f, 0.62f, 0.42f, 1), engine::Color::white(), "card_played");
    EXPECT_EQ(toast->text()->text(), "card_played");
    // Switched off so that the check after Show proves that Show turns it on.
    toastObject->SetActive(false);

    toast->Show();
    EXPECT_TRUE(toastObject->activeSelf());
    EXPECT_FLOAT_EQ(toastObject->transform().anchoredPosition().y, -1920);
    Wait(1.05f);
    EXPECT_FLOAT_EQ(toastObject->transform().anchoredPosition().y, -120);
    // 1.05 + 1.9 = 2.95 s after Show the toast is still there, and at 3.15 s it is gone: about 1 s
    // of sliding and 2 s of rest.
    Wait(1.9f);
    EXPECT_TRUE(toastObject->activeSelf());
    Wait(0.2f);
    EXPECT_FALSE(toastObject->activeSelf());

    toast->Show();
    Wait(0.5f);
    toast->Show();  // starts over from below the screen
    EXPECT_FLOAT_EQ(toastObject->transform().anchoredPosition().y, -1920);
    // Hiding in the middle of the slide takes effect at once and ends the animation too.
    toast->Hide();
    EXPECT_FALSE(toastObject->activeSelf());
    EXPECT_FALSE(toast->IsAnimating());
}

}  // namespace
}  // namespace kelvara::notifications
