// The tutorial's symbols drawn over a hand of cards, headless: every symbol shown lies on the
// screen, and each step is kept as a screenshot.
#include <filesystem>
#include <string>

#include "engine/render/scene_renderer.h"
#include "notices_fixture.h"
#include "notifications/tutorial_controller.h"

namespace kelvara::notifications::testing {
namespace {

// Runs the tutorial with a renderer that needs no window. Shot checks the visible symbols and
// stores the picture; whether the right symbol is up is asserted by the test before each Shot.
class TutorialLookTest : public NoticesTest {
protected:
    void SetUp() override {
        NoticesTest::SetUp();
        RegisterTutorialTypes();
        engine::RendererOptions options;
        options.headless = true;
        // A failure here leaves SetUp early; gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(engine::RenderSystem::Instance().Start(options));
        engine::RenderSystem::Instance().SetDrawEachFrame(false);
        engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/Tutorial/Tutorial", canvas_);
        ASSERT_NE(o, nullptr);
        tutorial_ = o->GetComponent<TutorialController>();
        model_->Deck = {InHandCard(1), InHandCard(2), InHandCard(3)};
        tutorial_->Init();
        std::filesystem::create_directories(kDir);
    }
    void TearDown() override {
        // The reverse of SetUp: the renderer started after the base fixture, so it stops before
        // it.
        engine::RenderSystem::Instance().Stop();
        NoticesTest::TearDown();
    }

    void Shot(const std::string& name) {
        EXPECT_TRUE(engine::RenderSystem::Instance().SaveScreenshot(kDir + name + ".png"));
        for (auto* symbol :
             {tutorial_->_tapHelper.Get(), tutorial_->_dragHelper.Get(), tutorial_->_dropHelper.Get()}) {
            // Symbols not shown are passed over, so a Shot with none visible would check no corner
            // at all.
            if (!symbol || !symbol->activeInHierarchy()) continue;
            // Each corner must lie within 0 to 1080 in x and 0 to 1920 in y, edges included, so a
            // symbol only partly off the screen fails as well.
            for (const engine::Vector3& corner : symbol->transform().WorldCorners()) {
                EXPECT_GE(corner.x, 0) << name << ": " << symbol->name();
                EXPECT_LE(corner.x, 1080) << name << ": " << symbol->name();
                EXPECT_GE(corner.y, 0) << name << ": " << symbol->name();
                EXPECT_LE(corner.y, 1920) << name << ": " << symbol->name();
            }
        }
    }

    inline static const std::string kDir = "screenshots/tutorial/";
    TutorialController* tutorial_ = nullptr;
};

TEST_F(TutorialLookTest, TapDragAndDropSteps) {
    // The hand screen's hint button, as the hints show it.
    engine::SceneObject* hint =
        engine::Resources::Instantiate("Prefabs/Tutorial/HintButton", &handView_->gameObject());
    ASSERT_NE(hint, nullptr);
    EXPECT_GE(hint->transform().rect().width, 96);
    EXPECT_GE(hint->transform().rect().height, 96);
    views_->Activate(handView_);
    Wait(0.6f);
    ASSERT_TRUE(tutorial_->IsTapHintShown());
    Shot("tap");

    // Here the state changes before the event; TutorialTest also sends them the other way round,
    // and the drag symbol shows in both orders.
    handView_->SetState(card_play::HandState::DETAILED_VIEW);
    hand_->DetailViewFinishedActivate.Invoke();
    Wait(0.3f);
    ASSERT_TRUE(tutorial_->IsDragHintShown());
    Shot("drag");

    hand_->CardStartDrag.Invoke();
    Wait(0.3f);
    ASSERT_TRUE(tutorial_->IsDropHintShown());
    Shot("drop");
}

}  // namespace
}  // namespace kelvara::notifications::testing
