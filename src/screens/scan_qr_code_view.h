#pragma once
// ScanQRCodeView: shows the camera picture and reads the challenge code from a QR code whose
// text starts with the keyword; the code goes to the code-input screen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/camera.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "screens/onboarding_services.h"

namespace engine {
class AspectRatioFitter;
class RawImage;
class SceneObject;
}  // namespace engine

namespace kelvara::screens {

class ScanQRCodeView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ScanQRCodeView";
    static constexpr double kFirstScanSeconds = 1.0;
    static constexpr double kScanIntervalSeconds = 0.3;

    engine::Handle<engine::RawImage> rawImageBackground;
    engine::Handle<engine::AspectRatioFitter> aspectRatioFitter;
    engine::Handle<engine::SceneObject> scanZone;
    bool noFrontFacing = false;
    std::string qrCodeKeyword = "kelvara#";
    bool isCamAvailable = false;

    void Init() override;
    void OnActivated() override;
    void Deactivate() override;
    void LoadFields(const engine::Fields& fields) override;

    // The camera set-up of Init (awaitable for tests).
    engine::Task<> InitCamera();
    // One scan of the current picture.
    void Scan();

    engine::CameraTexture* camera() const { return camera_.get(); }
    bool IsScanning() const { return scanning_; }
    engine::Vector3 pictureScale() const { return scale_; }
    float pictureRotation() const { return rotation_; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    engine::Task<> ScanLoop(int generation);
    void StopScanning();
    void ApplyCorrection();

    std::unique_ptr<engine::CameraTexture> camera_;
    std::vector<std::uint32_t> buffer_;
    int bufferWidth_ = 0, bufferHeight_ = 0;
    engine::Vector3 scale_{1, 1, 1};
    float rotation_ = 0;
    bool scanning_ = false;
    int scanGeneration_ = 0;
};

}  // namespace kelvara::screens
