#pragma once
// The card the player has put into play with its timer bookkeeping, and the total play time.
#include <boost/describe.hpp>
#include <memory>

#include "model/card_state.h"
#include "model/record_types.h"

namespace kelvara::model {

struct CardPlayedInfoModel {
    bool CardTimerIsRunning = false;
    bool CardTimerHasBeenStarted = false;
    bool CardIsInPlay = false;
    TimeSpan InitialCardPlayTime{};  // time left when the timer was last started or resumed
    DateTime DateTimeWhenCardPlayingWasStarted{};
    bool SuccessfullyPlayedCard = false;
    std::shared_ptr<model::CardState> CardState;  // none when no card is in play

    // Derived: CardState's card, none without a card in play.
    std::shared_ptr<model::CardModel> CardModel() const;
    // Derived: CardState's PositionInHand, -1 without a card in play.
    int IndexOfCardOnHand() const;
};
BOOST_DESCRIBE_STRUCT(CardPlayedInfoModel, (),
                      (CardTimerIsRunning, CardTimerHasBeenStarted, CardIsInPlay, InitialCardPlayTime,
                       DateTimeWhenCardPlayingWasStarted, SuccessfullyPlayedCard, CardState, CardModel,
                       IndexOfCardOnHand))

struct TotalCardsPlayedInfoModel {
    TimeSpan TotalTimePlayed{};
};
BOOST_DESCRIBE_STRUCT(TotalCardsPlayedInfoModel, (), (TotalTimePlayed))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::CardPlayedInfoModel);
ENGINE_JSON_EXTERN(kelvara::model::TotalCardsPlayedInfoModel);
