/*
 * Tests the view framework on the scene of ViewsTest: switching, navigation aids, back history,
 * bottom menu, reconnect screen, loading overlay and messages to the context object. A test mostly
 * checks two moments: what changes within the call, such as the current view and the history, and
 * what follows after Wait, such as opacity or an object being switched off. The frequent waits of
 * 0.4 s outlast both a transition and the back key's cool-down.
 */
#include <stdexcept>

#include "engine/async/task.h"
#include "views_fixture.h"

namespace kelvara::screens::testing {
namespace {

using tiralo::ScreenTransitionController;

float Alpha(BaseView* v) {
    return v->ScreenTransitionController().canvasGroup().alpha;
}

TEST_F(ViewsTest, InitFindsEveryViewInSceneOrderHiddenOnesIncludedAndInitialisesEachOnce) {
    // This is the creation order from SetUp. SpecialProfileView sits in an inactive group and is
    // still listed in its place.
    std::vector<std::string> names;
    for (auto& v : views_->Views) names.push_back(v->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"HandView", "MissionAndQuestView", "ProfileView",
                                               "WelcomeView", "SpecialProfileView", "ReconnectView"}));
    EXPECT_EQ(hand_->inits, 1);
    EXPECT_EQ(special_->inits, 1);
    for (auto& v : views_->Views) EXPECT_FALSE(v->gameObject().activeSelf());
    EXPECT_FALSE(returnButton_->gameObject().activeSelf());
    EXPECT_FALSE(menu_->IsShown());
}

TEST_F(ViewsTest, LookUpsUseTheExactType) {
    // SpecialProfileView derives from ProfileView, so a look-up by dynamic_cast would accept it
    // for either type; the exact match keeps the two apart.
    EXPECT_EQ(views_->GetView<ProfileView>(), profile_);
    EXPECT_EQ(views_->GetView<SpecialProfileView>(), special_);
    EXPECT_EQ(views_->GetView<TimelineView>(), nullptr);
    views_->Activate<SpecialProfileView>();
    EXPECT_TRUE(views_->IsViewActive<SpecialProfileView>());
    EXPECT_FALSE(views_->IsViewActive<ProfileView>());
}

TEST_F(ViewsTest, MissingViewLogsAndChangesNothing) {
    views_->Activate<HandView>();
    engine::LogCapture log;
    int raised = 0;
    views_->ViewActivated += [&](BaseView*) { ++raised; };
    views_->Activate<TimelineView>();
    EXPECT_TRUE(log.Contains("View is null."));
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
    EXPECT_EQ(raised, 0);
}

TEST_F(ViewsTest, SwitchRunsBothTransitionsAtOnceAndHidesTheOldScreenAtTheEndOfItsHide) {
    // Missions shown and hidden once, so its opacity is 0 when it comes back.
    views_->Activate<MissionAndQuestView>();
    Wait(0.4f);
    views_->Activate<HandView>();
    Wait(0.4f);
    ASSERT_EQ(hand_->onActivated, 1);
    ASSERT_FLOAT_EQ(Alpha(missions_), 0.0f);
    std::vector<BaseView*> raised;
    views_->ViewActivated += [&](BaseView* v) { raised.push_back(v); };

    views_->Activate<MissionAndQuestView>();
    // Current at once, before either transition ends.
    EXPECT_EQ(views_->CurrentlyActiveView(), missions_);
    EXPECT_EQ(views_->LastActiveView(), hand_);
    EXPECT_EQ(raised, std::vector<BaseView*>{missions_});
    // Deactivate is called at the start of the hide and OnDeactivated at its end; in between both
    // objects are active.
    EXPECT_EQ(hand_->deactivates, 1);
    EXPECT_TRUE(missions_->gameObject().activeSelf());
    EXPECT_TRUE(hand_->gameObject().activeSelf());

    // Fade-through: the old one is gone after 0.09 s; the new one starts at 0.09 and ends at 0.3.
    Wait(0.05f);
    EXPECT_FLOAT_EQ(Alpha(missions_), 0.0f);
    EXPECT_TRUE(hand_->gameObject().activeSelf());
    Wait(0.06f);
    EXPECT_FALSE(hand_->gameObject().activeSelf());
    EXPECT_EQ(hand_->onDeactivated, 1);
    // This one is from the first showing: the new show has begun but not ended. At 0.05 + 0.06 +
    // 0.25 = 0.36 s it has, and the count is 2.
    EXPECT_EQ(missions_->onActivated, 1);
    Wait(0.25f);
    EXPECT_EQ(missions_->onActivated, 2);
    EXPECT_FLOAT_EQ(Alpha(missions_), 1.0f);
}

TEST_F(ViewsTest, ActivatingTheCurrentScreenAgainReplaysItsShowWithoutAHide) {
    views_->Activate<HandView>();
    views_->Activate<MissionAndQuestView>();
    Wait(0.4f);
    views_->Activate<MissionAndQuestView>();
    EXPECT_EQ(missions_->deactivates, 0);
    EXPECT_EQ(missions_->activates, 2);
    EXPECT_EQ(views_->LastActiveView(), hand_);
    Wait(0.4f);
    EXPECT_EQ(missions_->onActivated, 2);
    // The history takes the missions screen, which was current when the second call came, although
    // LastActiveView still names the hand.
    EXPECT_EQ(History(), (std::vector<std::string>{"HandView", "MissionAndQuestView"}));
}

TEST_F(ViewsTest, ScreenShownAgainBeforeItsHideEndsStaysShown) {
    views_->Activate<HandView>();
    Wait(0.4f);
    views_->Activate<MissionAndQuestView>();
    // The hand's hide is 0.02 s old and would end at 0.09 s; that end must not switch off the
    // object once it is shown again.
    Wait(0.02f);
    views_->Activate<HandView>();
    Wait(0.5f);
    EXPECT_TRUE(hand_->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Alpha(hand_), 1.0f);
    EXPECT_FALSE(missions_->gameObject().activeSelf());
}

TEST_F(ViewsTest, NavigationAidsFollowEachScreensSetting) {
    // SetUp gives HandView the bottom menu, ProfileView the return button and WelcomeView neither.
    // Going through them in this order checks that each aid also goes away again.
    views_->Activate<HandView>();
    Wait(0.3f);
    EXPECT_TRUE(menu_->IsShown());
    EXPECT_FALSE(returnButton_->gameObject().activeSelf());

    views_->Activate<ProfileView>();
    Wait(0.3f);
    EXPECT_FALSE(menu_->IsShown());
    EXPECT_TRUE(returnButton_->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(returnButton_->image()->color().a, 1.0f);

    views_->Activate<WelcomeView>();
    Wait(0.3f);
    EXPECT_FALSE(menu_->IsShown());
    EXPECT_FALSE(returnButton_->gameObject().activeSelf());
}

TEST_F(ViewsTest, ReturnButtonLeadsBackThroughAnOrdinaryActivation) {
    views_->Activate<HandView>();
    Wait(0.3f);
    views_->Activate<ProfileView>();
    Wait(0.3f);
    returnButton_->button()->Press();
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
    // The press counts as a new visit: the profile screen is added to the history and the hand is
    // not taken off it. The back key, in contrast, removes the entry it returns to while others
    // remain.
    EXPECT_EQ(History(), (std::vector<std::string>{"HandView", "ProfileView"}));
}

TEST_F(ViewsTest, ReturnButtonWithNoEarlierScreenGoesNowhere) {
    views_->Activate<ProfileView>();
    engine::LogCapture log;
    // There is no last view to go to, so this ends in the same message as a missing view.
    returnButton_->button()->Press();
    EXPECT_TRUE(log.Contains("View is null."));
    EXPECT_EQ(views_->CurrentlyActiveView(), profile_);
}

TEST_F(ViewsTest, UnknownNavigationValueIsAnErrorBeforeTheScreenIsShown) {
    views_->Activate<HandView>();
    profile_->navigation = static_cast<BaseView::Navigation>(7);
    EXPECT_THROW(views_->Activate<ProfileView>(), std::out_of_range);
    // The exception comes between the two halves of the switch: the old screen has been told to
    // deactivate, the new one has not been activated, and the current view is unchanged.
    EXPECT_EQ(hand_->deactivates, 1);
    EXPECT_EQ(profile_->activates, 0);
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
}

// ---- back history ----------------------------------------------------------------------------

TEST_F(ViewsTest, BackKeyWalksTheHistoryOneEntryAtATime) {
    views_->Activate<HandView>();
    views_->Activate<MissionAndQuestView>();
    views_->Activate<ProfileView>();
    Wait(0.4f);
    // A screen enters the history when the next one opens, so three visits give two entries.
    EXPECT_EQ(History(), (std::vector<std::string>{"HandView", "MissionAndQuestView"}));

    // Takes MissionAndQuestView off the end and activates it. That activation must not be
    // recorded, else the profile screen would be added, and suspendStack must be false again
    // afterwards so that later visits count.
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), missions_);
    EXPECT_EQ(History(), (std::vector<std::string>{"HandView"}));
    EXPECT_EQ(Stack().currentView.Get(), missions_);
    EXPECT_FALSE(Stack().suspendStack);
    Wait(0.4f);

    // The last entry is re-activated and stays.
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
    EXPECT_EQ(History(), (std::vector<std::string>{"HandView"}));
    Wait(0.4f);
    // Back onto the screen that is already current: nothing.
    PressBack();
    // The first opening and the second press make 2; the third press adds none.
    EXPECT_EQ(hand_->activates, 2);
}

TEST_F(ViewsTest, BackKeyWithinTheCooldownOrWithNoHistoryDoesNothing) {
    PressBack();  // nothing recorded yet
    EXPECT_EQ(views_->CurrentlyActiveView(), nullptr);

    views_->Activate<HandView>();
    views_->Activate<MissionAndQuestView>();
    Wait(0.28f);  // the press lands 0.29 s after the visit
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), missions_);
    // The next press lands 0.29 + 0.02 + 0.01 = 0.32 s after the visit and works, so the refused
    // press did not start the cool-down again.
    Wait(0.02f);
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
}

TEST_F(ViewsTest, IgnoredScreensAreNeverRecordedAndTheBackKeyDoesNothingOnThem) {
    views_->Activate<HandView>();
    views_->Activate<WelcomeView>();
    EXPECT_TRUE(History().empty());
    // The welcome screen is shown, but the history keeps the hand as its current entry, so the
    // next recorded screen pushes the hand.
    EXPECT_EQ(Stack().currentView.Get(), hand_);

    views_->Activate<MissionAndQuestView>();
    views_->Activate<ReconnectView>();
    Wait(0.4f);
    EXPECT_EQ(History(), std::vector<std::string>{"HandView"});
    EXPECT_EQ(Stack().currentView.Get(), missions_);
    // The history's current entry is the missions screen, so the back key still works from it;
    // from an ignored entry it does not.
    Stack().currentView = reconnect_->handle();
    // HandView is still in the history, so it is the ignored current entry alone that stops the
    // step back.
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), reconnect_);
}

// The hand's detail mode: a history entry that is not a screen.
class DetailMode : public engine::Component, public IDetailModeHistoryEntry {
public:
    int returns = 0;
    // Gives the owning screen's type name as text, so renaming HandView means changing this string
    // too.
    std::string OwnerViewType() const override { return "HandView"; }
    void ReturnToDefaultView() override { ++returns; }
};

TEST_F(ViewsTest, BackFromTheDetailModeReturnsTheHandToItsDefaultViewWithoutASwitch) {
    views_->Activate<HandView>();
    Wait(0.4f);
    // The entry lives on the hand's own object. Adding it makes the detail mode the current entry,
    // with the hand as the one to go back to.
    auto* detail = hand_->gameObject().AddComponent<DetailMode>();
    Stack().AddView(detail);
    Wait(0.4f);
    PressBack();
    EXPECT_EQ(detail->returns, 1);
    EXPECT_EQ(Stack().currentView.Get(), hand_);
    // The hand stayed on screen throughout: it is told to return to its default view, so the count
    // from its opening does not rise.
    EXPECT_EQ(hand_->activates, 1);
    EXPECT_EQ(hand_->deactivates, 0);
}

TEST_F(ViewsTest, OneBackPressLeadsFromAScreenOpenedInTheDetailModeToTheHand) {
    views_->Activate<HandView>();
    Wait(0.4f);
    Stack().AddView(hand_->gameObject().AddComponent<DetailMode>());
    views_->Activate<MissionAndQuestView>();  // a card screen reached through the close look
    Wait(0.4f);
    // DetailMode sits on the hand's object and would also read HandView here, so a single name
    // shows that the close look left no second entry.
    EXPECT_EQ(History(), std::vector<std::string>{"HandView"});
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
}

TEST_F(ViewsTest, WithNothingRecordedTheBackKeyFollowsTheReturnButton) {
    // A first start: the welcome screen is never recorded, the profile screen has a return button.
    views_->Activate<WelcomeView>();
    views_->Activate<ProfileView>();
    Wait(0.4f);
    EXPECT_TRUE(History().empty());
    // The history is empty, so the step goes to the last active view, the target the return button
    // would use.
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), welcome_);
    Wait(0.4f);
    PressBack();  // on an onboarding screen the back key does nothing
    EXPECT_EQ(views_->CurrentlyActiveView(), welcome_);
    // The onboarding screen is not recorded when the next screen opens.
    views_->Activate<HandView>();
    EXPECT_TRUE(History().empty());
}

// ---- bottom menu through the views -----------------------------------------------------------

TEST_F(ViewsTest, MenuButtonsSwitchScreensAndTheBackStepMovesTheHighlight) {
    views_->Activate<HandView>();
    Wait(0.3f);
    // Button 1 is Missions. The view changes at once, while the menu refuses presses until its
    // highlight has moved; currentActiveButton is checked after that.
    menu_->navigationButtons[1].button->Press();
    EXPECT_EQ(views_->CurrentlyActiveView(), missions_);
    EXPECT_FALSE(menu_->interactable);
    menu_->navigationButtons[0].button->Press();  // refused while the highlight moves
    EXPECT_EQ(views_->CurrentlyActiveView(), missions_);
    Wait(0.3f);
    EXPECT_EQ(menu_->currentActiveButton, 1);
    menu_->navigationButtons[1].button->Press();  // the active button: nothing
    EXPECT_EQ(missions_->activates, 1);

    Wait(0.4f);
    PressBack();
    EXPECT_EQ(views_->CurrentlyActiveView(), hand_);
    // No menu button was pressed for this step: the highlight follows the activated view.
    Wait(0.3f);
    EXPECT_EQ(menu_->currentActiveButton, 0);
}

TEST_F(ViewsTest, SinglePlayerChallengeHidesTheTeamsButtonTheFirstTimeTheMenuShows) {
    bool multiplayer = false;
    views_->isMultiplayerChallenge = [&] { return multiplayer; };
    engine::SceneObject* teams = menu_->teamsButton.Get();
    views_->Activate<HandView>();
    EXPECT_FALSE(teams->activeSelf());
    // Switched back on by hand: a second check would hide the button again, so staying active
    // proves that there was none.
    teams->SetActive(true);
    views_->Activate<WelcomeView>();
    views_->Activate<HandView>();  // checked once only
    EXPECT_TRUE(teams->activeSelf());
}

// ---- reconnect screen ------------------------------------------------------------------------

struct RetryCase {
    // What the refresh answers, the text expected afterwards and whether the hand becomes the
    // current view.
    server::ResponseStatus status;
    const char* description;
    bool handShown;
};

class ReconnectRetryTest : public ViewsTest, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(ReconnectRetryTest, RetryRefreshesBehindTheOverlayAndActsOnTheStatus) {
    auto* overlayObject = engine::SceneObject::Create("LoadBarCanvas", canvas_);
    auto* overlay = overlayObject->AddComponent<UILoadingOverlay>();
    overlay->Init();
    // Lets the test decide when the refresh ends, so that the state in between can be checked.
    engine::TaskCompletionSource<server::ResponseStatus> answer;
    int refreshes = 0;
    reconnect_->SetRefresh([&]() -> engine::Task<server::ResponseStatus> {
        ++refreshes;
        // A local of the coroutine, so after the wait nothing is read through the lambda's
        // captures.
        auto pending = answer.GetTask();
        co_return co_await pending;
    });
    engine::LogCapture log;
    views_->Activate<ReconnectView>();
    EXPECT_TRUE(log.Contains("Showing Reconnect View"));
    EXPECT_EQ(reconnect_->description()->text(), ReconnectView::kDescription);
    Wait(0.4f);

    reconnect_->retryButton()->Press();
    reconnect_->retryButton()->Press();  // one retry at a time
    EXPECT_EQ(refreshes, 1);
    // The flag is set with the press; drawing the overlay would wait for its delay.
    EXPECT_TRUE(overlay->loadingOverlayActive);
    answer.TrySetResult(GetParam().status);
    Frame();
    EXPECT_FALSE(overlay->loadingOverlayActive);
    EXPECT_EQ(reconnect_->description()->text(), GetParam().description);
    // Compares two truth values, so a case with false fails if the hand is shown. No screen came
    // before the reconnect screen, so the hand cannot be reached as the last view.
    EXPECT_EQ(views_->CurrentlyActiveView() == hand_, GetParam().handShown);
}

// Of these statuses just OK leads on to the hand. UNAUTHORIZED and INVALID_TEAM_CODE leave both
// the text and the screen as they were.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ReconnectRetryTest,
    ::testing::Values(
        RetryCase{server::ResponseStatus::OK, ReconnectView::kDescription, true},
        RetryCase{server::ResponseStatus::CONNECTION_ERROR, ReconnectView::kNoConnection, false},
        RetryCase{server::ResponseStatus::API_VERSION_MISMATCH, ReconnectView::kUpdate, false},
        RetryCase{server::ResponseStatus::UNAUTHORIZED, ReconnectView::kDescription, false},
        RetryCase{server::ResponseStatus::INVALID_TEAM_CODE, ReconnectView::kDescription, false}));

TEST_F(ViewsTest, ReconnectRequestShowsTheReconnectScreen) {
    engine::Event<> requests;
    views_->ConnectReconnectRequests(requests);
    views_->Activate<HandView>();
    requests();
    EXPECT_EQ(views_->CurrentlyActiveView(), reconnect_);
}

// ---- loading overlay -------------------------------------------------------------------------

TEST_F(ViewsTest, OverlayIsDrawnOnlyWhenStillWantedAfterItsDelay) {
    auto* o = engine::SceneObject::Create("LoadBarCanvas", canvas_);
    o->AddComponent<engine::Canvas>();
    auto* animator = o->AddComponent<engine::Animator>();
    engine::Animator::State loading;
    loading.name = "Loading";
    loading.clip.length = 1;
    loading.clip.loop = true;
    animator->AddState(loading);
    auto* overlay = o->AddComponent<UILoadingOverlay>();
    overlay->Init();
    EXPECT_EQ(UILoadingOverlay::Instance(), overlay);
    auto* group = o->GetComponent<engine::CanvasGroup>();

    overlay->HideLoadBar();  // without a show: nothing
    EXPECT_FALSE(overlay->IsDrawn());

    overlay->ShowLoadBar();
    Wait(0.15f);
    // Hidden 0.15 s after the show, before the delay is over; the 0.3 s that follow prove that the
    // pending show was dropped and does not come late.
    overlay->HideLoadBar();
    Wait(0.3f);
    EXPECT_FALSE(overlay->IsDrawn());
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);

    overlay->ShowLoadBar();
    Wait(0.15f);
    EXPECT_FALSE(overlay->IsDrawn());
    // 0.15 + 0.1 = 0.25 s: the delay ends between the two checks, counted from the second
    // ShowLoadBar.
    Wait(0.1f);
    EXPECT_TRUE(overlay->IsDrawn());
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(animator->currentState(), "Loading");
    overlay->HideLoadBar();
    EXPECT_FALSE(overlay->IsDrawn());
    // If the group still blocked raycasts after the hide, an invisible overlay would take the
    // touches meant for the screen below.
    EXPECT_FALSE(group->blocksRaycasts);
}

// ---- message targets -------------------------------------------------------------------------

class Receiver : public engine::Component, public IDiscardPressedMessageTarget {
public:
    int received = 0;
    void OnDiscardPressed() override { ++received; }
};

TEST_F(ViewsTest, MessagesReachTheContextObjectsOwnComponentsOnly) {
    // Two components of the same type on one object: both must be called, where a look-up of just
    // the first would give 1.
    auto* first = context_->AddComponent<Receiver>();
    auto* second = context_->AddComponent<Receiver>();
    // Sits on a child of the context object, which the call does not reach.
    auto* child = engine::SceneObject::Create("Child", context_)->AddComponent<Receiver>();
    int n = ExecuteOnAppContext<IDiscardPressedMessageTarget>([](auto& t) { t.OnDiscardPressed(); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(first->received, 1);
    EXPECT_EQ(second->received, 1);
    EXPECT_EQ(child->received, 0);
}

}  // namespace
}  // namespace kelvara::screens::testing
