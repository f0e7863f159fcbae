#pragma once
// The definition of a challenge card with its texts and quiz, as the game server sends it.
#include <boost/describe.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/record_types.h"

namespace kelvara::model {

enum class CardRarity : std::uint8_t { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };
BOOST_DESCRIBE_ENUM(CardRarity, Common, Rare, Epic, Legendary)

enum class FeedbackTypes : std::int32_t {
    NONE = 0,
    BUTTONS_CHOICE = 1,
    OPEN_ANSWER = 2,
    NUMBERLINE_ANSWER = 3
};
BOOST_DESCRIBE_ENUM(FeedbackTypes, NONE, BUTTONS_CHOICE, OPEN_ANSWER, NUMBERLINE_ANSWER)

struct QuizTranslation {
    int Id = 0;
    int CardId = 0;
    std::string Language;
    std::string A;
    std::string B;
    std::string C;
    std::string D;
    std::string Question;
};
BOOST_DESCRIBE_STRUCT(QuizTranslation, (), (Id, CardId, Language, A, B, C, D, Question))

// The card's texts in the player's language; shown as they are, not localization keys.
struct LocalizedCard {
    std::string Title;
    std::string Description;
    std::string BackSideContent;
    std::string Question;
    std::string Label1;
    std::string Label2;
    std::string Label3;
    std::string Label4;
};
BOOST_DESCRIBE_STRUCT(LocalizedCard, (),
                      (Title, Description, BackSideContent, Question, Label1, Label2, Label3, Label4))

struct CardModel {
    int Id = 0;
    std::string SystemName;
    int SuperpowerId = 0;  // a superpower's SuperPowerNumber, not its Id
    std::optional<int> GoalId;
    bool IsGeneric = false;
    int Sings = 0;
    std::optional<CardRarity> Rarity;
    int Time = 0;  // seconds
    int PositionInDeck = 0;
    std::string CreatedBy;
    std::string IllustrationPath;
    int Frequency = 0;
    bool PhotoEvidence = false;
    FeedbackTypes Feedback = FeedbackTypes::NONE;
    std::shared_ptr<model::QuizTranslation> QuizTranslation;

    // Derived: always `Time` seconds.
    std::optional<TimeSpan> TimeNeededToFinish() const;
    // Derived: `Time` seconds for a timed card, no value for an untimed one (Time <= 0).
    std::optional<TimeSpan> Playtime() const;

    // Same values; the quiz record is shared with this card, not copied.
    std::shared_ptr<CardModel> GetCopy() const;
};
BOOST_DESCRIBE_STRUCT(CardModel, (),
                      (Id, SystemName, SuperpowerId, GoalId, IsGeneric, Sings, Rarity, Time, PositionInDeck,
                       CreatedBy, IllustrationPath, Frequency, PhotoEvidence, Feedback, QuizTranslation,
                       TimeNeededToFinish, Playtime))

}  // namespace kelvara::model

ENGINE_JSON_EXTERN(kelvara::model::CardModel);
ENGINE_JSON_EXTERN(kelvara::model::LocalizedCard);
ENGINE_JSON_EXTERN(kelvara::model::QuizTranslation);
