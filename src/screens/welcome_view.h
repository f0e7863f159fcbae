#pragma once
// WelcomeView: logs a known player in and goes on to the hand; when the server says it does not
// know the player, clears the stored settings and offers the new-game button, which leads to
// the code input. A login that got no answer goes to the reconnect screen, whose retry logs in
// again; the settings stay.
#include "engine/scene/handle.h"
#include "screens/onboarding_services.h"
#include "server/backend_records.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace kelvara::screens {

class ReconnectView;

class WelcomeView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.WelcomeView";
    static constexpr float kButtonFadeInSeconds = 0.9f;
    static constexpr float kButtonFadeOutSeconds = 1.0f;

    engine::Handle<engine::Button> buttonNextStep;
    engine::Handle<engine::SceneObject> foregroundOverlay;
    bool IsLoggedIn = false;

    void Init() override;
    void Activate() override;
    void Deactivate() override;
    void LoadFields(const engine::Fields& fields) override;

    // The login and what follows it (awaitable for tests).
    engine::Task<> ActivateRoutine();
    void OnNewGame();

private:
    engine::Task<> AfterLogin();
    void OnLoggedIn();
    // Shows the reconnect screen with a retry that runs the login and the refresh.
    void ReconnectToLogIn();
    static engine::Task<server::ResponseStatus> RetryLogin(engine::Handle<WelcomeView> self,
                                                           engine::Handle<ReconnectView> reconnect);
    void ShowForeground(bool shown);
    void OfferNewGame();

    bool loginFailed_ = false;  // the last login got no answer the client could take
};

}  // namespace kelvara::screens
