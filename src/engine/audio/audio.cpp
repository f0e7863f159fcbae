/*
 * Opens the SDL mixer, decodes sounds into clips and plays them through sources, each of which
 * holds its own mixer channel. Loading a clip opens the device on demand; a source takes a channel
 * at its first mixed Play and keeps it until it is destroyed. Without a device, clips carry only
 * their length and sources follow a steady clock, so isPlaying still turns false in time. The
 * device state is shared by clips and sources, while pitch-shifted samples belong to the source
 * that plays them.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"

namespace engine {
namespace {

struct DeviceState {
    bool attempted = false;
    bool open = false;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    std::vector<bool> channelUsed;
};

DeviceState& Device() {
    static DeviceState s;
    return s;
}

// Headless means a dummy or offscreen video driver was chosen, or neither an X11 nor a Wayland
// display is announced in the environment.
bool LooksHeadless() {
    const char* video = std::getenv("SDL_VIDEODRIVER");
    if (video && (std::strcmp(video, "dummy") == 0 || std::strcmp(video, "offscreen") == 0)) return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

int AcquireChannel() {
    auto& d = Device();
    for (size_t i = 0; i < d.channelUsed.size(); ++i) {
        if (!d.channelUsed[i]) {
            d.channelUsed[i] = true;
            return static_cast<int>(i);
        }
    }
    // Every channel is taken, so the table and the mixer grow together: 0 becomes 32, then 32
    // becomes 64. The first new index, old, goes to the caller.
    const size_t old = d.channelUsed.size();
    const size_t grown = std::max<size_t>(32, old * 2);
    Mix_AllocateChannels(static_cast<int>(grown));
    d.channelUsed.resize(grown, false);
    d.channelUsed[old] = true;
    return static_cast<int>(old);
}

void ReleaseChannel(int channel) {
    auto& d = Device();
    // A source that never played through the mixer still has channel -1, which the range check
    // ignores.
    if (channel >= 0 && static_cast<size_t>(channel) < d.channelUsed.size()) d.channelUsed[channel] = false;
}

using Clock = std::chrono::steady_clock;

}  // namespace

bool AudioDevice::Open(bool headless) {
    auto& d = Device();
    // The first attempt decides for all later calls, even if it failed, until Close resets the
    // state. A caller that wants headless must therefore call before the first clip is loaded.
    if (d.attempted) return d.open;
    d.attempted = true;
    // The dummy driver lets the mixer open and run without hardware. A driver already chosen in
    // the environment is kept.
    if ((headless || LooksHeadless()) && !std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("Audio: no audio device, sounds play silently: ") + SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning(std::string("Audio: the mixer did not open, sounds play silently: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Reads back the format in use, on which clip lengths and resampling depend.
    Mix_QuerySpec(&d.frequency, &d.format, &d.channels);
    Mix_AllocateChannels(32);
    d.channelUsed.assign(32, false);
    d.open = true;
    return true;
}

bool AudioDevice::IsOpen() { return Device().open; }

void AudioDevice::Close() {
    auto& d = Device();
    if (d.open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Clearing attempted as well lets a later Open try again.
    d = DeviceState{};
}

// ---------------------------------------------------------------------------------------------
// Clips

namespace detail {
struct ClipData {
    Mix_Chunk* chunk = nullptr;  // null in silent mode
    ~ClipData() {
        if (chunk) Mix_FreeChunk(chunk);
    }
};
}  // namespace detail

// Defined here because ClipData must be a complete type where it is deleted.
AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::FromBytes(std::string name, const std::vector<uint8_t>& bytes) {
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->data_ = std::make_unique<detail::ClipData>();
    if (AudioDevice::Open()) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            Log::Warning("Audio: clip " + clip->name_ + " does not decode: " + Mix_GetError());
            return nullptr;
        }
        auto& d = Device();
        const int bytesPerFrame = SDL_AUDIO_BITSIZE(d.format) / 8 * d.channels;
        // The chunk has already been converted to the device format, so the device's numbers
        // apply, not the file's. At 44100 Hz, 16-bit stereo, a frame is 4 bytes and 176400 bytes
        // last 1 second.
        clip->length_ = static_cast<float>(chunk->alen) / static_cast<float>(bytesPerFrame * d.frequency);
        clip->data_->chunk = chunk;
        return clip;
    }
    // Silent mode: only the length is needed.
    SDL_AudioSpec wavFormat;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wavFormat, &buffer, &length)) {
        Log::Warning("Audio: clip " + clip->name_ + " does not decode: " + SDL_GetError());
        return nullptr;
    }
    // No conversion took place here, so the length comes from the WAV's own format. The decoded
    // samples are freed again and the clip's chunk stays null.
    const int bytesPerFrame = SDL_AUDIO_BITSIZE(wavFormat.format) / 8 * wavFormat.channels;
    clip->length_ = bytesPerFrame > 0 && wavFormat.freq > 0
                        ? static_cast<float>(length) / static_cast<float>(bytesPerFrame * wavFormat.freq)
                        : 0.0f;
    SDL_FreeWAV(buffer);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view resourcePath) {
    auto bytes = Resources::LoadSoundBytes(resourcePath);
    if (!bytes) return nullptr;
    std::string name(resourcePath);
    // Keeps only the last part of the path: "ui/sounds/click" is named "click".
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    return FromBytes(std::move(name), *bytes);
}

// ---------------------------------------------------------------------------------------------
// Sources

struct AudioSource::Impl {
    int channel = -1;
    std::shared_ptr<AudioClip> playing;  // kept alive while the mixer reads it
    std::vector<uint8_t> pitched;        // reused between plays
    Mix_Chunk* pitchedChunk = nullptr;
    Clock::time_point silentEnd{};
    bool silentLoop = false;

    ~Impl() {
        if (pitchedChunk) Mix_FreeChunk(pitchedChunk);  // quick-loaded: frees only the header
    }

    // Speeds the 16-bit samples up or down by linear interpolation.
    Mix_Chunk* Resample(const Mix_Chunk& source, float pitch, int channels) {
        const auto* in = reinterpret_cast<const int16_t*>(source.abuf);
        const size_t inFrames = source.alen / (2 * channels);
        // The length shrinks as pitch rises: 101 frames give 50 at pitch 2 and 200 at pitch 0.5.
        // Counting from inFrames - 1 leaves a next frame to blend with.
        const size_t outFrames = inFrames > 1 ? static_cast<size_t>(static_cast<double>(inFrames - 1) / pitch) : inFrames;
        pitched.resize(outFrames * 2 * channels);
        auto* out = reinterpret_cast<int16_t*>(pitched.data());
        for (size_t i = 0; i < outFrames; ++i) {
            // At pitch 0.5, output frame 3 reads position 1.5: k is 1, k2 is 2 and f is 0.5, so
            // both input frames count half.
            const double src = static_cast<double>(i) * pitch;
            const size_t k = std::min(static_cast<size_t>(src), inFrames - 1);
            const size_t k2 = std::min(k + 1, inFrames - 1);
            const double f = src - static_cast<double>(k);
            for (int c = 0; c < channels; ++c) {
                out[i * channels + c] =
                    static_cast<int16_t>(in[k * channels + c] * (1 - f) + in[k2 * channels + c] * f);
            }
        }
        // The chunk points into pitched without copying it, and the resize may have moved that
        // buffer, so a new header is needed for each resample.
        if (pitchedChunk) Mix_FreeChunk(pitchedChunk);
        pitchedChunk = Mix_QuickLoad_RAW(pitched.data(), static_cast<Uint32>(pitched.size()));
        return pitchedChunk;
    }
};

AudioSource::AudioSource() : impl_(std::make_unique<Impl>()) {}

AudioSource::~AudioSource() {
    // Halts the channel before it is released to other sources and before Impl frees the samples
    // it may be reading.
    Stop();
    ReleaseChannel(impl_->channel);
}

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    // Applies at once to a sound that is playing. The mixer's full volume is 128, so 0.5 becomes
    // 64.
    if (impl_->channel >= 0 && AudioDevice::IsOpen()) Mix_Volume(impl_->channel, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

// Takes effect at the next Play, where the samples are resampled. The lower bound keeps the
// divisions by pitch away from zero.
void AudioSource::SetPitch(float p) { pitch_ = std::clamp(p, 0.1f, 3.0f); }

void AudioSource::Play() {
    if (!clip_) return;
    // Must come before Resample, which overwrites the buffer that the channel may still be
    // reading.
    Stop();
    impl_->playing = clip_;
    Mix_Chunk* chunk = clip_->data_ ? clip_->data_->chunk : nullptr;
    if (AudioDevice::IsOpen() && chunk) {
        if (impl_->channel < 0) impl_->channel = AcquireChannel();
        // Resample handles 16-bit samples only; in other formats the clip plays at its normal
        // pitch. Near pitch 1 the clip's own chunk is used without a copy.
        if (std::fabs(pitch_ - 1.0f) > 0.001f && SDL_AUDIO_BITSIZE(Device().format) == 16) {
            chunk = impl_->Resample(*chunk, pitch_, Device().channels);
        }
        Mix_Volume(impl_->channel, static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
        if (!chunk || Mix_PlayChannel(impl_->channel, chunk, loop_ ? -1 : 0) < 0) {
            Log::Warning("Audio: " + clip_->name() + " did not start: " + Mix_GetError());
            // Lets isPlaying report false after a failed start.
            impl_->playing.reset();
        }
        return;
    }
    impl_->silentLoop = loop_;
    // The silent clock follows pitch too: a 3 second clip at pitch 1.5 ends after 2 seconds.
    impl_->silentEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(clip_->length() / pitch_));
}

void AudioSource::Stop() {
    if (impl_->channel >= 0 && AudioDevice::IsOpen()) Mix_HaltChannel(impl_->channel);
    impl_->playing.reset();
}

bool AudioSource::isPlaying() const {
    // A set clip only means that Play was called without a Stop since. A sound that runs out
    // leaves it set, so the mixer or the silent clock decides below.
    if (!impl_->playing) return false;
    if (impl_->channel >= 0 && AudioDevice::IsOpen()) return Mix_Playing(impl_->channel) != 0;
    return impl_->silentLoop || Clock::now() < impl_->silentEnd;
}

void AudioSource::LoadFields(const Fields& fields) {
    // Fields that are absent keep their current values. Volume and pitch go through their setters
    // so that loaded values are clamped as well.
    if (fields.Has("clip")) SetClip(AudioClip::Load(fields.GetString("clip")));
    SetVolume(fields.GetFloat("volume", volume_));
    SetPitch(fields.GetFloat("pitch", pitch_));
    loop_ = fields.GetBool("loop", loop_);
    playOnAwake_ = fields.GetBool("playOnAwake", playOnAwake_);
}

void AudioSource::Awake() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

void RegisterAudioTypes() { TypeRegistry::Instance().RegisterComponent<AudioSource>("Engine.Audio.AudioSource"); }

}  // namespace engine
