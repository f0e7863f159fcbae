/*
 * Tests a card's world height against a limit and raises one of two events, picked by CheckAbove,
 * on every call that hits.
 */
#include "card_play/play_threshold.h"

#include "card_play/card_hand_item.h"

namespace kelvara::card_play {

PlayThreshold::PlayThreshold() {
    WhileCheckAboveSetAndThresholdTriggered.Add([](CardHandItem*) {});
    WhileCheckAboveNotSetAndThresholdTriggered.Add([](CardHandItem*) {});
}

bool PlayThreshold::CheckForHit(CardHandItem* card) {
    if (!card) return false;
    // The comparison is strict: with Value 3, a height of 3 is no hit either way.
    if (!IsHit(card->transform().position().y)) return false;
    if (CheckAbove)
        WhileCheckAboveSetAndThresholdTriggered.Invoke(card);
    else
        WhileCheckAboveNotSetAndThresholdTriggered.Invoke(card);
    return true;
}

}  // namespace kelvara::card_play
