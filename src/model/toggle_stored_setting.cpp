/*
 * Ties a toggle to a stored boolean: Key picks the storage key, Start shows the stored value, and
 * each later change is written back. LoadFields must come before OnEnable, which turns Key into
 * the key_ that Start reads with.
 */
#include "model/toggle_stored_setting.h"

#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/selectable.h"
#include "model/stored_settings_x.h"

namespace kelvara::model {

const char* PhotoSaveKey(ToggleStoredSetting::SaveType type) {
    return type == ToggleStoredSetting::SaveType::REMOTE_SAVE ? "photo_evidence_remote_save"
                                                              : "photo_evidence_local_save";
}

void ToggleStoredSetting::LoadFields(const engine::Fields& fields) {
    Key = fields.GetInt("Key", 0) == 1 ? SaveType::REMOTE_SAVE : SaveType::LOCAL_SAVE;
}

void ToggleStoredSetting::OnEnable() {
    key_ = PhotoSaveKey(Key);
}

void ToggleStoredSetting::Start() {
    auto* toggle = gameObject().GetComponent<engine::Toggle>();
    if (!toggle) return;
    toggle_ = engine::Handle<engine::Toggle>(toggle);
    // Set silently and before the listener exists, so showing the stored value does not save it
    // again.
    toggle->SetIsOnWithoutNotify(StoredSettingsX::GetBool(key_));
    listener_ = toggle->onValueChanged.Add([this](bool on) { SaveToggleValue(on); });
}

void ToggleStoredSetting::OnDestroy() {
    // The listener captures this, so it must not stay on the toggle after the component is gone.
    if (auto* toggle = toggle_.Get()) toggle->onValueChanged.Remove(listener_);
}

void ToggleStoredSetting::SaveToggleValue(bool value) {
    StoredSettingsX::SetBool(key_, value);
}

}  // namespace kelvara::model
