/*
 * Pins down how HandStateHost stores the hand's state and announces it. The host under test adds a
 * way to store without announcing, and the tests compare State() with what the lambdas on
 * HandStateChanged received. SetState has an effect only once a listener is registered, so tests
 * that need a stored value add their lambdas first.
 */
#include "card_play/hand_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara::card_play {
namespace {

class HostUnderTest : public HandStateHost {
public:
    engine::Task<> OnCardPlayed(CardHandItem*) override {
        ++played;
        co_return;
    }
    // Stores the value past HandStateChanged, so listeners do not run, unlike with SetState.
    void Activate() { StoreStateWithoutAnnouncement(HandState::DEFAULT_VIEW); }
    int played = 0;
};

TEST(HandStateTest, WritesWithoutAListenerAreDropped) {
    HostUnderTest host;
    EXPECT_EQ(host.State(), HandState::DEFAULT_VIEW);
    host.SetState(HandState::DETAILED_VIEW);
    EXPECT_EQ(host.State(), HandState::DEFAULT_VIEW);
}

TEST(HandStateTest, ListenersHearEachChangeInOrderAndNothingForTheSameValue) {
    HostUnderTest host;
    // Pairs of listener number and state: one vector shows the order of the changes and that
    // listener 1 runs before listener 2.
    std::vector<std::pair<int, HandState>> heard;
    host.HandStateChanged.Add([&](HandState s) {
        // The state is already stored when listeners run.
        EXPECT_EQ(host.State(), s);
        heard.emplace_back(1, s);
    });
    host.HandStateChanged.Add([&](HandState s) { heard.emplace_back(2, s); });

    host.SetState(HandState::DEFAULT_VIEW);  // current value: silent
    EXPECT_TRUE(heard.empty());

    // Five calls but four changes: the repeated DETAILED_VIEW adds nothing, which leaves 4 * 2 = 8
    // entries.
    host.SetState(HandState::TRANSITION_TO_DETAILED_VIEW);
    host.SetState(HandState::DETAILED_VIEW);
    host.SetState(HandState::DETAILED_VIEW);
    host.SetState(HandState::TRANSITION_TO_DEFAULT_VIEW);
    host.SetState(HandState::DEFAULT_VIEW);
    std::vector<std::pair<int, HandState>> expected{{1, HandState::TRANSITION_TO_DETAILED_VIEW},
                                                    {2, HandState::TRANSITION_TO_DETAILED_VIEW},
                                                    {1, HandState::DETAILED_VIEW},
                                                    {2, HandState::DETAILED_VIEW},
                                                    {1, HandState::TRANSITION_TO_DEFAULT_VIEW},
                                                    {2, HandState::TRANSITION_TO_DEFAULT_VIEW},
                                                    {1, HandState::DEFAULT_VIEW},
                                                    {2, HandState::DEFAULT_VIEW}};
    EXPECT_EQ(heard, expected);
}

TEST(HandStateTest, ActivationStoresTheDefaultViewSilently) {
    HostUnderTest host;
    int calls = 0;
    host.HandStateChanged.Add([&](HandState) { ++calls; });
    host.SetState(HandState::DETAILED_VIEW);
    host.Activate();
    EXPECT_EQ(host.State(), HandState::DEFAULT_VIEW);
    // The one call came from SetState; Activate changed the state without a second.
    EXPECT_EQ(calls, 1);
    // The values travel as numbers; the detailed view is the first one.
    EXPECT_EQ(static_cast<int>(HandState::DETAILED_VIEW), 0);
    EXPECT_EQ(static_cast<int>(HandState::TRANSITION_TO_DETAILED_VIEW), 3);
}

}  // namespace
}  // namespace kelvara::card_play
