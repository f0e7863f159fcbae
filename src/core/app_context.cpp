/*
 * Builds the application's services in one pass and hands them out by reference. Init fills the
 * members step by step: components already in the scene are looked up and kept as handles, the
 * others are constructed and owned here. The audio, data and localization providers are picked by
 * type names from the backend configuration, so Config::Init has to run before this Init. The
 * service accessors share one check, which turns a read before the service's step into
 * std::logic_error instead of a null dereference.
 */
#include "core/app_context.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "audio/audio_provider.h"
#include "core/config.h"
#include "core/utility.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "localization/localization_provider.h"
#include "model/file_system_user_data_storage.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/cloud_push_provider.h"
#include "notifications/tutorial_controller.h"
#include "notifications/tutorial_hints_controller.h"
#include "server/data_provider.h"
#include "server/metric_events.h"
#include "object_storage/object_storage_helper.h"
#include "screens/views_controller.h"

namespace kelvara::core {
namespace {
// Turns a possibly null service pointer into a reference. The name only feeds the message, such as
// "KelvaraAppContext.Views read before it was created". IfCreated in the header relies on the
// exception being std::logic_error, so another type would get past its catch.
template <class T>
T& Required(T* service, const char* name) {
    if (!service)
        throw std::logic_error(std::string("KelvaraAppContext.") + name + " read before it was created");
    return *service;
}
}  // namespace

// Both are defaulted here because the header only forward-declares the services, and destroying a
// unique_ptr member needs the complete type that the includes above supply.
KelvaraAppContext::KelvaraAppContext() = default;
KelvaraAppContext::~KelvaraAppContext() = default;

// An exception ends the pass where it is thrown: members of earlier steps stay set, those of later
// steps stay empty and their accessors keep throwing.
void KelvaraAppContext::Init() {
    // Later constructors read what earlier steps set, so the order is fixed.

    // 1.
    s_instance = engine::Handle<KelvaraAppContext>(this);
    // 2.
    auto* config = gameObject().GetComponent<core::Config>();
    if (!config) throw std::runtime_error("No Config component on " + gameObject().Path());
    // Has to be set before step 4, as the Create...Instance methods read their type names through
    // Config().
    config_ = engine::Handle<core::Config>(config);
    // 3.
    auto* views = gameObject().GetComponent<screens::ViewsController>();
    if (!views) throw std::runtime_error("No ViewsController component on " + gameObject().Path());
    views_ = engine::Handle<screens::ViewsController>(views);
    // 4.
    audioProvider_ = CreateAudioProviderInstance();
    // 5. Loads (or creates) the user's GUID.
    userDataStorage_ = std::make_unique<model::FileSystemUserDataStorage>();
    // 6. Its API client takes the GUID and the base URL now, so 2 and 5 come first.
    gameStateModel_ = std::make_unique<model::GameStateModel>();
    // 7.
    auto* storage = gameObject().GetComponent<dravel::ObjectStorageHelper>();
    if (!storage) throw std::runtime_error("No ObjectStorageHelper component on " + gameObject().Path());
    objectStorageHelper_ = engine::Handle<dravel::ObjectStorageHelper>(storage);
    // 8.
    gameDataStorage_ = std::make_unique<model::BackendGameDataStorage>();
    // 9.
    localizationManager_ = CreateLocalizationManagerInstance();
    // 10. The push token the API client registers is this provider's.
    cloudPush_ = std::make_unique<notifications::CloudPushProvider>();
    // Needs the model of step 6 and the provider of step 10, so it cannot move above either.
    gameStateModel_->backendController().SetCloudMessaging(cloudPush_->Messaging());
    // 11.
    dataProvider_ = CreateDataProviderInstance();
    // 12.
    auto* tutorialObject = scene().Find("MasterCanvas/Tutorial", true);
    // The tutorial controller sits on its own scene object, not on this one, hence the lookup by
    // path. A missing object and a missing component both end in the exception below.
    auto* tutorial = tutorialObject ? tutorialObject->GetComponent<notifications::TutorialController>() : nullptr;
    if (!tutorial) throw std::runtime_error("No TutorialController component on MasterCanvas/Tutorial");
    tutorialController_ = engine::Handle<notifications::TutorialController>(tutorial);
    // 13.
    auto* hints = gameObject().GetComponent<notifications::TutorialHintsController>();
    if (!hints) throw std::runtime_error("No TutorialHintsController component on " + gameObject().Path());
    tutorialHintsController_ = engine::Handle<notifications::TutorialHintsController>(hints);
    // 14.
    analytics_ = std::make_unique<server::KelvaraAnalytics>();
}

std::shared_ptr<server::IDataProvider> KelvaraAppContext::CreateDataProviderInstance() const {
    // The configuration holds only the short type name. The default "NewBackendDataProvider"
    // becomes "Zemora.KelvaraApp.Core.Data.NewBackendDataProvider".
    return Utility::InstantiateTypeByName<server::IDataProvider>("Zemora.KelvaraApp.Core.Data." +
                                                                 Config().BackendConnection().DataProvider);
}

std::shared_ptr<audio::IAudioProvider> KelvaraAppContext::CreateAudioProviderInstance() const {
    // Same scheme with the audio prefix: "AudioProvider" becomes
    // "Zemora.KelvaraApp.Core.Audio.AudioProvider".
    return Utility::InstantiateTypeByName<audio::IAudioProvider>("Zemora.KelvaraApp.Core.Audio." +
                                                                 Config().BackendConnection().AudioProvider);
}

std::shared_ptr<localization::ILocalizationProvider> KelvaraAppContext::CreateLocalizationManagerInstance()
    const {
    // No prefix is added here, so this setting has to hold the full type name, unlike the data and
    // audio settings.
    return Utility::InstantiateTypeByName<localization::ILocalizationProvider>(
        Config().BackendConnection().LocalizationProvider);
}

// Needs step 9 of Init; a caller that may run earlier checks HasLocalizationManager first, as
// UpdateLanguage of the backend configuration does. The callback is moved on to the provider and
// not called here.
engine::Task<void> KelvaraAppContext::LoadLocalization(std::function<void(bool)> completed) {
    // The organisation code comes with the game state; before the first refresh there is none.
    std::string db = gameStateModel_ ? gameStateModel_->Database : std::string();
    // No organisation reaches the provider as an absent value, not as an empty string.
    std::optional<std::string> database = db.empty() ? std::nullopt : std::optional<std::string>(db);
    engine::Log::Info("Database string in Context = " + db);
    co_await LocalizationManager().LoadData(Config().BackendConnection().WebApiBaseUrl, this, database,
                                            std::move(completed));
}

// Throws until step 2 of Init has stored the handle; the models inside also need Config::Init.
core::Config& KelvaraAppContext::Config() const {
    return Required(config_.Get(), "Config");
}
dravel::ObjectStorageHelper& KelvaraAppContext::ObjectStorageHelper() const {
    return Required(objectStorageHelper_.Get(), "ObjectStorageHelper");
}
model::FileSystemUserDataStorage& KelvaraAppContext::FileSystemUserDataStorage() const {
    return Required(userDataStorage_.get(), "FileSystemUserDataStorage");
}
localization::ILocalizationProvider& KelvaraAppContext::LocalizationManager() const {
    return Required(localizationManager_.get(), "LocalizationManager");
}
// Returns a plain reference although the member is a shared_ptr, so a caller gets no share in the
// ownership.
audio::IAudioProvider& KelvaraAppContext::AudioProvider() const {
    return Required(audioProvider_.get(), "AudioProvider");
}

model::GameStateModel& KelvaraAppContext::GameStateModel() const {
    return Required(gameStateModel_.get(), "GameStateModel");
}
model::BackendGameDataStorage& KelvaraAppContext::GameDataStorage() const {
    return Required(gameDataStorage_.get(), "GameDataStorage");
}
server::IDataProvider& KelvaraAppContext::DataProvider() const { return Required(dataProvider_.get(), "DataProvider"); }
server::KelvaraAnalytics& KelvaraAppContext::Analytics() const { return Required(analytics_.get(), "Analytics"); }

// The scene owns this component and the context only holds a handle, which is resolved anew on
// each call.
screens::ViewsController& KelvaraAppContext::Views() const { return Required(views_.Get(), "Views"); }

notifications::CloudPushProvider& KelvaraAppContext::CloudPush() const { return Required(cloudPush_.get(), "CloudPush"); }
notifications::TutorialController& KelvaraAppContext::TutorialController() const {
    return Required(tutorialController_.Get(), "TutorialController");
}
notifications::TutorialHintsController& KelvaraAppContext::TutorialHintsController() const {
    return Required(tutorialHintsController_.Get(), "TutorialHintsController");
}

}  // namespace kelvara::core
