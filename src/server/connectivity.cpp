/*
 * Finds out whether the network answers and shows or hides the dialogs that tell the player. Init
 * wires the retry button and calls Restart, which runs CheckConnection once or on a timer; a
 * finished check ends in Connected, which counts failures, drives the dialog through
 * OverlayController and moves on after a success. Both classes are reached through file-level
 * handles, set by the OverlayController constructor and by CheckInternet::Init, so Instance() is
 * tested for null before use.
 */
#include "server/connectivity.h"

#include <utility>

#include "core/app_context.h"
#include "core/config.h"
#include "engine/http/http_client.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "localization/localization_provider.h"
#include "server/version_controller.h"

namespace kelvara::server {
namespace {
engine::Handle<OverlayController> s_overlay;
engine::Handle<CheckInternet> s_check;
std::function<void()> s_showBar, s_hideBar;

engine::SceneObject* MasterCanvasChild(const std::string& path) {
    auto* scene = engine::Scene::Active();
    auto* canvas = scene ? scene->Find("MasterCanvas", true) : nullptr;
    return canvas ? canvas->Find(path) : nullptr;
}
void SetChildText(engine::SceneObject* dialog, const char* path, const std::string& value) {
    auto* object = dialog ? dialog->Find(path) : nullptr;
    // The text is looked for on the object itself first and then among its children. A path that
    // leads nowhere is skipped silently, so after a renaming in the scene the old text would stay.
    if (auto* text = object ? object->GetComponent<engine::Text>() : nullptr)
        text->SetText(value);
    else if (auto* inner = object ? object->GetComponentInChildren<engine::Text>(true) : nullptr)
        inner->SetText(value);
}
}  // namespace

std::string LocalizedTextOr(const std::string& key, const std::string& english) {
    auto* context = core::KelvaraAppContext::Instance();
    if (!context || !context->HasLocalizationManager()) return english;
    std::string text = context->LocalizationManager().GetLocalizedText(key);
    // A result made of the key and "***" counts as not translated: "no_internet_title***" gives
    // the English text instead of reaching the player.
    if (text.empty() || text == key + "***") return english;
    return text;
}

OverlayController::OverlayController() {
    s_overlay = engine::Handle<OverlayController>(this);
}
OverlayController::~OverlayController() = default;

OverlayController* OverlayController::Instance() {
    return s_overlay.Get();
}

void OverlayController::SetLoadingBar(std::function<void()> show, std::function<void()> hide) {
    s_showBar = std::move(show);
    s_hideBar = std::move(hide);
}

void OverlayController::LoadFields(const engine::Fields& fields) {
    // A reference that is not set leaves the handle alone, and Dialog then finds the object by its
    // path.
    if (auto ref = fields.GetRef("_errorDialog")) _errorDialog = ref;
    if (auto ref = fields.GetRef("_noInternetDialog")) _noInternetDialog = ref;
}

engine::SceneObject* OverlayController::Dialog(engine::Handle<engine::SceneObject>& dialog,
                                               const char* path) {
    // The handle is passed by reference so that the found object is remembered. As long as nothing
    // is found it stays empty and the next call searches again.
    if (!dialog.Get()) dialog = engine::Handle<engine::SceneObject>(MasterCanvasChild(path));
    return dialog.Get();
}

void OverlayController::ShowLoader(bool, const std::string&, const std::string&) {
    if (s_showBar) s_showBar();
}

void OverlayController::HideLoader() {
    if (s_hideBar) s_hideBar();
}

void OverlayController::ShowErrorDialog(const std::string& error) {
    auto* dialog = Dialog(_errorDialog, "OverlayCanvas/ErrorDialog");
    if (!dialog) return;
    dialog->SetActive(true);
    SetChildText(dialog, "Content/ErrorTitleTxt", LocalizedTextOr("error_dialog_title", "Error"));
    SetChildText(dialog, "Content/NextScreenButtonClickableArea/Label",
                 LocalizedTextOr("error_dialog_button", "OK"));
    SetChildText(dialog, "Content/ErrorDescriptionTxt", error);
}

void OverlayController::HideErrorDialog() {
    if (auto* dialog = Dialog(_errorDialog, "OverlayCanvas/ErrorDialog")) dialog->SetActive(false);
}

void OverlayController::ShowNoInternetDialog() {
    auto* dialog = Dialog(_noInternetDialog, "OverlayCanvas/NoInternetDialog");
    engine::Log::Info("ShowNoInternetDialog: " + (dialog ? dialog->Path() : std::string("none")));
    if (!dialog) return;
    SetChildText(dialog, "Content/ErrorTitleTxt", LocalizedTextOr("no_internet_title", "No internet"));
    SetChildText(dialog, "Content/ErrorDescriptionTxt",
                 LocalizedTextOr("no_internet_description", "Please check your connection and try again."));
    SetChildText(dialog, "Content/NextScreenButtonClickableArea/Label",
                 LocalizedTextOr("no_internet_button", "Try again"));
    dialog->SetActive(true);
}

void OverlayController::HideNoInternetDialog() {
    if (auto* dialog = Dialog(_noInternetDialog, "OverlayCanvas/NoInternetDialog")) dialog->SetActive(false);
}

CheckInternet::CheckInternet() = default;
CheckInternet::~CheckInternet() = default;

CheckInternet* CheckInternet::Instance() {
    return s_check.Get();
}

// Returns a reference, so writes such as HasConnection land in the component's own settings when
// it has them and in the shared configuration otherwise.
core::InternetConnectionConfigModel& CheckInternet::Settings() {
    return settings_ ? *settings_ : core::Config::InternetConnection();
}

void CheckInternet::Init() {
    s_check = engine::Handle<CheckInternet>(this);
    if (auto* dialog = MasterCanvasChild("OverlayCanvas/NoInternetDialog")) {
        // Each Init adds one more click handler, so it should run once per dialog; a second
        // handler would restart the check twice per click.
        if (auto* buttonObject = dialog->Find("Content/NextScreenButtonClickableArea"))
            if (auto* button = buttonObject->GetComponent<engine::Button>())
                button->onClick.Add([this] { Restart(); });
        dialog->SetActive(false);
    }
    Restart();
}

void CheckInternet::Restart() {
    auto& s = Settings();
    s.HasConnection = false;
    tries = 0;
    // The old timer has to go before a new one starts, or both would run checks and add to tries.
    engine::Timing::Instance().KillRoutine(repeat_);
    if (s.EnableRepeatTimerOnStart) {
        repeat_ = engine::Timing::Instance().CallRepeating([this] { CheckConnection(); }, s.StartTime,
                                                           s.RepeatTime, this);
    } else {
        CheckConnection();
    }
}

void CheckInternet::CheckConnection() {
    inProgress = true;
    if (Settings().FakeConnection) {
        Connected(true);
        return;
    }
    Test(isDev_ ? Settings().UrlDev : Settings().Url).Forget();
}

engine::Task<> CheckInternet::Test(std::string url) {
    auto token = gameObject().destroyCancellationToken();
    auto response = co_await engine::WebRequest::Get(url).SendAsync(token);
    if (auto* overlay = OverlayController::Instance()) overlay->HideLoader();
    // ok() is false for an HTTP error status too, so a test address that answers with 500 counts
    // as no connection.
    Connected(response.ok());
}

void CheckInternet::Connected(bool isConnected) {
    auto& s = Settings();
    if (isConnected) {
        tries = 0;
        s.HasConnection = true;
        engine::Timing::Instance().KillRoutine(repeat_);
        // The player goes on once the network answers again.
        if (auto* overlay = OverlayController::Instance()) overlay->HideNoInternetDialog();
        // Texts that could not be loaded while the network was away are loaded now.
        if (std::exchange(hadFailures_, false))
            if (auto* context = core::KelvaraAppContext::Instance())
                if (context->HasLocalizationManager() && !context->LocalizationManager().IsReady())
                    context->LoadLocalization([](bool) {}).Forget();
        // A handler in onConnected replaces the default way on through VersionController; the two
        // do not both run.
        if (onConnected) {
            onConnected();
        } else if (auto* version = VersionController::Instance()) {
            version->OnConnected();
            version->NextScene();
        }
    } else {
        ++tries;
        hadFailures_ = true;
        // Tests for equality so that the dialog comes up once. With TriesMax at 3 the first two
        // failures only count, and the third shows the dialog and stops the timer; Restart then
        // begins again at 0.
        if (tries == s.TriesMax) {
            if (auto* overlay = OverlayController::Instance()) overlay->ShowNoInternetDialog();
            engine::Timing::Instance().KillRoutine(repeat_);
        }
    }
    inProgress = false;
}

void CheckInternet::OnDestroy() {
    // Stops the timer that Restart started with this object as its owner; otherwise the callback
    // would go on using a destroyed object.
    engine::Timing::Instance().KillRoutines(this);
}

}  // namespace kelvara::server
