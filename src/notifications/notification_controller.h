#pragma once
// NotificationController: the receiver, on the "AppContext" object, of the notices screens
// deliver there; it raises them all through the one pop-up.
#include <cstdint>

#include "card_play/hand_services.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "notifications/pop_up_notification_info.h"
#include "screens/message_targets.h"

namespace kelvara::notifications {

class NotificationController : public engine::Component,
                               public screens::INotificationMessageTarget,
                               public screens::IRegisterErrorsHandling,
                               public screens::IViewActivateMessageTarget,
                               public screens::IDiscardPressedMessageTarget {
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

    // First-time notices of the hand and photo screens, and the hand screen's state notices.
    void OnViewActivated(screens::BaseView* view) override;
    // Discard at once, explain first or ask, by the discard counter "cardsCountDiscarded".
    void OnDiscardPressed() override;
    // The confirm-and-cancel question before a discard.
    void ShowDiscardConfirmation();

    // A test or tool may hand the controller its own services; else the context's.
    void SetServices(const card_play::HandServices& services) {
        services_ = services;
        ownServices_ = true;
    }
    card_play::HandServices Services() const {
        return ownServices_ ? services_ : card_play::HandContextServices();
    }

protected:
    void Awake() override;

private:
    void ShowOkayOnly(const char* title, const char* text, const char* okeyTxt = "");
    void DiscardTopCard();

    static inline engine::Handle<NotificationController> s_instance;
    card_play::HandServices services_;
    bool ownServices_ = false;
};

}  // namespace kelvara::notifications
