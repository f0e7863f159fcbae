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

}  // namespace
}  // namespace kelvara::card_play::testing
