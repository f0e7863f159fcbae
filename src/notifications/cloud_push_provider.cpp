/*
 * Turns cloud messages into pop-ups. Init waits for the client's dependency check and then
 * subscribes OnMessageReceived, which passes a message's title and body to the
 * NotificationController. The client is shared and may outlive the provider, so the destructor
 * takes the subscription off again.
 */
#include "notifications/cloud_push_provider.h"

#include <string>

#include "engine/services/cloud_messaging.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "notifications/notification_controller.h"

namespace kelvara::notifications {

namespace {
const char* StatusName(engine::CloudMessagingStatus status) {
    switch (status) {
        case engine::CloudMessagingStatus::Available:
            return "Available";
        case engine::CloudMessagingStatus::Unavailable:
            return "Unavailable";
    }
    // Reached only by a value outside the two cases above.
    return "Unknown";
}
}  // namespace

CloudPushProvider::CloudPushProvider()
    : CloudPushProvider(std::make_shared<engine::LocalCloudMessaging>(engine::PersistentFolder::Path())) {}

CloudPushProvider::CloudPushProvider(std::shared_ptr<engine::CloudMessaging> messaging)
    : messaging_(std::move(messaging)) {}

CloudPushProvider::~CloudPushProvider() {
    // A subscription_ of 0 means Init never got as far as subscribing.
    if (messaging_ && subscription_) messaging_->MessageReceived.Remove(subscription_);
}

engine::Task<> CloudPushProvider::Init() {
    if (!messaging_) {
        engine::Log::Error("CloudPushProvider: no cloud messaging client");
        co_return;
    }
    engine::TaskCompletionSource<engine::CloudMessagingStatus> checked;
    auto checkedTask = checked.GetTask();
    // The callback keeps its own copy of the completion source, and the task was taken beforehand,
    // so an answer given during this call is awaited in the same way as a later one.
    messaging_->CheckAndFixDependencies(
        [checked](engine::CloudMessagingStatus status) mutable { checked.TrySetResult(status); });
    engine::CloudMessagingStatus status = co_await checkedTask;
    if (status != engine::CloudMessagingStatus::Available)
        engine::Log::Error(std::string("Could not resolve all cloud messaging dependencies: ") +
                           StatusName(status));
    // Listen even after a failed check: the client may still deliver.
    if (!subscription_)
        subscription_ =
            messaging_->MessageReceived.Add([this](const engine::CloudMessage& m) { OnMessageReceived(m); });
}

void CloudPushProvider::OnMessageReceived(const engine::CloudMessage& e) {
    auto title = e.data.find("title");
    auto body = e.data.find("body");
    // Both entries are required; a message lacking either is dropped without a log line.
    if (title == e.data.end() || body == e.data.end()) return;
    NotificationController* notifications = NotificationController::Instance();
    if (!notifications) {
        engine::Log::Warning("CloudPushProvider: no notification controller for a push message");
        return;
    }
    // The first true asks for the lone okay button, the last one shows title and body as they came
    // instead of looking them up as localization keys.
    notifications->ShowNotification(NotificationController::NotificationType::PopUp,
                                    PopUpNotificationInfo(true, title->second, body->second), true);
}

}  // namespace kelvara::notifications
