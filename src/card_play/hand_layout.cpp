/*
 * Turns the numbers of a fanned hand into placements and decisions, without touching a card or a
 * scene object. The scroll position and the slot spacing are the shared inputs: from them come the
 * scroll limit, the top card, the range worth laying out and the visibility test. A card's own x
 * then gives its place, its tilt and its rank in the drawing order. Pointer movement takes a
 * separate path, through the drag decision, the release swipe and the double tap, and only the
 * double tap keeps state between calls.
 */
#include "card_play/hand_layout.h"

#include <algorithm>
#include <cmath>

namespace kelvara::card_play::hand_layout {

// With 5 cards and a spacing of 100, a is -900 and b is 500, so a position of -1000 comes back as
// -900.
float ClampScrollPosition(float position, int cardCount, float offX) {
    const float n = static_cast<float>(cardCount);
    const float a = offX - 2 * n * offX;
    const float b = n * offX;
    return std::clamp(position, std::min(a, b), std::max(a, b));
}

// With spacing 100 and at least 5 cards, position -250 gives 2.5 slots and card 2, while -350
// gives 3.5 and card 4.
int TopCardIndex(float position, int cardCount, float offX) {
    if (cardCount <= 0 || offX == 0) return 0;
    // nearbyint follows the default rounding mode: to nearest, a half to even.
    const float slots = std::nearbyint(-position / offX);
    if (!(slots > 0)) return 0;  // also catches NaN
    // Compared as floats before the cast, because converting a float beyond the range of int is
    // undefined.
    if (slots >= static_cast<float>(cardCount - 1)) return cardCount - 1;
    return static_cast<int>(slots);
}

// The limit itself is outside: at spacing 100 a card at 399 is visible and one at 400 is not.
bool IsInVisibleSlots(float x, float offX) {
    return std::fabs(x) < kVisibleSlots * std::fabs(offX);
}

IndexRange VisibleIndexRange(float position, int cardCount, float offX) {
    IndexRange r;
    if (cardCount <= 0) return r;
    if (offX == 0) {  // every card stands in the centre slot... and none is within |x| < 0
        return r;
    }
    // |position + offX i| < 4 |offX|  <=>  i within (c - 4, c + 4) with c = -position / offX.
    const float c = -position / offX;
    // Rounding outward can take in a slot too many but drops none. Position -250 at spacing 100
    // gives c = 2.5 and bounds -2 and 7, though card 7 stands at 450 and is hidden.
    const float lo = std::floor(c - kVisibleSlots);
    const float hi = std::ceil(c + kVisibleSlots);
    r.first = static_cast<int>(std::max(0.0f, lo));
    r.last = static_cast<int>(std::min(static_cast<float>(cardCount - 1), hi));
    if (lo > static_cast<float>(cardCount - 1) || hi < 0) r = IndexRange{};
    return r;
}

SlotPlacement PlaceInSlot(float x, int cardCount, engine::Vector2 off, float angle) {
    SlotPlacement p;
    const float n = static_cast<float>(cardCount);
    const float span = off.x * n;
    // The card count cancels out, so share * n is the distance in slots. With off (100, -10),
    // angle 5 and x = -200, that is 2 slots: y is -20 and the rotation 10.
    const float share = span != 0 ? std::fabs(x) / span : 0;
    const float sign = x >= 0 ? 1.0f : -1.0f;
    p.localPosition = {x, off.y * n * share, 0};
    p.localRotation = -(angle * n * share * sign);
    return p;
}

DragStepResult DecideDragStep(const DragStepInput& in) {
    DragStepResult r;
    const HandState s = in.handState;
    if (s == HandState::TRANSITION_TO_DEFAULT_VIEW || s == HandState::TRANSITION_TO_DETAILED_VIEW) return r;
    const bool detailed = s == HandState::DETAILED_VIEW;
    const float a = detailed ? 2.5f : 0.9f;
    const float b = detailed ? 0.075f : 0.02f;
    r.sy = in.delta.y * in.touchSensitivity.y;
    if (in.cardPlayScreenActive) {
        r.action = DragStepAction::VerticalSwipe;
        return r;
    }
    r.sx = std::clamp(in.delta.x * a * in.touchSensitivity.x, -in.clampValue, in.clampValue);
    // Tested before scrolling, so a strong upward step plays the card even when it also moves
    // sideways. On a canvas 1920 high the threshold is 240.
    if (detailed && r.sy >= 0.125f * in.canvasSize.y && in.cardState != CardItemState::DROPPED) {
        r.action = DragStepAction::Play;
        return r;
    }
    if (in.cardState == CardItemState::DROPPED) return r;
    if (std::fabs(r.sx) > 0.001f * in.canvasSize.x && std::fabs(r.sy - 1) > 0.05f &&
        std::fabs(r.sy) <= b * in.canvasSize.y && in.cardState != CardItemState::MOVING_FREE) {
        r.action = DragStepAction::ScrollDeck;
        return r;
    }
    if (in.cardListScreenActive) return r;
    if (s == HandState::DEFAULT_VIEW && in.cardHeight + in.delta.y < in.restingHeight) return r;
    r.action = DragStepAction::MoveFree;
    return r;
}

float ReleaseSwipe(HandState state, bool cardInFront, float pressX, float releaseX) {
    if (!cardInFront) return 0;
    const float limit = state == HandState::DEFAULT_VIEW ? 10.0f : 30.0f;
    const float d = releaseX - pressX;
    return std::fabs(d) > limit ? d : 0;
}

bool DoubleTap::Tap(double now, double threshold) {
    if (!tapOnce) {
        tapOnce = true;
        lastTapTime = now;
        return false;
    }
    tapOnce = false;
    return now - lastTapTime < threshold;
}

std::vector<int> DepthOrder(const std::vector<float>& xs, const std::vector<bool>& shown, int topIndex) {
    std::vector<int> order;
    for (size_t i = 0; i < xs.size(); ++i)
        if (i < shown.size() && shown[i]) order.push_back(static_cast<int>(i));
    std::stable_sort(order.begin(), order.end(),
                     [&](int l, int r) { return std::fabs(xs[l]) > std::fabs(xs[r]); });
    // The rotation moves the top card to the end and keeps the order of the others. Places -200,
    // -100, 0, 100 with top card 1 give 0, 3, 2, 1.
    auto top = std::find(order.begin(), order.end(), topIndex);
    if (top != order.end()) std::rotate(top, top + 1, order.end());
    return order;
}

int SwipeTarget(int topIndex, float dir, int cardCount) {
    const int target = dir >= 0 ? topIndex - 1 : topIndex + 1;
    return target >= 0 && target < cardCount ? target : -1;
}

}  // namespace kelvara::card_play::hand_layout
