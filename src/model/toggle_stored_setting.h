#pragma once
// A toggle bound to one of the two photo-saving settings.
#include <cstdint>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class Toggle;
}

namespace kelvara::model {

class ToggleStoredSetting : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Settings.ToggleStoredSetting";
    enum class SaveType : int32_t { LOCAL_SAVE = 0, REMOTE_SAVE = 1 };

    SaveType Key = SaveType::LOCAL_SAVE;

    // Stores 1 for on, 0 for off under the chosen key.
    void SaveToggleValue(bool value);
    const std::string& StoredKey() const { return key_; }

    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::string key_;
    engine::Handle<engine::Toggle> toggle_;
    int listener_ = 0;
};

// The stored-settings key of a photo-saving choice.
const char* PhotoSaveKey(ToggleStoredSetting::SaveType type);

}  // namespace kelvara::model
