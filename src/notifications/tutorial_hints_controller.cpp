/*
 * Binds two hint objects to a shared click handler and sets both active or inactive together from
 * a stored switch. Init looks the objects up once and then applies the switch; a click asks the
 * services which view is current and builds the pop-up text from that.
 */
#include "notifications/tutorial_hints_controller.h"

#include <string>

#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/selectable.h"
#include "model/stored_settings_x.h"
#include "notifications/notification_controller.h"
#include "notifications/pop_up.h"

namespace kelvara::notifications {

void TutorialHintsController::LoadFields(const engine::Fields& fields) {
    HandViewHint = fields.GetRef("HandViewHint");
    MissionViewHint = fields.GetRef("MissionViewHint");
}

// A handle already set wins; the name only fills an empty one. A missing object, or one without a
// Button, is skipped without an error.
void TutorialHintsController::Bind(engine::Handle<engine::SceneObject>& hint, const char* name) {
    if (!hint) {
        // Inactive objects count: the screens are hidden when this runs.
        if (engine::SceneObject* found = scene().Find(name, true)) hint = found->handle();
    }
    engine::SceneObject* o = hint.Get();
    if (!o) return;
    if (auto* button = o->GetComponent<engine::Button>()) {
        engine::Handle<TutorialHintsController> me(this);
        button->onClick.Add([me] {
            if (me) me->OnHintButtonClick();
        });
    }
}

void TutorialHintsController::Init() {
    // A second Init must not add a second click listener, or one press would run the handler
    // twice. The stored switch is still read again on each call.
    if (!bound_) {
        Bind(HandViewHint, "HandViewHint");
        Bind(MissionViewHint, "MissionViewHint");
        bound_ = true;
    }
    ToggleHints(model::StoredSettingsX::GetBool(kHintsSettingKey));
}

void TutorialHintsController::ToggleHints(bool isOn) {
    if (auto* o = HandViewHint.Get()) o->SetActive(isOn);
    if (auto* o = MissionViewHint.Get()) o->SetActive(isOn);
}

void TutorialHintsController::OnHintButtonClick() {
    const card_play::HandServices services = Services();
    const std::string screen = services.CurrentViewType();
    const char* title = nullptr;
    const char* body = nullptr;
    if (screen == "HandView") {
        title = "hint_handview_title";
        body = "hint_handview_body";
    } else if (screen == "MissionAndQuestView") {
        title = "hint_missions_title";
        body = "hint_missions_body";
    } else {
        // Other views have no text, and leaving here keeps the null title and body from reaching
        // Localize.
        return;
    }
    PopUpNotificationInfo info(true, services.Localize(title), services.Localize(body));
    if (auto* notifications = NotificationController::Instance())
        notifications->ShowNotification(NotificationController::NotificationType::PopUp, info, true);
    else if (auto* popUp = PopUp::Instance())
        popUp->Show(info, true);
}

}  // namespace kelvara::notifications
