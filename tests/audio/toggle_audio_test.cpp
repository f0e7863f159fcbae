/*
 * Checks that ToggleAudio decides on or off from the stored setting, and that a freshly activated
 * object shows the sprite for that decision. Each case writes the setting as text, as a number or
 * not at all, then tests the static read and the component against the same expectation.
 */
#include "audio/toggle_audio.h"

#include "audio/audio_provider.h"
#include "audio_fixture.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"

namespace kelvara::audio::testing {
namespace {

TEST_F(AudioTest, ToggleAudioShowsTheStoredState) {
    struct Case {
        const char* text;  // stored as text when set
        int number;        // stored as the switch does, when >= 0
        bool on;
    } cases[] = {
        {nullptr, -1, true},  // nothing stored yet
        {"True", -1, true},  {"false", -1, false}, {"junk", -1, true},
        {nullptr, 1, true},  {nullptr, 0, false},
    };
    auto on = std::make_shared<engine::Sprite>(nullptr, engine::SpriteRect{});
    auto off = std::make_shared<engine::Sprite>(nullptr, engine::SpriteRect{});
    for (const auto& c : cases) {
        // The settings outlive a loop round, so the previous case's value has to go first or
        // "nothing stored" would see it.
        engine::StoredSettings::DeleteAll();
        if (c.text) engine::StoredSettings::SetString(AudioProvider::kSettingKey, c.text);
        if (c.number >= 0) engine::StoredSettings::SetInt(AudioProvider::kSettingKey, c.number);
        EXPECT_EQ(ToggleAudio::ReadState(), c.on) << (c.text ? c.text : "") << c.number;

        auto* object = engine::SceneObject::Create("Toggle");
        // Kept inactive until both sprites are assigned; the state is read on activation, when the
        // sprites must already be there.
        object->SetActive(false);
        auto* image = object->AddComponent<engine::Image>();
        auto* toggle = object->AddComponent<ToggleAudio>();
        toggle->onSprite = on;
        toggle->offSprite = off;
        object->SetActive(true);  // created: reads the state once
        EXPECT_EQ(image->sprite(), c.on ? on : off);
    }
}

}  // namespace
}  // namespace kelvara::audio::testing
