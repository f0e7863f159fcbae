#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/scene/scene.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/selectable.h"
#include "model/toggle_stored_setting.h"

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
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save"), 1);

    setting->Key = ToggleStoredSetting::SaveType::LOCAL_SAVE;
    object->SetActive(false);
    object->SetActive(true);
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save"), 0);

    engine::StoredSettings::SetFile({});
    fs::remove(file);
}

}  // namespace
}  // namespace kelvara::model
