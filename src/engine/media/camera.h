#pragma once
// Camera devices behind one interface. A backend lists the devices, answers the permission
// question and opens a picture source on a device. The default backend has no devices; the
// image-file backend plays image files as the camera picture (tests, `--camera-image`).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/media/image.h"

namespace engine {

struct CameraDevice {
    std::string name;
    bool isFrontFacing = false;
};

// A running camera picture. The size is 0 x 0 until the camera has delivered its first
// picture after Play, as with real devices, so callers wait for width + height > 0.
class CameraTexture {
public:
    virtual ~CameraTexture() = default;

    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool isPlaying() const = 0;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // How the picture must be corrected to appear upright on screen.
    virtual bool videoVerticallyMirrored() const = 0;
    virtual int videoRotationAngle() const = 0;  // degrees, clockwise

    // The picture to draw (none before the first picture).
    virtual std::shared_ptr<Texture2D> texture() const = 0;
    // Copies the current picture as 32-bit ARGB values (0xAARRGGBB), rows top to bottom, into
    // `argb`, which must hold width() * height() values. False when there is no picture yet
    // or the buffer does not fit.
    virtual bool GetPixels32(std::vector<std::uint32_t>& argb) const = 0;
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual std::vector<CameraDevice> Devices() = 0;
    // Asks the user; resolves with the answer.
    virtual Task<bool> RequestPermission() = 0;
    virtual bool HasPermission() const = 0;
    // None when the device is unknown or cannot be opened.
    virtual std::unique_ptr<CameraTexture> Open(const CameraDevice& device, int requestedWidth,
                                                int requestedHeight) = 0;
};

// The platform's camera: the backend in use (by default one without devices).
class Camera {
public:
    static void SetBackend(std::shared_ptr<CameraBackend> backend);
    static CameraBackend& Backend();

    static std::vector<CameraDevice> Devices() { return Backend().Devices(); }
    static Task<bool> RequestUserAuthorization() { return Backend().RequestPermission(); }
    static bool HasUserAuthorization() { return Backend().HasPermission(); }
};

// Plays image files as the picture of one back-facing device named "File Camera".
class ImageFileCameraBackend : public CameraBackend {
public:
    struct Options {
        bool grantPermission = true;
        double permissionAnswerSeconds = 0;  // engine time until the user "answers"
        bool frontFacing = false;
        bool verticallyMirrored = false;
        int rotationAngle = 0;
        // With several files: the picture moves to the next one after this much engine time
        // (0: the first file only).
        double secondsPerImage = 0;
    };

    explicit ImageFileCameraBackend(std::vector<std::filesystem::path> images);
    ImageFileCameraBackend(std::vector<std::filesystem::path> images, Options options);

    static constexpr const char* kDeviceName = "File Camera";

    std::vector<CameraDevice> Devices() override;
    Task<bool> RequestPermission() override;
    bool HasPermission() const override { return answered_ && options_.grantPermission; }
    std::unique_ptr<CameraTexture> Open(const CameraDevice& device, int requestedWidth,
                                        int requestedHeight) override;

private:
    std::vector<std::filesystem::path> images_;
    Options options_;
    bool answered_ = false;
};

// Turns a picture into 32-bit ARGB values (0xAARRGGBB), rows top to bottom.
std::vector<std::uint32_t> ToArgb32(const Texture2D& texture);

}  // namespace engine
