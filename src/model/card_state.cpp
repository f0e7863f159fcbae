/*
 * Filters the hand out of a deck; null entries are skipped and states are shared.
 */
#include "model/card_state.h"

namespace kelvara::model {

CardStateList CardsInHand(const CardStateList& cardStates) {
    CardStateList hand;
    for (const auto& state : cardStates)
        if (state && state->State == CardPlayState::InHand) hand.push_back(state);
    return hand;
}

}  // namespace kelvara::model
