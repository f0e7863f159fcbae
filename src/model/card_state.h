#pragma once
// One card of the player's deck with everything the server records about it.
#include <boost/describe.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/card_model.h"
#include "model/record_types.h"

namespace kelvara::model {

enum class CardPlayState : std::int32_t { InPile = 0, InHand = 1, Discarded = 2, Played = 3 };
BOOST_DESCRIBE_ENUM(CardPlayState, InPile, InHand, Discarded, Played)

struct CardState {
    std::string CustomTitle;
    std::string CustomDescription;
    int Id = 0;  // state changes, photo URLs and quiz validations address a card by this id
    std::shared_ptr<CardModel> Card;
    std::shared_ptr<model::LocalizedCard> LocalizedCard;
    CardPlayState State = CardPlayState::InPile;  // only the server changes it
    int PositionInHand = 0;
    int PlayedAtLevelNumber = 0;
    int LengthOfTimePlayed = 0;
    std::optional<bool> PhotoEvidencePermissionToShare;
    std::string PhotoUrl;
    // Answers filled on the client's copy by the completion screens before a state change.
    std::string QuizAnswer;           // "A" to "D"
    std::string MultiChoiceFeedback;  // "0" to "3"
    std::string TextFeedback;
    float SilderFeedback = 0;
};
BOOST_DESCRIBE_STRUCT(CardState, (),
                      (CustomTitle, CustomDescription, Id, Card, LocalizedCard, State, PositionInHand,
                       PlayedAtLevelNumber, LengthOfTimePlayed, PhotoEvidencePermissionToShare, PhotoUrl,
                       QuizAnswer, MultiChoiceFeedback, TextFeedback, SilderFeedback))

// The hand: the states that are InHand, in list order.
CardStateList CardsInHand(const CardStateList& cardStates);

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::CardState);
ENGINE_JSON_EXTERN(std::shared_ptr<kelvara::model::CardState>);
ENGINE_JSON_EXTERN(kelvara::model::CardStateList);
