/*
 * Drives the photo screen through taking, retaking, uploading and skipping, with a camera that
 * serves one picture and a card already in play. Tests press buttons, let virtual time run with
 * Seconds() for the animations, and use Pump() where an answer arrives on real time. Results are
 * then read from the view, the card, the disk and a fresh read of the server's record. The view
 * clearing photoTexture is the sign that an upload attempt has ended, whether or not it succeeded.
 */
#include <cstdlib>
#include <filesystem>

#include "card_play/photo_evidence_view.h"
#include "engine/input/event_system.h"
#include "engine/render/graphic.h"
#include "engine/scene/component.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/image.h"
#include "http_test_support.h"
#include "model/challenge_model.h"
#include "model/stored_settings_x.h"
#include "model/team_model.h"
#include "object_storage/object_storage_helper.h"
#include "screens/message_targets.h"
#include "screens_fixture.h"

namespace kelvara::card_play::testing {
namespace {

// Where the photo screen goes back to.
class HandView : public screens::BaseView {};

// Stands in for the notification controller on the context's object: the screens it is told of.
class ActivationNotices : public engine::Component, public screens::IViewActivateMessageTarget {
public:
    void OnViewActivated(screens::BaseView* view) override {
        if (view) seen.push_back(screens::ExactTypeName(*view));
    }
    std::vector<std::string> seen;
};

class PhotoEvidenceViewTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        // Settings live in the test's own folder and start empty, so a test that stores nothing
        // runs with both photo settings unset.
        engine::StoredSettings::SetFile(dir_ / "settings.json");
        engine::StoredSettings::DeleteAll();
        setenv("XDG_PICTURES_DIR", (dir_ / "Pictures").c_str(), 1);
        // Has to exist before Load(), which creates the views controller and lets it set up the
        // screens.
        engine::SceneObject::Create("HandView", canvas)->AddComponent<HandView>();
        Load<PhotoEvidenceView>();
        view = View<PhotoEvidenceView>();
        ASSERT_NE(nullptr, view);
        // The controller's object exists only after Load(), so the listener is added here.
        notices = views->gameObject().AddComponent<ActivationNotices>();
        card = PlayCard([](const model::CardModel&) { return true; });
        // The double space is deliberate input: the photo key is expected to contain
        // "Walkthestairs", with all spaces removed.
        card->Card->SystemName = "Walk the  stairs";
    }
    void TearDown() override {
        unsetenv("XDG_PICTURES_DIR");
        engine::StoredSettings::DeleteAll();
        CardScreensTest::TearDown();
    }
    void Open() {
        views->Activate<PhotoEvidenceView>();
        Seconds(2.5);
    }
    // A missing group gives -1, which matches neither of the expected values 0 and 1.
    float Alpha(const engine::Handle<engine::CanvasGroup>& g) { return g ? g->alpha : -1; }
    // Sends a touch through the event system at the button's centre, the midpoint of the opposite
    // corners 0 and 2. Unlike Press(), it reaches the button only if nothing else lies on top. The
    // frame afterwards lets the screen react.
    void Tap(const engine::Handle<engine::Button>& b) {
        auto c = b->transform().WorldCorners();
        engine::Vector2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        engine::EventSystem::Instance().PointerDown(centre);
        engine::EventSystem::Instance().PointerUp(centre);
        Frame();
    }

    PhotoEvidenceView* view = nullptr;
    ActivationNotices* notices = nullptr;
    std::shared_ptr<model::CardState> card;
};

TEST_F(PhotoEvidenceViewTest, CaptureRetakeAndUploadWithTheStoredSettings) {
    // These two settings lead to the last checks of this test: the share permission on the card
    // and the copy in the gallery. SettingsOffKeepTheGalleryEmpty leaves both unset and expects
    // neither.
    model::StoredSettingsX::SetBool("photo_evidence_remote_save", true);
    model::StoredSettingsX::SetBool("photo_evidence_local_save", true);
    Open();
    auto* camera = view->CurrentCamera();
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->isPlaying());
    EXPECT_FLOAT_EQ(1, Alpha(view->stepFirstGroup));
    EXPECT_EQ(std::vector<std::string>{"PhotoEvidenceView"}, notices->seen);
    // One camera: the switch icon is grey and switching changes nothing.
    EXPECT_FLOAT_EQ(0.5f, view->switchIcon->color().r);
    view->switchBtn->Press();
    Seconds(0.5);
    EXPECT_EQ(camera, view->CurrentCamera());
    // A touch on the photo button reaches it (nothing of the second step lies over it).
    auto c = view->takeBtn->transform().WorldCorners();
    engine::Vector2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    EXPECT_EQ(&view->takeBtn->gameObject(), engine::EventSystem::Instance().RaycastTop(centre))
        << engine::EventSystem::Instance().RaycastTop(centre)->Path();

    view->takeBtn->Press();
    // Seconds() rounds to whole frames of 0.125 s: 1.2 / 0.125 + 0.5 is 10.1, so 10 frames or 1.25
    // s pass.
    Seconds(1.2);
    ASSERT_TRUE(view->photoTexture);
    // The fixture's camera picture is 64 x 48, so the photo has kept the camera's width.
    EXPECT_EQ(64, view->photoTexture->width());
    EXPECT_FLOAT_EQ(0, Alpha(view->stepFirstGroup));
    EXPECT_FLOAT_EQ(1, Alpha(view->stepSecondGroup));
    EXPECT_FLOAT_EQ(0.75f, view->photoMask->transform().localScale().x);
    EXPECT_FALSE(view->previewRI->enabled());

    // Retake: the live preview again, from the same running camera.
    view->reTakePhotoBtn->Press();
    Seconds(1.2);
    EXPECT_FALSE(view->photoTexture);
    EXPECT_TRUE(view->previewRI->enabled());
    EXPECT_EQ(camera, view->CurrentCamera());
    EXPECT_TRUE(camera->isPlaying());
    EXPECT_FLOAT_EQ(1, Alpha(view->stepFirstGroup));
    // The mask is back where activation put it.
    EXPECT_FLOAT_EQ(1, view->photoMask->transform().localScale().x);
    EXPECT_NEAR(0, view->photoMask->transform().localPosition().x, 0.5);
    EXPECT_NEAR(0, view->photoMask->transform().localPosition().y, 0.5);

    view->takeBtn->Press();
    Seconds(1.2);
    // The wall clock is virtual and moves only with frames. No frame runs between this line and
    // the press, so the ticks in the key can be predicted exactly.
    auto now = engine::WallClock::Current().NowLocal();
    view->uploadBtn->Press();  // no object store in this test: the upload fails
    ASSERT_TRUE(Pump([&] { return !view->photoTexture; }));
    int team = gameState->GetUserTeam()->Id;
    std::string ticks = std::to_string(dravel::ObjectStorageHelper::ToTicks(now));
    // The key is the configured photos path, challenge id, team id, card name without spaces, and
    // the ticks as file name.
    EXPECT_EQ("UserGenerated/Photos/" + std::to_string(gameState->ChallengeModel->Id) + "/" +
                  std::to_string(team) + "/Walkthestairs/" + ticks + ".jpg",
              view->lastPhotoKey());
    // Without an upload no URL reaches the server, but the settings still apply.
    EXPECT_EQ("", ServerCard(card->Id)->PhotoUrl);
    EXPECT_EQ(std::optional<bool>(true), card->PhotoEvidencePermissionToShare);
    // The gallery copy carries the same ticks as the key, which ties it to this upload.
    auto copy = dir_ / "Pictures" / "Kelvara" / (ticks + ".jpg");
    ASSERT_TRUE(std::filesystem::exists(copy));
    // Decoding shows that the copy is a readable image and not just an existing file.
    EXPECT_TRUE(engine::Texture2D::Decode([&] {
        std::ifstream in(copy, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }()));
}

TEST_F(PhotoEvidenceViewTest, SettingsOffKeepTheGalleryEmpty) {
    Open();
    view->takeBtn->Press();
    Seconds(1.2);
    view->uploadBtn->Press();
    ASSERT_TRUE(Pump([&] { return !view->photoTexture; }));
    // The permission stays unset, which is different from a stored false.
    EXPECT_FALSE(card->PhotoEvidencePermissionToShare.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Pictures" / "Kelvara"));
}

TEST_F(PhotoEvidenceViewTest, WithoutCameraPermissionBackToTheHand) {
    // Replaces the granting backend from SetUp. It must happen before Open(), because the
    // activation asks for the permission.
    SetCamera(false);
    engine::LogCapture log;
    Open();
    EXPECT_TRUE(log.Contains("User did not grant camera permissions."));
    ASSERT_FALSE(activated.empty());
    EXPECT_EQ("HandView", activated.back());
    EXPECT_EQ(nullptr, view->CurrentCamera());
    // The first-visit manual of the photo screen is not shown over the hand.
    EXPECT_TRUE(notices->seen.empty());
}

TEST_F(PhotoEvidenceViewTest, APhotoTakenBeforeTheActivationEndsStaysShown) {
    engine::ImageFileCameraBackend::Options slowAnswer;
    // The late answer delays the camera's start, so the photo is taken while the activation still
    // has steps to run. One of those must not hide the still picture again.
    slowAnswer.permissionAnswerSeconds = 0.5;
    engine::Camera::SetBackend(std::make_shared<engine::ImageFileCameraBackend>(
        std::vector<std::filesystem::path>{cameraImage}, slowAnswer));
    views->Activate<PhotoEvidenceView>();
    Seconds(1.125);  // step 1 shown and catching touches, the camera running
    view->takeBtn->Press();
    Seconds(1.5);  // past the activation's last step
    ASSERT_TRUE(view->photoTexture);
    EXPECT_TRUE(view->previewPhotoImage->enabled());
    EXPECT_EQ(view->photoTexture, view->previewPhotoImage->texture());
}

TEST_F(PhotoEvidenceViewTest, AnUploadGoesToTheStoreAndTheServerOnceEvenWhenTappedTwice) {
    kelvara::testing::RecordingServer store;
    store.RespondToAll(kelvara::testing::CannedResponse(200, "", "application/xml", {}, 300));
    dravel::ObjectStorageSettings settings;
    settings.Bucket = "kelvara";
    settings.AccessKey = "test-access";
    settings.SecretKey = "test-secret";
    // The host already contains the bucket, so the PUT path is "/kelvara/" followed by the key.
    settings.Host = store.Url() + "kelvara/";
    settings.persistentFolder = dir_;
    auto* storage = engine::SceneObject::Create("ObjectStorage")->AddComponent<dravel::ObjectStorageHelper>();
    // Shares the fixture's transport, which every Frame() pumps, so the upload advances with the
    // frames.
    storage->Init(settings, transport.get());
    auto services = Services();
    services.objectStorage = storage;
    // Load() handed over services without an object store, so the view gets the completed set
    // before it opens.
    view->SetServices(services);

    Open();
    Tap(view->takeBtn);
    Seconds(1.2);
    Tap(view->uploadBtn);
    // The first Tap() ran a single frame, and the photo is still there. The second touch must not
    // start another PUT.
    Tap(view->uploadBtn);  // while the first upload is on its way
    ASSERT_TRUE(Pump([&] { return !view->photoTexture; }));
    auto puts = store.Requests();
    // Stops here on a wrong count, since the lines below index the first request.
    ASSERT_EQ(1u, puts.size());
    EXPECT_EQ("PUT", puts[0].method);
    EXPECT_EQ("/kelvara/" + view->lastPhotoKey(), puts[0].path);
    // After a successful upload the server's record holds the key itself, where the failed upload
    // above left it empty.
    EXPECT_EQ(view->lastPhotoKey(), ServerCard(card->Id)->PhotoUrl);
    EXPECT_EQ("HandView", activated.back());
}

TEST_F(PhotoEvidenceViewTest, SkipStopsTheCameraAndSendsNothing) {
    Open();
    // Fetched before the skip, so the check below looks at the very camera that was running.
    auto* camera = view->CurrentCamera();
    view->skipBtn->Press();
    Seconds(0.5);
    EXPECT_FALSE(camera->isPlaying());
    EXPECT_EQ("", ServerCard(card->Id)->PhotoUrl);
}

}  // namespace
}  // namespace kelvara::card_play::testing
