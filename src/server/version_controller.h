#pragma once
// VersionController: the version gate. Asks the game server's version endpoint for the current
// app version and stops an outdated client with the version dialog ("MainCanvas/VersionDialog"),
// whose button clears the stored data (the player's GUID survives) and quits.
#include <functional>
#include <string>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class SceneObject;
}

namespace kelvara::server {

class VersionController : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.VersionController";
    static VersionController* Instance();

    VersionController();
    ~VersionController() override;

    std::string _key = "gameData";
    std::string version = "0.8.1";
    std::string url;  // empty: the game server's base URL + "version"
    bool dev = false;
    std::string urlDev;
    std::string sceneName = "Main";
    bool autoStart = false;
    float autoStartDelay = 3;
    // In the main scene the check waits for the connectivity watch's first success.
    bool checkWhenConnected = false;

    // The check; the task ends when the answer has been handled.
    engine::Task<> CheckVersion();
    // The connectivity watch found a connection: checks once.
    void OnConnected();
    // True when the answer (double quotes removed) names this version.
    static bool SameVersion(const std::string& version, const std::string& answer);

    void NextScene();
    void LoadNextScene();
    void Reset();
    void ClearAllKeepGuid();
    void ClearCache();
    // Deletes the folder at `path` inside the persistent folder with all it holds; refuses any
    // path that leads out of it.
    bool DeleteFilesInPersistent(const std::string& path);

    bool DialogShown() const;
    bool Checked() const { return checked_; }
    // Quitting is the application's; tests see it here.
    std::function<void()> quit;

    void LoadFields(const engine::Fields& fields) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void FindDialog();
    engine::Handle<engine::SceneObject> dialog_, title_, description_, host_, button_;
    bool checked_ = false;
};

}  // namespace kelvara::server
