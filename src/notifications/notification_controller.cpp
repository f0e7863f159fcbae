#include "notifications/notification_controller.h"

#include "engine/services/log.h"
#include "notifications/pop_up.h"

namespace kelvara::notifications {

void NotificationController::Awake() { s_instance = engine::Handle<NotificationController>(this); }

void NotificationController::ShowNotification(NotificationType notificationType,
                                              const PopUpNotificationInfo& notificationInfo, bool skipLocalization) {
    if (notificationType != NotificationType::PopUp) return;
    PopUp* popUp = PopUp::Instance();
    if (!popUp) {
        engine::Log::Warning("NotificationController: no pop-up to show \"" + notificationInfo.title + "\"");
        return;
    }
    popUp->Show(notificationInfo, skipLocalization);
}

void NotificationController::ShowOkayOnly(const char* title, const char* text) {
    ShowNotification(NotificationType::PopUp, PopUpNotificationInfo(true, title, text), false);
}

void NotificationController::OnWrongInputCodeEntered() {
    ShowOkayOnly("input_code_wrong_title", "input_code_wrong_description");
}

void NotificationController::OnWrongUserNameEntered() {
    ShowOkayOnly("user_creation_invalid_username_title", "user_creation_invalid_username_description");
}

void NotificationController::OnTermsOfServiceNotAccepted() {
    ShowOkayOnly("user_creation_terms_not_accepted_title", "user_creation_terms_not_accepted_description");
}

}  // namespace kelvara::notifications
