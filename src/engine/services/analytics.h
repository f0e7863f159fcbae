#pragma once
// The analytics-events client: appends each event as one JSON line to a file (by default
// "analytics.jsonl" in the persistent folder, set by the app at start).
#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using AnalyticsValue = std::variant<std::int64_t, double, std::string>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

class AnalyticsClient {
public:
    static AnalyticsClient& Instance();

    void SetFile(std::filesystem::path file) { file_ = std::move(file); }
    const std::filesystem::path& File() const { return file_; }
    // Where event times come from (the app sets the engine's wall clock); default: the system clock.
    void SetClock(std::function<std::chrono::system_clock::time_point()> clock) { clock_ = std::move(clock); }
    // One line: {"time": "<UTC ISO 8601>", "event": name, "parameters": {...}} in the given order.
    // False (logged once) when the file cannot be written.
    bool LogEvent(const std::string& name, const AnalyticsParameters& parameters);
    size_t EventsLogged() const { return logged_; }

    static std::string ToJsonLine(const std::string& timeUtc, const std::string& name,
                                  const AnalyticsParameters& parameters);

private:
    std::filesystem::path file_;
    std::function<std::chrono::system_clock::time_point()> clock_;
    size_t logged_ = 0;
    bool warned_ = false;
};

// JSON string literal of the text, quotes included.
std::string JsonQuote(const std::string& text);
// The parameters as one JSON object, keys in their order.
std::string ParametersToJson(const AnalyticsParameters& parameters);

}  // namespace engine
