#pragma once
// Main: the component of the main scene that runs the start-up sequence once and opens the
// first screen.
#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class SceneObject;
}

namespace kelvara::core {

class Main : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Main";

    // Awaits Init, then StartGame. An error ends start-up at its step; it is logged as an
    // unhandled error and no screen opens.
    engine::Task<void> Run();
    engine::Task<void> Init();
    void StartGame();
    engine::Task<void> Init3rdPartyPlugins();

    // For controls of the scene: reloads what is not ready, and opens the developer panel.
    void ReloadData();
    void ShowPauseMenu();

    // True once the whole sequence has run and the first screen was asked for.
    bool Started() const { return started_; }

protected:
    void Start() override;
    // F12 toggles the developer panel, in development builds only.
    void Update() override;

private:
    engine::Handle<engine::SceneObject> appContext_;
    bool started_ = false;
};

}  // namespace kelvara::core
