#pragma once
// The sound switch's picture: shows the stored audio state when it is created.
#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace kelvara::audio {

class ToggleAudio : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Audio.ToggleAudio";

    std::shared_ptr<engine::Sprite> onSprite;
    std::shared_ptr<engine::Sprite> offSprite;
    engine::Handle<engine::Image> image;  // its own image when not set

    // The state read from the setting "AudioBackground".
    static bool ReadState();
    bool isOn() const { return isOn_; }

    void LoadFields(const engine::Fields& fields) override;

protected:
    void Awake() override;

private:
    bool isOn_ = true;
};

void RegisterToggleAudio();

}  // namespace kelvara::audio
