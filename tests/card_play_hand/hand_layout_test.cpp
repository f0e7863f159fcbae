// The fan's arithmetic and the drag rules, by the numbers.
#include "card_play/hand_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "card_play/drag_threshold.h"

namespace kelvara::card_play {
namespace {

using hand_layout::DragStepAction;

// The limits reach beyond the positions where cards come to rest, which are 0 to -320 for five
// cards, so a drag can overshoot both ends. With n = 0 the two limits change places and have to be
// put in order first: then -5 rises to 0 and 90 falls to 80.
TEST(HandLayout, ScrollPositionIsLimitedToTheFan) {
    struct Case {
        float position;
        int n;
        float expected;
    } cases[] = {
        {-1000, 5, -720},              // 80 - 2 * 5 * 80
        {500, 5, 400},                 // 5 * 80
        {-120, 5, -120},  {-5, 0, 0},  // an empty hand: the range [80, 0] is ordered, not an impossible clamp
        {90, 0, 80},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(hand_layout::ClampScrollPosition(c.position, c.n, 80), c.expected)
            << c.position << " " << c.n;
}

// The index is -position / spacing, rounded and then limited to 0..n-1. Halves go to the even
// neighbour: -120 is 1.5 slots and -200 is 2.5, and both give card 2. Rounding halves up would
// give 3 for -200. The limit comes last: -1000 is 12.5 slots and ends at 4, the last of five.
TEST(HandLayout, TopCardRoundsHalfToEvenAndStaysInTheHand) {
    struct Case {
        float position;
        int n;
        int expected;
    } cases[] = {
        {-120, 5, 2},                                            // 1.5 slots
        {-200, 5, 2},                                            // 2.5 slots
        {-40, 5, 0},                                             // 0.5
        {-280, 5, 4},                                            // 3.5
        {-100, 5, 1}, {-1000, 5, 4}, {300, 5, 0}, {-120, 0, 0},  // empty hand
    };
    for (const auto& c : cases)
        EXPECT_EQ(hand_layout::TopCardIndex(c.position, c.n, 80), c.expected) << c.position << " " << c.n;
    EXPECT_EQ(hand_layout::TopCardIndex(-120, 5, 0), 0);  // no spacing: no division by zero
}

// The slot number is x / off.x. Three slots right gives y = 3 * -12 = -36 and a turn of -15; two
// slots left gives y = -24 and a turn of +10. Cards drop on both sides, and just the turn changes
// its sign.
TEST(HandLayout, SlotPlacementDropsAndTurnsPerSlot) {
    const engine::Vector2 off{80, -12};
    const float angle = 5;
    // The hand's size must not influence the placement, so the same numbers are expected for small
    // and large hands.
    for (int n : {5, 9, 40}) {
        auto right = hand_layout::PlaceInSlot(3 * off.x, n, off, angle);
        EXPECT_FLOAT_EQ(right.localPosition.x, 240);
        EXPECT_NEAR(right.localPosition.y, 3 * off.y, 1e-4);
        EXPECT_NEAR(right.localRotation, -3 * angle, 1e-4);
        auto left = hand_layout::PlaceInSlot(-2 * off.x, n, off, angle);
        EXPECT_NEAR(left.localPosition.y, 2 * off.y, 1e-4);
        EXPECT_NEAR(left.localRotation, 2 * angle, 1e-4);
        auto centre = hand_layout::PlaceInSlot(0, n, off, angle);
        EXPECT_FLOAT_EQ(centre.localPosition.y, 0);
        EXPECT_FLOAT_EQ(centre.localRotation, 0);
    }
}

// The limit is strict: 3.99 slots, or 319.2, is inside, while exactly 320 is outside on either
// side.
TEST(HandLayout, OnlyCardsWithinFourSlotsAreInTheWindow) {
    EXPECT_TRUE(hand_layout::IsInVisibleSlots(3.99f * 80, 80));
    EXPECT_FALSE(hand_layout::IsInVisibleSlots(4 * 80, 80));
    EXPECT_FALSE(hand_layout::IsInVisibleSlots(-4 * 80, 80));
    // The window holds every visible card (checked against all cards) and stays small.
    for (int n : {1, 5, 1000})
        for (float p = 100; p >= -80.0f * n - 100; p -= 37) {
            // The step of 37 does not divide the spacing of 80, so the scan meets cards at many
            // offsets within a slot. It also starts and ends 100 beyond the fan.
            auto window = hand_layout::VisibleIndexRange(p, n, 80);
            // The open range from -320 to 320 holds at most eight cards 80 apart, so a limit of 10
            // leaves room for two spare ones.
            EXPECT_LE(window.last - window.first + 1, 10);  // independent of n
            for (int i = 0; i < n; ++i)
                if (hand_layout::IsInVisibleSlots(hand_layout::SlotX(p, i, 80), 80)) {
                    // Checked in one direction: the window may contain hidden cards but must not
                    // miss a visible one.
                    ASSERT_TRUE(window.Contains(i)) << "p " << p << " i " << i;
                }
        }
}

// A step for a card at its resting height, 500 in both fields. No canvas size is set here; the
// flick cases take 240 as an eighth of it, which means a height of 1920.
hand_layout::DragStepInput Step(HandState s, engine::Vector2 delta,
                                CardItemState card = CardItemState::NONE) {
    hand_layout::DragStepInput in;
    in.handState = s;
    in.delta = delta;
    in.cardState = card;
    in.cardHeight = 500;
    in.restingHeight = 500;
    return in;
}

// The rows also fix which rule wins where several apply. A dropped card ignores the same (0, 300)
// that would play another card in the detail view. From rest, one unit upward turns a sideways
// step into a free move, and a step of 2 is too small to scroll; a card that is already
// MOVING_IN_DECK tolerates more, as (25, 2) shows in ScrollTurnsIntoFreeMoveButNeverBack.
TEST(HandLayout, DragStepRules) {
    using HS = HandState;
    struct Case {
        const char* what;
        hand_layout::DragStepInput in;
        DragStepAction action;
    } cases[] = {
        {"transition to detail", Step(HS::TRANSITION_TO_DETAILED_VIEW, {30, 0}), DragStepAction::Ignore},
        {"transition to default", Step(HS::TRANSITION_TO_DEFAULT_VIEW, {0, 300}), DragStepAction::Ignore},
        {"flick of an eighth of the canvas", Step(HS::DETAILED_VIEW, {0, 240}), DragStepAction::Play},
        {"just short of a flick", Step(HS::DETAILED_VIEW, {0, 239}), DragStepAction::MoveFree},
        {"flick in the default view", Step(HS::DEFAULT_VIEW, {0, 300}), DragStepAction::MoveFree},
        {"dropped card", Step(HS::DETAILED_VIEW, {30, 0}, CardItemState::DROPPED), DragStepAction::Ignore},
        {"dropped card flicked again", Step(HS::DETAILED_VIEW, {0, 300}, CardItemState::DROPPED),
         DragStepAction::Ignore},
        {"sideways", Step(HS::DEFAULT_VIEW, {20, 0}), DragStepAction::ScrollDeck},
        {"sideways with one unit up", Step(HS::DEFAULT_VIEW, {20, 1}), DragStepAction::MoveFree},
        {"tiny sideways", Step(HS::DEFAULT_VIEW, {2, 0}), DragStepAction::MoveFree},
        {"sideways while moving free", Step(HS::DEFAULT_VIEW, {20, 0}, CardItemState::MOVING_FREE),
         DragStepAction::MoveFree},
        {"quick upward in the default view", Step(HS::DEFAULT_VIEW, {5, 60}), DragStepAction::MoveFree},
        {"downward below the resting height", Step(HS::DEFAULT_VIEW, {0, -60}), DragStepAction::Ignore},
        {"downward in the detail view", Step(HS::DETAILED_VIEW, {0, -200}), DragStepAction::MoveFree},
    };
    for (const auto& c : cases) EXPECT_EQ(hand_layout::DecideDragStep(c.in).action, c.action) << c.what;

    // While the card-play screen is active the step becomes a swipe that carries the vertical
    // delta unscaled, 70 in and 70 out.
    auto playScreen = Step(HS::DEFAULT_VIEW, {10, 70});
    playScreen.cardPlayScreenActive = true;
    auto r = hand_layout::DecideDragStep(playScreen);
    EXPECT_EQ(r.action, DragStepAction::VerticalSwipe);
    EXPECT_FLOAT_EQ(r.sy, 70);

    auto listScreen = Step(HS::DEFAULT_VIEW, {0, 70});
    listScreen.cardListScreenActive = true;
    EXPECT_EQ(hand_layout::DecideDragStep(listScreen).action, DragStepAction::Ignore);
}

// The factor for the mode is applied first and the limit of 25 afterwards: 200 in the default view
// becomes 72 and is cut to 25, and -100 in the detail view stays -100 and is cut to -25.
TEST(HandLayout, ScrollAmountIsScaledAndClamped) {
    struct Case {
        HandState s;
        float dx;
        float sx;
    } cases[] = {
        {HandState::DEFAULT_VIEW, 20, 7.2f},    // 20 * 0.9 * 0.4
        {HandState::DETAILED_VIEW, 20, 20},     // 20 * 2.5 * 0.4
        {HandState::DEFAULT_VIEW, 200, 25},     // clamped
        {HandState::DETAILED_VIEW, -100, -25},  // clamped
    };
    for (const auto& c : cases) {
        auto r = hand_layout::DecideDragStep(Step(c.s, {c.dx, 0}));
        EXPECT_EQ(r.action, DragStepAction::ScrollDeck);
        EXPECT_FLOAT_EQ(r.sx, c.sx) << c.dx;
    }
}

// A drag that starts sideways scrolls; once it turns upward it is a free move for good.
TEST(HandLayout, ScrollTurnsIntoFreeMoveButNeverBack) {
    // DecideDragStep gets the card's state as input, so the loop writes it back after each step.
    // Left at NONE, the later sideways steps would be judged as a new drag.
    CardItemState state = CardItemState::NONE;
    float height = 500;
    std::vector<DragStepAction> seen;
    // The (25, 2) still scrolls because the card is MOVING_IN_DECK by then. The (5, 60) frees it
    // and lifts the height from 500 to 560, and after that (30, 0) and (40, 0) stay free moves.
    for (engine::Vector2 d : {engine::Vector2{20, 0}, {25, 2}, {5, 60}, {30, 0}, {40, 0}}) {
        auto in = Step(HandState::DEFAULT_VIEW, d, state);
        in.cardHeight = height;
        auto r = hand_layout::DecideDragStep(in);
        seen.push_back(r.action);
        if (r.action == DragStepAction::ScrollDeck) state = CardItemState::MOVING_IN_DECK;
        if (r.action == DragStepAction::MoveFree) {
            state = CardItemState::MOVING_FREE;
            height += d.y;
        }
    }
    EXPECT_EQ(seen, (std::vector<DragStepAction>{DragStepAction::ScrollDeck, DragStepAction::ScrollDeck,
                                                 DragStepAction::MoveFree, DragStepAction::MoveFree,
                                                 DragStepAction::MoveFree}));
}

// The result is the signed distance from start to release, or 0 when it is not beyond the mode's
// limit. In the default view 10 is not enough and 11 is; in the detail view -25 gives 0 and -31
// counts.
TEST(HandLayout, ReleaseIsASwipeBeyondTheModesDistance) {
    EXPECT_FLOAT_EQ(hand_layout::ReleaseSwipe(HandState::DEFAULT_VIEW, true, 100, 111), 11);
    EXPECT_FLOAT_EQ(hand_layout::ReleaseSwipe(HandState::DEFAULT_VIEW, true, 100, 110), 0);
    EXPECT_FLOAT_EQ(hand_layout::ReleaseSwipe(HandState::DETAILED_VIEW, true, 100, 75), 0);
    EXPECT_FLOAT_EQ(hand_layout::ReleaseSwipe(HandState::DETAILED_VIEW, true, 100, 69), -31);
    EXPECT_FLOAT_EQ(hand_layout::ReleaseSwipe(HandState::DEFAULT_VIEW, false, 100, 300), 0);  // not in front
    // The sign of the swipe picks the neighbour, without wrapping round at the ends. Callers have
    // to check for -1 before they use the result as an index.
    EXPECT_EQ(hand_layout::SwipeTarget(2, 5, 5), 1);  // right brings the left neighbour
    EXPECT_EQ(hand_layout::SwipeTarget(2, -5, 5), 3);
    EXPECT_EQ(hand_layout::SwipeTarget(0, 5, 5), -1);  // past the end
    EXPECT_EQ(hand_layout::SwipeTarget(4, -5, 5), -1);
}

TEST(HandLayout, DoubleTapWithinThreshold) {
    hand_layout::DoubleTap tap;
    EXPECT_FALSE(tap.Tap(10.0, 1.1));
    // This pair is used up by its second tap. If 11.0 were remembered, the tap at 20.0 would only
    // clear it, 21.2 would start a pair and 21.3 would wrongly complete one.
    EXPECT_TRUE(tap.Tap(11.0, 1.1));
    // Too slow: the second tap only forgets the first one...
    EXPECT_FALSE(tap.Tap(20.0, 1.1));
    // 1.2 after the tap at 20.0, beyond the 1.1 allowed, and not kept as a first tap: 21.3 comes
    // just 0.1 later and still returns false.
    EXPECT_FALSE(tap.Tap(21.2, 1.1));
    // ...so the next tap starts a new pair.
    EXPECT_FALSE(tap.Tap(21.3, 1.1));
    EXPECT_TRUE(tap.Tap(21.5, 1.1));
}

TEST(HandLayout, DepthOrderFarthestFirstTopCardLast) {
    // Offsets from the centre. The sixth card is not shown, so index 5 is absent from the results.
    std::vector<float> xs{-160, -80, 0, 80, 160, 400};
    std::vector<bool> shown{true, true, true, true, true, false};
    // Distances are 160, 80, 0, 80 and 160. Cards equally far away keep their index order: 0
    // before 4, then 1 before 3.
    EXPECT_EQ(hand_layout::DepthOrder(xs, shown, 2), (std::vector<int>{0, 4, 1, 3, 2}));
    // The top card goes in front even when it is not the nearest to the centre.
    EXPECT_EQ(hand_layout::DepthOrder(xs, shown, 1), (std::vector<int>{0, 4, 3, 2, 1}));
    // Top index 0 does not exist in an empty hand and must not be added.
    EXPECT_TRUE(hand_layout::DepthOrder({}, {}, 0).empty());
}

// The flag chooses the side on which the limit counts as passed; the limit itself, 100, is a hit
// for neither.
TEST(HandLayout, DragThresholdFromAboveOrBelow) {
    DragThreshold above{true, 100};
    DragThreshold below{false, 100};
    EXPECT_TRUE(above.IsThresholdHit(101));
    EXPECT_FALSE(above.IsThresholdHit(100));
    EXPECT_TRUE(below.IsThresholdHit(99));
    EXPECT_FALSE(below.IsThresholdHit(100));
}

}  // namespace
}  // namespace kelvara::card_play
