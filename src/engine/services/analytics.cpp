/*
 * Turns an event name and its parameters into one JSON object and appends it as a line to the
 * configured file. LogEvent takes the time and does the writing, while the other functions only
 * build text, with every string passing through JsonQuote. SetFile has to come first: with no path
 * set, events are dropped.
 */
#include "engine/services/analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "engine/services/log.h"

namespace engine {

AnalyticsClient& AnalyticsClient::Instance() {
    static AnalyticsClient client;
    return client;
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    // Unsigned matters: as a negative char, a UTF-8 byte such as 0xC3 would pass the c < 0x20 test
    // and be escaped instead of copied through.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string ParametersToJson(const AnalyticsParameters& parameters) {
    std::string line = "{";
    bool first = true;
    for (auto& [key, value] : parameters) {
        if (!first) line += ",";
        first = false;
        line += JsonQuote(key) + ":";
        if (auto* i = std::get_if<std::int64_t>(&value)) line += std::to_string(*i);
        else if (auto* d = std::get_if<double>(&value)) {
            char buf[32];
            // Seventeen significant digits let a reader recover the same double; 0.1 is written as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", *d);
            line += buf;
        } else line += JsonQuote(std::get<std::string>(value));
    }
    return line + "}";
}

std::string AnalyticsClient::ToJsonLine(const std::string& timeUtc, const std::string& name,
                                        const AnalyticsParameters& parameters) {
    return "{\"time\":" + JsonQuote(timeUtc) + ",\"event\":" + JsonQuote(name) +
           ",\"parameters\":" + ParametersToJson(parameters) + "}";
}

bool AnalyticsClient::LogEvent(const std::string& name, const AnalyticsParameters& parameters) {
    if (file_.empty()) return false;
    auto now = std::chrono::system_clock::to_time_t(clock_ ? clock_() : std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::ofstream out(file_, std::ios::app);
    out << ToJsonLine(stamp, name, parameters) << '\n';
    // Flushing before the test brings out a failed write that would otherwise stay hidden in the
    // buffer until the destructor, after the event had been counted.
    out.flush();
    if (!out) {
        // warned_ stays set, so later failures return false without another log line.
        if (!warned_) Log::Warning("Analytics: cannot write " + file_.string());
        warned_ = true;
        return false;
    }
    ++logged_;
    return true;
}

}  // namespace engine
