/*
 * Connects on-screen switches to stored settings. Awake picks the key, shows the stored state and
 * subscribes to the switch; from then on a flip passes through OnSwitched to the subclass, which
 * stores it and applies side effects. OnDestroy ends the subscription.
 */
#include "model/setting_switches.h"

#include "audio/audio_provider.h"
#include "core/app_context.h"
#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "model/stored_settings_x.h"
#include "notifications/tutorial_hints_controller.h"
#include "ui_toolkit/switch.h"

namespace kelvara::model {

void StoredSettingSwitch::Awake() {
    // ChooseKey may read loaded fields, as the photo switch does with Key, so those must be in
    // place by now.
    key_ = ChooseKey();
    auto* control = gameObject().GetComponent<tiralo::Switch>();
    if (!control) return;
    switch_ = engine::Handle<tiralo::Switch>(control);
    // Set before the listener is added, so showing the stored state cannot reach OnSwitched and
    // save it again.
    control->isOn = StoredSettingsX::GetBool(key_);
    listener_ = control->OnValueChanged.Add([this] {
        if (auto* s = switch_.Get()) OnSwitched(s->isOn);
    });
}

void StoredSettingSwitch::OnDestroy() {
    // The listener captures this, so it must not outlive the component; the handle covers a switch
    // that is already gone.
    if (auto* control = switch_.Get()) control->OnValueChanged.Remove(listener_);
}

void SwitchSavePhotoSetting::LoadFields(const engine::Fields& fields) {
    // Any value other than 1, or a missing field, selects local saving.
    Key = fields.GetInt("Key", 0) == 1 ? SaveType::REMOTE_SAVE : SaveType::LOCAL_SAVE;
}

void SwitchSavePhotoSetting::SaveToggleValue(bool value) {
    StoredSettingsX::SetBool(key_, value);
}

void SwitchAudioSetting::SaveValue(bool value) {
    engine::Application::Vibrate();
    StoredSettingsX::SetBool(key_, value);
    if (auto* context = core::KelvaraAppContext::Instance()) {
        // Sounds stop whichever way the switch was flipped, on as well as off.
        context->AudioProvider().StopAll();
        context->Config().BackendConnection().PlayAudioBackground = value;
    }
}

void SwitchHintsSetting::SaveValue(bool value) {
    engine::Application::Vibrate();
    StoredSettingsX::SetBool(key_, value);
    // The hint buttons follow at once, not only at the next start.
    if (auto* context = core::KelvaraAppContext::Instance())
        if (auto* hints = core::IfCreated([&]() -> notifications::TutorialHintsController& {
                // The setting is already stored, so a null result here only skips the immediate
                // update.
                return context->TutorialHintsController();
            }))
            hints->ToggleHints(value);
}

}  // namespace kelvara::model
