/*
 * Serves camera pictures from a replaceable backend held in one shared slot, which starts out with
 * a backend that has no devices. The image-file backend decodes all its files when a device is
 * opened and hands them to a texture object, which picks the current image from the engine clock
 * whenever it is asked, so no timer or thread is involved. Permission has to be requested and
 * granted before a device opens, and Play has to be called before there is a picture.
 */
#include "engine/media/camera.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/services/log.h"
#include "engine/time/time.h"

namespace engine {

namespace {

// One RGBA8 pixel as 0xAARRGGBB.
std::uint32_t Argb(const std::uint8_t* p) {
    // Each byte is widened to 32 bits before shifting, because a plain byte would become a signed
    // int and 0x80 or more shifted by 24 would not fit it. Bytes 11 22 33 FF (hex) become
    // 0xFF112233.
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Stands in when no backend is set, so Backend() has an object to dereference and callers need no
// null check.
class NoCameraBackend : public CameraBackend {
public:
    std::vector<CameraDevice> Devices() override { return {}; }
    Task<bool> RequestPermission() override { co_return false; }
    bool HasPermission() const override { return false; }
    std::unique_ptr<CameraTexture> Open(const CameraDevice&, int, int) override { return nullptr; }
};

// The slot is built on first use, so code that runs during static initialisation can already reach
// it.
std::shared_ptr<CameraBackend>& BackendSlot() {
    static std::shared_ptr<CameraBackend> backend = std::make_shared<NoCameraBackend>();
    return backend;
}

// Null means either an unreadable file or bytes that do not decode; the caller treats both alike.
std::shared_ptr<Texture2D> DecodeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Texture2D::Decode(bytes);
}

class ImageFileCameraTexture : public CameraTexture {
public:
    ImageFileCameraTexture(std::vector<std::shared_ptr<Texture2D>> frames,
                           ImageFileCameraBackend::Options options)
        : frames_(std::move(frames)), options_(options) {}

    void Play() override {
        // A repeated Play must not reset the start time, or the sequence would jump back to the
        // first image. Play after Stop does restart it.
        if (playing_) return;
        playing_ = true;
        playStart_ = Time::unscaledTime();
    }
    // playStart_ stays set, which is what lets Current() still return a picture after Stop.
    void Stop() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }

    int width() const override {
        auto t = Current();
        return t ? t->width() : 0;
    }
    int height() const override {
        auto t = Current();
        return t ? t->height() : 0;
    }
    bool videoVerticallyMirrored() const override { return options_.verticallyMirrored; }
    int videoRotationAngle() const override { return options_.rotationAngle; }

    std::shared_ptr<Texture2D> texture() const override { return Current(); }

    bool GetPixels32(std::vector<std::uint32_t>& argb) const override {
        auto t = Current();
        // The fit must be exact. With files of different sizes the current image can change after
        // the caller read width() and height(), and the copy is then refused.
        if (!t || argb.size() != static_cast<size_t>(t->width()) * static_cast<size_t>(t->height()))
            return false;
        const auto& px = t->pixels();
        for (size_t i = 0; i < argb.size(); ++i) {
            argb[i] = Argb(&px[i * 4]);
        }
        return true;
    }

private:
    // Like a real device, a stopped camera keeps its last size, and a camera never started has none.
    std::shared_ptr<Texture2D> Current() const {
        if (frames_.empty() || (!playing_ && !everPlayed())) return nullptr;
        size_t index = 0;
        if (options_.secondsPerImage > 0 && frames_.size() > 1) {
            double elapsed = Time::unscaledTime() - playStart_;
            // With 2 seconds an image and 3 images, 7 seconds elapsed gives floor(3.5) = 3, and 3
            // % 3 = 0, the first image again. Negative elapsed time is raised to 0 because
            // converting a negative double to size_t is undefined.
            index = static_cast<size_t>(std::floor(std::max(0.0, elapsed) / options_.secondsPerImage)) %
                    frames_.size();
        }
        return frames_[index];
    }
    bool everPlayed() const { return playStart_ >= 0; }

    std::vector<std::shared_ptr<Texture2D>> frames_;
    ImageFileCameraBackend::Options options_;
    bool playing_ = false;
    // Negative means never played; everPlayed() relies on it.
    double playStart_ = -1;
};

}  // namespace

void Camera::SetBackend(std::shared_ptr<CameraBackend> backend) {
    BackendSlot() = backend ? std::move(backend) : std::make_shared<NoCameraBackend>();
}

// The reference does not keep the backend alive. SetBackend drops the slot's share, so fetch it
// again instead of storing it.
CameraBackend& Camera::Backend() {
    return *BackendSlot();
}

ImageFileCameraBackend::ImageFileCameraBackend(std::vector<std::filesystem::path> images)
    : ImageFileCameraBackend(std::move(images), Options{}) {}

ImageFileCameraBackend::ImageFileCameraBackend(std::vector<std::filesystem::path> images, Options options)
    : images_(std::move(images)), options_(options) {}

std::vector<CameraDevice> ImageFileCameraBackend::Devices() {
    return {CameraDevice{kDeviceName, options_.frontFacing}};
}

Task<bool> ImageFileCameraBackend::RequestPermission() {
    // Only an unanswered request waits. answered_ is set after the delay, so HasPermission() stays
    // false meanwhile, and the backend must outlive the suspended task.
    if (!answered_ && options_.permissionAnswerSeconds > 0) co_await Delay(options_.permissionAnswerSeconds);
    answered_ = true;
    co_return options_.grantPermission;
}

std::unique_ptr<CameraTexture> ImageFileCameraBackend::Open(const CameraDevice& device, int, int) {
    // The requested size is ignored: images play at their own size.
    if (device.name != kDeviceName || !HasPermission()) return nullptr;
    std::vector<std::shared_ptr<Texture2D>> frames;
    for (const auto& path : images_) {
        auto t = DecodeFile(path);
        if (!t) {
            Log::Warning("Camera: cannot read the image " + path.string());
            // One bad file does not stop the others. If none can be read, the caller still gets a
            // texture object, whose size stays 0 x 0.
            continue;
        }
        frames.push_back(std::move(t));
    }
    return std::make_unique<ImageFileCameraTexture>(std::move(frames), options_);
}

std::vector<std::uint32_t> ToArgb32(const Texture2D& texture) {
    std::vector<std::uint32_t> out(static_cast<size_t>(texture.width()) *
                                   static_cast<size_t>(texture.height()));
    const auto& px = texture.pixels();
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = Argb(&px[i * 4]);
    }
    return out;
}

}  // namespace engine
