#pragma once
// The connectivity watch and the overlay dialogs it and other screens use.
#include <functional>
#include <string>

#include "core/config_models.h"
#include "core/sole_instance.h"
#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/timing.h"

namespace engine {
class SceneObject;
}

namespace kelvara::server {

// The player's text for `key`, or `english` while no text for it is loaded.
std::string LocalizedTextOr(const std::string& key, const std::string& english);

// Owner of the error and no-internet dialogs, and the short way to the loading bar.
class OverlayController : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.OverlayController";
    OverlayController();
    ~OverlayController() override;
    static OverlayController* Instance();

    engine::Handle<engine::SceneObject> _errorDialog;
    engine::Handle<engine::SceneObject> _noInternetDialog;

    void ShowLoader(bool withBackground = false, const std::string& connectionInfo = "",
                    const std::string& loadingDetailsInfo = "");
    void HideLoader();
    void ShowErrorDialog(const std::string& error);
    void HideErrorDialog();
    void ShowNoInternetDialog();
    void HideNoInternetDialog();

    // How the loading bar is shown and hidden (the view framework's overlay sets these).
    static void SetLoadingBar(std::function<void()> show, std::function<void()> hide);

    void LoadFields(const engine::Fields& fields) override;

private:
    engine::SceneObject* Dialog(engine::Handle<engine::SceneObject>& dialog, const char* path);
};

class CheckInternet : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.CheckInternet";
    CheckInternet();
    ~CheckInternet() override;
    static CheckInternet* Instance();

    // Starts the watch: binds the no-internet dialog and restarts.
    void Init();
    void Restart();
    void CheckConnection();
    void Connected(bool isConnected);
    void SetIsDev(bool isDev) { isDev_ = isDev; }

    int tries = 0;
    bool inProgress = false;
    bool isDev() const { return isDev_; }

    // The settings in use: the configuration's unless tests give their own.
    core::InternetConnectionConfigModel& Settings();
    void UseSettings(core::InternetConnectionConfigModel* settings) { settings_ = settings; }
    // Runs when a connection was found (default: the version gate's next scene, when one is loaded).
    std::function<void()> onConnected;

    void OnDestroy() override;

private:
    engine::Task<> Test(std::string url);
    core::InternetConnectionConfigModel* settings_ = nullptr;
    engine::RoutineHandle repeat_;
    bool isDev_ = false;
    bool hadFailures_ = false;
};

}  // namespace kelvara::server
