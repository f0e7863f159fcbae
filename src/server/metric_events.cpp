/*
 * Reports usage along two separate paths and holds stateless text helpers. MetricEvent posts a
 * form to the game server and needs its context set before Track sends anything. KelvaraAnalytics
 * adds details of the current game to an event and passes it to the analytics client. The helpers
 * convert Base64 through OpenSSL and cut a JSON array into its objects.
 */
#include "server/metric_events.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/http/http_client.h"
#include "engine/services/log.h"
#include "model/game_state_model.h"

namespace kelvara::server {

MetricEvent::MetricEvent() {
    using namespace std::chrono;
    double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // Rounds to the nearest second, so 100.6 becomes 101.
    session = static_cast<std::uint64_t>(std::llround(seconds));
}

// The base has to end with a slash: "b/" and database "d1" give "b/metricevents/d1". Without a
// database the address ends after "metricevents/".
std::string MetricEvent::ApiEndpoint() const {
    if (!kelvaraAppContext) return "";
    std::string base = kelvaraAppContext->apiBaseUrl ? kelvaraAppContext->apiBaseUrl() : std::string();
    auto db = kelvaraAppContext->database ? kelvaraAppContext->database() : std::nullopt;
    return base + "metricevents/" + db.value_or("");
}

void MetricEvent::Track(const std::string& type, const std::optional<MetricParameters>& parameters) {
    if (!kelvaraAppContext) {
        engine::Log::Warning("Cannot get endpoint for MetricEvent - not sending.");
        return;
    }
    TrackAsync(type, parameters).Forget();
}

// Arguments are taken by value because Track does not wait, and the caller's objects may be gone
// while this runs. Track is the one that checks for a context.
engine::Task<> MetricEvent::TrackAsync(std::string type, std::optional<MetricParameters> parameters) {
    engine::WWWForm form;
    form.AddField("session", std::to_string(session));
    form.AddField("type", type);
    if (parameters) form.AddField("parameters", engine::ParametersToJson(*parameters));
    // The answer is not used and a failure is not reported.
    co_await engine::WebRequest::Post(ApiEndpoint(), form).SendAsync();
}

std::string AnalyticsEventName(KelvaraAnalyticsEventType type) {
    // Without a default case, compilers can warn about an enumerator that is not handled; the
    // return below covers values outside the enum.
    switch (type) {
        case KelvaraAnalyticsEventType::LOGIN_CUSTOM: return "login_custom";
        case KelvaraAnalyticsEventType::SIGN_UP_CUSTOM: return "sign_up_custom";
        case KelvaraAnalyticsEventType::PLAY_CARD: return "play_card";
        case KelvaraAnalyticsEventType::DISCARD_CARD: return "discard_card";
        case KelvaraAnalyticsEventType::LEVEL_UP: return "level_up";
        case KelvaraAnalyticsEventType::FLIP_CARD: return "flip_card";
        case KelvaraAnalyticsEventType::PHOTO_EVIDENCE_SCREEN: return "photo_evidence_screen";
        case KelvaraAnalyticsEventType::CAPTURE_PHOTO: return "capture_photo";
        case KelvaraAnalyticsEventType::QUIZ_SENT: return "quiz_sent";
        case KelvaraAnalyticsEventType::FEEDBACK_SENT: return "feedback_sent";
        case KelvaraAnalyticsEventType::SCREEN_OPENED: return "screen_opened";
    }
    return "unknown";
}

KelvaraAnalytics::KelvaraAnalytics(std::function<model::GameStateModel*()> model,
                                   std::function<std::string()> serverName, engine::AnalyticsClient* client)
    : model_(std::move(model)), serverName_(std::move(serverName)),
      client_(client ? client : &engine::AnalyticsClient::Instance()) {}

void KelvaraAnalytics::LogEvent(KelvaraAnalyticsEventType eventType, const MetricParameters& parameters) {
    auto* m = model_ ? model_() : nullptr;
    if (!m || !m->ChallengeModel) return;
    auto team = m->GetUserTeam();
    std::string server = serverName_ ? serverName_() : std::string();
    std::transform(server.begin(), server.end(), server.begin(), ::tolower);
    MetricParameters all{{"challenge", m->ChallengeModel->Title},
                         {"team", team ? team->Title : std::string()},
                         {"server", server}};
    // Appended, not merged: a given parameter named "team" stands beside the built-in one.
    all.insert(all.end(), parameters.begin(), parameters.end());
    client_->LogEvent(AnalyticsEventName(eventType), all);
}

std::string JsonHelper::Base64Encode(const std::string& plainText) {
    // Every started group of 3 bytes becomes 4 characters, and OpenSSL adds a closing NUL: 5 bytes
    // need 4 * 2 + 1 = 9. The resize below cuts the NUL off.
    std::string out(4 * ((plainText.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(plainText.data()), static_cast<int>(plainText.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string JsonHelper::Base64Decode(const std::string& data) {
    std::string clean;
    for (char c : data)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    // Checked after whitespace is removed, so wrapped text is accepted; Base64 comes in groups of
    // four.
    if (clean.size() % 4 != 0) return "";
    std::string out(clean.size() / 4 * 3 + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return "";
    size_t len = static_cast<size_t>(n);
    // The block decoder counts padding as zero bytes.
    if (!clean.empty() && clean.back() == '=') --len;
    // A second "=" removes another byte: "TQ==" decodes to 3 bytes, and 3 - 2 leaves "M".
    if (clean.size() > 1 && clean[clean.size() - 2] == '=') --len;
    out.resize(len);
    return out;
}

std::vector<std::string> JsonHelper::SplitArray(const std::string& json) {
    std::string text;
    for (char c : json)
        if (c != '[' && c != ']') text += c;
    std::vector<std::string> pieces;
    size_t start = 0;
    // Keeps the "}" with the left piece and skips the comma: in {"a":1},{"a":2} the match is at 6,
    // the piece is 7 characters long and the next starts at 8. A space after the comma prevents
    // the split.
    for (size_t pos; (pos = text.find("},{", start)) != std::string::npos; start = pos + 2) {
        pieces.push_back(text.substr(start, pos + 1 - start));
    }
    std::string last = text.substr(start);
    // Drops a blank remainder, so "[]" gives no pieces.
    if (last.find_first_not_of(" \t\r\n") != std::string::npos) pieces.push_back(last);
    return pieces;
}

}  // namespace kelvara::server
