/*
 * Plays sound effects by name on a fixed pool of sources kept under the main camera. Initialize
 * builds the pool and loads the clips; FreeSource runs it again when the pool's objects are gone.
 * Play works in a set order: the player's setting, the unique check, a source, a clip, the chance
 * draw, and last volume, pitch and loop. Stop and the unique check recognise an effect by the name
 * Initialize gave its clip.
 */
#include "audio/audio_provider.h"

#include "audio/toggle_audio.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/services/random.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"

namespace kelvara::audio {
namespace {

engine::SceneObject* MainCamera() {
    engine::Scene* scene = engine::Scene::Active();
    return scene ? scene->Find(AudioProvider::kMainCameraName, true) : nullptr;
}

}  // namespace

// Each name is also the file name under SFX_PATH, the key in loadedClips_ and the name set on the
// clip, so a new effect needs an entry here.
const std::vector<std::string>& AudioProvider::EffectNames() {
    static const std::vector<std::string> names = {
        "background", "startapp", "newgame", "click", "slidecontrol", "details", "superpowerselect",
        "select", "unfold", "deselect", "startgame", "packclick", "magnify", "scrollcards", "menu",
        "throwaway", "confirmation_throwaway", "cancel", "startplaycard", "minimize", "cardfinished",
        "pause", "confirmation", "runtime", "unpause", "frustration", "cheer_short", "cheer_long",
        "newcard", "singfill", "001", "002", "003",
    };
    return names;
}

// The seed is drawn from the engine's shared generator; later draws come from this object's own
// one.
AudioProvider::AudioProvider() : random_(engine::Random::Engine()()) {}

AudioProvider::~AudioProvider() = default;

void AudioProvider::Initialize() {
    random_.seed(engine::Random::Engine()());
    loadedClips_.clear();
    // The groups are lists of loaded names and would go stale once the clips are loaded anew.
    groupedSoundList_.clear();

    // A second call rebuilds the pool; the old one goes so no orphaned sources keep playing.
    if (auto* old = container_.Get()) {
        for (auto& s : globalSources_)
            if (s) s->Stop();
        engine::Destroy(old);
    }
    globalSources_.clear();
    container_.Reset();

    if (engine::Scene::Active()) {
        engine::SceneObject* container = engine::SceneObject::Create(kContainerName, MainCamera());
        container_ = container->handle();
        for (int i = 0; i < kNumberOfGlobalSources; ++i) {
            engine::SceneObject* child = engine::SceneObject::Create(kSourceName + std::to_string(i), container);
            auto* source = child->AddComponent<engine::AudioSource>();
            source->SetPlayOnAwake(false);
            globalSources_.emplace_back(source);
        }
    } else {
        engine::Log::Warning("AudioProvider: no scene to hold the sound sources");
    }

    for (const auto& name : EffectNames()) {
        auto clip = engine::AudioClip::Load(SFX_PATH + name);
        if (!clip) continue;  // a missing effect is simply left out
        clip->SetName(name);
        loadedClips_[name] = std::move(clip);
    }
}

// One lost source makes the whole pool count as gone, so FreeSource rebuilds all of it.
bool AudioProvider::PoolExists() const {
    if (globalSources_.empty() || !container_) return false;
    for (auto& s : globalSources_)
        if (!s) return false;
    return true;
}

engine::AudioSource* AudioProvider::FreeSource() {
    if (!PoolExists()) Initialize();
    if (globalSources_.empty()) return nullptr;
    for (auto& s : globalSources_)
        if (s && !s->isPlaying()) return s.Get();
    return globalSources_.front().Get();  // all busy: interrupt the first
}

std::shared_ptr<engine::AudioClip> AudioProvider::Clip(std::string_view name) const {
    auto it = loadedClips_.find(name);
    return it == loadedClips_.end() ? nullptr : it->second;
}

std::shared_ptr<engine::AudioClip> AudioProvider::LookUp(const std::string& name) const {
    auto clip = Clip(name);
    if (!clip) engine::Log::Warning("Audio Clip " + name + " not found!");
    return clip;
}

// A group is every loaded name that starts with the prefix: "cheer" finds cheer_long and
// cheer_short. The list is cached until the next Initialize; without a main camera an uncached
// group comes back empty and is not stored.
const std::vector<std::string>& AudioProvider::Group(const std::string& prefix) {
    static const std::vector<std::string> none;
    if (auto it = groupedSoundList_.find(prefix); it != groupedSoundList_.end()) return it->second;
    if (!MainCamera()) return none;
    std::vector<std::string> names;
    for (const auto& [name, clip] : loadedClips_)
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    return groupedSoundList_[prefix] = std::move(names);
}

void AudioProvider::Play(const std::string& name, engine::AudioSource* source, bool pickRnd, float propability,
                         float volume, bool looping, bool pitch2525, bool unique) {
    // Tested first, so with the sound off no source is claimed and no random number drawn.
    if (engine::StoredSettings::GetInt(kSettingKey, 0) != 1) return;
    // This looks at pool sources only; the same effect on a caller's own source does not count.
    if (unique) {
        for (auto& s : globalSources_)
            if (s && s->isPlaying() && s->clip() && s->clip()->name() == name) return;
    }

    // FreeSource may run Initialize and reload the clips, so it has to come before any clip is
    // looked up.
    if (!source) source = FreeSource();
    if (!source) return;

    // A chance above 1 counts as certain (it must not replay whatever the source held).
    if (propability >= 1 && !pickRnd) source->SetClip(LookUp(name));
    if (pickRnd) {
        const auto& names = Group(name);
        if (!names.empty()) {
            // Both bounds are inclusive, hence the minus one: three names give an index from 0 to
            // 2.
            const int i = NextInt(0, static_cast<int>(names.size()) - 1);
            source->SetClip(Clip(names[static_cast<size_t>(i)]));
        }
    }
    if (propability < 1) {
        if (!pickRnd) source->SetClip(LookUp(name));
        // The draw runs from 0 to 100 inclusive, and the effect plays unless the draw exceeds the
        // threshold. A chance of 0.25 gives 25, so 25 plays and 26 stays silent; 0.125 gives 12.5,
        // rounded to 12.
        const int draw = NextInt(0, 100);
        const int threshold = static_cast<int>(std::nearbyint(propability * 100.0f));  // halves to even
        if (threshold < draw) {
            // The clip chosen above is taken off again, so the silent source does not go on
            // holding the effect.
            source->SetClip(nullptr);
            return;
        }
    }
    if (!source->clip()) {
        engine::Log::Warning("AudioProvider: Sound " + name + " has not been found!");
        return;
    }

    // The caller's volume is a share of the general one: 1 gives 0.66 and 0.5 gives 0.33.
    source->SetVolume(volume == 1 ? kGeneralSoundVolume : kGeneralSoundVolume * volume);
    source->SetPitch(pitch2525 ? NextFloat(0.75f, 1.25f) : 1.0f);
    source->SetLoop(looping);
    source->Play();
}

void AudioProvider::Stop(const std::string& name) {
    for (auto& s : globalSources_)
        if (s && s->clip() && s->clip()->name() == name && s->isPlaying()) s->Stop();
}

void AudioProvider::StopAll() {
    for (auto& s : globalSources_)
        if (s) s->Stop();
}

int AudioProvider::NextInt(int minInclusive, int maxInclusive) {
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(random_);
}

float AudioProvider::NextFloat(float min, float max) {
    return std::uniform_real_distribution<float>(min, max)(random_);
}

void RegisterAudioTypes() {
    engine::RegisterAudioTypes();
    engine::TypeRegistry::Instance().RegisterService<AudioProvider, IAudioProvider>(AudioProvider::kFullTypeName);
    RegisterToggleAudio();
}

}  // namespace kelvara::audio
