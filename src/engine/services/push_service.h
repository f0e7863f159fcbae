#pragma once
// Hosted push notifications: the interface the system talks to (start with an application id and
// the received and opened handlers, a subscription id and state), the records it hands over, and
// the back-off a backend waits between reconnects. The desktop backend, which holds one
// server-sent-events stream to the game server, lives with the HTTP layer it needs.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class PushLogLevel { None, Fatal, Error, Warn, Info, Debug, Verbose };
enum class PushDisplayType { None, InAppAlert, Notification };

// Additional data: keys with their JSON values, in the order sent, kept as JSON text so the reader decides
// what a value of the wrong type means.
using PushAdditionalData = std::vector<std::pair<std::string, std::string>>;

struct PushNotification {
    std::string notificationId;
    std::string title;
    std::string body;
    std::optional<PushAdditionalData> additionalData;
    PushDisplayType displayType = PushDisplayType::Notification;
};

struct PushOpenedResult {
    PushNotification notification;
    std::string actionId;  // the pressed button's id; empty when the notification itself was tapped
};

struct PushSubscriptionState {
    std::string permissionState;  // "Authorized" or "NotDetermined"
    std::string pushState;        // "Subscribed", "Connecting" or "Unsubscribed"
    std::string pushToken;
    std::string userId;
    bool subscribed = false;
    bool userSubscriptionSetting = true;
};

// Back-off between reconnects: doubles from `initial` up to `maximum`; Reset after a good connection.
class ReconnectBackoff {
public:
    ReconnectBackoff(double initial = 1.0, double maximum = 60.0) : initial_(initial), maximum_(maximum) {}
    double Next();
    void Reset() { attempts_ = 0; }
    int Attempts() const { return attempts_; }

private:
    double initial_, maximum_;
    int attempts_ = 0;
};

class PushService {
public:
    using ReceivedHandler = std::function<void(const PushNotification&)>;
    using OpenedHandler = std::function<void(const PushOpenedResult&)>;
    virtual ~PushService() = default;

    virtual void SetLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel) = 0;
    virtual void SetRequiresUserPrivacyConsent(bool required) = 0;
    virtual void StartInit(const std::string& appId, ReceivedHandler received, OpenedHandler opened) = 0;
    // How a notification that arrives while the program is in front is shown.
    virtual void SetInFocusDisplaying(PushDisplayType type) = 0;
    virtual PushSubscriptionState GetSubscriptionState() const = 0;
    // The player tapped a shown notification (or one of its buttons): raises the opened handler.
    virtual bool Open(const std::string& notificationId, const std::string& actionId = {}) = 0;
};

}  // namespace engine
