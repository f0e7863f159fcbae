/*
 * Answers questions about a challenge's levels that take more than reading a stored field: which
 * card states belong to a level, and which level has a given number. Nothing is cached, so a
 * repeated call walks the list again.
 */
#include "model/challenge_model.h"

#include "model/card_state.h"

namespace kelvara::model {

CardStateList LevelModel::PlayedCards(const CardStateList& cardStates) const {
    CardStateList played;
    for (const auto& state : cardStates)
        if (state && state->PlayedAtLevelNumber == LevelNumber && state->State == CardPlayState::Played)
            played.push_back(state);
    return played;
}

// The fields are plain values and strings, so changing the copy leaves this level as it was.
std::shared_ptr<LevelModel> LevelModel::GetCopy() const {
    return std::make_shared<LevelModel>(*this);
}

std::string LevelModel::ToString(const CardStateList& cardStates) const {
    return "Id: " + std::to_string(Id) + ", SystemName: " + SystemName +
           ", SingsGoal: " + std::to_string(SingsGoal) + ", SingLimit: " + std::to_string(SingLimit) +
           ", IdOfAssociatedPack: " + std::to_string(IdOfAssociatedPack) +
           ", SingMultiplicator: " + std::to_string(SingMultiplicator) +
           ", PercentSpecificCards: " + std::to_string(PercentSpecificCards) +
           ", PercentGenericCards: " + std::to_string(PercentGenericCards) +
           ", IncludeExpertPacks: " + (IncludeExpertPacks ? "True" : "False") + ", " +
           "PlayedCards.Count: " + std::to_string(PlayedCards(cardStates).size());
}

std::map<int, std::shared_ptr<LevelModel>> ChallengeModel::LevelsByLevelNumber() const {
    std::map<int, std::shared_ptr<LevelModel>> byNumber;
    // Null levels are left out. If two levels share a number, the later one in Levels wins.
    for (const auto& level : Levels)
        if (level) byNumber[level->LevelNumber] = level;
    return byNumber;
}

}  // namespace kelvara::model
