#pragma once
// PopUp: the one modal pop-up at "PopUpCanvas/PopUp" through which every notice, question and
// confirmation is shown. PopUpLocal: the small toast that slides in, stays two seconds and goes.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/tween/tween.h"
#include "notifications/pop_up_notification_info.h"

namespace engine {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace engine

namespace kelvara::notifications {

class Curtain;

// Shows a localization key in a text: through its text binding when it has one, else the
// context's text for the key (the key itself before any texts exist).
void SetLocalizedKey(engine::Text& text, const std::string& key);
// Shows a text as it is.
void SetPlainText(engine::Text& text, const std::string& value);

class PopUp : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.PopUp";

    static PopUp* Instance() { return s_instance.Get(); }

    // The label of a shown button whose notice names none: a blank button reads as broken.
    static constexpr const char* kDefaultOkayKey = "popup_okey_text";
    static constexpr const char* kDefaultConfirmKey = "popup_confirm_text";
    static constexpr const char* kDefaultCancelKey = "popup_cancel_text";

    engine::Handle<engine::SceneObject> _popUpCanvas;
    engine::Handle<engine::SceneObject> _window;
    engine::Handle<engine::SceneObject> _showPosition;
    engine::Handle<engine::SceneObject> _hidePosition;
    engine::Handle<engine::Text> _title;
    engine::Handle<engine::Text> _message;
    engine::Handle<engine::Button> _confirmBtn;
    engine::Handle<engine::Button> _cancelBtn;
    engine::Handle<engine::Button> _okayBtn;
    engine::Handle<engine::Text> _confirmTxt;
    engine::Handle<engine::Text> _cancelTxt;
    engine::Handle<engine::Text> _okayTxt;
    engine::Handle<Curtain> _curtain;
    float _tweenDuration = 0.5f;

    void Init();
    void Show(const PopUpNotificationInfo& notificationInfo, bool skipLocalization);
    void Hide();

    bool IsCanvasEnabled() const;
    // The keys of the last content, for tests and log lines.
    const PopUpNotificationInfo& content() const { return content_; }

    void LoadFields(const engine::Fields& fields) override;

private:
    void SetCanvasEnabled(bool enabled);
    void MoveWindow(engine::SceneObject* anchor, std::function<void()> onComplete);

    static inline engine::Handle<PopUp> s_instance;
    PopUpNotificationInfo content_;
    engine::Tween move_;
};

class PopUpLocal : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.PopUpLocal";
    static constexpr float MoveDuration = 1.0f;
    static constexpr float StayDuration = 2.0f;

    void SetUp(engine::Color graphicColor, engine::Color textColor, const std::string& key);
    void Show();
    void Hide();
    // Places the toast at anchored y = safe-area height - screen height - half its height - 25.
    void Test();

    engine::Image* background();
    engine::Text* text();
    bool IsAnimating() const { return sequence_.IsActive(); }

private:
    engine::Handle<engine::Image> background_;
    engine::Handle<engine::Text> text_;
    engine::Sequence sequence_;
};

}  // namespace kelvara::notifications
