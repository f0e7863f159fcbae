#pragma once
// StartupLogoView: the challenge's start-up logo, faded in and out with its companions, then
// the welcome screen.
#include <vector>

#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "screens/onboarding_services.h"

namespace engine {
class SceneObject;
class Texture2D;
}  // namespace engine

namespace kelvara::screens {

class StartupLogoView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.StartupLogoView";

    std::vector<engine::Handle<engine::SceneObject>> objectsToFade;
    engine::Handle<engine::SceneObject> startupLogo;
    float maxImageWidth = 700;
    float maxImageHeight = 700;
    std::vector<engine::Handle<engine::SceneObject>> allFadableObjects;

    // Whether there is a logo to show: the built-in one, or the downloaded file.
    bool LogoFileExists() const;
    // The size of a width x height logo fitted into the box, keeping its aspect ratio.
    static engine::Vector2 FitInto(float width, float height, float maxWidth, float maxHeight);

    void Activate() override;
    void LoadFields(const engine::Fields& fields) override;

    // The routine after the delay: fades, then the welcome screen (awaitable for tests).
    engine::Task<> Fade();

private:
    void PrepareOnce();
    std::shared_ptr<engine::Texture2D> LoadLogo() const;
    engine::Task<> ActivateRoutine();
    engine::Task<> FadeObject(engine::Handle<engine::SceneObject> object, float fade, float visible);

    bool prepared_ = false;
};

}  // namespace kelvara::screens
