#pragma once
// JsonHelper's array reading and writing on the JSON layer, for the records they are used with.
#include <string>
#include <vector>

#include "engine/json/json_impl.h"
#include "engine/services/log.h"
#include "server/metric_events.h"

namespace kelvara::server {

template <class T>
std::vector<T> JsonHelper::FromJson(const std::string& json) {
    auto read = engine::json::Read<std::vector<T>>(json);
    if (!read) {
        engine::Log::Warning("JsonHelper.FromJson: " + read.error().message);
        return {};
    }
    return std::move(read).value();
}

template <class T>
std::string JsonHelper::ToJson(const std::vector<T>& list) {
    return engine::json::Write(list);
}

}  // namespace kelvara::server
