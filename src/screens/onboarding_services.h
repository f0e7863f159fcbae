#pragma once
// What the onboarding screens use besides the scene: the game state model, the object store,
// the game data storage, the local user data, sounds, analytics and the views controller.
// They come from the application context; a test or tool may hand a screen its own.
#include "screens/base_view.h"

namespace kelvara::model {
class GameStateModel;
class BackendGameDataStorage;
class FileSystemUserDataStorage;
}  // namespace kelvara::model
namespace kelvara::audio {
class IAudioProvider;
}
namespace kelvara::server {
class KelvaraAnalytics;
}
namespace dravel {
class ObjectStorageHelper;
}

namespace kelvara::screens {

class ViewsController;

struct OnboardingServices {
    model::GameStateModel* gameState = nullptr;
    dravel::ObjectStorageHelper* objectStorage = nullptr;
    model::BackendGameDataStorage* gameDataStorage = nullptr;
    model::FileSystemUserDataStorage* userData = nullptr;
    audio::IAudioProvider* audio = nullptr;
    server::KelvaraAnalytics* analytics = nullptr;
    ViewsController* views = nullptr;
};

// The services of the running application context (those it does not hold are none).
OnboardingServices ContextServices();

// A view of the onboarding: reads its services from the context unless it was given its own.
class OnboardingView : public BaseView {
public:
    void SetServices(const OnboardingServices& services) {
        services_ = services;
        ownServices_ = true;
    }
    OnboardingServices Services() const { return ownServices_ ? services_ : ContextServices(); }

protected:
    // Sound by name, when there is an audio provider.
    void PlaySound(const char* name, bool pitchVariation = false) const;
    void ShowLoadBar() const;
    void HideLoadBar() const;
    // Until the game state holds its superpowers (they come with the first answer); false when
    // the view went first.
    engine::Task<bool> WaitForSuperpowers();

private:
    OnboardingServices services_;
    bool ownServices_ = false;
};

// Registers the onboarding screens and the notification controller by their full names.
void RegisterOnboardingTypes();

}  // namespace kelvara::screens
