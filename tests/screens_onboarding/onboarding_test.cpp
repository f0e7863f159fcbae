// The onboarding screens as the program builds them from their prefabs, talking to a real game
// state model and object store client over loopback HTTP (a recording server answers), with the
// real pop-up and notification controller on the "AppContext" object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/config.h"
#include "engine/input/input.h"
#include "engine/media/camera.h"
#include "engine/media/qr_decoder.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/effects.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "http_test_support.h"
#include "localization/localization_provider.h"
#include "localization/text_binding.h"
#include "model/file_system_user_data_storage.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/notification_controller.h"
#include "notifications/pop_up.h"
#include "object_storage/object_storage_helper.h"
#include "screens/code_input_view.h"
#include "screens/scan_qr_code_view.h"
#include "screens/startup_logo_view.h"
#include "screens/user_creation_view.h"
#include "screens/validate_email_utils.h"
#include "screens/views_controller.h"
#include "screens/welcome_view.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace kelvara::screens {

// The hand screen comes later; the flows only need a view of that name to arrive at.
class HandView : public BaseView {};

namespace {

using kelvara::testing::CannedResponse;
using kelvara::testing::RecordingServer;
namespace fs = std::filesystem;

// Both the model's userGuid callback and the canned routes are built from this id. A route that
// spelled it differently would leave the model's requests without their prepared answer.
const char* kGuid = "0b7c5e2a-1f3d-4c6b-9e8a-7d6c5b4a3f21";
const std::string kStatePath = std::string("/api/gamestate/") + kGuid;

// The status goes into Item1 and the state itself into Item2. The default avatar is neither kFox
// nor kOwl, so a test can tell a picture named by the server from one the player picked. The
// avatar is pasted into the JSON unescaped and must hold no quotes or backslashes.
std::string GameState(int status, const std::string& avatar = "Preconfigured/Avatars/server.png") {
    return R"({"Item1": {"status": )" + std::to_string(status) + R"(}, "Item2": {
  "User": {"Id": 42, "UserName": "", "AcceptedEULA": false, "PlayerAvatarPath": ")" +
           avatar + R"(", "Language": "En",
           "ChallengeState": {"TeamStateId": 7, "JoinedChallengeAtDateTime": "2026-12-01T08:00:00Z",
             "Challenge": {"Id": 1, "Title": "Winter", "DiscardsPerDay": 3, "Levels": [],
                           "StartupLogoFilename": ""},
             "CardStates": []}},
  "Superpowers": [], "TotalSings": {"LevelNumber": 1},
  "TeamStates": [{"Id": 7, "Team": {"Title": "team_owls"}}],
  "QuestStates": [], "MissionStates": [], "OrganizationCode": "acme", "Version": 1,
  "ChallengeStateData": {"HasStarted": true, "HasEnded": false}}})";
}

// Builds the object store's XML answer to a list request, with one Contents element per key in the
// order given. Keys are not escaped, so they must be free of characters such as & and <. An empty
// vector gives a valid listing without objects.
std::string Listing(const std::vector<std::string>& keys) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><ListBucketResult><Name>kelvara</Name>)";
    for (const auto& k : keys) xml += "<Contents><Key>" + k + "</Key></Contents>";
    return xml + "</ListBucketResult>";
}

// Encodes a real 8 x 8 picture of one colour, so the code that receives it has a true PNG to
// decode and the two avatars differ in the screenshots.
std::string Png(engine::Color32 colour) {
    auto bytes = engine::Texture2D::Create(8, 8, colour)->EncodeToPNG();
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fresh fixture. SetUp builds scene, server, model, store and screens in that
// order, the test drives them through frames of virtual time, and TearDown clears the process-wide
// state that the next test would otherwise inherit.
class OnboardingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Virtual time is shared by the whole process, so each test starts it anew here, before
        // anything is scheduled.
        engine::Time::Reset();
        // The first avatar is drawn by chance: a fixed seed keeps the look shots the same from run to run.
        engine::Random::Seed(1);
        // The process id keeps test programs running side by side apart. Tests in one process
        // share the name, so the folder is wiped first and no cached picture or logo file is left
        // from the test before.
        data_ = fs::path(::testing::TempDir()) / ("kelvara_onboarding_" + std::to_string(::getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_ / "cache");
        engine::PersistentFolder::SetPath(data_);
        engine::Resources::SetRoot(KELVARA_TEST_RESOURCES);
        // The prefabs and the JSON below name their components by type strings, so all five
        // registrations have to run before the first object is instantiated.
        engine::RegisterUiTypes();
        tiralo::RegisterUiToolkitTypes();
        localization::RegisterTextBindingTypes();
        RegisterScreensTypes();
        RegisterOnboardingTypes();
        // Paired with Unhook in TearDown. The screen size equals the renderer's in the drawing
        // test, so a position in the scene and a pixel in a screenshot are on the same scale.
        scene_.Hook();
        scene_.SetScreenSize({1080, 1920});
        engine::Input::BeginFrame();

        config_ = scene_.CreateObject("Config")->AddComponent<core::Config>();
        config_->Init();

        // The game server and the object store, both answered by the recording server.
        server_.Respond("GET", "/api/gamestate/user_exists/" + std::string(kGuid),
                        CannedResponse(200, R"({"IsLoggedIn": false})"));
        // Status 1 refuses a code. This is the default answer, so a test that wants a code
        // accepted has to replace it with status 0.
        server_.Respond("GET", "/api/gamestate/code_validation", CannedResponse(200, R"({"status": 1})"));
        server_.Respond("GET", kStatePath, CannedResponse(200, GameState(0)));
        server_.Respond("POST", "/api/users", CannedResponse(200, "{}"));
        server_.Respond("POST", "/api/gamestate/pushtoken/" + std::string(kGuid), CannedResponse(200, "{}"));
        // The store's Host below ends in "kelvara/", so listings arrive at this path and each
        // object at this path plus its key. The listing names the same two keys that are served as
        // pictures.
        server_.Respond("GET", "/kelvara/", CannedResponse(200, Listing({kFox, kOwl}), "application/xml"));
        server_.Respond("GET", "/kelvara/" + kFox, CannedResponse(200, Png({255, 128, 0, 255}), "image/png"));
        server_.Respond("GET", "/kelvara/" + kOwl, CannedResponse(200, Png({0, 64, 255, 255}), "image/png"));

        // The callbacks stand in for the program's settings. The language stays "En" whatever is
        // set, reloading texts completes at once, and localize returns the key itself, so any text
        // the model looks up through it comes out as its key.
        model::GameStateModelContext c;
        c.apiBaseUrl = server_.Url() + "api/";
        c.configuredLanguage = [] { return std::string("En"); };
        c.setConfiguredLanguage = [](const std::string&) {};
        c.userGuid = [] { return std::string(kGuid); };
        c.reloadLocalization = []() -> engine::Task<> { co_return; };
        c.localize = [](const std::string& key) { return key; };
        // The context is moved into the model, so c must not be used after this line.
        model_ = std::make_unique<model::GameStateModel>(std::move(c));

        dravel::ObjectStorageSettings s;
        s.Bucket = "kelvara";
        s.AccessKey = "test-access";
        s.SecretKey = "test-secret";
        s.Host = server_.Url() + "kelvara/";
        s.persistentFolder = data_;
        storageObject_ = scene_.CreateObject("ObjectStorage");
        storage_ = storageObject_->AddComponent<dravel::ObjectStorageHelper>();
        storage_->Init(s);

        model::GameDataStorageSettings gs;
        gs.persistentFolder = data_;
        gs.cacheFolder = data_ / "cache";
        // The lambda below copies this plain pointer and owns nothing. The game data must
        // therefore go before the model does, which the order of the fixture's members sees to.
        auto* model = model_.get();
        gameData_ = std::make_unique<model::BackendGameDataStorage>(
            gs, std::make_shared<model::GameData>([model] { return model; }, nullptr),
            [this] { return storage_; });

        // The main scene's parts the screens meet: the context object with the views controller
        // and the notices' receiver, the master canvas with the pop-up and the screens.
        appContext_ = scene_.CreateObject("AppContext");
        // The controller is added before the screens exist. They are attached to the canvas
        // further down and it is initialised only after they have received their services.
        views_ = appContext_->AddComponent<ViewsController>();
        appContext_->AddComponent<notifications::NotificationController>();
        canvas_ = scene_.CreateObject("MasterCanvas");
        canvas_->transform().SetScreenCanvas(true);
        canvas_->AddComponent<engine::Canvas>();
        canvas_->AddComponent<tiralo::MasterCanvas>();
        // The pop-up is built before the screens, so a notice raised by one of them finds its
        // window in place.
        BuildPopUp();

        // The capture starts before the first prefab is loaded, so errors logged while
        // instantiating are counted below. If an ASSERT fails here, SetUp returns at once and
        // GoogleTest skips the test body but still runs TearDown.
        engine::LogCapture loading;
        for (const char* name :
             {"StartupLogoView", "WelcomeView", "CodeInputView", "ScanQRCodeView", "UserCreationView"})
            ASSERT_TRUE(engine::Resources::Instantiate(std::string("Prefabs/Screens/") + name, canvas_))
                << name;
        // Every field and reference of the prefabs is understood.
        EXPECT_EQ(loading.Count(engine::LogLevel::Error), 0u) << ::testing::PrintToString(loading.Lines());
        // These two views are built by hand rather than from prefabs. They must be on the canvas
        // before the controller is initialised below, because tests arrive at both of them through
        // it.
        hand_ = AddHandView();
        AddReconnectView();

        // The user data storage is left unset here; the start-up logo test adds its own. The
        // search below passes true to take in inactive objects too, since a screen may be switched
        // off when it receives its services.
        OnboardingServices services;
        services.gameState = model_.get();
        services.objectStorage = storage_;
        services.gameDataStorage = gameData_.get();
        services.views = views_;
        for (OnboardingView* v : canvas_->GetComponentsInChildren<OnboardingView>(true))
            v->SetServices(services);

        // Init comes first, then all views are switched off so that each test opens its first
        // screen itself. The model's reconnect signal is tied to the controller, and the default
        // retry refreshes with an empty challenge code, which the reconnect test recognises in the
        // recorded query.
        views_->Init();
        views_->DeactivateAllViews();
        views_->ConnectReconnectRequests(model_->ReconnectRequested);
        views_->SetDefaultRefresh([this] { return model_->Refresh(""); });
        // One frame runs before the test body, so work started during set-up has had its first
        // step.
        Frame();
    }
    void TearDown() override {
        // Requests still on their way (avatar pictures) land while their receivers live.
        Wait(1.0);
        // The camera backend is global and the scan test installs its own. Putting back the
        // default keeps later tests from seeing that test's image files.
        engine::Camera::SetBackend(nullptr);
        // Tweens and scheduled work are dropped while the scene is still hooked and its objects
        // are alive. The scene itself is destroyed later, with the fixture, so nothing is left
        // that could run against removed objects.
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        scene_.Unhook();
        // Stored settings outlast a fixture within the process. Without this, a value such as
        // cards_played from one test would be found by the next.
        engine::StoredSettings::DeleteAll();
        engine::Time::Reset();
    }

    // Builds the smallest object tree the pop-up needs. The field values are paths relative to the
    // PopUp object, so "./Window/Title" means its grandchild, and renaming a child means changing
    // its path too. Init is called by hand once the whole tree exists.
    void BuildPopUp() {
        auto* popUpCanvas = engine::Resources::InstantiateJson(R"({
          "name": "PopUpCanvas", "components": [{"type": "Engine.UI.Canvas"}],
          "children": [{"name": "PopUp",
            "components": [{"type": "Zemora.KelvaraApp.Notifications.PopUp", "fields": {
              "window": "./Window", "showPosition": "./Show", "hidePosition": "./Hide",
              "title": "./Window/Title", "message": "./Window/Message", "okayBtn": "./Window/Okay"}}],
            "children": [{"name": "Show"}, {"name": "Hide"},
              {"name": "Window", "children": [
                {"name": "Title", "components": [{"type": "Engine.UI.Text"}]},
                {"name": "Message", "components": [{"type": "Engine.UI.Text"}]},
                {"name": "Okay", "components": [{"type": "Engine.UI.Button"}]}]}]}]})",
                                                               canvas_, "pop-up");
        popUpCanvas->Find("PopUp")->GetComponent<notifications::PopUp>()->Init();
    }
    // The object is switched off before the component is added, so the view does not count as
    // shown until the controller activates it.
    HandView* AddHandView() {
        auto* o = engine::SceneObject::Create("HandView", canvas_);
        o->SetActive(false);
        return o->AddComponent<HandView>();
    }

    // Builds the reconnect screen switched off, with just a description and a retry button. The
    // ASSERT leaves this helper alone, so SetUp carries on after a failure, but GoogleTest then
    // skips the test body.
    void AddReconnectView() {
        ASSERT_TRUE(engine::Resources::InstantiateJson(R"({"name": "ReconnectView", "active": false,
          "components": [{"type": "Zemora.KelvaraApp.Views.ReconnectView"}],
          "children": [{"name": "Content", "children": [
            {"name": "DescriptionTxt", "components": [{"type": "Engine.UI.Text"}]},
            {"name": "NextScreenButtonClickableArea", "components": [{"type": "Engine.UI.Button"}]}]}]})",
                                                       canvas_, "reconnect"));
    }
    // Advances the whole engine by one step of virtual time, 0.05 s unless told otherwise.
    // RunUntil counts on this default: its own counter grows by the same 0.05.
    void Frame(float step = 0.05f) { engine::FrameLoop::Instance().RunFrame(step); }
    // Runs frames of virtual time until done() or `seconds` have passed; each frame also gives the
    // loopback server a moment of real time to answer.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        // The condition is tested before each frame and once more after the last, so a result that
        // arrives in the final frame still counts. Ten seconds are about 200 frames and at least
        // 0.6 s of real time. The counter is a floating-point sum, so rounding can add a frame;
        // tests should not depend on an exact frame count.
        for (double t = 0; t < seconds; t += 0.05) {
            if (done()) return true;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return done();
    }
    void Wait(double seconds) {
        // The condition is never met, so the full span passes. The wait costs real time as well,
        // about 3 ms or more per frame.
        RunUntil([] { return false; }, seconds);
    }
    // Fetches a screen by its type from the controller, whether or not it is the one being shown.
    template <class T>
    T* View() {
        return views_->GetView<T>();
    }
    // An empty result means that no pop-up exists or that its canvas is off, so tests can wait for
    // a notice by waiting for a title that is not empty.
    std::string PopUpTitle() const {
        auto* p = notifications::PopUp::Instance();
        return p && p->IsCanvasEnabled() ? p->content().title : std::string();
    }
    // Counts the requests recorded since the last Clear. The path is compared in full and without
    // the query, which the server keeps apart in queryParameters.
    size_t Requests(const std::string& method, const std::string& path) {
        size_t n = 0;
        for (auto& r : server_.Requests())
            if (r.method == method && r.path == path) ++n;
        return n;
    }
    // The challenge code of the first game-state request.
    std::string StateQuery() {
        for (auto& r : server_.Requests())
            if (r.method == "GET" && r.path == kStatePath)
                for (auto& [k, v] : r.queryParameters)
                    if (k == "challengeCode") return v;
        return "<none>";
    }
    // A later request overwrites the value of an earlier one, so the result is what the server was
    // told last. A field that was not sent gives an empty string, the same as one sent empty.
    std::string Form(const std::string& field) {
        std::string value;
        for (auto& r : server_.Requests())
            if (r.method == "POST" && r.path == "/api/users")
                for (auto& [k, v] : r.form)
                    if (k == field) value = v;
        return value;
    }

    // These serve both as object keys in the store and as avatar paths in the model, so the tests
    // compare the two directly.
    const std::string kFox = "Preconfigured/Avatars/fox.png";
    const std::string kOwl = "Preconfigured/Avatars/owl.png";
    // Members are destroyed from the bottom up: the game data first, then the model it points to,
    // then the server, then the scene. Keep that order when adding members. The plain pointers
    // below refer to objects and components of the scene and own nothing.
    fs::path data_;
    engine::Scene scene_;
    RecordingServer server_;
    core::Config* config_ = nullptr;
    std::unique_ptr<model::GameStateModel> model_;
    engine::SceneObject* storageObject_ = nullptr;
    dravel::ObjectStorageHelper* storage_ = nullptr;
    std::unique_ptr<model::BackendGameDataStorage> gameData_;
    engine::SceneObject* appContext_ = nullptr;
    engine::SceneObject* canvas_ = nullptr;
    ViewsController* views_ = nullptr;
    HandView* hand_ = nullptr;
};

// The cases come in near pairs that show where the pattern draws its line: 255 is accepted as the
// last part of a numeric address while 256 is refused as a first part, and an ending of six
// letters passes while one of thirteen does not.
TEST(ValidateEmailUtilsTest, AddressesOfThePattern) {
    struct Case {
        const char* email;
        bool valid;
    } cases[] = {
        {"ada@example.org", true}, {"a.b-c@sub.example.travel", true},
        {"x@example.org", true},   {"ab@10.0.0.255", true},
        {"ab@256.0.0.1", false},   {"", false},
        {"ada@example", false},    {"ada example@org.com", false},
        {"@example.org", false},   {"ada@example.abcdefghijklm", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidateEmailUtils::ValidateEmail(c.email), c.valid) << c.email;
    // Far longer than any address: refused without running the matcher into the stack.
    EXPECT_FALSE(ValidateEmailUtils::ValidateEmail(std::string(100000, 'a') + "@example.org"));
}

// The scale is the smaller of the two box-to-picture ratios. For 1400 x 700 that is min(0.5, 1) =
// 0.5, giving 700 x 350; for 350 x 700 it is min(2, 1) = 1, so the size stays. The 500 x 500
// picture is enlarged by 1.4, so small logos grow to fill the box.
TEST(StartupLogoFitTest, KeepsTheAspectRatioInsideTheBox) {
    EXPECT_EQ(StartupLogoView::FitInto(1400, 700, 700, 700), (engine::Vector2{700, 350}));
    EXPECT_EQ(StartupLogoView::FitInto(350, 700, 700, 700), (engine::Vector2{350, 700}));
    EXPECT_EQ(StartupLogoView::FitInto(500, 500, 700, 700), (engine::Vector2{700, 700}));
}

TEST_F(OnboardingTest, StartupLogoFadesAndOpensTheWelcomeScreenWhenTheLogosAreOut) {
    // The times give a fixed timeline from activation: 0.5 s delay, 0.5 s fade in, 2 s visible and
    // 0.5 s fade out, so the welcome screen is due at 3.5 s. Loading from resources is off, so the
    // logo must come from the user data folder.
    auto& general = config_->General();
    general.loadStartupLogoFromResources = false;
    general.startupLogoDelayBeforeFadein = 0.5f;
    general.startupLogosFadeSeconds = 0.5f;
    general.startupLogosVisibleSeconds = 2;
    model::FileSystemUserDataStorage userData(config_->LocalStorage(), data_);
    // The services are copied, extended and handed back, so the ones set by the fixture stay in
    // place beside the added user data storage.
    OnboardingServices services = View<StartupLogoView>()->Services();
    services.userData = &userData;
    View<StartupLogoView>()->SetServices(services);

    auto* logo = View<StartupLogoView>();
    EXPECT_FALSE(logo->LogoFileExists());
    auto png = engine::Texture2D::Create(1400, 700, {255, 94, 36, 255})->EncodeToPNG();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the next line looks for it.
    std::ofstream(userData.StartupLogoFileLocation, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(logo->LogoFileExists());

    // The logo is sized and made fully transparent during activation itself, since the checks
    // below run before another frame. 1400 x 700 fits the box as 700 x 350.
    views_->Activate<StartupLogoView>();
    auto* image = logo->startupLogo->GetComponent<engine::Image>();
    EXPECT_EQ(logo->startupLogo->transform().sizeDelta(), (engine::Vector2{700, 350}));
    EXPECT_EQ(logo->allFadableObjects.size(), logo->objectsToFade.size() + 1);
    EXPECT_FLOAT_EQ(image->color().a, 0);

    Wait(0.5 + 0.5 + 1.0);  // delay, fade in, half the visible time
    EXPECT_NEAR(image->color().a, 1, 1e-3);
    EXPECT_TRUE(views_->IsViewActive<StartupLogoView>());
    // This brings the clock to 3.4 s, just short of the end of the fade out, so the welcome screen
    // must still be closed. The 0.2 s that follow pass the 3.5 s mark.
    Wait(1.0 + 0.5 - 0.1);
    EXPECT_FALSE(views_->IsViewActive<WelcomeView>());
    Wait(0.2);
    EXPECT_TRUE(views_->IsViewActive<WelcomeView>());
    EXPECT_LT(image->color().a, 0.05f);
}

// The 128 x 120 sprite is limited by its width: 700 / 128 = 5.46875, and 120 times that is 656.25.
// With loading from resources on, LogoFileExists answers for the named resource, so a wrong name
// gives false.
TEST_F(OnboardingTest, ABuiltInLogoComesFromTheResources) {
    auto& general = config_->General();
    general.loadStartupLogoFromResources = true;
    general.startupLogoResourceFolder = "Sprites";
    general.startupLogoNameInResources = "Missing";
    auto* logo = View<StartupLogoView>();
    EXPECT_FALSE(logo->LogoFileExists());
    general.startupLogoNameInResources = "Pill";  // 128 x 120
    ASSERT_TRUE(logo->LogoFileExists());
    views_->Activate<StartupLogoView>();
    auto size = logo->startupLogo->transform().sizeDelta();
    EXPECT_FLOAT_EQ(size.x, 700);
    EXPECT_NEAR(size.y, 656.25f, 1e-3f);
}

TEST_F(OnboardingTest, WelcomeWithoutLoginClearsSettingsAndOffersTheNewGame) {
    engine::StoredSettings::SetInt("cards_played", 3);
    // Stored as 0 although the check below expects 1. That check also falls back to 0, so it
    // passes only if the welcome screen really stored the default anew after clearing.
    engine::StoredSettings::SetInt("photo_evidence_local_save", 0);
    views_->Activate<WelcomeView>();
    auto* welcome = View<WelcomeView>();
    // Until the login is answered the overlay covers the screen and the button is hidden, so the
    // player cannot start a new game before it is known whether one exists.
    EXPECT_TRUE(welcome->foregroundOverlay->activeSelf());
    EXPECT_FALSE(welcome->buttonNextStep->gameObject().activeSelf());
    ASSERT_TRUE(RunUntil([&] { return welcome->buttonNextStep->gameObject().activeSelf(); }));
    EXPECT_FALSE(welcome->IsLoggedIn);
    EXPECT_FALSE(welcome->foregroundOverlay->activeSelf());
    EXPECT_FALSE(engine::StoredSettings::HasKey("cards_played"));
    // ... but not the photo switches' defaults, which this first session already relies on.
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_local_save", 0), 1);
    EXPECT_EQ(engine::StoredSettings::GetInt("photo_evidence_remote_save", 0), 1);
    // An unknown player has no game, so the welcome screen must not ask the server for a state.
    EXPECT_EQ(Requests("GET", kStatePath), 0u);

    Wait(1);
    welcome->buttonNextStep->Press();
    EXPECT_TRUE(views_->IsViewActive<CodeInputView>());
}

// No answer is no verdict: the settings stay, and the reconnect retry logs in again, whatever
// it then finds.
TEST_F(OnboardingTest, AFailedLoginKeepsTheSettingsAndItsRetryLogsInAgain) {
    const std::string login = "/api/gamestate/user_exists/" + std::string(kGuid);
    // Each case pairs a login answer that decides nothing with the one given at the retry. The
    // first carries a clear "false" in its body, yet the status 500 must outweigh it. The last
    // ends in a valid "not logged in", the one outcome that may erase the settings.
    struct Case {
        const char* name;
        CannedResponse failed;
        const char* retried;  // the login's answer at the retry
        bool erased;
    } cases[] = {
        {"500, then known", CannedResponse(500, R"({"IsLoggedIn": false})"), R"({"IsLoggedIn": true})",
         false},
        {"no flag, then known", CannedResponse(200, "{}"), R"({"IsLoggedIn": true})", false},
        {"html, then unknown", CannedResponse(200, "<html>portal</html>", "text/html"),
         R"({"IsLoggedIn": false})", true},
    };
    // The cases share one fixture, so each pass stores the setting again, replaces the login
    // answer and activates the welcome screen afresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::StoredSettings::SetInt("cards_played", 3);
        server_.Respond("GET", login, c.failed);
        views_->Activate<WelcomeView>();
        auto* welcome = View<WelcomeView>();
        ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<ReconnectView>(); }));
        EXPECT_EQ(engine::StoredSettings::GetInt("cards_played"), 3);
        EXPECT_FALSE(welcome->buttonNextStep->gameObject().activeSelf());

        server_.Respond("GET", login, CannedResponse(200, c.retried));
        // Forgets the recorded requests but not the prepared answers, so the counts below belong
        // to the retry alone.
        server_.Clear();
        View<ReconnectView>()->retryButton()->Press();
        if (c.erased) {
            ASSERT_TRUE(RunUntil([&] { return welcome->buttonNextStep->gameObject().activeSelf(); }));
            EXPECT_TRUE(views_->IsViewActive<WelcomeView>());
            EXPECT_FALSE(engine::StoredSettings::HasKey("cards_played"));
        } else {
            ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<HandView>(); }));
            // Exactly one state request: the retry logs in again and that login loads the game,
            // with no separate refresh on top.
            EXPECT_EQ(Requests("GET", kStatePath), 1u);
            EXPECT_EQ(engine::StoredSettings::GetInt("cards_played"), 3);
        }
        EXPECT_GE(Requests("GET", login), 1u);
    }
}

TEST_F(OnboardingTest, WelcomeAfterLoginGoesToTheHandOnlyWithAChallenge) {
    // Replaces the fixture's "not logged in", so the welcome screen goes on to load the game
    // state. The default state has status 0 and is accepted.
    server_.Respond("GET", "/api/gamestate/user_exists/" + std::string(kGuid),
                    CannedResponse(200, R"({"IsLoggedIn": true})"));
    views_->Activate<WelcomeView>();
    ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<HandView>(); }));
    EXPECT_TRUE(View<WelcomeView>()->IsLoggedIn);
    EXPECT_EQ(Requests("GET", kStatePath), 1u);

    // A known player whose challenge code is no longer valid starts a new game instead.
    server_.Respond("GET", kStatePath, CannedResponse(200, R"({"Item1": {"status": 1}, "Item2": null})"));
    // The login still says yes, but the state now comes back with status 1 and no content. The
    // screen must stay open, lift its overlay and offer the new game rather than go on to the
    // hand.
    views_->Activate<WelcomeView>();
    auto* button = View<WelcomeView>()->buttonNextStep.Get();
    ASSERT_TRUE(RunUntil([&] { return button->gameObject().activeSelf(); }));
    EXPECT_TRUE(views_->IsViewActive<WelcomeView>());
    EXPECT_FALSE(View<WelcomeView>()->foregroundOverlay->activeSelf());
}

TEST_F(OnboardingTest, CodeInputMarkersTestDecksAndValidation) {
    auto* code = View<CodeInputView>();
    views_->Activate<CodeInputView>();
    Wait(0.5);
    // Entry 0 means that no test deck is chosen, so entry n stands for the code at index n - 1.
    // That is why value 2 is compared with testDeckCodes.at(1) below.
    ASSERT_EQ(code->testDeckDropdown->options.size(), 4u);
    EXPECT_EQ(code->testDeckDropdown->options[2].text, "Besser arbeiten");
    EXPECT_FALSE(code->codeSelectedArrow->activeSelf());
    EXPECT_FALSE(code->testDeckSelectedArrow->activeSelf());
    EXPECT_EQ(code->GetCode(), "");

    code->codeInput->SetText(" Moon ");
    EXPECT_EQ(code->GetCode(), " Moon ");  // passed on as typed
    EXPECT_TRUE(code->codeSelectedArrow->activeSelf());
    // The typed code and the test deck exclude each other: choosing a deck empties the text field,
    // and typing puts the dropdown back to 0. The arrow beside each shows which one GetCode reads.
    code->testDeckDropdown->SetValue(2);
    EXPECT_EQ(code->codeInput->text(), "");
    EXPECT_EQ(code->GetCode(), config_->General().testDeckCodes.at(1));
    EXPECT_FALSE(code->codeSelectedArrow->activeSelf());
    EXPECT_TRUE(code->testDeckSelectedArrow->activeSelf());
    code->codeInput->SetText("sunrise");
    EXPECT_EQ(code->testDeckDropdown->value(), 0);
    EXPECT_TRUE(code->codeSelectedArrow->activeSelf());
    EXPECT_FALSE(code->testDeckSelectedArrow->activeSelf());

    // The server says no: the notice, and the code stays.
    code->continueButton->Press();
    ASSERT_TRUE(RunUntil([&] { return !PopUpTitle().empty(); }));
    EXPECT_EQ(PopUpTitle(), "input_code_wrong_title");
    EXPECT_EQ(notifications::PopUp::Instance()->content().text, "input_code_wrong_description");
    EXPECT_TRUE(views_->IsViewActive<CodeInputView>());
    EXPECT_EQ(code->GetCode(), "sunrise");
    // The most recent request is the validation, and its first query parameter carries the code
    // from the field.
    EXPECT_EQ(server_.Last().queryParameters.at(0).second, "sunrise");

    // The same code is sent again and only the answer changes, so opening the next screen can be
    // put down to status 0.
    server_.Respond("GET", "/api/gamestate/code_validation", CannedResponse(200, R"({"status": 0})"));
    code->continueButton->Press();
    ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<UserCreationView>(); }));
}

TEST_F(OnboardingTest, ScanReadsOnlyCodesWithTheKeywordAndFillsTheCodeField) {
    auto dir = data_ / "camera";
    fs::create_directories(dir);
    // Draws the content as a QR code, saves it in the camera folder and returns the path. The
    // stream closes within its statement, so the file is complete when the backend gets to read
    // it.
    auto write = [&](const std::string& name, const std::string& content) {
        auto png = engine::EncodeQrCode(content, 300)->EncodeToPNG();
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return dir / name;
    };
    engine::ImageFileCameraBackend::Options options;
    // The foreign code fills the first 2 s. The check after 1.5 s therefore still falls on it, and
    // the 3 s allowed afterwards reach well into the second picture.
    options.secondsPerImage = 2;  // a foreign code first, then ours
    options.verticallyMirrored = true;
    options.rotationAngle = 90;
    // The backend must be in place before InitCamera runs. The foreign content holds "kelvara#"
    // too, but not at its start, so finding the keyword somewhere in the text is not enough to
    // accept a code.
    engine::Camera::SetBackend(std::make_shared<engine::ImageFileCameraBackend>(
        std::vector{write("other.png", "https://example.org/kelvara#x"), write("ours.png", "kelvara#moon")},
        options));

    // The scan screen's camera set-up, as start-up runs it, now with a camera.
    auto* scan = View<ScanQRCodeView>();
    // The fixture's own set-up found no camera, so it is repeated here with one. The task is kept
    // in a variable so that its completion can be polled between frames.
    auto init = scan->InitCamera();
    ASSERT_TRUE(RunUntil([&] { return init.IsCompleted(); }));
    ASSERT_NE(scan->camera(), nullptr);
    views_->Activate<CodeInputView>();
    Wait(0.5);
    views_->Activate<ScanQRCodeView>();
    Wait(1.5);
    EXPECT_TRUE(scan->isCamAvailable);
    EXPECT_TRUE(scan->IsScanning());
    EXPECT_TRUE(views_->IsViewActive<ScanQRCodeView>());  // the foreign code was ignored
    // The preview undoes what the camera reports: a vertically mirrored picture is flipped with a
    // y scale of -1, and a rotation of 90 degrees is turned back by -90.
    EXPECT_EQ(scan->rawImageBackground->transform().localScale(), (engine::Vector3{1, -1, 1}));
    EXPECT_FLOAT_EQ(scan->rawImageBackground->transform().localRotation(), -90);

    ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<CodeInputView>(); }, 3));
    // The keyword is cut off before the code is passed on, so "kelvara#moon" fills the field with
    // "moon".
    EXPECT_EQ(View<CodeInputView>()->codeInput->text(), "moon");
    EXPECT_FALSE(scan->IsScanning());
    // Scanning ends at once, while the camera is given up to half a second to stop.
    Wait(0.5);
    EXPECT_FALSE(scan->camera()->isPlaying());
}

TEST_F(OnboardingTest, ScanWithoutPermissionNeverScans) {
    // The fixture's scan screen asked the platform's default camera, which has none.
    auto* scan = View<ScanQRCodeView>();
    // Opening the screen without a camera must be harmless: after 2 s it is neither scanning nor
    // reporting a camera as available.
    views_->Activate<ScanQRCodeView>();
    Wait(2);
    EXPECT_EQ(scan->camera(), nullptr);
    EXPECT_FALSE(scan->IsScanning());
    EXPECT_FALSE(scan->isCamAvailable);
}

TEST_F(OnboardingTest, NameIsCheckedBeforeTheTermsAndOnlyOneNoticeShows) {
    auto* user = View<UserCreationView>();
    // In the first row both the name and the terms are wrong, and the name's notice must win. "Al"
    // is too short with two characters. "Zoë" gets past the name check and fails on the terms.
    struct Case {
        const char* name;
        bool terms;
        const char* notice;
    } cases[] = {
        {"", false, "user_creation_invalid_username_title"},
        {"Al", true, "user_creation_invalid_username_title"},
        {"Zoë", false, "user_creation_terms_not_accepted_title"},  // three characters, four bytes
        {"Ada", true, ""},
    };
    for (const auto& c : cases) {
        // The pop-up is shared by all cases. It is hidden and given 0.6 s to close, otherwise
        // PopUpTitle could still return the title of the case before.
        notifications::PopUp::Instance()->Hide();
        Wait(0.6);
        user->nameInput->SetText(c.name);
        user->privacyStatementToggle->SetIsOn(c.terms);
        EXPECT_EQ(user->CheckNameAndTerms(), std::string(c.notice).empty()) << c.name;
        EXPECT_EQ(PopUpTitle(), c.notice) << c.name;
    }
    EXPECT_EQ(Requests("POST", "/api/users"), 0u);  // nothing was sent
    EXPECT_EQ(Requests("GET", kStatePath), 0u);
}

TEST_F(OnboardingTest, AvatarChooserAndTheChosenAvatarSurvivesTheJoin) {
    auto* user = View<UserCreationView>();
    // Two icons match the two keys in the store's listing. The screen is opened only once they
    // exist, and the avatar then drawn by chance must be one of them.
    ASSERT_TRUE(RunUntil([&] { return user->avatarIconCount() == 2; }));
    views_->Activate<UserCreationView>();
    ASSERT_TRUE(RunUntil([&] { return !model_->PlayerAvatarPath().empty(); }));
    EXPECT_TRUE(model_->PlayerAvatarPath() == kFox || model_->PlayerAvatarPath() == kOwl);
    Wait(0.5);

    user->avatarButton->Press();
    EXPECT_TRUE(user->changeAvatarOverlay->activeSelf());
    EXPECT_EQ(user->titleKey(), "config_title_choose_avatar");
    // The outline marks the current choice, so it must be on for the icon whose path equals the
    // model's and off for the other. Passing true includes icons that are inactive.
    for (AvatarData* icon : user->avatarIconsContainer->GetComponentsInChildren<AvatarData>(true))
        EXPECT_EQ(icon->gameObject().GetComponent<engine::Outline>()->enabled(),
                  icon->Path == model_->PlayerAvatarPath());
    Wait(0.4);
    EXPECT_NEAR(user->changeAvatarOverlay->transform().anchoredPosition().x, 0, 0.5f);

    // Owl is pressed whichever avatar the draw gave. The model and the title change at once, while
    // the overlay is switched off only after it has moved out, hence the wait before that check.
    for (AvatarData* icon : user->avatarIconsContainer->GetComponentsInChildren<AvatarData>(true))
        if (icon->Path == kOwl) icon->gameObject().GetComponent<engine::Button>()->Press();
    EXPECT_EQ(model_->PlayerAvatarPath(), kOwl);
    EXPECT_EQ(user->titleKey(), "user_creation_title");
    Wait(0.4);
    EXPECT_FALSE(user->changeAvatarOverlay->activeSelf());

    // The code is typed into the other screen's field, because the join takes it from there.
    View<CodeInputView>()->codeInput->SetText("sunrise");
    user->nameInput->SetText("Ada");
    user->privacyStatementToggle->SetIsOn(true);
    // Earlier avatar changes may already have sent user details. Clearing the record lets
    // StateQuery and Form see the join's requests alone.
    server_.Clear();
    user->buttonNextScreen->Press();
    ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<HandView>(); }));
    EXPECT_EQ(StateQuery(), "sunrise");
    // The server's answer named another avatar; the player's choice was sent back and kept.
    EXPECT_EQ(model_->PlayerAvatarPath(), kOwl);
    EXPECT_EQ(Form("playerAvatarPath"), kOwl);
    EXPECT_EQ(Form("userName"), "Ada");
}

TEST_F(OnboardingTest, AJoinThatNeverReachedTheServerIsRepeatedByTheReconnectRetry) {
    auto* user = View<UserCreationView>();
    View<CodeInputView>()->codeInput->SetText("sunrise");
    views_->Activate<UserCreationView>();
    Wait(0.5);
    user->nameInput->SetText("Ada");
    user->privacyStatementToggle->SetIsOn(true);
    // The join fails at its first step, the state request, so the details typed in have not
    // reached the server and have to be kept for the retry.
    server_.Respond("GET", kStatePath, CannedResponse(503, ""));
    user->buttonNextScreen->Press();
    ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<ReconnectView>(); }));

    server_.Respond("GET", kStatePath, CannedResponse(200, GameState(0)));
    server_.Clear();
    auto* reconnect = View<ReconnectView>();
    // The retry must run the whole join again, not just a refresh: the state request carries the
    // typed code, and the name and the accepted terms are posted. The flag travels as the text
    // "True" with a capital letter.
    reconnect->retryButton()->Press();
    ASSERT_TRUE(RunUntil([&] { return views_->IsViewActive<HandView>(); }));
    EXPECT_EQ(StateQuery(), "sunrise");
    EXPECT_EQ(Form("userName"), "Ada");
    EXPECT_EQ(Form("userAcceptedEULA"), "True");

    // Later reconnects refresh the player's own challenge again.
    server_.Clear();
    views_->Activate<ReconnectView>();
    Wait(0.5);
    reconnect->retryButton()->Press();
    ASSERT_TRUE(RunUntil([&] { return Requests("GET", kStatePath) > 0; }));
    EXPECT_EQ(StateQuery(), "");
}

TEST_F(OnboardingTest, HandledFailuresAreLoggedOnceAndNeverAsUnhandled) {
    // The capture starts after set-up, so the counts below take in this test's messages and not
    // those from loading the prefabs.
    engine::LogCapture log;
    // The profile details are refused, and the object store is out of reach.
    server_.Respond("POST", "/api/users", CannedResponse(503, ""));
    dravel::ObjectStorageSettings s;
    s.Bucket = "kelvara";
    s.AccessKey = "test-access";
    s.SecretKey = "test-secret";
    s.Host = "http://127.0.0.1:9/kelvara/";
    s.persistentFolder = data_;
    // The same component is initialised again with a host that does not answer. The game data asks
    // the fixture for this component each time it needs the store, so it meets the new settings as
    // well.
    storage_->Init(s);
    views_->Activate<UserCreationView>();
    // Setting the name makes the model post the user details, which the server now refuses with
    // 503.
    model_->SetUserName("Ada");
    ASSERT_TRUE(RunUntil([&] { return log.ContainsSubstring("SetUserDetails failed"); }));
    ASSERT_TRUE(RunUntil([&] { return log.ContainsSubstring("the avatars cannot be listed"); }));
    // An error nobody handled could surface some frames after the handled message, so half a
    // second passes before the log is searched for it.
    Wait(0.5);
    EXPECT_FALSE(log.ContainsSubstring("Unhandled error")) << ::testing::PrintToString(log.Lines());
    size_t detailFailures = 0;
    for (const auto& line : log.Lines())
        detailFailures += line.find("SetUserDetails failed") != std::string::npos;
    // The count is of lines, so a failure logged both where it arose and again by a caller would
    // give 2.
    EXPECT_EQ(detailFailures, 1u);
}

// The demo content's texts in one language, as the game server hands them out.
class DemoStrings : public localization::ILocalizationProvider {
public:
    // There is nothing to prepare: the provider reports itself ready from the start and Load fills
    // the texts. Until then each key comes back marked as missing.
    void Init() override {}
    bool IsReady() const override { return true; }
    // A gap stays visible in the screenshots: no key gives "***", and an unknown key such as "abc"
    // gives "abc***".
    std::string GetLocalizedText(const std::optional<std::string>& key) override {
        if (!key) return "***";
        auto it = texts.find(*key);
        return it != texts.end() ? it->second : *key + "***";
    }
    // Completes at once without loading anything and without calling the callback, since the tests
    // change language through Load.
    engine::Task<> LoadData(std::string, core::KelvaraAppContext*, std::optional<std::string>,
                            std::function<void(bool)>) override {
        co_return;
    }
    void Load(const std::string& language) {
        // The old language is dropped first. If the file cannot be opened the text read is empty,
        // no entry is found and all keys show as missing.
        texts.clear();
        std::ifstream in(KELVARA_DEMO_STRINGS);
        std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Entries are flat objects of strings: split on them rather than pull in a JSON reader here.
        size_t pos = 0;
        // Each entry runs from a "{" to the next "}", so neither nested objects nor texts with
        // braces may occur in the file. If the closing brace is missing, the rest of the file is
        // taken as the last entry and the loop ends, because a search starting at npos finds
        // nothing.
        while ((pos = json.find('{', pos)) != std::string::npos) {
            size_t end = json.find('}', pos);
            std::string entry = json.substr(pos, end - pos);
            // Finds the quoted name directly followed by a colon and returns the string after it,
            // or an empty one if the name is absent. For "Key" the offset of size + 3 skips the
            // name, its two quotes and the colon, so the next quote opens the value.
            auto field = [&](const std::string& name) {
                size_t k = entry.find("\"" + name + "\":");
                if (k == std::string::npos) return std::string();
                size_t a = entry.find('"', k + name.size() + 3) + 1;
                std::string out;
                for (size_t i = a; i < entry.size() && entry[i] != '"'; ++i) {
                    // The character after a backslash is copied as it stands, so an escaped quote
                    // becomes part of the text and does not end it.
                    if (entry[i] == '\\' && i + 1 < entry.size()) ++i;
                    out += entry[i];
                }
                return out;
            };
            // If a key occurs twice, the later entry wins. A key without a text in this language
            // is stored empty and so shows as blank, not with the "***" of an unknown key.
            texts[field("Key")] = field(language);
            pos = end;
        }
        // Tells the listeners that the texts have changed. Without it the screens would keep the
        // language they were bound with.
        LocalizationLoaded().Invoke();
    }
    std::map<std::string, std::string> texts;
};

TEST_F(OnboardingTest, EveryScreenDrawnInEveryLanguage) {
    // Drawing needs no window. Width and height match the scene's screen size from SetUp, and the
    // lookup of single pixels below relies on the width of 1080.
    auto renderer = engine::Renderer::Create({.headless = true, .width = 1080, .height = 1920});
    ASSERT_TRUE(renderer);
    // The pictures go below the working directory rather than the test's temporary folder, so they
    // are still there to look at after the run.
    fs::create_directories("screenshots/onboarding");
    DemoStrings strings;
    // The override comes before the bindings are initialised, so they take their texts from the
    // demo strings from the start.
    localization::SetBindingProviderOverride(&strings);
    localization::InitAllBindings();
    ASSERT_TRUE(RunUntil([&] { return View<UserCreationView>()->avatarIconCount() == 2; }));

    // The 0.6 s let the screen's opening movement settle before the shot. The frame is saved to a
    // file and also returned, so callers can check single pixels.
    auto draw = [&](const std::string& file) {
        Wait(0.6);
        renderer->BeginFrame({0xF6, 0xF1, 0xEA, 255});
        engine::DrawScene(*renderer, scene_);
        renderer->EndFrame();
        EXPECT_TRUE(renderer->SaveScreenshot("screenshots/onboarding/" + file + ".png"));
        return renderer->ReadPixels();
    };
    auto at = [](const std::vector<std::uint8_t>& px, int x, int yFromTop) {
        // Pixels are stored row by row from the top, four bytes each. The point (540, 1812) is
        // pixel 1812 * 1080 + 540 = 1957500, so its red byte is at index 7830000.
        size_t i = (static_cast<size_t>(yFromTop) * 1080 + static_cast<size_t>(x)) * 4;
        return engine::Color32{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    const engine::Color32 accent{0xFF, 0x5E, 0x24, 255};
    for (const std::string language : {"En", "De", "Zh"}) {
        // The texts change before the first screen opens, so all shots of this pass are in the
        // same language.
        strings.Load(language);
        views_->Activate<WelcomeView>();
        RunUntil([&] { return View<WelcomeView>()->buttonNextStep->gameObject().activeSelf(); });
        Wait(1);
        auto px = draw(language + "_WelcomeView");
        // Row 1812 in the middle column must show exactly the accent colour. A button that is
        // missing, moved or still covered by the overlay fails here, as does a label that runs
        // across this point.
        EXPECT_EQ(at(px, 540, 1920 - 48 - 60), accent) << language;  // the new-game button

        views_->Activate<CodeInputView>();
        px = draw(language + "_CodeInputView");
        EXPECT_EQ(at(px, 540, 1920 - 48 - 60), accent) << language;  // continue

        views_->Activate<ScanQRCodeView>();
        draw(language + "_ScanQRCodeView");

        views_->Activate<UserCreationView>();
        draw(language + "_UserCreationView");
        View<UserCreationView>()->OpenAvatarChooser();
        draw(language + "_UserCreationView_Avatars");
        // Closing is a task that runs on over several frames. Forget lets it go on without being
        // awaited, and the frames run for the next shot carry it to its end.
        View<UserCreationView>()->CloseAvatarChooser().Forget();

        View<UserCreationView>()->Deactivate();
        views_->Activate<StartupLogoView>();
        draw(language + "_StartupLogoView");
    }
    // The demo strings are local to this test, while TearDown still runs frames after it. The
    // override has to be gone before they are destroyed.
    localization::SetBindingProviderOverride(nullptr);
}

}  // namespace
}  // namespace kelvara::screens
