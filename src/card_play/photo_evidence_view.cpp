/*
 * Runs the photo step of a played card: a live camera picture, a captured still to approve, its
 * upload, and the way back to the hand. Init binds the child objects and the buttons, and Activate
 * starts a chain of coroutines that asks for camera permission, opens the camera and shows the
 * preview. CapturePhoto and OnRetake move between the two button groups, with photoTexture holding
 * the still that awaits approval. OnUploadButton stores that still and records its key for the
 * card, while OnSkip leaves without either. The coroutines can outlive the view, so each one that
 * touches members after a wait tests a handle to the view first.
 */
#include "card_play/photo_evidence_view.h"

#include <fmt/format.h>

#include "engine/media/gallery.h"
#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "model/challenge_model.h"
#include "model/game_state_model.h"
#include "model/stored_settings_x.h"
#include "model/team_model.h"
#include "object_storage/object_storage_helper.h"
#include "screens/message_targets.h"
#include "screens/views_controller.h"
#include "server/connectivity.h"
#include "server/metric_events.h"

namespace kelvara::card_play {

namespace {
// Finds a child by path and wraps its component. A missing child is logged, while a child without
// the component gives an empty handle without any message, so users of these fields test Get()
// before use.
template <class T>
engine::Handle<T> At(engine::SceneObject& owner, std::string_view path) {
    auto* o = owner.Find(path);
    if (!o) engine::Log::Error("PhotoEvidenceView: no child \"" + std::string(path) + "\"");
    return engine::Handle<T>(o ? o->GetComponent<T>() : nullptr);
}

// Searches depth first: each child is tested before its own descendants, and a whole branch is
// searched before the next sibling. The root itself is not tested, and the result is null when
// nothing matches.
template <class T>
T* FirstBelow(engine::SceneObject& root) {
    for (auto& child : root.children()) {
        if (auto* t = child->GetComponent<T>()) return t;
        if (auto* t = FirstBelow<T>(*child)) return t;
    }
    return nullptr;
}

void ShowLoader() {
    if (auto* overlay = server::OverlayController::Instance()) overlay->ShowLoader();
}
void HideLoader() {
    if (auto* overlay = server::OverlayController::Instance()) overlay->HideLoader();
}

// A capture does not stop the camera, so the still needs pixels of its own instead of sharing the
// camera's texture. The copy starts as 0x0 and takes its size from SetPixels.
std::shared_ptr<engine::Texture2D> Copy(const engine::Texture2D& picture) {
    auto copy = engine::Texture2D::Create(0, 0);
    copy->SetPixels(picture.width(), picture.height(), picture.pixels());
    return copy;
}
}  // namespace

// Reads the device list on construction. ActivateCamera builds the query only after permission has
// been granted and then keeps it for later visits.
CameraDeviceQuery::CameraDeviceQuery() : devices_(engine::Camera::Devices()) {}

// These four come from the scene's serialized fields; the remaining controls are looked up by path
// in Init.
void PhotoEvidenceView::LoadFields(const engine::Fields& f) {
    CardScreen::LoadFields(f);
    previewRI = f.GetRef<engine::RawImage>("previewRI");
    previewAspectFitter = f.GetRef<engine::AspectRatioFitter>("previewAspectFitter");
    photoAspectFitter = f.GetRef<engine::AspectRatioFitter>("photoAspectFitter");
    switchIcon = f.GetRef<engine::Image>("switchIcon");
}

void PhotoEvidenceView::Init() {
    CardScreen::Init();
    auto& self = gameObject();
    stepFirstGroup = At<engine::CanvasGroup>(self, "Content/StepTakePhotoGroup");
    takeBtn = At<engine::Button>(self, "Content/StepTakePhotoGroup/PhotoButton");
    switchBtn = At<engine::Button>(self, "Content/StepTakePhotoGroup/SwitchCameraButton");
    skipBtn = At<engine::Button>(self, "Content/StepTakePhotoGroup/SkipButton");
    stepSecondGroup = At<engine::CanvasGroup>(self, "Content/StepUploadPhotoGroup");
    reTakePhotoBtn = At<engine::Button>(self, "Content/StepUploadPhotoGroup/ReTakePhotoButton");
    uploadBtn = At<engine::Button>(self, "Content/StepUploadPhotoGroup/UploadPhotoButton");
    toggle = At<engine::Toggle>(self, "Content/StepUploadPhotoGroup/Toggle");
    // The mask is found by type, not by path, and the still's image is the first RawImage beneath
    // it. Without a mask both handles stay empty, and the code that uses them skips its work.
    if (auto* mask = FirstBelow<engine::Mask>(self)) {
        photoMask = engine::Handle<engine::SceneObject>(&mask->gameObject());
        previewPhotoImage =
            engine::Handle<engine::RawImage>(FirstBelow<engine::RawImage>(mask->gameObject()));
    }

    // The callbacks capture a handle instead of this, so a click or a pause event that arrives
    // after the view is gone does nothing.
    engine::Handle<PhotoEvidenceView> me(this);
    auto click = [](engine::Handle<engine::Button>& b, std::function<void()> f) {
        if (auto* button = b.Get()) button->onClick += std::move(f);
    };
    click(takeBtn, [me] {
        if (me) me->CapturePhoto().Forget();
    });
    click(switchBtn, [me] {
        if (me) me->SwitchCamera().Forget();
    });
    click(reTakePhotoBtn, [me] {
        if (me) me->OnRetake();
    });
    click(skipBtn, [me] {
        if (me) me->OnSkip();
    });
    click(uploadBtn, [me] {
        if (me) me->OnUploadButton().Forget();
    });
    // Coming back from the background counts as regaining focus.
    pauseListener_ = engine::Application::PauseChanged().Add([me](bool paused) {
        if (me) me->OnApplicationFocus(!paused);
    });
}

void PhotoEvidenceView::OnDestroy() {
    // The pause event belongs to the application and outlives this view, so the listener has to be
    // taken off here. Zero stands for no listener.
    if (pauseListener_) engine::Application::PauseChanged().Remove(pauseListener_);
    pauseListener_ = 0;
    CardScreen::OnDestroy();
}

// Fades a group and switches its input at the safe end of the fade: off at once when it should
// stop catching touches, on only when the fade has completed. After a capture, for example, the
// first group goes dead immediately and the second reacts only after its full second, so neither
// takes taps during the cross-fade.
void PhotoEvidenceView::FadeGroup(engine::CanvasGroup* group, float to, float duration,
                                  bool catchTouchesAfter) {
    if (!group) return;
    engine::Handle<engine::CanvasGroup> h(group);
    if (!catchTouchesAfter) {
        group->blocksRaycasts = false;
        group->interactable = false;
    }
    auto t = engine::TweenFloat(
        &group->gameObject(), group, [h] { return h ? h->alpha : 0.f; },
        [h](float a) {
            if (h) h->alpha = a;
        },
        to, duration);
    if (catchTouchesAfter)
        t.OnComplete([h] {
            if (!h) return;
            h->blocksRaycasts = true;
            h->interactable = true;
        });
}

void PhotoEvidenceView::Activate() {
    CardScreen::Activate();
    ActivateAsyncSteps().Forget();
}

// Resets the screen to the capture step, then waits for the camera and for one more second before
// announcing the view as activated. The resets come before the first wait, so what an earlier
// visit left behind is gone before the camera starts.
engine::Task<> PhotoEvidenceView::ActivateAsyncSteps() {
    engine::Handle<PhotoEvidenceView> self(this);
    if (auto* first = stepFirstGroup.Get()) {
        first->gameObject().SetActive(true);
        first->alpha = 0;
        FadeGroup(first, 1, 1.0f, true);
    }
    if (auto* second = stepSecondGroup.Get()) {
        second->alpha = 0;
        second->blocksRaycasts = false;
        second->interactable = false;
    }
    if (auto* preview = previewRI.Get()) {
        preview->gameObject().SetActive(true);
        preview->SetEnabled(true);
    }
    // Undoes the 0.75 scale and the 175 offset that CapturePhoto leaves on the mask when a visit
    // ends without a retake.
    if (auto* mask = photoMask.Get()) {
        if (auto* image = mask->GetComponent<engine::Image>()) image->SetEnabled(false);
        mask->transform().SetLocalScale({1, 1, 1});
        mask->transform().SetLocalPosition({0, 0, 0});
    }
    // The views controller finishes this activation first: an answer that comes at once (no
    // camera at all) would otherwise switch to the hand inside it and be undone.
    co_await engine::NextFrame();
    if (!self) co_return;
    co_await ActivateCamera();
    if (!self) co_return;
    co_await engine::Delay(1.0);
    if (!self) co_return;
    // Left already (no permission, or skipped): the first-visit manual would show over the hand
    // and be used up there.
    if (IsShown())
        screens::ExecuteOnAppContext<screens::IViewActivateMessageTarget>(
            [this](screens::IViewActivateMessageTarget& target) { target.OnViewActivated(this); });
    if (auto* analytics = Services().analytics)
        analytics->LogEvent(server::KelvaraAnalyticsEventType::PHOTO_EVIDENCE_SCREEN);
    // A photo taken meanwhile stays shown for approval.
    if (auto* photo = previewPhotoImage.Get(); photo && !photoTexture) photo->SetEnabled(false);
}

// With a views controller, its current view decides; without one, being active in the hierarchy
// has to do.
bool PhotoEvidenceView::IsShown() const {
    if (auto* views = Services().views) return views->CurrentlyActiveView() == this;
    return gameObject().activeInHierarchy();
}

// Tests the answer that ActivateCamera stored and does not ask the system again. A refusal also
// switches to the hand, so a caller that gets false must stop its own work.
bool PhotoEvidenceView::CheckForPermission() {
    if (camera_permission) return true;
    engine::Log::Warning("User did not grant camera permissions.");
    ActivateHandView();
    return false;
}

void PhotoEvidenceView::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus || !gameObject().activeInHierarchy()) return;
    engine::Handle<PhotoEvidenceView> self(this);
    // The handle is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda before the coroutine
    // resumes.
    [](engine::Handle<PhotoEvidenceView> view) -> engine::Task<> {
        co_await engine::NextFrame();
        if (view) view->CheckForPermission();
    }(self)
                                                      .Forget();
}

// Opens the query's current device and returns true only when the camera exists and has a picture
// size. A missing query, no device, a failed open, or a view or camera lost during the wait all
// give false, so after true the caller may use camera_ directly.
engine::Task<bool> PhotoEvidenceView::StartCurrentCamera(int width, int height) {
    engine::Handle<PhotoEvidenceView> self(this);
    const auto* device = query_ ? query_->Current() : nullptr;
    if (!device) co_return false;
    camera_ = engine::Camera::Backend().Open(*device, width, height);
    if (!camera_) co_return false;
    camera_->Play();
    // A camera has a size once its first picture arrived.
    std::function<bool()> delivered = [self] {
        // A vanished view or camera also ends the wait, which would otherwise never finish; the
        // check after it tells these cases from a delivered picture.
        return !self || !self->camera_ || self->camera_->width() + self->camera_->height() > 0;
    };
    co_await engine::WaitUntil(delivered);
    if (!self || !camera_) co_return false;
    co_return true;
}

void PhotoEvidenceView::ShowPreview() {
    if (!camera_) return;
    if (auto* preview = previewRI.Get()) preview->SetTexture(camera_->texture());
    // Both sides are cast first because integer division would drop the fraction: 1280x720 must
    // give about 1.78, not 1. The height test avoids dividing by zero.
    if (auto* fitter = previewAspectFitter.Get(); fitter && camera_->height() > 0)
        fitter->aspectRatio = static_cast<float>(camera_->width()) / static_cast<float>(camera_->height());
}

// Permission comes first, since a refusal leaves the screen before any device is listed or opened.
engine::Task<> PhotoEvidenceView::ActivateCamera() {
    engine::Handle<PhotoEvidenceView> self(this);
    camera_permission = co_await engine::Camera::RequestUserAuthorization();
    if (!self) co_return;
    if (!CheckForPermission()) co_return;
    if (auto* preview = previewRI.Get()) preview->SetEnabled(true);
    if (auto* photo = previewPhotoImage.Get()) photo->SetEnabled(false);
    if (!query_) query_ = std::make_unique<CameraDeviceQuery>();
    // A camera that is still playing is kept; one stopped by OnDeactivated or OnSkip is opened
    // anew.
    if (!camera_ || !camera_->isPlaying()) {
        bool started = co_await StartCurrentCamera(engine::Application::screenWidth(),
                                                   engine::Application::screenHeight());
        if (!self) co_return;
        if (started) {
            engine::Log::Info(fmt::format("Started camera preview with resolution {}x{}", camera_->width(),
                                          camera_->height()));
            ShowPreview();
        }
    }
    // Grey matches SwitchCamera, which ignores the button when fewer than two cameras exist.
    if (auto* icon = switchIcon.Get())
        icon->SetColor(query_->Count() < 2 ? engine::Color{0.5f, 0.5f, 0.5f, 1} : engine::Color::white());
}

// Does nothing until the camera has a texture. Otherwise it freezes the current picture, shows it
// in place of the preview and cross-fades to the upload group. It has no wait inside, so all of
// this is set up in one go.
engine::Task<> PhotoEvidenceView::CapturePhoto() {
    if (!camera_ || !camera_->texture()) co_return;
    ShowLoader();
    photoTexture = Copy(*camera_->texture());
    engine::Log::Info(
        fmt::format("Captured photo with resolution {}x{}", photoTexture->width(), photoTexture->height()));
    if (auto* analytics = Services().analytics)
        analytics->LogEvent(server::KelvaraAnalyticsEventType::CAPTURE_PHOTO);

    if (auto* fitter = photoAspectFitter.Get(); fitter && photoTexture->height() > 0)
        fitter->aspectRatio =
            static_cast<float>(photoTexture->width()) / static_cast<float>(photoTexture->height());
    if (auto* photo = previewPhotoImage.Get()) {
        photo->SetTexture(photoTexture);
        photo->SetEnabled(true);
    }
    // Only the preview image is hidden; the camera keeps running, which is why OnRetake can bring
    // the live picture back without opening it again.
    if (auto* preview = previewRI.Get()) preview->SetEnabled(false);

    HideLoader();
    FadeGroup(stepFirstGroup.Get(), 0, 1.0f, false);
    if (auto* mask = photoMask.Get()) {
        mask->SetActive(true);
        if (auto* image = mask->GetComponent<engine::Image>()) image->SetEnabled(true);
        if (auto* m = mask->GetComponent<engine::Mask>()) m->SetEnabled(true);
        engine::TweenScale(mask->transform(), {0.75f, 0.75f, 1}, 1.0f).SetLink(mask);
        engine::TweenLocalPosition(mask->transform(), {0, 175, 0}, 1.0f).SetLink(mask);
    }
    FadeGroup(stepSecondGroup.Get(), 1, 1.0f, true);
    co_return;
}

// Stops the running camera before moving on, and calls Next before the start because
// StartCurrentCamera opens whatever device is current. The preview is refreshed only after a
// successful start, as the new camera has another texture and perhaps another aspect ratio.
engine::Task<> PhotoEvidenceView::SwitchCamera() {
    engine::Handle<PhotoEvidenceView> self(this);
    if (!query_ || query_->Count() < 2) co_return;
    StopCamera();
    query_->Next();
    bool started = co_await StartCurrentCamera(0, 0);
    if (!self || !started) co_return;
    ShowPreview();
}

// Reverses CapturePhoto: drops the still, shows the running camera again, swaps the groups back
// and returns the mask to full size.
void PhotoEvidenceView::OnRetake() {
    DestroyPhoto();
    if (auto* preview = previewRI.Get()) preview->SetEnabled(true);
    if (auto* photo = previewPhotoImage.Get()) photo->SetEnabled(false);
    FadeGroup(stepFirstGroup.Get(), 1, 1.0f, true);
    FadeGroup(stepSecondGroup.Get(), 0, 1.0f, false);
    if (auto* mask = photoMask.Get()) {
        // The mask's Image and Mask components stay enabled until the movement ends. The handle
        // covers the case that the object is gone by then.
        engine::Handle<engine::SceneObject> hm(mask);
        engine::TweenScale(mask->transform(), {1, 1, 1}, 1.0f).SetLink(mask);
        // Back where activation puts it: the world origin is the screen's corner here.
        engine::TweenLocalPosition(mask->transform(), {0, 0, 0}, 1.0f).SetLink(mask).OnComplete([hm] {
            if (!hm) return;
            if (auto* image = hm->GetComponent<engine::Image>()) image->SetEnabled(false);
            if (auto* m = hm->GetComponent<engine::Mask>()) m->SetEnabled(false);
        });
    }
}

void PhotoEvidenceView::OnSkip() {
    StopCamera();
    DestroyPhoto();
    ActivateHandView();
}

// Uploads the approved still, records its key for the card and returns to the hand. Without a
// still or a card in play the upload part is skipped, but the screen is left all the same.
engine::Task<> PhotoEvidenceView::OnUploadButton() {
    engine::Handle<PhotoEvidenceView> self(this);
    ShowLoader();
    // The loader blocks touches only once it is drawn: a second tap would upload the photo again.
    if (auto* second = stepSecondGroup.Get()) {
        second->blocksRaycasts = false;
        second->interactable = false;
    }
    auto services = Services();
    auto state = CardInPlay();
    if (photoTexture && state) {
        // One timestamp serves both the gallery file name, as ticks, and the storage key.
        auto now = engine::WallClock::Current().NowLocal();
        std::string name = std::to_string(dravel::ObjectStorageHelper::ToTicks(now));
        std::vector<std::uint8_t> jpeg = photoTexture->EncodeToJPG();
        // The ids stay 0 when there is no challenge or team, and the key is still built from them.
        int challengeId = 0, teamId = 0;
        if (services.gameState) {
            if (services.gameState->ChallengeModel) challengeId = services.gameState->ChallengeModel->Id;
            if (auto team = services.gameState->GetUserTeam()) teamId = team->Id;
        }
        std::string systemName = state->Card ? state->Card->SystemName : std::string();
        std::string photosPath = services.photosPath ? services.photosPath() : std::string();
        std::string key = dravel::ObjectStorageHelper::GetEvidencePhotoKey(photosPath, challengeId, teamId,
                                                                           systemName, now);
        lastKey_ = key;
        // Stays false without an object storage, so no key is recorded in that case either.
        bool uploaded = false;
        if (services.objectStorage) {
            auto put = services.objectStorage->PutObject(jpeg, key);
            uploaded = co_await put;
        }
        if (!self) co_return;
        // The key is saved only after the upload succeeded, so the card is not given a key to a
        // picture that was not stored.
        if (uploaded && services.gameState) {
            auto save = services.gameState->SavePhotoUrl(state->Id, key);
            co_await save;
            if (!self) co_return;
        }
        if (model::StoredSettingsX::GetBool("photo_evidence_remote_save"))
            state->PhotoEvidencePermissionToShare = true;
        // The gallery copy depends on the player's setting alone, not on the upload result.
        if (model::StoredSettingsX::GetBool("photo_evidence_local_save")) WritePhotoToGallery(jpeg, name);
    }
    HideLoader();
    ActivateHandView();
    DestroyPhoto();
}

// Without write permission this returns quietly and does not ask for it. The name comes without an
// extension; .jpg is added here to suit the JPEG bytes.
void PhotoEvidenceView::WritePhotoToGallery(std::span<const std::uint8_t> encodedBuffer,
                                            const std::string& name) {
    if (!engine::PhotoGallery::HasWritePermission()) return;
    engine::PhotoGallery::SaveImage(encodedBuffer, kAlbum, name + ".jpg");
}

// Releases the camera whichever way the screen is left. The camera_ object remains, so
// ActivateCamera checks isPlaying and not just whether it exists.
void PhotoEvidenceView::OnDeactivated() {
    CardScreen::OnDeactivated();
    if (camera_ && camera_->isPlaying()) camera_->Stop();
}

// Drops both references to the still, the member and the one in the image. An empty photoTexture
// also tells ActivateAsyncSteps that no photo is awaiting approval.
void PhotoEvidenceView::DestroyPhoto() {
    photoTexture.reset();
    if (auto* photo = previewPhotoImage.Get()) photo->SetTexture(nullptr);
}

void PhotoEvidenceView::StopCamera() {
    if (camera_) camera_->Stop();
}

}  // namespace kelvara::card_play
