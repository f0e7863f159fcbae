#pragma once
// WelcomeView: logs a known player in and goes on to the hand; otherwise clears the stored
// settings and offers the new-game button, which leads to the code input.
#include "engine/scene/handle.h"
#include "screens/onboarding_services.h"

namespace engine {
class Button;
class SceneObject;
}  // namespace engine

namespace kelvara::screens {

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
    void ShowForeground(bool shown);
    void OfferNewGame();
};

}  // namespace kelvara::screens
