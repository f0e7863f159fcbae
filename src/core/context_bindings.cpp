// The services' parameterless constructors: each binds itself to the application context,
// as the context creates them in its fixed order.
#include <stdexcept>

#include "core/app_context.h"
#include "core/config.h"
#include "engine/services/analytics.h"
#include "engine/storage/persistent_folder.h"
#include "engine/time/time.h"
#include "localization/localization_provider.h"
#include "model/file_system_user_data_storage.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "object_storage/object_storage_helper.h"
#include "server/connectivity.h"
#include "server/data_provider.h"
#include "server/metric_events.h"

namespace kelvara {
namespace {
// Fails loudly: a constructor that goes through here throws at once when no context exists, while
// the two helpers below put up with a missing one.
core::KelvaraAppContext& Context() {
    auto* context = core::KelvaraAppContext::Instance();
    if (!context) throw std::logic_error("a service was created before the application context");
    return *context;
}
// Hands back the key itself while the context or its localization manager is missing, so a caller
// has some text to show at any stage.
std::string LocalizeKey(const std::string& key) {
    auto* context = core::KelvaraAppContext::Instance();
    if (!context || !context->HasLocalizationManager()) return key;
    return context->LocalizationManager().GetLocalizedText(key);
}
// Passed around as a function and not called up front: each call looks again, so a holder gets
// null early on and the model once it exists.
model::GameStateModel* ModelOrNone() {
    auto* context = core::KelvaraAppContext::Instance();
    return context && context->HasGameStateModel() ? &context->GameStateModel() : nullptr;
}
}  // namespace

namespace model {

// The lambdas hold the backend connection by reference and the user data by pointer, so both have
// to exist before the model and outlive it.
static GameStateModelContext FromAppContext() {
    auto& context = Context();
    auto& backend = context.Config().BackendConnection();
    GameStateModelContext c;
    // Read once here, whereas the language and the user GUID are asked for on each call.
    c.apiBaseUrl = backend.WebApiBaseUrl;
    c.configuredLanguage = [&backend] { return backend.Language(); };
    c.setConfiguredLanguage = [&backend](const std::string& language) { backend.SetLanguage(language); };
    auto* userData = &context.FileSystemUserDataStorage();
    c.userGuid = [userData] { return userData->UserData.UserGuid; };
    // The field is assigned before Write() so that the write sees the new GUID.
    c.setUserGuid = [userData](const std::string& guid) {
        userData->UserData.UserGuid = guid;
        userData->Write();
    };
    c.reloadLocalization = [] { return Context().LoadLocalization(); };
    c.localize = LocalizeKey;
    return c;
}

GameStateModel::GameStateModel() : GameStateModel(FromAppContext()) {}

// Needs the configuration and the user data storage in place already: paths and switches are read
// from them once, here.
BackendGameDataStorage::BackendGameDataStorage() {
    auto& context = Context();
    auto& config = context.Config();
    auto& userData = context.FileSystemUserDataStorage();
    settings_.persistentFolder = engine::PersistentFolder::Path();
    settings_.cacheFolder = userData.LocalCacheFolder;
    settings_.localStartupLogoFileName = config.LocalStorage().localStartupLogoFileName;
    settings_.userDataFile = userData.FilePath();
    settings_.companyLogosPath = config.ObjectStorage().CompanyLogosPath;
    settings_.deleteCacheFolderWhenDeletingUser = config.General().deleteCacheFolderWhenDeletingUser;
    // Looked up per call, so this constructor does not depend on the object storage helper
    // existing yet.
    objectStorage_ = [] {
        auto* c = core::KelvaraAppContext::Instance();
        return c ? &c->ObjectStorageHelper() : nullptr;
    };
    gameData_ = std::make_shared<model::GameData>(ModelOrNone, LocalizeKey);
}

}  // namespace model

namespace server {

NewBackendDataProvider::NewBackendDataProvider() {
    context_.model = ModelOrNone;
    // Without a context this gives an empty pointer, but the address lookup below goes through
    // Context() and throws.
    context_.gameData = []() -> std::shared_ptr<model::GameData> {
        auto* c = core::KelvaraAppContext::Instance();
        return c ? c->GameDataStorage().GameData() : nullptr;
    };
    context_.apiBaseUrl = [] { return Context().Config().BackendConnection().WebApiBaseUrl; };
    context_.pushAppId = [] { return core::Config::PushNotifications().AppId; };
    context_.pushEmail = [] { return core::Config::PushNotifications().Email; };
    context_.hideErrorDialog = [] {
        // The overlay may be absent, and then there is no dialog to hide.
        if (auto* overlay = OverlayController::Instance()) overlay->HideErrorDialog();
    };
}

// The API name is fetched by a function when asked for, so constructing this does not touch the
// configuration.
KelvaraAnalytics::KelvaraAnalytics()
    : KelvaraAnalytics(ModelOrNone, [] { return Context().Config().BackendConnection().WebApiName(); }) {
    auto& client = engine::AnalyticsClient::Instance();
    client.SetFile(engine::PersistentFolder::Path() / "analytics.jsonl");
    client.SetClock([] { return engine::WallClock::Current().NowUtc(); });
}

}  // namespace server
}  // namespace kelvara
