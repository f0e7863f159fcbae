/*
 * Checks the content records by themselves: how they are read from and written to JSON, and the
 * values they derive, such as play times, level lookups, cards played per level, the hand and
 * score totals. Most tests build records in memory or read a short JSON text, then compare the
 * derived value with one worked out by hand. Several methods take the card list as an argument, so
 * a result depends on the list passed in at that moment.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "model/card_model.h"
#include "model/card_played_info_model.h"
#include "model/card_state.h"
#include "model/challenge_model.h"
#include "model/goal_model.h"
#include "model/total_sings.h"

namespace {

using namespace kelvara::model;
using engine::json::Read;
using engine::json::Write;
using namespace std::chrono_literals;

// Sets just the three members that the filters look at; the card itself stays null, so tests that
// need one attach it.
std::shared_ptr<CardState> State(int id, CardPlayState state, int level) {
    auto s = std::make_shared<CardState>();
    s->Id = id;
    s->State = state;
    s->PlayedAtLevelNumber = level;
    return s;
}

TEST(CardModelJson, RarityQuizAndPlaytime) {
    struct Case {
        const char* json;
        std::optional<CardRarity> rarity;
        bool hasQuiz;
        std::optional<TimeSpan> playtime;
        TimeSpan needed;
    };
    // Playtime() exists for a positive Time alone, while TimeNeededToFinish() passes the number
    // through: 30 gives 30 s for both, 0 gives none and 0 s, -5 gives none and -5 s. In the last
    // case the "Playtime" text of one hour is ignored and the result is 1 s, because the value is
    // derived from Time.
    const Case cases[] = {
        {R"({"Id": 1, "Time": 30})", std::nullopt, false, TimeSpan(30s), 30s},
        {R"({"Rarity": null, "Time": 0})", std::nullopt, false, std::nullopt, 0s},
        {R"({"rarity": 0, "time": -5, "QuizTranslation": null})", CardRarity::Common, false, std::nullopt,
         -5s},
        {R"({"RARITY": 3, "quiztranslation": {"A": "a", "Question": "q"}})", CardRarity::Legendary, true,
         std::nullopt, 0s},
        {R"({"Rarity": 255, "Time": 1, "Playtime": "01:00:00"})", static_cast<CardRarity>(255), false,
         TimeSpan(1s), 1s},
    };
    for (const auto& c : cases) {
        auto r = Read<CardModel>(c.json);
        ASSERT_TRUE(r) << c.json << ": " << r.error().message;
        EXPECT_EQ(r.value().Rarity, c.rarity) << c.json;
        EXPECT_EQ(r.value().QuizTranslation != nullptr, c.hasQuiz) << c.json;
        EXPECT_EQ(r.value().Playtime(), c.playtime) << c.json;
        EXPECT_EQ(r.value().TimeNeededToFinish(), c.needed) << c.json;
    }
    // Rarity has to fit one byte. 255 is accepted above although it has no named value there,
    // while 256 and -1 fail the read instead of wrapping around.
    EXPECT_FALSE(Read<CardModel>(R"({"Rarity": 256})"));
    EXPECT_FALSE(Read<CardModel>(R"({"Rarity": -1})"));
}

TEST(CardModel, CopySharesTheQuizAndWritesDerivedValues) {
    CardModel card;
    card.Id = 4;
    card.Time = 90;
    card.Rarity = CardRarity::Epic;
    card.QuizTranslation = std::make_shared<QuizTranslation>();
    auto copy = card.GetCopy();
    EXPECT_NE(copy.get(), &card);
    EXPECT_EQ(copy->Id, 4);
    // Compares addresses: the copy is shallow here, so a change made to the quiz through one card
    // shows in the other.
    EXPECT_EQ(copy->QuizTranslation, card.QuizTranslation);

    std::string json = Write(card);
    EXPECT_NE(json.find(R"("Rarity":2)"), std::string::npos) << json;
    // 90 seconds are written as 00:01:30. Both derived values go into the JSON although the card
    // stores just Time.
    EXPECT_NE(json.find(R"("TimeNeededToFinish":"00:01:30","Playtime":"00:01:30")"), std::string::npos)
        << json;
    card.Time = 0;
    EXPECT_NE(Write(card).find(R"("Playtime":null)"), std::string::npos);
}

TEST(ChallengeModelJson, LevelsDefaultEmptyAndIndexByNumber) {
    auto empty = Read<ChallengeModel>(R"({"Id": 3, "Title": "challenge_title"})");
    ASSERT_TRUE(empty) << empty.error().message;
    // An absent "Levels" key gives an empty list, and the index built from it is empty too.
    EXPECT_TRUE(empty.value().Levels.empty());
    EXPECT_TRUE(empty.value().LevelsByLevelNumber().empty());

    auto r = Read<ChallengeModel>(
        R"({"Levels": [{"Id": 10, "LevelNumber": 1}, {"Id": 11, "LevelNumber": -1}, {"Id": 12, "LevelNumber": 2}],
            "Multiplayer": true})");
    ASSERT_TRUE(r) << r.error().message;
    auto byNumber = r.value().LevelsByLevelNumber();
    ASSERT_EQ(byNumber.size(), 3u);
    // The bonus level is stored under its level number -1, so a caller finds it through the
    // constant and not by position.
    EXPECT_EQ(byNumber.at(LevelModel::BonusLevelId)->Id, 11);
    EXPECT_EQ(byNumber.at(2)->Id, 12);
    EXPECT_NE(byNumber.at(2), r.value().LevelsByLevelNumber().at(1));
}

TEST(LevelModel, PlayedCardsAndTextForms) {
    // A mix in which every reason to leave a card out occurs: discarded, played at another level,
    // still in hand, and a null entry, which must be skipped without being dereferenced.
    CardStateList states{State(1, CardPlayState::Played, 2), State(2, CardPlayState::Discarded, 2),
                         State(3, CardPlayState::Played, 1), State(4, CardPlayState::InHand, 2),
                         State(5, CardPlayState::Played, 2), nullptr};
    LevelModel level;
    level.Id = 7;
    level.SystemName = "L2";
    level.LevelNumber = 2;
    level.SingsGoal = 50;
    level.IncludeExpertPacks = true;
    auto played = level.PlayedCards(states);
    // Cards 1 and 5 remain: played, and at level 2. They keep the order of the list.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0]->Id, 1);
    EXPECT_EQ(played[1]->Id, 5);
    // The text is compared literally, so renaming or reordering a part breaks this test. The
    // boolean is written "True", and the last number is the count of played cards, 2 here.
    EXPECT_EQ(
        level.ToString(states),
        "Id: 7, SystemName: L2, SingsGoal: 50, SingLimit: 0, IdOfAssociatedPack: 0, SingMultiplicator: 0, "
        "PercentSpecificCards: 0, PercentGenericCards: 0, IncludeExpertPacks: True, PlayedCards.Count: 2");
    // Equal text shows that the copy carries over the members which ToString prints.
    EXPECT_EQ(level.GetCopy()->ToString(states), level.ToString(states));

    GameDataLevels data;
    data.Id = 1;
    data.AmountBalanceSings = 2;
    data.AmountEnergySings = 6;
    data.GameDataId = 8;
    data.LevelId = 9;
    data.LevelCount = 1;
    // Card 3 is the one card played at level 1, hence the count of 1. Matching on LevelId, 9 here,
    // would find none.
    EXPECT_EQ(
        data.ToString(states),
        "Id: 1, CurrentAmountBalanceSings: 2, CurrentAmountHarmonySings: 0, CurrentAmountControlSings: 0, "
        "CurrentAmountCuriositySings: 0, CurrentAmountEnergySings: 6, GameDataId: 8, LevelId: 9, "
        "LevelCount1,PlayedCards: PlayedCards.Count: 1, ");
}

TEST(GoalModelJson, ReadsTheSharedModelMembers) {
    auto r = Read<GoalModel>(R"({"id": 5, "SystemName": "g", "LocalizationKeys": {"title": "goal_title"},
                                 "SuperpowerId": 2, "IsCustom": true})");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value().Id, 5);
    EXPECT_EQ(r.value().LocalizationKeys.at("title"), "goal_title");
    EXPECT_EQ(r.value().SuperpowerId, 2);
    EXPECT_TRUE(r.value().IsCustom);
}

// The expected order 2, 4 is that of the list; PositionInHand plays no part, as the helper leaves
// it unset.
TEST(CardState, HandHoldsOnlyCardsInHandInListOrder) {
    CardStateList states{State(1, CardPlayState::Played, 1), State(2, CardPlayState::InHand, 0),
                         State(3, CardPlayState::Discarded, 1), State(4, CardPlayState::InHand, 0)};
    auto hand = CardsInHand(states);
    ASSERT_EQ(hand.size(), 2u);
    EXPECT_EQ(hand[0]->Id, 2);
    EXPECT_EQ(hand[1]->Id, 4);
    // The list holds shared pointers, so these writes change the very cards that the next call
    // filters.
    states[1]->State = CardPlayState::InPile;
    states[3]->State = CardPlayState::Played;
    EXPECT_TRUE(CardsInHand(states).empty());
}

// The key "SilderFeedback" is spelled this way in the JSON as well as in the record; changing one
// side alone would lose the value.
TEST(CardStateJson, ReadsCardTextsAndAnswers) {
    auto r = Read<CardState>(R"({"Id": 12, "State": 1, "Card": {"Id": 3, "Sings": 5},
        "LocalizedCard": {"Title": "T", "Label1": "yes", "Label2": null},
        "PhotoEvidencePermissionToShare": null, "SilderFeedback": 2.5, "quizAnswer": "B"})");
    ASSERT_TRUE(r) << r.error().message;
    const CardState& s = r.value();
    EXPECT_EQ(s.State, CardPlayState::InHand);
    EXPECT_EQ(s.Card->Sings, 5);
    EXPECT_EQ(s.LocalizedCard->Label1, "yes");
    EXPECT_FALSE(s.PhotoEvidencePermissionToShare);
    EXPECT_FLOAT_EQ(s.SilderFeedback, 2.5f);
    EXPECT_EQ(s.QuizAnswer, "B");
}

TEST(TotalSings, SumsPerLevelAndOverall) {
    auto r = Read<TotalSings>(R"({"TotalUserSingsPerLevel": {"1": {"1": 3, "2": 4}, "2": {"1": 5}},
                                  "LevelNumber": 2, "SingsGoalCurrentLevel": 20})");
    ASSERT_TRUE(r) << r.error().message;
    TotalSings sings = r.value();
    EXPECT_EQ(sings.GetTotalUserSings(), 12);
    // LevelNumber selects the level: 2 gives 5, and setting it to 1 below gives 3 + 4 = 7.
    EXPECT_EQ(sings.GetTotalUserSingsCurrentLevel(), 5);
    sings.LevelNumber = 1;
    EXPECT_EQ(sings.GetTotalUserSingsCurrentLevel(), 7);
    sings.LevelNumber = 3;  // no entry for the level: nothing gathered there yet
    EXPECT_EQ(sings.GetTotalUserSingsCurrentLevel(), 0);
    EXPECT_EQ(TotalSings{}.GetTotalUserSings(), 0);
    // The sum, 4,000,000,000, is above the largest 32-bit int, 2,147,483,647. The total stops at
    // that limit instead of overflowing into a negative score.
    sings.TotalUserSingsPerLevel = {{1, {{1, 2'000'000'000}, {2, 2'000'000'000}}}};
    EXPECT_EQ(sings.GetTotalUserSings(), std::numeric_limits<int>::max());
    // The braces fill the members in declaration order: the map, LevelNumber, then the goal.
    // Integer map keys are written as strings, because JSON allows no other kind of key.
    EXPECT_EQ(Write(TotalSings{{{1, {{2, 3}}}}, 1, 0}),
              R"({"TotalUserSingsPerLevel":{"1":{"2":3}},"LevelNumber":1,"SingsGoalCurrentLevel":0})");
}

TEST(CardPlayedInfoModel, DerivedFromTheCardInPlay) {
    CardPlayedInfoModel info;
    // Without a card in play the derived getters must not dereference CardState: the model is null
    // and the index is -1.
    EXPECT_EQ(info.CardModel(), nullptr);
    EXPECT_EQ(info.IndexOfCardOnHand(), -1);
    info.CardState = State(1, CardPlayState::InHand, 0);
    info.CardState->PositionInHand = 3;
    info.CardState->Card = std::make_shared<CardModel>();
    info.InitialCardPlayTime = 75s;
    // Both getters look through CardState, so filling that one member is enough to change their
    // results.
    EXPECT_EQ(info.CardModel(), info.CardState->Card);
    EXPECT_EQ(info.IndexOfCardOnHand(), 3);

    std::string json = Write(info);
    EXPECT_NE(json.find(R"("InitialCardPlayTime":"00:01:15")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("IndexOfCardOnHand":3)"), std::string::npos) << json;
    // The written JSON also contains derived values such as IndexOfCardOnHand; reading it back
    // must accept them.
    auto back = Read<CardPlayedInfoModel>(json);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(back.value().InitialCardPlayTime, 75s);
    EXPECT_EQ(back.value().CardState->PositionInHand, 3);
}

}  // namespace
