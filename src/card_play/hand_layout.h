#pragma once
// The arithmetic of a fanned hand, kept free of scene objects so it can be checked by numbers:
// where each slot stands, which card is on top, what one drag step of a card means, when a
// release is a swipe, and the double tap. The components of the hand apply these results.
#include <cstdint>
#include <vector>

#include "card_play/hand_state.h"
#include "engine/scene/math.h"

namespace kelvara::card_play {

// What a card is doing with the pointer (nested in CardHandItem under the same name).
enum class CardItemState : std::int32_t {
    NONE = 0,
    MOVING_FREE = 1,
    MOVING_IN_DECK = 2,
    DROPPED = 3,
};

namespace hand_layout {

// Cards farther than this many slots from the centre are hidden and not moved.
constexpr float kVisibleSlots = 4;

// The scroll range of a fan of n cards with slot spacing offX: from offX - 2 n offX up to
// n offX. An empty hand (or a negative spacing) gives an inverted range, which is ordered here
// so the limit never asks for an impossible clamp.
float ClampScrollPosition(float position, int cardCount, float offX);

// -position / offX rounded to nearest (a half to the even neighbour), limited to 0 .. n-1;
// 0 for an empty hand or a zero spacing.
int TopCardIndex(float position, int cardCount, float offX);

// The horizontal place of card i.
inline float SlotX(float position, int index, float offX) {
    return position + offX * static_cast<float>(index);
}

// Whether a card at horizontal place x is within the visible slots.
bool IsInVisibleSlots(float x, float offX);

// The indices [first, last] whose slots can be visible at this scroll position (may be empty:
// first > last). Only these need to be looked at by a layout step.
struct IndexRange {
    int first = 0;
    int last = -1;
    bool Contains(int i) const { return i >= first && i <= last; }
};
IndexRange VisibleIndexRange(float position, int cardCount, float offX);

// Local position and rotation of a card at horizontal place x in a fan of n cards:
// share = |x| / (offX n); position (x, offY n share); rotation -(angle n share sign(x)).
struct SlotPlacement {
    engine::Vector3 localPosition;
    float localRotation = 0;
};
SlotPlacement PlaceInSlot(float x, int cardCount, engine::Vector2 off, float angle);

// One drag step of a card, as decided from the hand's state and the pointer's movement.
enum class DragStepAction {
    Ignore,         // transition, a dropped card, below the resting height, card-list screen
    VerticalSwipe,  // the card-play screen takes the vertical movement
    Play,           // a flick upward in the detail view plays the card
    ScrollDeck,     // the fan scrolls by sx
    MoveFree,       // the card follows the finger
};

struct DragStepInput {
    HandState handState = HandState::DEFAULT_VIEW;
    CardItemState cardState = CardItemState::NONE;
    engine::Vector2 delta;  // screen units since the last step
    engine::Vector2 touchSensitivity{0.4f, 1.0f};
    float clampValue = 25;
    engine::Vector2 canvasSize{1080, 1920};
    bool cardPlayScreenActive = false;
    bool cardListScreenActive = false;
    // The card's height now and the resting height it may not be dragged below (default view).
    float cardHeight = 0;
    float restingHeight = 0;
};

struct DragStepResult {
    DragStepAction action = DragStepAction::Ignore;
    float sx = 0;
    float sy = 0;
};

DragStepResult DecideDragStep(const DragStepInput& in);

// At release: a swipe when the card is drawn in front and the horizontal distance between
// press and release exceeds 10 units in the default view, 30 otherwise. Gives the swipe's
// direction value (release x - press x), or 0 for no swipe.
float ReleaseSwipe(HandState state, bool cardInFront, float pressX, float releaseX);

// The double tap of a card in the detail view: the first tap remembers its time, a second tap
// within the threshold is the double tap and forgets the first; a later second tap only
// forgets the first (it does not start a new pair).
class DoubleTap {
public:
    bool Tap(double now, double threshold);
    bool tapOnce = false;
    double lastTapTime = 0;
};

// Depth order of the shown cards: indices by distance of x from the centre, farthest first
// (stable among equal distances), then the top card last. `xs[i]` is card i's place, `shown`
// whether it is drawn. Cards not shown are left out.
std::vector<int> DepthOrder(const std::vector<float>& xs, const std::vector<bool>& shown, int topIndex);

// The scroll position that brings card `index` to the centre.
inline float PositionOfIndex(int index, float offX) {
    return -offX * static_cast<float>(index);
}

// Target of a sideways swipe from the top card: the left neighbour for dir >= 0, else the
// right one. -1 when that leaves the hand.
int SwipeTarget(int topIndex, float dir, int cardCount);

}  // namespace hand_layout
}  // namespace kelvara::card_play
