#pragma once
// KelvaraAppContext: the component on the scene object "AppContext" that creates or finds
// every service once, in a fixed order, and is the one way screens reach them.
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/async/task.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace kelvara::model {
class FileSystemUserDataStorage;
class GameStateModel;
class BackendGameDataStorage;
}
namespace kelvara::server {
class IDataProvider;
class KelvaraAnalytics;
}
namespace kelvara::audio {
class IAudioProvider;
}
namespace kelvara::localization {
class ILocalizationProvider;
}
namespace dravel {
class ObjectStorageHelper;
}
namespace kelvara::screens {
class ViewsController;
}
namespace kelvara::notifications {
class CloudPushProvider;
class TutorialController;
class TutorialHintsController;
}

namespace kelvara::core {

class Config;

class KelvaraAppContext : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.KelvaraAppContext";

    KelvaraAppContext();
    ~KelvaraAppContext() override;

    // The context, from the start of its Init; null before that (or once it is destroyed).
    static KelvaraAppContext* Instance() { return s_instance.Get(); }

    // Creates and finds the services in order; throws when one cannot be made.
    void Init();

    std::shared_ptr<audio::IAudioProvider> CreateAudioProviderInstance() const;
    std::shared_ptr<localization::ILocalizationProvider> CreateLocalizationManagerInstance() const;
    std::shared_ptr<server::IDataProvider> CreateDataProviderInstance() const;

    // Loads the localized texts from the game server; `completed` (optional) gets the outcome.
    engine::Task<void> LoadLocalization(std::function<void(bool)> completed = {});

    // Each is valid from its step of Init on (reading one earlier throws std::logic_error).
    dravel::ObjectStorageHelper& ObjectStorageHelper() const;
    model::FileSystemUserDataStorage& FileSystemUserDataStorage() const;
    localization::ILocalizationProvider& LocalizationManager() const;
    audio::IAudioProvider& AudioProvider() const;
    core::Config& Config() const;
    screens::ViewsController& Views() const;
    model::GameStateModel& GameStateModel() const;
    model::BackendGameDataStorage& GameDataStorage() const;
    server::IDataProvider& DataProvider() const;
    server::KelvaraAnalytics& Analytics() const;
    notifications::CloudPushProvider& CloudPush() const;
    notifications::TutorialController& TutorialController() const;
    notifications::TutorialHintsController& TutorialHintsController() const;
    bool HasLocalizationManager() const { return localizationManager_ != nullptr; }
    bool HasGameStateModel() const { return gameStateModel_ != nullptr; }

private:
    static inline engine::Handle<KelvaraAppContext> s_instance;

    engine::Handle<core::Config> config_;
    engine::Handle<screens::ViewsController> views_;
    engine::Handle<dravel::ObjectStorageHelper> objectStorageHelper_;
    std::shared_ptr<audio::IAudioProvider> audioProvider_;
    std::unique_ptr<model::FileSystemUserDataStorage> userDataStorage_;
    std::shared_ptr<localization::ILocalizationProvider> localizationManager_;
    std::unique_ptr<notifications::CloudPushProvider> cloudPush_;
    engine::Handle<notifications::TutorialController> tutorialController_;
    engine::Handle<notifications::TutorialHintsController> tutorialHintsController_;
    std::unique_ptr<model::GameStateModel> gameStateModel_;
    std::unique_ptr<model::BackendGameDataStorage> gameDataStorage_;
    std::shared_ptr<server::IDataProvider> dataProvider_;
    std::unique_ptr<server::KelvaraAnalytics> analytics_;
};

// The service a context accessor returns, or none while the context has not made it yet.
template <class F>
auto IfCreated(F get) -> decltype(&get()) {
    try {
        return &get();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

}  // namespace kelvara::core
