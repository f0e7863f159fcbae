/*
 * Derives a card's durations from its seconds count and makes copies.
 */
#include "model/card_model.h"

#include <chrono>

namespace kelvara::model {

std::optional<TimeSpan> CardModel::TimeNeededToFinish() const {
    return TimeSpan(std::chrono::seconds(Time));
}

std::optional<TimeSpan> CardModel::Playtime() const {
    // 90 gives 90 seconds; 0 gives no value, unlike TimeNeededToFinish.
    if (Time > 0) return TimeSpan(std::chrono::seconds(Time));
    return std::nullopt;
}

std::shared_ptr<CardModel> CardModel::GetCopy() const {
    return std::make_shared<CardModel>(*this);
}

}  // namespace kelvara::model
