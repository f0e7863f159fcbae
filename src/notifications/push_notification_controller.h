#pragma once
// PushNotificationController: the hosted push service's client side. Starts the service with the
// received and opened handlers, keeps the push dialog ("OverlayCanvas/PushDialog") filled with the
// subscription's state and the last message, and runs the game commands a message carries in
// its additional data ("haswon", "cmd" "update:<base64>").
#include <functional>
#include <memory>
#include <string>

#include "core/config_models.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/services/push_service.h"
#include "engine/time/timing.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace kelvara::model {
class GameStateModel;
}

namespace kelvara::notifications {

// What the commands act on; bound to the application context and the hand view by default.
struct PushCommandTargets {
    std::function<model::GameStateModel*()> model;
    std::function<void(const std::string& val, const std::string& name, bool overDateTimeOfEvent)> levelWon;
    std::function<void(const std::string& val, const std::string& name, bool overDateTimeOfEvent)>
        singsUpdatePlayer;
    std::function<void(const std::string& description, const std::string& message)> notificationOpened;
    std::function<void(const engine::PushNotification&)> showInFront;  // the in-app form of a message
    std::function<bool()> handViewActive;
};

class PushNotificationController : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.PushNotificationController";
    static PushNotificationController* Instance();

    PushNotificationController();
    ~PushNotificationController() override;

    static std::string extraMessage;
    static bool requiresUserPrivacyConsent;

    engine::Handle<engine::SceneObject> pushDialog;

    // Tests hand in their own service and targets before Init.
    void UseService(std::unique_ptr<engine::PushService> service) { service_ = std::move(service); }
    void UseTargets(PushCommandTargets targets) { targets_ = std::move(targets); }
    engine::PushService* Service() const { return service_.get(); }
    // The settings in use: the configuration's unless tests give their own.
    core::PushNotificationsConfigModel& Settings();
    void UseSettings(core::PushNotificationsConfigModel* settings) { settings_ = settings; }

    void Init();
    void InternalInit();
    void SetupPushId();

    bool GetAutoRefresh();
    void SetAutoRefresh(bool b);
    bool ToggleAutoRefresh();
    void StartAutoRefresh();
    void StopAutoRefresh();
    void AutoRefreshTimer() {}  // the tick has no work
    bool AutoRefreshRunning() const;

    void HandleNotificationReceived(const engine::PushNotification& notification);
    void HandleNotificationOpened(const engine::PushOpenedResult& result);
    void ProcessAdditionalData(const engine::PushAdditionalData& additionalData);
    void AddDescription(const std::string& text, bool crlf = false);
    std::string Description() const;
    std::string PlayerIdText() const;

    void LoadFields(const engine::Fields& fields) override;
    void OnDestroy() override;

private:
    void SetText(engine::Text* text, const std::string& value);
    std::unique_ptr<engine::PushService> service_;
    PushCommandTargets targets_;
    engine::Text* playerIdText_ = nullptr;
    engine::Text* descriptionText_ = nullptr;
    std::string description_;
    engine::RoutineHandle refresh_;
    core::PushNotificationsConfigModel* settings_ = nullptr;
};

// The additional data as one JSON object text, in the order sent.
std::string AdditionalDataJson(const engine::PushAdditionalData& data);

}  // namespace kelvara::notifications
