#pragma once
// Metric events posted to the game server, analytics events sent to the analytics client, and
// small text helpers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/sole_instance.h"
#include "engine/async/task.h"
#include "engine/services/analytics.h"

namespace kelvara::model {
class GameStateModel;
}

namespace kelvara::server {

using MetricParameters = engine::AnalyticsParameters;

// Where the metric service sends: base URL + "metricevents/" + database.
struct MetricEventContext {
    std::function<std::string()> apiBaseUrl;
    std::function<std::optional<std::string>()> database;
};

class MetricEvent : public core::SoleInstanceBase<MetricEvent> {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Analytics.MetricEvent";

    MetricEvent();
    // Without a context Track only warns.
    void SetContext(std::optional<MetricEventContext> context) { kelvaraAppContext = std::move(context); }
    std::optional<MetricEventContext> kelvaraAppContext;
    std::uint64_t session = 0;  // whole seconds since 1970 when created, one per run

    std::string ApiEndpoint() const;
    // Fire-and-forget POST with "session", "type" and, when given, "parameters" (a JSON object).
    void Track(const std::string& type, const std::optional<MetricParameters>& parameters = std::nullopt);
    engine::Task<> TrackAsync(std::string type, std::optional<MetricParameters> parameters);
};

enum class KelvaraAnalyticsEventType : std::int32_t {
    LOGIN_CUSTOM = 0,
    SIGN_UP_CUSTOM = 1,
    PLAY_CARD = 2,
    DISCARD_CARD = 3,
    LEVEL_UP = 4,
    FLIP_CARD = 5,
    PHOTO_EVIDENCE_SCREEN = 6,
    CAPTURE_PHOTO = 7,
    QUIZ_SENT = 8,
    FEEDBACK_SENT = 9,
    SCREEN_OPENED = 10,
};
// The event name sent: the member name in lower case ("login_custom").
std::string AnalyticsEventName(KelvaraAnalyticsEventType type);

class KelvaraAnalytics {
public:
    KelvaraAnalytics();  // bound to the application context
    KelvaraAnalytics(std::function<model::GameStateModel*()> model, std::function<std::string()> serverName,
                     engine::AnalyticsClient* client = nullptr);

    // Nothing before the first game state; else "challenge", "team", "server" and then the given ones.
    void LogEvent(KelvaraAnalyticsEventType eventType, const MetricParameters& parameters = {});

private:
    std::function<model::GameStateModel*()> model_;
    std::function<std::string()> serverName_;
    engine::AnalyticsClient* client_;
};

class JsonHelper {
public:
    static std::string Base64Encode(const std::string& plainText);
    // Undecodable input gives the empty text.
    static std::string Base64Decode(const std::string& base64EncodedData);
    // Splits an array text at "},{" after removing every "[" and "]" (so nested arrays do not
    // survive); each piece is read with the JSON layer.
    static std::vector<std::string> SplitArray(const std::string& json);
    // A JSON array of T read, and written, by the JSON layer (server/json_helper.h defines them).
    // A text that is not such an array is logged and gives no items.
    template <class T>
    static std::vector<T> FromJson(const std::string& json);
    template <class T>
    static std::string ToJson(const std::vector<T>& list);
};

}  // namespace kelvara::server
