#pragma once
// The contract between the hand of cards and the hand view: the detail mode's state, which
// the hand drives and the hand view stores and announces, and the entry through which the
// hand gives a played card back. Kept apart so the hand can be built before the hand view.
#include <cstdint>

#include "engine/async/task.h"
#include "engine/services/event.h"

namespace kelvara::card_play {

class CardHandItem;

// The values are compared by the hand; DETAILED_VIEW comes first on purpose.
enum class HandState : std::int32_t {
    DETAILED_VIEW = 0,
    DEFAULT_VIEW = 1,
    TRANSITION_TO_DEFAULT_VIEW = 2,
    TRANSITION_TO_DETAILED_VIEW = 3,
};

const char* ToString(HandState state);

// What the hand sees of the hand view. The hand view derives from it (beside its view base).
class HandStateHost {
public:
    virtual ~HandStateHost() = default;

    // Starts without a handler, unlike the hand view's other events.
    engine::Event<HandState> HandStateChanged;

    HandState State() const { return handState; }
    // Takes effect only while someone listens: a new value is stored and then announced to
    // the handlers in the order they were added; the current value, or any value written
    // while nobody listens, changes nothing.
    void SetState(HandState value);

    // The hand hands a played card over and does not wait: from here on the hand view owns
    // the card's further way.
    virtual engine::Task<> OnCardPlayed(CardHandItem* card) = 0;

protected:
    // Only the hand view's own activation stores a state without announcing it.
    void StoreStateWithoutAnnouncement(HandState value) { handState = value; }

    HandState handState = HandState::DEFAULT_VIEW;
};

}  // namespace kelvara::card_play
