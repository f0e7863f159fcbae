#pragma once
// CloudPushProvider: listens to the cloud-messaging client for the rest of the run and turns a
// data message with a "title" and a "body" into an okay-only pop-up, shown as it is.
#include <memory>

#include "engine/async/task.h"

namespace engine {
class CloudMessaging;
struct CloudMessage;
}  // namespace engine

namespace kelvara::notifications {

class CloudPushProvider {
public:
    // The installation's own client (a token kept in the persistent folder).
    CloudPushProvider();
    explicit CloudPushProvider(std::shared_ptr<engine::CloudMessaging> messaging);
    ~CloudPushProvider();
    CloudPushProvider(const CloudPushProvider&) = delete;
    CloudPushProvider& operator=(const CloudPushProvider&) = delete;

    // Checks the client's dependencies (an unavailable status is logged, nothing more), then
    // subscribes to its messages. A second call only checks again.
    engine::Task<> Init();

    void OnMessageReceived(const engine::CloudMessage& e);

    // The client, shared with whoever registers the push token with the game server.
    const std::shared_ptr<engine::CloudMessaging>& Messaging() const { return messaging_; }
    bool IsListening() const { return subscription_ != 0; }

private:
    std::shared_ptr<engine::CloudMessaging> messaging_;
    int subscription_ = 0;
};

}  // namespace kelvara::notifications
