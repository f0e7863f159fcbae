#pragma once
// Value types shared by the records: durations and UTC instants at time-span resolution.
#include <memory>
#include <vector>

#include "engine/json/json.h"

namespace kelvara::model {

using TimeSpan = engine::json::TimeSpan;
using DateTime = engine::json::DateTime;

struct CardState;
using CardStateList = std::vector<std::shared_ptr<CardState>>;

}  // namespace kelvara::model
