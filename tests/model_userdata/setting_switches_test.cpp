/*
 * Checks that toggles and switches mirror integer settings in both directions: the stored value
 * decides what the control shows, and a flip writes 1 or 0 back. StoredSettings is process-wide,
 * so both tests first point it at a randomly named temporary file, then seed values, then build
 * the controls in a scene. At the end they detach the settings with SetFile({}) before removing
 * the file.
 */
#include "model/setting_switches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/scene/scene.h"
#include "engine/services/app_info.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/selectable.h"
#include "model/toggle_stored_setting.h"
#include "ui_toolkit/switch.h"

namespace kelvara::model {
namespace {
namespace fs = std::filesystem;

TEST(ToggleStoredSetting, ShowsAndStoresTheChosenPhotoSetting) {
    std::random_device device;
    fs::path file = fs::temp_directory_path() / ("kelvara-toggle-" + std::to_string(device()) + ".json");
    engine::StoredSettings::SetFile(file);
    engine::StoredSettings::SetInt("photo_evidence_local_save", 1);
    engine::StoredSettings::SetInt("photo_evidence_remote_save", 2);  // anything but 1 reads as off

    engine::Scene scene;
    auto* object = scene.CreateObject("RemoteToggle");
    auto* toggle = object->AddComponent<engine::Toggle>();
    // Starts on, the opposite of what the stored 2 must show, so the later check passes only if
    // the component itself turned the toggle off.
    toggle->SetIsOnWithoutNotify(true);
    auto* setting = object->AddComponent<ToggleStoredSetting>();
    setting->Key = ToggleStoredSetting::SaveType::REMOTE_SAVE;
    object->SetActive(false);  // the key is chosen when enabled
    object->SetActive(true);
    scene.Update();
    EXPECT_EQ(setting->StoredKey(), "photo_evidence_remote_save");
    EXPECT_FALSE(toggle->isOn());

    toggle->SetIsOn(true);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_remote_save"), 1);
    toggle->SetIsOn(false);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_remote_save"), 0);
    // The local key still holds its seeded 1, so the flips above were written to the chosen key
    // alone.
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save"), 1);

    // A new Key takes effect at the next enable, hence the off and on cycle; from here on flips
    // land in the local key.
    setting->Key = ToggleStoredSetting::SaveType::LOCAL_SAVE;
    object->SetActive(false);
    object->SetActive(true);
    // On and then off guarantees a change to off whatever state the re-enable left, and takes the
    // local value from 1 to 0.
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save"), 0);

    engine::StoredSettings::SetFile({});
    fs::remove(file);
}

// Adds the Switch before S, so the control is already on the object when the setting component
// arrives. The object is active from the start, so a component whose Key is chosen by the caller
// is built by hand instead, like the photo switch below.
template <class S>
S* AddSwitch(engine::Scene& scene, const char* name) {
    auto* object = scene.CreateObject(name);
    object->AddComponent<tiralo::Switch>();
    return object->AddComponent<S>();
}

TEST(SettingSwitches, ShowTheStoredStateAndStoreEachFlip) {
    std::random_device device;
    fs::path file = fs::temp_directory_path() / ("kelvara-switch-" + std::to_string(device()) + ".json");
    engine::StoredSettings::SetFile(file);
    engine::StoredSettings::SetInt("AudioBackground", 1);
    engine::StoredSettings::SetInt("HintsTutorial", 2);
    engine::StoredSettings::SetInt("photo_evidence_remote_save", 0);

    engine::Scene scene;
    auto* audio = AddSwitch<SwitchAudioSetting>(scene, "Audio");
    auto* hints = AddSwitch<SwitchHintsSetting>(scene, "Hints");
    auto* photoObject = scene.CreateObject("Photo");
    photoObject->SetActive(false);  // the key is set before the switch wakes up
    photoObject->AddComponent<tiralo::Switch>();
    auto* photo = photoObject->AddComponent<SwitchSavePhotoSetting>();
    photo->Key = SwitchSavePhotoSetting::SaveType::REMOTE_SAVE;
    photoObject->SetActive(true);
    scene.Update();

    struct Case {
        StoredSettingSwitch* control;
        const char* key;
        bool shown;
        bool vibrates;
    };
    const Case cases[] = {
        {audio, "AudioBackground", true, true},
        {hints, "HintsTutorial", false, true},
        {photo, "photo_evidence_remote_save", false, false},
    };
    std::vector<int> deltas;
    for (const Case& c : cases) {
        ASSERT_NE(c.control->SwitchControl(), nullptr) << c.key;
        EXPECT_EQ(c.control->StoredKey(), c.key);
        EXPECT_EQ(c.control->SwitchControl()->isOn, c.shown) << c.key;
        int vibrations = engine::Application::vibrationCount();
        c.control->SwitchControl()->Tap();
        // The tap inverts what was shown, not the raw number: the hints value 2 was shown as off
        // and becomes 1.
        EXPECT_EQ(engine::StoredSettings::GetInt(c.key), c.shown ? 0 : 1) << c.key;
        deltas.push_back(engine::Application::vibrationCount() - vibrations);
    }
    for (int i = 0; i < 30; ++i) engine::FrameLoop::Instance().RunFrame(1.f / 60);  // the knobs finish moving
    // The sound and hint switches vibrate on top of whatever the switch itself does.
    const int plain = deltas[2];
    // The photo switch is the baseline: if its tap gave 1 vibration, audio and hints must give 2.
    for (size_t i = 0; i < deltas.size(); ++i)
        EXPECT_EQ(deltas[i], plain + (cases[i].vibrates ? 1 : 0)) << cases[i].key;
    engine::StoredSettings::SetFile({});
    fs::remove(file);
}

}  // namespace
}  // namespace kelvara::model
