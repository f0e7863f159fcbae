#pragma once
// NotificationController: the receiver, on the "AppContext" object, of the notices screens
// deliver there; it raises them all through the one pop-up.
#include <cstdint>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "notifications/pop_up_notification_info.h"
#include "screens/message_targets.h"

namespace kelvara::notifications {

class NotificationController : public engine::Component,
                               public screens::INotificationMessageTarget,
                               public screens::IRegisterErrorsHandling {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.NotificationController";

    enum class NotificationType : std::int32_t { PopUp = 0 };

    // Set when the component is created.
    static NotificationController* Instance() { return s_instance.Get(); }

    void ShowNotification(NotificationType notificationType, const PopUpNotificationInfo& notificationInfo,
                          bool skipLocalization);
    void ShowNotification(int notificationType, const PopUpNotificationInfo& notificationInfo,
                          bool skipLocalization) override {
        ShowNotification(static_cast<NotificationType>(notificationType), notificationInfo, skipLocalization);
    }

    void OnWrongInputCodeEntered() override;
    void OnWrongUserNameEntered() override;
    void OnTermsOfServiceNotAccepted() override;

protected:
    void Awake() override;

private:
    void ShowOkayOnly(const char* title, const char* text);

    static inline engine::Handle<NotificationController> s_instance;
};

}  // namespace kelvara::notifications
