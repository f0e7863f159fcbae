/*
 * Compares the app's version with the server's answer and opens the dialog when they differ. Start
 * launches the check, or leaves it to OnConnected when checkWhenConnected is set; checked_ stops
 * repeated checks from there and is lowered again after a failed request. A match hides the button
 * and, with autoStart, goes through LoadNextScene to NextScene. The dialog's button runs Reset,
 * which wipes the stored settings and the cache folder, writes a default record under _key and
 * then quits.
 */
#include "server/version_controller.h"

#include <boost/json.hpp>
#include <filesystem>
#include <system_error>

#include "core/app_context.h"
#include "core/config.h"
#include "engine/async/task.h"
#include "engine/http/http_client.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "server/connectivity.h"

namespace kelvara::server {

namespace {
// Each constructor overwrites this, so Instance refers to the controller built last.
engine::Handle<VersionController> s_instance;
constexpr const char* kDescription =
    "New version {0} found. \n\nPlease close App and install new version.\n\nAll progress will be deleted "
    "now.";

// A missing object or one without a Text is skipped, so a dialog that lacks some of its parts
// still shows the rest.
void SetText(engine::SceneObject* object, const std::string& value) {
    if (auto* text = object ? object->GetComponent<engine::Text>() : nullptr) text->SetText(value);
}
}  // namespace

VersionController* VersionController::Instance() {
    return s_instance.Get();
}

VersionController::VersionController() {
    s_instance = engine::Handle<VersionController>(this);
}
VersionController::~VersionController() = default;

void VersionController::LoadFields(const engine::Fields& fields) {
    // Each read passes the field's present value as the fallback, so a key absent from the scene
    // data keeps the default from the header.
    _key = fields.GetString("_key", _key);
    version = fields.GetString("version", version);
    url = fields.GetString("url", url);
    dev = fields.GetBool("dev", dev);
    urlDev = fields.GetString("urlDev", urlDev);
    sceneName = fields.GetString("sceneName", sceneName);
    autoStart = fields.GetBool("autoStart", autoStart);
    autoStartDelay = fields.GetFloat("autoStartDelay", autoStartDelay);
    checkWhenConnected = fields.GetBool("checkWhenConnected", checkWhenConnected);
}

void VersionController::Awake() {
    // Has to happen before the check reads url. An empty urlDev empties url too, and CheckVersion
    // then takes the address from the configuration.
    if (dev) url = urlDev;
}

void VersionController::Start() {
    FindDialog();
    // The running application's version replaces the default or loaded one, and this has to
    // precede the check that compares against it.
    version = engine::Application::version();
    if (!checkWhenConnected) {
        auto check = CheckVersion();
        check.Forget();
    }
}

void VersionController::OnDestroy() {
    // A pending timer from LoadNextScene captures this, so it must not outlive the component.
    engine::Timing::Instance().KillRoutines(this);
}

void VersionController::FindDialog() {
    auto* scene = engine::Scene::Active();
    auto* canvas = scene ? scene->Find("MainCanvas", true) : nullptr;
    auto* dialog = canvas ? canvas->Find("VersionDialog") : nullptr;
    // Stored even when null: an empty dialog_ is what makes CheckVersion search again.
    dialog_ = engine::Handle<engine::SceneObject>(dialog);
    if (!dialog) return;
    title_ = engine::Handle<engine::SceneObject>(dialog->Find("Content/ErrorTitleTxt"));
    description_ = engine::Handle<engine::SceneObject>(dialog->Find("Content/ErrorDescriptionTxt"));
    host_ = engine::Handle<engine::SceneObject>(dialog->Find("Content/ErrorHostTxt"));
    button_ = engine::Handle<engine::SceneObject>(dialog->Find("Content/NextScreenButtonClickableArea"));
    if (auto* b = button_.Get() ? button_.Get()->GetComponent<engine::Button>() : nullptr)
        b->onClick.Add([this] { Reset(); });
}

bool VersionController::SameVersion(const std::string& version, const std::string& answer) {
    std::string bare;
    for (char c : answer)
        if (c != '"') bare += c;
    // Line ends and spaces around the answer are the transport's, not the version's.
    const auto first = bare.find_first_not_of(" \t\r\n");
    // For a space, 0.8.1 and a line end, first is 1 and last is 5, so five characters are kept. A
    // blank answer has no first character and becomes empty, which matches only an empty version.
    const auto last = bare.find_last_not_of(" \t\r\n");
    bare = first == std::string::npos ? std::string() : bare.substr(first, last - first + 1);
    return bare == version;
}

void VersionController::OnConnected() {
    if (checked_) return;
    auto check = CheckVersion();
    check.Forget();
}

engine::Task<> VersionController::CheckVersion() {
    // Raised before the request goes out rather than when the answer arrives, so a connection
    // reported in the meantime starts no second check.
    checked_ = true;
    if (!dialog_.Get()) FindDialog();
    // A local copy: the address from the configuration is never written back to url. The base URL
    // has to end with a slash, since "version" is appended directly.
    std::string target = url;
    if (target.empty())
        if (auto* context = core::KelvaraAppContext::Instance())
            target = context->Config().BackendConnection().WebApiBaseUrl + "version";
    engine::Log::Info("SendRequest: " + target);
    // Ties the request to the life of the game object, because the code after the await uses this
    // component's members.
    auto token = gameObject().destroyCancellationToken();
    auto request = engine::WebRequest::Get(target).SendAsync(token);
    auto response = co_await request;
    if (!response.ok()) {
        // No answer is not a new version: that dialog would tell the player their progress goes.
        engine::Log::Info("CheckVersion - error: " + response.ErrorText());
        checked_ = false;  // the next connection asks again
        co_return;
    }
    const std::string data = response.body;
    engine::Log::Info("CheckVersion - data: " + data);
    // The test is for equality, not order: a server version lower than the app's opens the dialog
    // just as a higher one does.
    if (!SameVersion(version, data)) {
        if (auto* dialog = dialog_.Get()) dialog->SetActive(true);
        if (auto* button = button_.Get()) button->SetActive(true);
        SetText(title_.Get(), LocalizedTextOr("version_dialog_title", "Version"));
        std::string text = LocalizedTextOr("version_dialog_description", kDescription);
        // The 3 is the length of the placeholder. Only its first occurrence is replaced, and a
        // translation without it is shown unchanged.
        if (auto at = text.find("{0}"); at != std::string::npos) text.replace(at, 3, data);
        SetText(description_.Get(), text);
        if (auto* label = button_.Get() ? button_.Get()->Find("Label") : nullptr)
            SetText(label, LocalizedTextOr("version_dialog_button", "Reset"));
        SetText(host_.Get(), target);
    } else {
        if (auto* button = button_.Get()) button->SetActive(false);
        if (autoStart) LoadNextScene();
    }
}

void VersionController::NextScene() {
    // The gate lives in the main scene itself: loading it again would only start everything over.
    if (sceneName == "Main") return;
    engine::Log::Warning("NextScene: no scene " + sceneName + " in this build");
}

void VersionController::LoadNextScene() {
    // Drops a timer still waiting from an earlier call, so calling again restarts the delay
    // instead of adding a second timer.
    engine::Timing::Instance().KillRoutines(this);
    engine::Timing::Instance().CallRepeating(
        [this] {
            // The repeating timer stops itself on its first tick and so acts as a one-shot: with
            // the default delay of 3, NextScene runs once.
            engine::Timing::Instance().KillRoutines(this);
            NextScene();
        },
        autoStartDelay, autoStartDelay, this);
}

void VersionController::Reset() {
    // The data has to be cleared and saved first, as nothing after the quit call can be counted on
    // to run.
    ClearAllKeepGuid();
    if (quit)
        quit();
    else
        engine::Application::Quit(0);
}

void VersionController::ClearAllKeepGuid() {
    // The order matters: DeleteAll has to come before SetString, or it would wipe the fresh record
    // as well, and Save comes last so that it covers both steps.
    engine::StoredSettings::DeleteAll();
    ClearCache();
    // A fresh game-data record: only its own values, all at their defaults (the GUID lives in
    // the local user-data file, which stays).
    boost::json::object fresh{{"TotalCardsPlayedInfo", boost::json::object{}},
                              {"PushTimestamp", nullptr},
                              {"PushCommand", nullptr},
                              {"CachePath", nullptr},
                              {"SelectedSuperPower", nullptr},
                              {"SelectedGoal", nullptr},
                              {"SuperpowerFilterPreselectionIndex", -1}};
    const std::string json = boost::json::serialize(fresh);
    engine::StoredSettings::SetString(_key, json);
    engine::StoredSettings::Save();
    engine::Log::Info("ClearAllKeepGuid - json: " + json);
}

// The local cache folder (the reset clears what the client cached there).
void VersionController::ClearCache() {
    DeleteFilesInPersistent("cache");
}

// Returns true when nothing is left at the target, which includes a folder that did not exist to
// begin with.
bool VersionController::DeleteFilesInPersistent(const std::string& path) {
    engine::Log::Info("DeleteFilesInPersistent: " + path);
    namespace fs = std::filesystem;
    std::error_code ec;
    // Resolves links and dot segments in both paths, so the comparison below works on real
    // locations and not on the spelling of the path.
    const fs::path root = fs::weakly_canonical(engine::PersistentFolder::Path(), ec);
    const fs::path relative(path);
    const fs::path target = fs::weakly_canonical(root / relative, ec);
    // Only a folder strictly below the persistent folder is ever deleted.
    auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    // The paths are compared component by component. With root /data/app, the path cache leaves
    // rootEnd at the end and targetAt on cache, so it passes. The path ../x resolves to /data/x
    // and differs at app, so it is refused. A target equal to the root is refused because targetAt
    // is at its end. A sibling such as /data/app2 does not count as inside, which a plain string
    // prefix test would get wrong.
    if (relative.is_absolute() || ec || rootEnd != root.end() || targetAt == target.end()) {
        engine::Log::Warning("DeleteFilesInPersistent: not inside the persistent folder, left alone: " +
                             path);
        return false;
    }
    if (fs::exists(target, ec)) fs::remove_all(target, ec);
    // The error code overload of remove_all does not report failure by throwing, so a second look
    // at the disk decides the result.
    if (fs::exists(target, ec)) return false;
    engine::Log::Info("DeleteFilesInPersistent - PATH DELETED! " + path);
    return true;
}

bool VersionController::DialogShown() const {
    // False as well while no dialog has been found.
    return dialog_.Get() && dialog_.Get()->activeSelf();
}

}  // namespace kelvara::server
