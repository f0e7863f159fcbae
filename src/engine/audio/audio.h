#pragma once
// Sound clips and sources on the mixer. Headless runs use the audio driver "dummy" (set
// SDL_AUDIODRIVER=dummy, or call AudioDevice::Open(true)); where no audio device opens at
// all, sources still play silently, timed by the clip's length, so game logic behaves the same.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class AudioDevice {
public:
    // Opens the mixer once (later calls return the first result). headless selects the dummy
    // driver unless SDL_AUDIODRIVER is set. False when no device opened (silent mode).
    static bool Open(bool headless = false);
    static bool IsOpen();
    // Stops every source and closes the mixer.
    static void Close();
};

namespace detail {
struct ClipData;
}

class AudioClip {
public:
    // A clip decoded from .wav/.ogg bytes; null (logged) if they don't decode.
    static std::shared_ptr<AudioClip> FromBytes(std::string name, const std::vector<uint8_t>& bytes);
    // A clip from the resource path ("Sfx/click"); null without a message when it is missing.
    static std::shared_ptr<AudioClip> Load(std::string_view resourcePath);
    ~AudioClip();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    float length() const { return length_; }  // seconds

private:
    friend class AudioSource;
    AudioClip() = default;
    std::string name_;
    float length_ = 0;
    std::unique_ptr<detail::ClipData> data_;
};

// Plays one clip at a time on its own mixer channel.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Changing the clip does not stop what plays.
    void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    void SetVolume(float v);
    // Playback speed (and so pitch), 0.1 .. 3; takes effect at the next Play.
    float pitch() const { return pitch_; }
    void SetPitch(float p);
    bool loop() const { return loop_; }
    void SetLoop(bool l) { loop_ = l; }
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool p) { playOnAwake_ = p; }

    // Starts the clip from its beginning (restarting it if it plays). Nothing without a clip.
    void Play();
    void Stop();
    bool isPlaying() const;

    void LoadFields(const Fields& fields) override;

protected:
    void Awake() override;
    void OnDisable() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
};

// Registers AudioSource with the type registry ("Engine.Audio.AudioSource").
void RegisterAudioTypes();

}  // namespace engine
