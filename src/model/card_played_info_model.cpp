/*
 * Reads the played card's details through CardState, with fallbacks when there is none.
 */
#include "model/card_played_info_model.h"

namespace kelvara::model {

std::shared_ptr<model::CardModel> CardPlayedInfoModel::CardModel() const {
    return CardState ? CardState->Card : nullptr;
}

int CardPlayedInfoModel::IndexOfCardOnHand() const {
    return CardState ? CardState->PositionInHand : -1;
}

}  // namespace kelvara::model
