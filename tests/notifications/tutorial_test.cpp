// The first-play tutorial on the shipped template (its symbols follow the hand screen's events
// and it ends for good with the first played card) and the hint buttons with their switch.
#include <boost/json.hpp>

#include "notices_fixture.h"
#include "notifications/tutorial_controller.h"
#include "notifications/tutorial_hints_controller.h"

namespace kelvara::notifications::testing {
namespace {

using card_play::HandState;
using engine::StoredSettings;

// Creates a fresh tutorial from the prefab for each test. The helpers turn its handles into
// yes-or-no answers, so a test can switch screens, fire the hand's events and then ask which
// symbol is up and where the background sits.
class TutorialTest : public NoticesTest {
protected:
    void SetUp() override {
        NoticesTest::SetUp();
        RegisterTutorialTypes();
        tutorial_ = MakeTutorial();
        ASSERT_NE(tutorial_, nullptr);
    }

    // Returns null when the prefab or its component is missing, so callers assert on the result.
    // One test calls it a second time to act as a new launch.
    TutorialController* MakeTutorial() {
        engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/Tutorial/Tutorial", canvas_);
        if (!o) return nullptr;
        o->SetActive(false);  // as the master canvas ships it
        auto* t = o->GetComponent<TutorialController>();
        if (t) t->Init();
        return t;
    }

    bool Visible(const engine::Handle<engine::SceneObject>& symbol) const {
        return symbol && symbol->activeInHierarchy();
    }
    bool Tap() const { return Visible(tutorial_->_tapHelper); }
    bool Drag() const { return Visible(tutorial_->_dragHelper); }
    bool Drop() const { return Visible(tutorial_->_dropHelper); }
    // On the hand screen the background is moved under the hand's own object and its image is
    // switched on.
    bool BackgroundInHand() const {
        auto* b = tutorial_->_background.Get();
        return b && b->parent() == &hand_->gameObject() && b->GetComponent<engine::Image>()->enabled();
    }
    // The resting place: first child of the tutorial's own root with the image switched off. The
    // object itself stays active, so the image's flag is what tells.
    bool BackgroundBack() const {
        auto* b = tutorial_->_background.Get();
        return b && b->parent() == tutorial_->_playCardRoot.Get() && b->GetSiblingIndex() == 0 &&
               !b->GetComponent<engine::Image>()->enabled();
    }

    TutorialController* tutorial_ = nullptr;
};

TEST_F(TutorialTest, InitBindsTheTemplateAndPlacesTheSymbols) {
    EXPECT_TRUE(tutorial_->enabled());
    // MakeTutorial switched the object off, so Init must have switched it on again.
    EXPECT_TRUE(tutorial_->gameObject().activeInHierarchy());
    ASSERT_TRUE(tutorial_->_playCardRoot && tutorial_->_tapHelper && tutorial_->_dragHelper &&
                tutorial_->_dropHelper && tutorial_->_background);
    EXPECT_EQ(tutorial_->_handView.Get(), handView_);
    EXPECT_FALSE(Tap() || Drag() || Drop());
    EXPECT_TRUE(tutorial_->_background->activeSelf());
    EXPECT_TRUE(BackgroundBack());
    // Offsets in canvas units: the screen here is the reference size, so one unit is one pixel.
    EXPECT_FLOAT_EQ(tutorial_->_tapHelper->transform().position().y, 360 + 50);
    EXPECT_FLOAT_EQ(tutorial_->_dragHelper->transform().position().y, 360 - 190);  // the template sets 190
    EXPECT_FLOAT_EQ(tutorial_->_dropHelper->transform().position().y, 1500 + 50);
}

TEST_F(TutorialTest, SymbolsFollowTheHandScreen) {
    views_->Activate(handView_);
    EXPECT_TRUE(Tap());
    EXPECT_TRUE(BackgroundInHand());

    // Into the detail view: the tap symbol gives way to the drag symbol.
    handView_->SetState(HandState::TRANSITION_TO_DETAILED_VIEW);
    EXPECT_FALSE(Tap());
    // This event is what brings the drag symbol: FirstPlayedCardEndsTheTutorialForGood sends it
    // without a state change and sees the symbol. The state set after it must not hide the symbol
    // again.
    hand_->DetailViewFinishedActivate.Invoke();
    handView_->SetState(HandState::DETAILED_VIEW);
    EXPECT_TRUE(Drag());

    hand_->CardStartDrag.Invoke();
    EXPECT_FALSE(Drag());
    EXPECT_TRUE(Drop());
    hand_->CardStopDrag.Invoke();
    EXPECT_TRUE(Drag());
    EXPECT_FALSE(Drop());

    // The drag symbol loops up and back to where it started.
    const float startY = tutorial_->_dragHelper->transform().position().y;
    Wait(0.25f);
    EXPECT_GT(tutorial_->_dragHelper->transform().position().y, startY + 10);

    handView_->SetState(HandState::DEFAULT_VIEW);  // the first return: no tap symbol, and no stale drag one
    EXPECT_FALSE(Tap());
    EXPECT_FALSE(Drag());
    EXPECT_TRUE(BackgroundBack());
    EXPECT_FLOAT_EQ(tutorial_->_dragHelper->transform().position().y, startY) << "stopping restores it";
    handView_->SetState(HandState::DETAILED_VIEW);
    hand_->DetailViewFinishedActivate.Invoke();
    EXPECT_TRUE(Drag());
    handView_->SetState(HandState::DEFAULT_VIEW);  // later returns show the tap hint again
    EXPECT_FALSE(Drag());
    EXPECT_FALSE(Drop());
    EXPECT_TRUE(Tap());

    views_->Activate(missions_);
    EXPECT_FALSE(Tap() || Drag() || Drop());
    EXPECT_TRUE(BackgroundBack());
}

// The event that swaps drag for drop in the detail view must leave the tap symbol alone here, so
// the reaction depends on the hand's state and not on the event only.
TEST_F(TutorialTest, DragOutsideTheDetailViewChangesNothing) {
    views_->Activate(handView_);
    hand_->CardStartDrag.Invoke();  // scrolling the fan in the default view
    EXPECT_TRUE(Tap());
    EXPECT_FALSE(Drop());
}

TEST_F(TutorialTest, FirstPlayedCardEndsTheTutorialForGood) {
    views_->Activate(handView_);
    hand_->DetailViewFinishedActivate.Invoke();
    ASSERT_TRUE(Drag());

    // No card is passed: the end depends on the event having fired, not on which card it was.
    handView_->CardPlayed.Invoke(nullptr);
    EXPECT_FALSE(Tap() || Drag() || Drop());
    EXPECT_TRUE(BackgroundBack());
    EXPECT_FALSE(tutorial_->enabled());
    EXPECT_EQ(StoredSettings::GetInt("isTutorialNotActive"), 1);

    views_->Activate(handView_);
    hand_->DetailViewFinishedActivate.Invoke();
    EXPECT_FALSE(Tap() || Drag());

    // The next launch: the stored flag keeps a new tutorial off from the start.
    TutorialController* next = MakeTutorial();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->enabled());
    EXPECT_FALSE(next->gameObject().activeSelf());
    views_->Activate(handView_);
    hand_->DetailViewFinishedActivate.Invoke();
    // The first tutorial is still in the scene, so the search covers only the new one's images. An
    // image fails when it is active, enabled and not the background.
    for (auto* symbol : next->gameObject().GetComponentsInChildren<engine::Image>(true))
        EXPECT_FALSE(symbol->gameObject().activeInHierarchy() && symbol->enabled() &&
                     symbol->gameObject().name() != "BackgroundTutorial")
            << symbol->gameObject().Path();
}

TEST_F(TutorialTest, TheMainSceneCarriesTheTutorialOnTheMasterCanvas) {
    auto text = engine::Resources::LoadText("Scenes/Main");
    ASSERT_TRUE(text);
    const boost::json::value scene = boost::json::parse(*text);
    // Only direct children of the root named MasterCanvas are looked at. The match is kept as JSON
    // text, and an empty string means none was found.
    std::string node;
    for (auto& root : scene.at("roots").as_array())
        if (root.as_object().if_contains("name") && root.at("name").as_string() == "MasterCanvas")
            for (auto& child : root.at("children").as_array())
                if (child.as_object().if_contains("name") && child.at("name").as_string() == "Tutorial")
                    node = boost::json::serialize(child);
    ASSERT_FALSE(node.empty());
    // SetUp has already put a tutorial on this canvas, so it gives up the name to the one built
    // from the scene.
    tutorial_->gameObject().SetName("OtherTutorial");
    engine::SceneObject* shipped = engine::Resources::InstantiateJson(node, canvas_, "Tutorial");
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->Path(), "MasterCanvas/Tutorial");
    EXPECT_FALSE(shipped->activeSelf()) << "hidden until the tutorial starts";
    auto* controller = shipped->GetComponent<TutorialController>();
    ASSERT_NE(controller, nullptr);
    controller->Init();
    EXPECT_TRUE(shipped->activeInHierarchy());
    EXPECT_TRUE(controller->_tapHelper && controller->_dragHelper && controller->_dropHelper &&
                controller->_background);
}

class HintsTest : public NoticesTest {
protected:
    void SetUp() override {
        NoticesTest::SetUp();
        RegisterTutorialTypes();
        // Two copies of one prefab that differ only in parent and name. The controller is given
        // neither, yet binds one to each of its handles, so both get their names before Init runs.
        handHint_ = engine::Resources::Instantiate("Prefabs/Tutorial/HintButton", &handView_->gameObject());
        missionHint_ =
            engine::Resources::Instantiate("Prefabs/Tutorial/HintButton", &missions_->gameObject());
        ASSERT_TRUE(handHint_ && missionHint_);
        handHint_->SetName("HandViewHint");
        missionHint_->SetName("MissionViewHint");
        hints_ = appContext_->AddComponent<TutorialHintsController>();
        card_play::HandServices services;
        services.views = views_;  // no texts loaded: a key comes back marked
        hints_->SetServices(services);
    }

    engine::SceneObject* handHint_ = nullptr;
    engine::SceneObject* missionHint_ = nullptr;
    TutorialHintsController* hints_ = nullptr;
};

TEST_F(HintsTest, SwitchShowsOrHidesBothButtons) {
    hints_->Init();  // "HintsTutorial" absent: off
    EXPECT_EQ(hints_->HandViewHint.Get(), handHint_);
    EXPECT_EQ(hints_->MissionViewHint.Get(), missionHint_);
    EXPECT_FALSE(handHint_->activeSelf());
    EXPECT_FALSE(missionHint_->activeSelf());

    StoredSettings::SetInt("HintsTutorial", 1);
    // Init can run again and then follows the value stored by now.
    hints_->Init();
    EXPECT_TRUE(handHint_->activeSelf());
    EXPECT_TRUE(missionHint_->activeSelf());

    hints_->ToggleHints(false);
    EXPECT_FALSE(handHint_->activeSelf());
    EXPECT_FALSE(missionHint_->activeSelf());
}

// The text depends on the screen currently active, not on the button pressed: for the timeline,
// which has no button here, the hand's button is pressed and nothing may appear.
TEST_F(HintsTest, ButtonExplainsTheScreenShown) {
    StoredSettings::SetInt("HintsTutorial", 1);
    hints_->Init();

    struct Case {
        screens::BaseView* screen;
        const char* title;  // null: nothing
        const char* body;
    };
    const std::vector<Case> cases = {
        {handView_, "hint_handview_title***", "hint_handview_body***"},
        {missions_, "hint_missions_title***", "hint_missions_body***"},
        {timeline_, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(screens::ExactTypeName(*c.screen));
        views_->SetCurrentlyActiveView(c.screen);
        // Puts a known text into the pop-up first, so that a press that shows nothing can be told
        // from one that repeats the last text.
        ShowSentinel();
        engine::SceneObject* button = c.screen == missions_ ? missionHint_ : handHint_;
        button->GetComponent<engine::Button>()->onClick.Invoke();
        EXPECT_EQ(Shown().title, c.title ? c.title : "sentinel");
        EXPECT_EQ(Shown().text, c.body ? c.body : "sentinel");
        if (c.title) {
            EXPECT_TRUE(Shown().justAccept);
            // The pop-up must show the marked key unchanged instead of looking it up or marking it
            // a second time.
            EXPECT_EQ(popUp_->_title->text(), c.title) << "shown as it is";
        }
    }
}

}  // namespace
}  // namespace kelvara::notifications::testing
