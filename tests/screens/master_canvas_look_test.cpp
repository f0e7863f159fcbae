// The master canvas of the main scene as it is drawn: every state saved as a screenshot under
// screenshots/master_canvas/, with no text overflowing its box and no tap target under 96 x 96.
#include <boost/json.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/scene_renderer.h"
#include "engine/scene/resources.h"
#include "engine/ui/ui_types.h"
#include "localization/localization_provider.h"
#include "notifications/pop_up.h"
#include "screens/master_canvas_setup.h"
#include "ui_toolkit/register_ui_toolkit_types.h"
#include "views_fixture.h"

namespace kelvara::screens::testing {
namespace {

// Each test gets the MasterCanvas of the real main scene, drawn by a headless renderer, with a
// ViewsController beside it.
class MasterCanvasLookTest : public ::testing::Test {
protected:
    // gtest calls this once per suite, and MasterCanvasPopUpLook inherits it, so the types are
    // registered again when that suite runs in the same process. It runs before SetUp builds
    // objects from JSON.
    static void SetUpTestSuite() {
        engine::RegisterUiTypes();
        tiralo::RegisterUiToolkitTypes();
        localization::RegisterLocalizationTypes();
        RegisterScreensTypes();
    }
    // A failed ASSERT in here skips the test body but not TearDown, which therefore touches
    // neither canvas_ nor views_.
    void SetUp() override {
        engine::Time::Reset();
        scene_.Hook();
        engine::RendererOptions options;
        options.headless = true;
        ASSERT_TRUE(engine::RenderSystem::Instance().Start(options));
        engine::RenderSystem::Instance().SetDrawEachFrame(false);
        auto text = engine::Resources::LoadText("Scenes/Main");
        ASSERT_TRUE(text) << "the main scene is copied to bin/resources by the build";
        const boost::json::value scene = boost::json::parse(*text);
        // Takes just the MasterCanvas root out of the scene. Without a root of that name canvas_
        // stays null and the assert below stops the test.
        for (auto& root : scene.at("roots").as_array())
            if (root.at("name").as_string() == "MasterCanvas")
                canvas_ =
                    engine::Resources::InstantiateJson(boost::json::serialize(root), nullptr, "MasterCanvas");
        ASSERT_NE(canvas_, nullptr);
        ASSERT_TRUE(InitMasterCanvas());
        views_ = scene_.CreateObject("AppContext")->AddComponent<ViewsController>();
        views_->Init();
        views_->DeactivateAllViews();
        std::filesystem::create_directories(kDir);
    }
    void TearDown() override {
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        engine::RenderSystem::Instance().Stop();
        scene_.Unhook();
        engine::Time::Reset();
    }
    // Steps of 20 ms: Wait(0.3f) runs about 15 frames. The float sum can fall just short of the
    // target and add one, so a test must not depend on the exact count.
    void Wait(float seconds) {
        for (float t = 0; t < seconds; t += 0.02f) engine::FrameLoop::Instance().RunFrame(0.02f);
    }
    // Saves the screen and checks what a player sees on it.
    void Shot(const std::string& name) {
        EXPECT_TRUE(engine::RenderSystem::Instance().SaveScreenshot(kDir + name + ".png"));
        for (engine::Text* t : canvas_->GetComponentsInChildren<engine::Text>()) {
            // Empty or fully transparent texts are not seen, so their layout does not count.
            if (t->text().empty() || engine::CanvasGroup::AlphaOf(t->gameObject()) <= 0) continue;
            EXPECT_TRUE(t->layout().fits)
                << name << ": " << t->gameObject().Path() << " overflows: " << t->text();
        }
        for (engine::Button* b : canvas_->GetComponentsInChildren<engine::Button>()) {
            // The same rule for buttons. The limit is inclusive: 96 x 96 passes, 96 x 95 fails on
            // its height.
            if (engine::CanvasGroup::AlphaOf(b->gameObject()) <= 0) continue;
            engine::Rect r = b->transform().rect();
            EXPECT_GE(r.width, 96) << name << ": " << b->gameObject().Path();
            EXPECT_GE(r.height, 96) << name << ": " << b->gameObject().Path();
        }
    }

    // Ends in a slash because Shot appends the bare name: "reconnect" becomes
    // screenshots/master_canvas/reconnect.png, relative to the working directory.
    inline static const std::string kDir = "screenshots/master_canvas/";
    engine::Scene scene_;
    engine::SceneObject* canvas_ = nullptr;
    ViewsController* views_ = nullptr;
};

TEST_F(MasterCanvasLookTest, LoadingOverlayReconnectScreenMenuAndToast) {
    // The test does not call ShowLoadBar: the overlay is already wanted after SetUp, and the wait
    // lets it appear.
    Wait(0.3f);
    ASSERT_TRUE(UILoadingOverlay::Instance()->IsDrawn());
    Shot("loading_overlay");
    UILoadingOverlay::Instance()->HideLoadBar();

    views_->Activate<ReconnectView>();
    Wait(0.4f);
    Shot("reconnect");
    views_->GetView<ReconnectView>()->description()->SetText(ReconnectView::kUpdate);
    Shot("reconnect_update");

    views_->DeactivateAllViews();
    tiralo::NavigationMenu::Instance()->Show();
    ReturnButton::Instance()->Activate(nullptr);
    auto* toast = canvas_->Find("ToastCanvas/ToastArea/Toast")->GetComponent<notifications::PopUpLocal>();
    toast->SetUp(engine::Color(0.18f, 0.62f, 0.42f, 1), engine::Color::white(), "");
    // The last argument of SetUp is a text key, so the finished sentence is put in afterwards.
    notifications::SetPlainText(*toast->text(), "Card played! You earned 30 sings.");
    toast->Show();
    // Long enough for the slide-in to end, and well before the toast goes about 3 s after Show.
    Wait(1.1f);
    Shot("menu_return_toast");
}

struct PopUpTexts {
    const char* language;
    const char* title;
    const char* text;
    const char* confirm;
    const char* cancel;
};

// Takes the parameter through WithParamInterface, since TestWithParam would bring in
// ::testing::Test a second time.
class MasterCanvasPopUpLook : public MasterCanvasLookTest,
                              public ::testing::WithParamInterface<PopUpTexts> {};

TEST_P(MasterCanvasPopUpLook, LongestNoticeFitsTheWindow) {
    const PopUpTexts& p = GetParam();
    UILoadingOverlay::Instance()->HideLoadBar();
    auto* popUp = notifications::PopUp::Instance();
    popUp->Show(notifications::PopUpNotificationInfo(false, p.title, p.text), true);
    // Show has just written the default labels of both buttons, so these two calls must come after
    // it.
    notifications::SetPlainText(*popUp->_confirmTxt, p.confirm);
    notifications::SetPlainText(*popUp->_cancelTxt, p.cancel);
    Wait(0.6f);
    Shot(std::string("popup_") + p.language);
}

// The name function puts the language code into the test name in place of an index, so the codes
// must differ and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Languages, MasterCanvasPopUpLook,
    ::testing::Values(
        PopUpTexts{"en", "Create your profile",
                   "Take a photo as proof of what you did. You decide whether it is shared.", "Let's go",
                   "Cancel"},
        PopUpTexts{"de", "Bedingungen nicht akzeptiert",
                   "Du kannst bis zu drei Karten am Tag abwerfen. Eine neue Karte nimmt ihren Platz ein.",
                   "Verstanden", "Abbrechen"},
        PopUpTexts{"zh", "选择你的头像", "点击最上面的卡片查看，然后向上滑动出牌。", "明白了", "取消"}),
    [](const auto& info) { return std::string(info.param.language); });

}  // namespace
}  // namespace kelvara::screens::testing
