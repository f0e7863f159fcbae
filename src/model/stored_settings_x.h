#pragma once
// Booleans in the stored settings, kept as the integers 1 and 0.
#include <string_view>

#include "engine/storage/stored_settings.h"

namespace kelvara::model {

class StoredSettingsX {
public:
    static void SetBool(std::string_view key, bool value) {
        engine::StoredSettings::SetInt(key, value ? 1 : 0);
    }
    // True exactly when the stored integer is 1; a missing key reads as 0.
    static bool GetBool(std::string_view key) { return engine::StoredSettings::GetInt(key, 0) == 1; }

    // The photo-saving switches default to on; a player's own choice is kept.
    static void SetPhotoSavingDefaults() {
        for (const char* key : {"photo_evidence_local_save", "photo_evidence_remote_save"})
            if (!engine::StoredSettings::HasKey(key)) SetBool(key, true);
    }
};

}  // namespace kelvara::model
