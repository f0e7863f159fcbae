#pragma once
// Switches bound to stored settings: the two photo-saving choices, the sound and the hints.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "model/toggle_stored_setting.h"

namespace tiralo {
class Switch;
}

namespace kelvara::model {

// Shared part: finds the switch on its object, shows the stored state when created and
// hands each flip to OnSwitched.
class StoredSettingSwitch : public engine::Component {
public:
    tiralo::Switch* SwitchControl() const { return switch_.Get(); }
    const std::string& StoredKey() const { return key_; }

protected:
    virtual std::string ChooseKey() const = 0;
    virtual void OnSwitched(bool on) = 0;
    void Awake() override;
    void OnDestroy() override;

    std::string key_;

private:
    engine::Handle<tiralo::Switch> switch_;
    int listener_ = 0;
};

class SwitchSavePhotoSetting : public StoredSettingSwitch {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Settings.SwitchSavePhotoSetting";
    using SaveType = ToggleStoredSetting::SaveType;
    SaveType Key = SaveType::LOCAL_SAVE;

    void SaveToggleValue(bool value);
    void LoadFields(const engine::Fields& fields) override;

protected:
    std::string ChooseKey() const override { return PhotoSaveKey(Key); }
    void OnSwitched(bool on) override { SaveToggleValue(on); }
};

class SwitchAudioSetting : public StoredSettingSwitch {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Settings.SwitchAudioSetting";
    static constexpr const char* kKey = "AudioBackground";
    // Vibrates, stores 1 or 0, stops every sound and tells the backend settings.
    void SaveValue(bool value);

protected:
    std::string ChooseKey() const override { return kKey; }
    void OnSwitched(bool on) override { SaveValue(on); }
};

class SwitchHintsSetting : public StoredSettingSwitch {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Settings.SwitchHintsSetting";
    static constexpr const char* kKey = "HintsTutorial";
    // Vibrates, stores 1 or 0 and shows or hides the hint buttons.
    void SaveValue(bool value);

protected:
    std::string ChooseKey() const override { return kKey; }
    void OnSwitched(bool on) override { SaveValue(on); }
};

}  // namespace kelvara::model
