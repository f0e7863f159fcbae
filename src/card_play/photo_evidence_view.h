#pragma once
// PhotoEvidenceView: after a card has been reported played, the player may prove it with a
// photo: live camera preview, capture, approve (or retake), upload to the object store under
// the evidence key, and tell the game server where it lies. Skipping sends nothing.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "card_play/card_play_view.h"
#include "engine/media/camera.h"
#include "engine/media/image.h"

namespace engine {
class AspectRatioFitter;
class CanvasGroup;
class Image;
class Mask;
class RawImage;
class Toggle;
}  // namespace engine

namespace kelvara::card_play {

// The generic camera devices with a current one and a step to the next.
class CameraDeviceQuery {
public:
    CameraDeviceQuery();
    size_t Count() const { return devices_.size(); }
    const engine::CameraDevice* Current() const { return devices_.empty() ? nullptr : &devices_[index_]; }
    void Next() {
        if (!devices_.empty()) index_ = (index_ + 1) % devices_.size();
    }

private:
    std::vector<engine::CameraDevice> devices_;
    size_t index_ = 0;
};

class PhotoEvidenceView : public CardScreen {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.PhotoEvidenceView";
    static constexpr const char* kAlbum = "Kelvara";

    engine::Handle<engine::Button> takeBtn;
    engine::Handle<engine::Button> switchBtn;
    engine::Handle<engine::Button> skipBtn;
    engine::Handle<engine::Button> reTakePhotoBtn;
    engine::Handle<engine::Button> uploadBtn;
    engine::Handle<engine::Toggle> toggle;
    engine::Handle<engine::CanvasGroup> stepFirstGroup;
    engine::Handle<engine::CanvasGroup> stepSecondGroup;
    engine::Handle<engine::SceneObject> photoMask;
    engine::Handle<engine::RawImage> previewRI;
    engine::Handle<engine::AspectRatioFitter> previewAspectFitter;
    engine::Handle<engine::RawImage> previewPhotoImage;
    engine::Handle<engine::AspectRatioFitter> photoAspectFitter;
    engine::Handle<engine::Image> switchIcon;
    std::shared_ptr<engine::Texture2D> photoTexture;
    bool camera_permission = false;

    void Init() override;
    void Activate() override;
    void OnDeactivated() override;
    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnDestroy() override;

public:
    engine::Task<> ActivateAsyncSteps();
    engine::Task<> ActivateCamera();
    // False (and back to the hand) without permission.
    bool CheckForPermission();
    engine::Task<> CapturePhoto();
    engine::Task<> SwitchCamera();
    void OnRetake();
    void OnSkip();
    engine::Task<> OnUploadButton();
    void WritePhotoToGallery(std::span<const std::uint8_t> encodedBuffer, const std::string& name);
    // The app came back to the foreground while the screen is shown.
    void OnApplicationFocus(bool hasFocus);

    engine::CameraTexture* CurrentCamera() const { return camera_.get(); }
    CameraDeviceQuery* query() const { return query_.get(); }
    // The key of the last upload (empty before one).
    const std::string& lastPhotoKey() const { return lastKey_; }

private:
    // Still the screen shown (the views controller's current one).
    bool IsShown() const;
    engine::Task<bool> StartCurrentCamera(int width, int height);
    void ShowPreview();
    void FadeGroup(engine::CanvasGroup* group, float to, float duration, bool catchTouchesAfter);
    void DestroyPhoto();
    void StopCamera();

    std::unique_ptr<CameraDeviceQuery> query_;
    std::unique_ptr<engine::CameraTexture> camera_;
    std::string lastKey_;
    int pauseListener_ = 0;
};

}  // namespace kelvara::card_play
