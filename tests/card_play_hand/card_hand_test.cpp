// The hand as components: placing and hiding cards, taps, drags into the detail view, play by
// flick and by drop, double tap, dealing and discarding.
#include <cmath>

#include "engine/services/app_info.h"
#include "hand_fixture.h"
#include "screens/view_stack_controller.h"

namespace kelvara::card_play::testing {
namespace {

TEST_F(HandTest, FanPlacesCardsWithinFourSlotsAndHidesTheRest) {
    Load(12, 0);
    EXPECT_EQ(hand->GetTopCardIndex(), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Card(i)->IsHidden(), i >= 4) << i;
    auto& c3 = Card(3)->transform();
    EXPECT_NEAR(c3.localPosition().x, 240, 1e-3);
    EXPECT_NEAR(c3.localPosition().y, -30, 1e-3);
    EXPECT_NEAR(c3.localRotation(), -12, 1e-3);
    // A hidden card neither draws nor catches touches.
    EXPECT_FALSE(Card(7)->gameObject().activeInHierarchy());
    EXPECT_FALSE(Card(7)->CatchesTouches());
    EXPECT_EQ(LastChild(), &Card(0)->gameObject());

    // Scroll to card 6: cards 0..2 leave the window and keep their last place.
    const engine::Vector3 before = Card(1)->transform().localPosition();
    hand->TweenToIndex(6, 0);
    EXPECT_EQ(hand->GetTopCardIndex(), 6);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Card(i)->IsHidden(), i <= 2 || i >= 10) << i;
    EXPECT_EQ(Card(1)->transform().localPosition(), before);
    EXPECT_EQ(LastChild(), &Card(6)->gameObject());
    EXPECT_LE(hand->ShownCards().size(), 7u);
}

TEST_F(HandTest, EmptyHandHasNoTopCard) {
    Load(0, 0);
    EXPECT_EQ(hand->GetTopCardIndex(), 0);
    EXPECT_EQ(hand->CurrentTopCard(), nullptr);
    hand->ReturnToDefaultView();
    hand->OnCardSwiped(5);
    hand->SortChildren();
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);
}

TEST_F(HandTest, TapOnASideCardScrollsItToTheTopTapOnTheTopOpensTheDetailView) {
    Load(5, 2);
    std::vector<int> topChanges;
    hand->TopCardChanged.Add(
        [&](std::shared_ptr<model::CardState> s) { topChanges.push_back(s ? s->Id : -1); });
    hand->OnCardClicked(Card(3));
    Run(0.5f);
    EXPECT_EQ(hand->GetTopCardIndex(), 3);
    EXPECT_EQ(topChanges, (std::vector<int>{103}));
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);

    int started = 0, finished = 0;
    hand->DetailViewStartedActivate.Add([&] { ++started; });
    hand->DetailViewFinishedActivate.Add([&] { ++finished; });
    hand->OnCardClicked(Card(3));
    EXPECT_EQ(host->State(), HandState::TRANSITION_TO_DETAILED_VIEW);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(Card(3)->CatchesTouches());
    EXPECT_EQ(screens::ViewStackController::Instance()->currentView.Get(), hand);
    // A second request during the transition is refused.
    hand->ActivateDetailView(Card(3));
    EXPECT_EQ(started, 1);
    Run(0.35f);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(host->State(), HandState::DETAILED_VIEW);
    EXPECT_TRUE(hand->isDetailViewActive);
    EXPECT_NEAR(Card(3)->transform().localScale().x, 1, 1e-4);
    // Detail-mode placement: neighbours one detailed slot apart, the hand on its detail anchor.
    EXPECT_NEAR(Card(4)->transform().localPosition().x - Card(3)->transform().localPosition().x, 520, 1);
    EXPECT_NEAR(hand->transform().position().y, kDetail.y, 0.5);
    EXPECT_TRUE(Card(3)->CatchesTouches());
    EXPECT_EQ(host->seen,
              (std::vector<HandState>{HandState::TRANSITION_TO_DETAILED_VIEW, HandState::DETAILED_VIEW}));
}

TEST_F(HandTest, ReturnFinishesWhenTheShrinkEndsWhileCardsStillMove) {
    Load(5, 2);
    hand->OnCardClicked(Card(2));
    Run(0.4f);
    int finished = 0;
    hand->ReturnToDefaultViewFinishedActivate.Add([&] { ++finished; });
    hand->ReturnToDefaultView();
    EXPECT_EQ(host->State(), HandState::TRANSITION_TO_DEFAULT_VIEW);
    Run(0.15f);
    EXPECT_EQ(finished, 0);
    Run(0.07f);  // 0.2 s: the cards' scale tween is over
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);
    EXPECT_GT(std::fabs(hand->transform().position().y - kRest.y), 1);  // the hand is still on its way
    Run(0.15f);
    EXPECT_NEAR(hand->transform().position().y, kRest.y, 0.5);
    EXPECT_NEAR(Card(2)->transform().localScale().x, BaseCardHand::kCardScale, 1e-4);
    // Not open any more: a further return is refused.
    hand->ReturnToDefaultView();
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);
}

TEST_F(HandTest, UpwardDragOpensTheDetailViewAndAFlickPlaysTheCard) {
    Load(5, 2);
    CardHandItem* top = Card(2);
    Press({540, 380});
    Move({540, 440});  // a quick upward step: free move
    EXPECT_EQ(top->State, CardItemState::MOVING_FREE);
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);
    Move({540, 540});
    Move({540, 640});  // the card passes the go-to-detail anchor
    EXPECT_EQ(host->State(), HandState::TRANSITION_TO_DETAILED_VIEW);
    Release({540, 640});
    Run(0.5f);
    ASSERT_EQ(host->State(), HandState::DETAILED_VIEW);
    EXPECT_EQ(top->State, CardItemState::NONE);

    // In the detail view one step of an eighth of the canvas plays the card at once.
    Press({540, 900});
    Move({540, 1160});
    ASSERT_EQ(host->played.size(), 1u);
    EXPECT_EQ(host->played[0], top);
    EXPECT_EQ(top->State, CardItemState::DROPPED);
    EXPECT_TRUE(hand->DisableSnapping());
    Move({540, 1400});  // a dropped card ignores further steps
    Release({540, 1400});
    EXPECT_EQ(host->played.size(), 1u);
    EXPECT_EQ(top->State, CardItemState::DROPPED);
}

TEST_F(HandTest, SidewaysDragScrollsTheFanAndSnapsToTheNearestCard) {
    Load(5, 2);
    Press({540, 380});
    for (float x = 555; x <= 690; x += 15) Move({x, 380});
    EXPECT_EQ(Card(2)->State, CardItemState::MOVING_IN_DECK);
    EXPECT_GT(hand->currentPosition, -160);  // the fan followed the finger to the right
    Release({690, 380});
    Run(0.6f);
    const int top = hand->GetTopCardIndex();
    EXPECT_LT(top, 2);
    EXPECT_NEAR(hand->currentPosition, -80.0f * top, 0.5);
}

TEST_F(HandTest, DropOnThePlayFramePlaysAndVibrates) {
    Load(5, 2);
    hand->OnCardClicked(Card(2));
    dropArea->MoveFrameDown();
    Run(0.5f);
    ASSERT_EQ(host->State(), HandState::DETAILED_VIEW);
    const int vibrations = engine::Application::vibrationCount();
    CardHandItem* top = Card(2);
    Press({540, 900});
    Move({540, 1000});
    Move({540, 1100});
    Move({540, 1200});
    Move({540, 1300});  // steps below a flick, the card moves freely and lights the frame
    EXPECT_TRUE(dropArea->highlighted);
    EXPECT_TRUE(host->played.empty());
    Move({540, 1450});
    Release({540, 1600});  // over the frame, which slid down to half its height
    ASSERT_EQ(host->played.size(), 1u);
    EXPECT_EQ(host->played[0], top);
    EXPECT_EQ(engine::Application::vibrationCount(), vibrations + 1);
    EXPECT_EQ(top->State, CardItemState::DROPPED);
    EXPECT_TRUE(hand->DisableSnapping());
}

TEST_F(HandTest, DoubleTapFlipsOnlyAFlippableTopCardInTheDetailView) {
    model::CardStateList list = HandCards(3);
    list[1] = HandCard(1, "The other side");
    Load(list, 1);
    CardHandItem* top = Card(1);
    // Default view: two taps open the detail view, nothing flips.
    Tap({540, 380});
    Tap({540, 380});
    Run(0.5f);
    ASSERT_EQ(host->State(), HandState::DETAILED_VIEW);
    EXPECT_TRUE(top->isFront);
    // Too slow.
    Tap({540, 900});
    Run(1.2f);
    Tap({540, 900});
    Run(1.2f);
    EXPECT_TRUE(top->isFront);
    Tap({540, 900});
    Run(0.3f);
    Tap({540, 900});
    Run(1.2f);
    EXPECT_FALSE(top->isFront);
}

TEST_F(HandTest, DealtCardFliesInAndDiscardedCardFliesOut) {
    Load(4, 2);
    hand->DrawCard(HandCard(9));
    ASSERT_EQ(hand->CardCount(), 5);
    CardHandItem* dealt = Card(2);  // n / 2 of the four cards
    ASSERT_EQ(dealt->CardState()->Id, 109);
    Run(0.75f);
    EXPECT_EQ(LastChild(), &dealt->gameObject());
    Run(0.8f);
    EXPECT_NEAR(dealt->transform().localPosition().x, 0, 0.5);
    EXPECT_NEAR(dealt->transform().rotation(), 0, 1e-3);

    engine::Handle<CardHandItem> gone(Card(0));
    hand->DiscardCard(0);
    EXPECT_EQ(hand->CardCount(), 4);
    EXPECT_EQ(hand->GetIndexOfCardHandItem(gone.Get()), -1);
    EXPECT_TRUE(gone);
    Run(1.6f);
    EXPECT_FALSE(gone);
}

TEST_F(HandTest, DiscardingTheLastCardInTheDetailViewStillEndsTheReturn) {
    Load(1, 0);
    hand->OnCardClicked(Card(0));
    Run(0.4f);
    ASSERT_EQ(host->State(), HandState::DETAILED_VIEW);
    hand->DiscardCard(0);
    hand->ReturnToDefaultView();
    Run(0.4f);
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);
    EXPECT_FALSE(hand->isInTransitionToDefaultView);
}

TEST_F(HandTest, BackKeyInTheDetailModeReturnsTheHand) {
    Load(3, 1);
    auto* history = screens::ViewStackController::Instance();
    // The screen the detail mode belongs to, as the back history sees it.
    history->currentView.Reset();
    hand->OnCardClicked(Card(1));
    Run(0.4f);
    ASSERT_EQ(history->currentView.Get(), hand);
    hand->ReturnToDefaultView();  // what the back step asks of the entry
    Run(0.4f);
    EXPECT_EQ(host->State(), HandState::DEFAULT_VIEW);
}

}  // namespace
}  // namespace kelvara::card_play::testing
