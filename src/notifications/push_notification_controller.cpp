/*
 * Connects a push service to the game. Init finds the dialog's texts, starts the service with two
 * handlers and begins the refresh routine. A message then reaches the received or the opened
 * handler, which rewrites the dialog and passes the additional data to ProcessAdditionalData,
 * where the game commands run. The commands reach the model and the hand view only through the
 * functions in targets_, and each of these is checked before its call, so an unset one turns its
 * command off. A service, targets or settings of one's own must be given before Init, which
 * already uses them.
 */
#include "notifications/push_notification_controller.h"

#include "notifications/pop_up.h"

#include <boost/json.hpp>

#include "card_play/hand_view.h"
#include "core/app_context.h"
#include "core/config.h"
#include "engine/http/sse_push_backend.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/file_system_user_data_storage.h"
#include "model/game_state_model.h"
#include "notifications/notification_controller.h"
#include "screens/views_controller.h"
#include "server/connectivity.h"
#include "server/metric_events.h"

namespace kelvara::notifications {

namespace json = boost::json;

std::string PushNotificationController::extraMessage;
bool PushNotificationController::requiresUserPrivacyConsent = false;

namespace {
// Set by Init and not by the constructor, so Instance() gives nothing until Init has run.
// OnDestroy empties it again.
engine::Handle<PushNotificationController> s_instance;

const char* DisplayTypeName(engine::PushDisplayType type) {
    switch (type) {
        case engine::PushDisplayType::None:
            return "None";
        case engine::PushDisplayType::InAppAlert:
            return "InAppAlert";
        case engine::PushDisplayType::Notification:
            return "Notification";
    }
    // Reached only by a value outside the enumerators, for example one cast from a number; it
    // reads as "None" too.
    return "None";
}

std::string Bool(bool b) {
    return b ? "True" : "False";
}

core::KelvaraAppContext* Context() {
    return core::KelvaraAppContext::Instance();
}

// Each function looks up its object at the moment of the call and keeps no pointer, so the targets
// can be built in the constructor, before the context or the hand view exists.
PushCommandTargets DefaultTargets() {
    PushCommandTargets t;
    // HasGameStateModel is asked first, so the caller gets null, not a reference to a model that
    // is not there yet. Callers have to check for null.
    t.model = []() -> model::GameStateModel* {
        auto* c = Context();
        return c && c->HasGameStateModel() ? &c->GameStateModel() : nullptr;
    };
    t.levelWon = [](const std::string& val, const std::string& name, bool over) {
        if (auto* hand = card_play::HandView::Instance()) hand->LevelWon(val, name, over);
    };
    t.singsUpdatePlayer = [](const std::string& val, const std::string& name, bool over) {
        if (auto* hand = card_play::HandView::Instance()) hand->SingsUpdatePlayer(val, name, over);
    };
    t.notificationOpened = [](const std::string& description, const std::string& message) {
        engine::Log::Info("Metric event notification_opened");
        server::MetricEvent::Instance()->Track(
            "notification_opened",
            server::MetricParameters{{"description", description}, {"message", message}});
    };
    t.showInFront = [](const engine::PushNotification& n) {
        auto* notifications = NotificationController::Instance();
        auto* self = PushNotificationController::Instance();
        // A message with neither title nor body would give an empty pop-up, so it is not shown;
        // one of the two is enough.
        if (!notifications || !self || (n.title.empty() && n.body.empty())) return;
        // The okay button is the player tapping the notification.
        std::string id = n.notificationId;
        // The empty arguments stand for the confirm and cancel labels and actions, which a pop-up
        // with only the okay button does not use. The constructor takes them by position, so they
        // must stay for the label and the action to land on the okay button.
        notifications->ShowNotification(
            NotificationController::NotificationType::PopUp,
            PopUpNotificationInfo(true, n.title, n.body, {}, {}, PopUp::kDefaultOkayKey, {},
                                  {},
                                  [id] {
                                      // The click comes later, when the controller or its service
                                      // may be gone, so both are looked up again. The id is
                                      // captured as a copy because n is only a reference to the
                                      // caller's message.
                                      if (auto* s = PushNotificationController::Instance())
                                          if (s->Service()) s->Service()->Open(id);
                                  }),
            true);
    };
    t.handViewActive = [] {
        auto* c = Context();
        return c && c->Views().IsViewActive<card_play::HandView>();
    };
    return t;
}

// The text of a JSON value when it is a text; none otherwise.
std::optional<std::string> TextOf(const std::string& jsonValue) {
    // Passing an error code makes the parser report bad input there and not by an exception. The
    // text "winner" with its quotes parses to winner, while the bare word winner is no JSON and 42
    // is no text, so both give none.
    boost::system::error_code ec;
    json::value v = json::parse(jsonValue, ec);
    if (ec || !v.is_string()) return std::nullopt;
    return std::string(v.as_string());
}
}  // namespace

// Each value is itself a JSON text and is put in as what it parses to, so 5 stays a number and
// {"a":1} a nested object. A value that does not parse, such as a bare word, is kept as a string,
// so nothing is lost from the dialog or the log. If a key occurs twice, the later value replaces
// the earlier one.
std::string AdditionalDataJson(const engine::PushAdditionalData& data) {
    json::object o;
    for (const auto& [key, value] : data) {
        boost::system::error_code ec;
        json::value v = json::parse(value, ec);
        o[key] = ec ? json::value(value) : std::move(v);
    }
    return json::serialize(o);
}

PushNotificationController* PushNotificationController::Instance() {
    return s_instance.Get();
}

// Returns a reference to the live settings, so SetAutoRefresh and StartAutoRefresh change the
// configuration itself. An object given through UseSettings is not owned here and must outlive its
// use.
core::PushNotificationsConfigModel& PushNotificationController::Settings() {
    return settings_ ? *settings_ : core::Config::PushNotifications();
}

PushNotificationController::PushNotificationController() : targets_(DefaultTargets()) {}
PushNotificationController::~PushNotificationController() = default;

void PushNotificationController::LoadFields(const engine::Fields& fields) {
    if (auto ref = fields.GetRef("pushDialog")) pushDialog = ref;
}

// Looks up the dialog and its texts first, because InternalInit writes the subscription state into
// them and then hides the dialog. A missing dialog or child only leaves its pointer null; the
// service and the refresh routine start all the same.
void PushNotificationController::Init() {
    s_instance = engine::Handle<PushNotificationController>(this);
    // A dialog set through LoadFields wins; the search under "MasterCanvas" is only the fallback.
    if (!pushDialog.Get()) {
        auto* scene = engine::Scene::Active();
        auto* canvas = scene ? scene->Find("MasterCanvas", true) : nullptr;
        pushDialog =
            engine::Handle<engine::SceneObject>(canvas ? canvas->Find("OverlayCanvas/PushDialog") : nullptr);
    }
    if (auto* dialog = pushDialog.Get()) {
        auto* content = dialog->Find("Content");
        auto* id = content ? content->Find("PushPlayerIdTxt") : nullptr;
        playerIdText_ = id ? id->GetComponent<engine::Text>() : nullptr;
        auto* description = dialog->Find("Content/Scroll View/Viewport/Content/PushDescriptionTxt");
        descriptionText_ = description ? description->GetComponent<engine::Text>() : nullptr;
        // The second argument is the translation key, the third the text used when there is no
        // translation.
        if (auto* title = dialog->Find("Content/TitleTxt"))
            SetText(title->GetComponent<engine::Text>(),
                    server::LocalizedTextOr("push_dialog_title", "Push notifications"));
        if (auto* label = dialog->Find("Content/CloseButton/Label"))
            SetText(label->GetComponent<engine::Text>(),
                    server::LocalizedTextOr("push_dialog_close", "Close"));
        if (auto* close = dialog->Find("Content/CloseButton"))
            if (auto* button = close->GetComponent<engine::Button>())
                button->onClick.Add([this] {
                    if (auto* d = pushDialog.Get()) d->SetActive(false);
                });
    }
    InternalInit();
    StartAutoRefresh();
}

// Starts the service and writes its first state to the dialog. Works without a dialog too, since
// SetText skips null texts.
void PushNotificationController::InternalInit() {
    extraMessage.clear();
    // A service handed in through UseService is kept, and a repeated call goes on with the one
    // already there.
    if (!service_) {
        // The user id and the base address are passed as functions, so the backend reads them when
        // it needs them and not once at this point. Without a context both give an empty string.
        service_ = std::make_unique<engine::SsePushBackend>(
            [] {
                auto* c = Context();
                return c ? c->FileSystemUserDataStorage().UserData.UserGuid : std::string();
            },
            [] {
                auto* c = Context();
                return c ? c->Config().BackendConnection().WebApiBaseUrl : std::string();
            });
    }
    service_->SetLogLevel(engine::PushLogLevel::Verbose, engine::PushLogLevel::None);
    // Log level and consent are set before StartInit so that they already hold while the service
    // starts.
    service_->SetRequiresUserPrivacyConsent(requiresUserPrivacyConsent);
    service_->StartInit(
        Settings().AppId, [this](const engine::PushNotification& n) { HandleNotificationReceived(n); },
        [this](const engine::PushOpenedResult& r) { HandleNotificationOpened(r); });
    // HandleNotificationReceived calls showInFront for just this display type.
    service_->SetInFocusDisplaying(engine::PushDisplayType::Notification);
    const auto state = service_->GetSubscriptionState();
    SetText(playerIdText_, state.userId);
    // Emptied before the six state lines are added, so that a second call does not append to the
    // first one's text.
    description_.clear();
    AddDescription("permissionState: " + state.permissionState, true);
    AddDescription("pushState: " + state.pushState, true);
    AddDescription("pushToken: " + state.pushToken, true);
    AddDescription("userId: " + state.userId, true);
    AddDescription("subscribed: " + Bool(state.subscribed), true);
    AddDescription("userSubscriptionSetting: " + Bool(state.userSubscriptionSetting), true);
    if (auto* dialog = pushDialog.Get()) dialog->SetActive(false);
}

// Stores the service's user id in the model once: an id already there is never overwritten. An
// empty id from the service is not stored, so the next received message, which calls this again,
// gets another try.
void PushNotificationController::SetupPushId() {
    auto* m = targets_.model ? targets_.model() : nullptr;
    if (!m || !service_ || !m->PushUserId().empty()) return;
    const std::string id = service_->GetSubscriptionState().userId;
    if (!id.empty()) m->SetPushUserId(id);
}

bool PushNotificationController::GetAutoRefresh() {
    return Settings().AutoRefresh;
}

// Changes the setting and the stored value but neither starts nor stops the routine, and does not
// call Save; ToggleAutoRefresh does both.
void PushNotificationController::SetAutoRefresh(bool b) {
    Settings().AutoRefresh = b;
    engine::StoredSettings::SetInt("AutoRefresh", b ? 1 : 0);
}

// The stored value has to be written before StartAutoRefresh, because that may read it back. With
// the hand view active and the setting off, SetAutoRefresh stores 1, StartAutoRefresh reads 1 and
// the routine starts; in the other order the old 0 would win.
bool PushNotificationController::ToggleAutoRefresh() {
    SetAutoRefresh(!GetAutoRefresh());
    engine::StoredSettings::Save();
    if (GetAutoRefresh())
        StartAutoRefresh();
    else
        StopAutoRefresh();
    return GetAutoRefresh();
}

// Stops the running routine first, so there is at most one however often this is called.
void PushNotificationController::StartAutoRefresh() {
    StopAutoRefresh();
    auto& config = Settings();
    // The stored choice replaces the configured one only while the hand view is active. The
    // default 1 means on for a player who never chose; any stored number other than 0 counts as
    // on.
    if (targets_.handViewActive && targets_.handViewActive())
        config.AutoRefresh = engine::StoredSettings::GetInt("AutoRefresh", 1) != 0;
    // The routine is registered with this as its owner, which is what lets OnDestroy end it
    // through KillRoutines(this).
    if (config.AutoRefresh)
        refresh_ = engine::Timing::Instance().CallRepeating(
            [this] { AutoRefreshTimer(); }, config.AutoRefreshStart, config.AutoRefreshRepeat, this);
}

// The handle is reset so that a later AutoRefreshRunning or stop does not ask about the ended
// routine.
void PushNotificationController::StopAutoRefresh() {
    engine::Timing::Instance().KillRoutine(refresh_);
    refresh_ = {};
}

bool PushNotificationController::AutoRefreshRunning() const {
    return engine::Timing::Instance().IsRunning(refresh_);
}

// Writes the message to the dialog, runs its commands, tries to store the push id and last shows
// the message in front. The commands come before the pop-up, so the game state is already updated
// when the player sees it.
void PushNotificationController::HandleNotificationReceived(const engine::PushNotification& notification) {
    if (Settings().ShowPushDialogOnNotification)
        if (auto* dialog = pushDialog.Get()) dialog->SetActive(true);
    const std::string userId = service_ ? service_->GetSubscriptionState().userId : std::string();
    SetText(playerIdText_, userId + ", HandleNotificationReceived");
    engine::Log::Info("HandleNotificationReceived: " + notification.body +
                      ", displayType: " + DisplayTypeName(notification.displayType));
    extraMessage = "Notification received with text: " + notification.body;
    // The text of the previous message is dropped; the lines added below, and by
    // ProcessAdditionalData, belong to this message alone.
    description_.clear();
    SetText(descriptionText_, description_);
    if (notification.additionalData) {
        const std::string data = AdditionalDataJson(*notification.additionalData);
        engine::Log::Info("[HandleNotificationReceived] message " + notification.body +
                          ", additionalData: " + data);
        AddDescription("additionalData: " + data + ",\n");
        ProcessAdditionalData(*notification.additionalData);
    } else {
        AddDescription(", Additional Data == null\n");
        engine::Log::Info("[HandleNotificationReceived] Additional Data == null");
    }
    SetupPushId();
    if (notification.displayType == engine::PushDisplayType::Notification && targets_.showInFront)
        targets_.showInFront(notification);
}

// Like the received handler, but it also records a pressed button and reports the opening, and it
// neither stores the push id nor shows a pop-up.
void PushNotificationController::HandleNotificationOpened(const engine::PushOpenedResult& result) {
    const auto& notification = result.notification;
    if (Settings().ShowPushDialogOnNotification)
        if (auto* dialog = pushDialog.Get()) dialog->SetActive(true);
    const std::string userId = service_ ? service_->GetSubscriptionState().userId : std::string();
    SetText(playerIdText_, userId + ", HandleNotificationOpened");
    engine::Log::Info("HandleNotificationOpened - message: " + notification.body);
    extraMessage = "Notification opened with text: " + notification.body;
    description_.clear();
    SetText(descriptionText_, description_);
    if (notification.additionalData) {
        const std::string data = AdditionalDataJson(*notification.additionalData);
        engine::Log::Info("[HandleNotificationOpened] message " + notification.body +
                          ", additionalData: " + data);
        AddDescription("additionalData: " + data + ",\n");
        ProcessAdditionalData(*notification.additionalData);
    } else {
        AddDescription(",Additional Data == null\n");
        engine::Log::Info("[HandleNotificationOpened] Additional Data == null");
    }
    // A non-empty action id means a button was pressed, and its text replaces the "opened" one in
    // extraMessage.
    if (!result.actionId.empty()) {
        extraMessage = "Pressed ButtonId: " + result.actionId;
        AddDescription(", extraMessage: " + extraMessage);
    }
    // Comes last because the metric's description is the whole text collected above, including the
    // command lines and the pressed button.
    if (targets_.notificationOpened) targets_.notificationOpened(description_, notification.body);
}

// Handles the pairs one by one in the container's order; a bad value skips only its own pair. Keys
// other than "haswon" and "cmd" are logged and have no further effect.
void PushNotificationController::ProcessAdditionalData(const engine::PushAdditionalData& additionalData) {
    for (const auto& [key, value] : additionalData) {
        // Push data comes from outside: a value that is not a text is logged and skipped.
        auto text = TextOf(value);
        if (!text) {
            engine::Log::Warning("ProcessAdditionalData - additionalData Key: " + key +
                                 " has a value that is not a text, dropped");
            continue;
        }
        engine::Log::Info("ProcessAdditionalData - additionalData Key: " + key + ", val: " + *text);
        engine::Log::Info("<color=green>level_up</color>");
        if (key == "haswon") {
            // The event is queued for every "haswon" text, whatever it says; only a text that
            // starts with "winner" also goes to the hand view.
            if (auto* m = targets_.model ? targets_.model() : nullptr)
                m->PendingGameEvents.push_back("level_up");
            if (text->rfind("winner", 0) == 0 && targets_.levelWon) targets_.levelWon(*text, "winner", false);
        } else if (key == "cmd" && text->rfind("update", 0) == 0) {
            // Works on a copy, because singsUpdatePlayer below gets the full text with its prefix.
            // The 7 is the length of "update:", so "update:QUJD" leaves "QUJD", which decodes to
            // "ABC" for the dialog.
            std::string rest = *text;
            if (auto at = rest.find("update:"); at != std::string::npos) rest.erase(at, 7);
            AddDescription("Key: " + key + " , val: " + server::JsonHelper::Base64Decode(rest) + ", \n");
            if (targets_.singsUpdatePlayer) targets_.singsUpdatePlayer(*text, "update", false);
        }
    }
}

// Adds to description_ and writes the whole text again, so the dialog and Description() stay the
// same. Despite its name, crlf adds a single "\n".
void PushNotificationController::AddDescription(const std::string& text, bool crlf) {
    description_ += text;
    if (crlf) description_ += "\n";
    SetText(descriptionText_, description_);
}

std::string PushNotificationController::Description() const {
    return description_;
}

std::string PushNotificationController::PlayerIdText() const {
    return playerIdText_ ? playerIdText_->text() : std::string();
}

void PushNotificationController::SetText(engine::Text* text, const std::string& value) {
    if (text) text->SetText(value);
}

// Ends the routines owned by this object, whose callback captures this. The instance is cleared
// only when it is still this one, so an old controller that goes late does not remove its
// successor.
void PushNotificationController::OnDestroy() {
    engine::Timing::Instance().KillRoutines(this);
    if (s_instance.Get() == this) s_instance = {};
}

}  // namespace kelvara::notifications
