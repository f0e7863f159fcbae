/*
 * Shows one of two sprites for the stored sound state. LoadFields fills in the sprites and the
 * image; Awake reads the state once through ReadState and sets the picture. Nothing here writes or
 * watches the setting, so a later change does not alter the picture.
 */
#include "audio/toggle_audio.h"

#include <algorithm>
#include <cctype>

#include "audio/audio_provider.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite_assets.h"

namespace kelvara::audio {
namespace {

std::string Trimmed(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // The reverse search stops at the last character that is not a space, and base() turns that
    // into the position just after it. Blank text is already empty by now.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

bool EqualsIgnoreCase(const std::string& a, const char* b) {
    const std::string bb(b);
    // The sizes are compared first because std::equal reads as many characters of bb as a has.
    return a.size() == bb.size() &&
           std::equal(a.begin(), a.end(), bb.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

bool ToggleAudio::ReadState() {
    const std::string text = Trimmed(engine::StoredSettings::GetString(AudioProvider::kSettingKey));
    if (!text.empty()) {
        if (EqualsIgnoreCase(text, "True")) return true;
        if (EqualsIgnoreCase(text, "False")) return false;
        return true;  // unreadable text: the default state
    }
    // The switch stores the state as the integer 1 or 0; show that rather than always "on".
    if (engine::StoredSettings::HasKey(AudioProvider::kSettingKey))
        return engine::StoredSettings::GetInt(AudioProvider::kSettingKey, 0) == 1;
    return true;
}

void ToggleAudio::Awake() {
    // An image that was already set is kept; the lookup on the same object is the fallback.
    if (!image) image = engine::Handle<engine::Image>(gameObject().GetComponent<engine::Image>());
    isOn_ = ReadState();
    if (image) image->SetSprite(isOn_ ? onSprite : offSprite);
}

void ToggleAudio::LoadFields(const engine::Fields& fields) {
    // A field that is absent leaves its member as it was.
    if (fields.Has("onSprite")) onSprite = engine::SpriteAssets::LoadSprite(fields.GetString("onSprite"));
    if (fields.Has("offSprite")) offSprite = engine::SpriteAssets::LoadSprite(fields.GetString("offSprite"));
    if (fields.Has("image")) image = fields.GetRef<engine::Image>("image");
}

void RegisterToggleAudio() { engine::TypeRegistry::Instance().RegisterComponent<ToggleAudio>(ToggleAudio::kFullTypeName); }

}  // namespace kelvara::audio
