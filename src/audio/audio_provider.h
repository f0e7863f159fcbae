#pragma once
// Sound effects by name through a pool of sources, following the player's sound setting.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/handle.h"

namespace engine {
class AudioClip;
class AudioSource;
class SceneObject;
}  // namespace engine

namespace kelvara::audio {

class IAudioProvider {
public:
    virtual ~IAudioProvider() = default;
    // Builds the pool and loads the effects.
    virtual void Initialize() = 0;
    // Plays an effect on `source`, or on a free pool source when none is given.
    virtual void Play(const std::string& name, engine::AudioSource* source = nullptr, bool pickRnd = false,
                      float propability = 1, float volume = 1, bool looping = false, bool pitch2525 = false,
                      bool unique = false) = 0;
    // Stops every pool source that plays the effect.
    virtual void Stop(const std::string& name) = 0;
    virtual void StopAll() = 0;
};

class AudioProvider : public IAudioProvider {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Audio.AudioProvider";
    static constexpr const char* SFX_PATH = "Sfx/";
    static constexpr const char* kSettingKey = "AudioBackground";
    static constexpr const char* kContainerName = "GlobalAudioSourceContainer";
    static constexpr const char* kSourceName = "GlobalAudioSource";
    // The pool lives under this object of the scene (a root object when there is none).
    static constexpr const char* kMainCameraName = "Main Camera";
    static constexpr int kNumberOfGlobalSources = 20;
    static constexpr float kGeneralSoundVolume = 0.66f;

    // Every effect, in loading order.
    static const std::vector<std::string>& EffectNames();

    AudioProvider();
    ~AudioProvider() override;

    void Initialize() override;
    void Play(const std::string& name, engine::AudioSource* source = nullptr, bool pickRnd = false,
              float propability = 1, float volume = 1, bool looping = false, bool pitch2525 = false,
              bool unique = false) override;
    void Stop(const std::string& name) override;
    void StopAll() override;

    // The pool, in order (empty handles once its objects are gone).
    const std::vector<engine::Handle<engine::AudioSource>>& GlobalSources() const { return globalSources_; }
    std::shared_ptr<engine::AudioClip> Clip(std::string_view name) const;
    size_t LoadedClipCount() const { return loadedClips_.size(); }

protected:
    // Random draws, inclusive bounds.
    virtual int NextInt(int minInclusive, int maxInclusive);
    virtual float NextFloat(float min, float max);

private:
    bool PoolExists() const;
    engine::AudioSource* FreeSource();
    std::shared_ptr<engine::AudioClip> LookUp(const std::string& name) const;
    const std::vector<std::string>& Group(const std::string& prefix);

    std::map<std::string, std::shared_ptr<engine::AudioClip>, std::less<>> loadedClips_;
    std::vector<engine::Handle<engine::AudioSource>> globalSources_;
    engine::Handle<engine::SceneObject> container_;
    std::map<std::string, std::vector<std::string>> groupedSoundList_;
    std::mt19937 random_;
};

// Registers AudioProvider under its full type name as an IAudioProvider service, and the
// audio components (AudioSource, ToggleAudio).
void RegisterAudioTypes();

}  // namespace kelvara::audio
