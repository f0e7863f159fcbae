#pragma once
// The desktop push backend: one long-lived GET of server-sent events to the game server
// ("push/stream/" + the player's id below the API base URL). Every event's data is a JSON message
// {"Title", "Body", "AdditionalData"}; each becomes a received notification. A dropped or refused
// stream is opened again after a back-off on engine time, so tests drive it with virtual time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http/http_transport.h"
#include "engine/services/push_service.h"
#include "engine/time/timing.h"

namespace engine {

class SsePushBackend : public PushService {
public:
    // userId: the subscription's id (empty while there is no player yet); apiBaseUrl ends in "/".
    SsePushBackend(std::function<std::string()> userId, std::function<std::string()> apiBaseUrl,
                   HttpTransport* transport = nullptr);
    ~SsePushBackend() override;
    SsePushBackend(const SsePushBackend&) = delete;
    SsePushBackend& operator=(const SsePushBackend&) = delete;

    void SetLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel) override;
    void SetRequiresUserPrivacyConsent(bool required) override { consentRequired_ = required; }
    void StartInit(const std::string& appId, ReceivedHandler received, OpenedHandler opened) override;
    void SetInFocusDisplaying(PushDisplayType type) override { inFocus_ = type; }
    PushSubscriptionState GetSubscriptionState() const override;
    bool Open(const std::string& notificationId, const std::string& actionId = {}) override;

    // Seconds between looks for a player id while there is none.
    void SetIdleRetry(double seconds) { idleRetry_ = seconds; }
    ReconnectBackoff& Backoff() { return backoff_; }
    bool Connected() const { return connected_; }
    int Connects() const { return connects_; }  // streams opened so far
    // The notifications received and not yet opened, oldest first.
    const std::vector<PushNotification>& Shown() const { return shown_; }
    void Stop();

    // Takes stream bytes as they come; whole events are dispatched (exposed for tests).
    void Feed(std::string_view bytes);

private:
    void Connect();
    void Schedule(double seconds);
    void Dispatch(const std::string& id, const std::string& data);
    void Verbose(const std::string& line) const;

    std::function<std::string()> userId_, apiBaseUrl_;
    HttpTransport* transport_;
    std::shared_ptr<SsePushBackend*> self_;  // callbacks hold it weakly: they may outlive us
    ReceivedHandler received_;
    OpenedHandler opened_;
    PushDisplayType inFocus_ = PushDisplayType::InAppAlert;
    PushLogLevel logLevel_ = PushLogLevel::Warn;
    bool consentRequired_ = false;
    bool started_ = false, connected_ = false;
    int connects_ = 0;
    HttpTransport::TransferId transfer_ = 0;
    RoutineHandle retry_;
    ReconnectBackoff backoff_{1.0, 60.0};
    double idleRetry_ = 2.0;
    std::string buffer_, eventId_, eventData_, lastEventId_, streamUser_;
    bool hasData_ = false;
    std::uint64_t counter_ = 0;
    std::vector<PushNotification> shown_;
};

}  // namespace engine
