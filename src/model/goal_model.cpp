/*
 * Works out which cards of a caller's list were played at one level and describes the level's
 * tallies as text. The deck is passed in on each call and never stored here, and the text form
 * runs the same filter only to count its matches.
 */
#include "model/goal_model.h"

#include "model/card_state.h"

namespace kelvara::model {

CardStateList GameDataLevels::PlayedCards(const CardStateList& cardStates) const {
    CardStateList played;
    // Null entries are skipped. The match is on LevelCount, not on LevelId, and the result shares
    // the card objects in the deck's order.
    for (const auto& state : cardStates)
        if (state && state->PlayedAtLevelNumber == LevelCount && state->State == CardPlayState::Played)
            played.push_back(state);
    return played;
}

std::string GameDataLevels::ToString(const CardStateList& cardStates) const {
    return "Id: " + std::to_string(Id) +
           ", CurrentAmountBalanceSings: " + std::to_string(AmountBalanceSings) +
           ", CurrentAmountHarmonySings: " + std::to_string(AmountHarmonySings) +
           ", CurrentAmountControlSings: " + std::to_string(AmountControlSings) +
           ", CurrentAmountCuriositySings: " + std::to_string(AmountCuriositySings) +
           ", CurrentAmountEnergySings: " + std::to_string(AmountEnergySings) +
           ", GameDataId: " + std::to_string(GameDataId) + ", LevelId: " + std::to_string(LevelId) +
           ", LevelCount" + std::to_string(LevelCount) +
           ",PlayedCards: " + "PlayedCards.Count: " + std::to_string(PlayedCards(cardStates).size()) + ", ";
}

}  // namespace kelvara::model
