/*
 * Opens a camera, shows its picture and polls it for a QR code that starts with a keyword, then
 * hands the rest of the text to the code-input view. InitCamera must have opened a camera before
 * OnActivated can start the loop, and ScanLoop then calls Scan at fixed intervals. The first Scan
 * that finds a picture size allocates the pixel buffer and sets isCamAvailable, which Update waits
 * for before it touches the layout. StopScanning raises the generation number, which ends a loop
 * that is still waiting.
 */
#include "screens/scan_qr_code_view.h"

#include "engine/media/qr_decoder.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "screens/code_input_view.h"
#include "screens/views_controller.h"

namespace kelvara::screens {

void ScanQRCodeView::LoadFields(const engine::Fields& f) {
    OnboardingView::LoadFields(f);
    rawImageBackground = f.GetRef<engine::RawImage>("rawImageBackground");
    aspectRatioFitter = f.GetRef<engine::AspectRatioFitter>("aspectRatioFitter");
    scanZone = f.GetRef("scanZone");
    noFrontFacing = f.GetBool("noFrontFacing", noFrontFacing);
    qrCodeKeyword = f.GetString("qrCodeKeyword", qrCodeKeyword);
}

void ScanQRCodeView::Init() {
    InitCamera().Forget();
}

engine::Task<> ScanQRCodeView::InitCamera() {
    engine::Handle<ScanQRCodeView> self(this);
    bool granted = co_await engine::Camera::RequestUserAuthorization();
    // The permission request can outlast the view, so the handle is checked before a member is
    // used again.
    if (!self) co_return;
    if (!granted) {
        engine::Log::Info("ScanQRCodeView: no permission to use the camera");
        co_return;
    }
    // Opens only the first device that passes the filter. Without a scanZone the requested size
    // stays 0 x 0.
    for (const auto& device : engine::Camera::Devices()) {
        if (noFrontFacing && device.isFrontFacing) continue;
        int width = 0, height = 0;
        if (scanZone) {
            auto size = scanZone->transform().rect().size();
            width = static_cast<int>(size.x);
            height = static_cast<int>(size.y);
        }
        camera_ = engine::Camera::Backend().Open(device, width, height);
        break;
    }
    if (!camera_) engine::Log::Info("ScanQRCodeView: no camera to scan with");
}

void ScanQRCodeView::OnActivated() {
    OnboardingView::OnActivated();
    if (!camera_) return;
    camera_->Play();
    scanning_ = true;
    // The raised number makes a loop from an earlier activation stop at its next check: if that
    // one holds 3 and this one gets 4, only 4 goes on.
    ScanLoop(++scanGeneration_).Forget();
}

void ScanQRCodeView::Deactivate() {
    if (camera_) camera_->Stop();
    StopScanning();
    OnboardingView::Deactivate();
}

void ScanQRCodeView::OnDestroy() {
    StopScanning();
}

void ScanQRCodeView::StopScanning() {
    scanning_ = false;
    ++scanGeneration_;
}

engine::Task<> ScanQRCodeView::ScanLoop(int generation) {
    engine::Handle<ScanQRCodeView> self(this);
    co_await engine::Delay(kFirstScanSeconds);
    while (self && generation == scanGeneration_) {
        Scan();
        // Scan may have found the code and switched views, so both conditions are checked again
        // before another wait.
        if (!self || generation != scanGeneration_) break;
        co_await engine::Delay(kScanIntervalSeconds);
    }
}

void ScanQRCodeView::ApplyCorrection() {
    if (!camera_) return;
    scale_ = camera_->videoVerticallyMirrored() ? engine::Vector3{1, -1, 1} : engine::Vector3{1, 1, 1};
    // The picture is turned against the reported angle: 90 gives -90.
    rotation_ = -static_cast<float>(camera_->videoRotationAngle());
}

void ScanQRCodeView::Update() {
    if (!isCamAvailable || !camera_) return;
    int w = camera_->width(), h = camera_->height();
    // The height can still be 0 here, and dividing by it would give a useless ratio.
    if (aspectRatioFitter && h > 0)
        aspectRatioFitter->aspectRatio = static_cast<float>(w) / static_cast<float>(h);
    ApplyCorrection();
    if (rawImageBackground) {
        // A camera may hand out a new picture object; the screen always shows the current one.
        if (auto t = camera_->texture(); t && t != rawImageBackground->texture())
            rawImageBackground->SetTexture(t);
        auto& rt = rawImageBackground->transform();
        rt.SetLocalScale(scale_);
        rt.SetLocalRotation(rotation_);
    }
}

void ScanQRCodeView::Scan() {
    if (!camera_) return;
    // An empty buffer marks the first scan. Until the camera reports a size the method returns
    // here, and the next round of the loop tries again.
    if (buffer_.empty()) {
        int w = camera_->width(), h = camera_->height();
        if (w + h <= 0) return;
        if (rawImageBackground) {
            rawImageBackground->SetTexture(camera_->texture());
            rawImageBackground->SetColor(engine::Color::white());  // dark until there is a picture
        }
        isCamAvailable = true;
        bufferWidth_ = w;
        bufferHeight_ = h;
        // One 32-bit element per pixel: 640 x 480 gives 307200. The casts come before the
        // multiplication, so the product is not limited to int.
        buffer_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        ApplyCorrection();
    }
    if (!CachedSceneObject().activeInHierarchy() || !isCamAvailable) return;
    // A camera that changed its picture size gets a buffer of the new size.
    if (camera_->width() != bufferWidth_ || camera_->height() != bufferHeight_) {
        bufferWidth_ = camera_->width();
        bufferHeight_ = camera_->height();
        buffer_.assign(static_cast<size_t>(bufferWidth_) * static_cast<size_t>(bufferHeight_), 0);
    }
    if (!camera_->GetPixels32(buffer_)) return;
    std::optional<engine::QrResult> result;
    try {
        result = engine::QrCodeReader().Decode(buffer_, bufferWidth_, bufferHeight_);
    } catch (const std::exception& e) {
        // A decoder exception costs just this scan; the loop goes on with the next picture.
        engine::Log::Warning(e.what());
        return;
    }
    if (!result || !result->text.starts_with(qrCodeKeyword)) return;
    // With the default keyword, the text kelvara#AB12 gives AB12.
    std::string code = result->text.substr(qrCodeKeyword.size());
    auto* views = Services().views;
    if (auto* codeInput = views ? views->GetView<CodeInputView>() : nullptr)
        codeInput->SetCodeInputText(code);
    // Raises the generation before the switch, so the ScanLoop that called this ends instead of
    // scanning again.
    StopScanning();
    if (views) views->Activate<CodeInputView>();
}

}  // namespace kelvara::screens
