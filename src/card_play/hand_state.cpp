#include "card_play/hand_state.h"

namespace kelvara::card_play {

const char* ToString(HandState state) {
    switch (state) {
        case HandState::DETAILED_VIEW:
            return "DETAILED_VIEW";
        case HandState::DEFAULT_VIEW:
            return "DEFAULT_VIEW";
        case HandState::TRANSITION_TO_DEFAULT_VIEW:
            return "TRANSITION_TO_DEFAULT_VIEW";
        case HandState::TRANSITION_TO_DETAILED_VIEW:
            return "TRANSITION_TO_DETAILED_VIEW";
    }
    return "UNKNOWN";
}

void HandStateHost::SetState(HandState value) {
    // Without a listener the write is dropped: on a running hand screen the bottom buttons
    // always listen, so this only matters before the hand view is set up.
    if (HandStateChanged.Count() == 0) return;
    if (value == handState) return;
    handState = value;
    HandStateChanged.Invoke(value);
}

}  // namespace kelvara::card_play
