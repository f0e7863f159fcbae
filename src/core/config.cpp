/*
 * Reads the configuration assets into their models and lays this deployment's values over them.
 * Init loads first, lets the backend model choose its base URL, then applies the overrides and
 * last hands the network limits to the shared HTTP transport. The overrides are class-wide and
 * read only during Init.
 */
#include "core/config.h"

#include <algorithm>
#include <cstdlib>

#include "engine/http/http_transport.h"
#include "engine/json/json_impl.h"
#include "engine/scene/resources.h"

namespace kelvara::core {
namespace {

// Missing text and unreadable JSON both become a ConfigLoadError with the path; the second adds
// the reader's message.
template <class M>
std::shared_ptr<M> LoadAsset(const char* path) {
    auto text = engine::Resources::LoadText(path);
    if (!text) throw ConfigLoadError(std::string("Configuration asset missing: ") + path);
    auto read = engine::json::Read<M>(*text);
    if (!read)
        throw ConfigLoadError(std::string("Configuration asset ") + path +
                              " unreadable: " + read.error().message);
    return std::make_shared<M>(std::move(read).value());
}

// Lets paths be appended directly: "host/api" becomes "host/api/". An empty URL stays empty.
std::string WithTrailingSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url.push_back('/');
    return url;
}

// getenv gives null for an unset variable, from which no std::string may be built; it becomes
// empty, meaning no override.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

DeploymentOverrides DeploymentOverrides::FromEnvironment() {
    DeploymentOverrides o;
    o.accessKey = Env("KELVARA_S3_ACCESS_KEY");
    o.secretKey = Env("KELVARA_S3_SECRET_KEY");
    return o;
}

// Only stores the values; a call after Init changes nothing until Init runs again.
void Config::SetDeploymentOverrides(DeploymentOverrides overrides) {
    s_overrides = std::move(overrides);
}

void Config::Init() {
    general_ = LoadAsset<GeneralConfigModel>("Configs/GeneralConfig");
    objectStorage_ = LoadAsset<ObjectStorageConfigModel>("Configs/ObjectStorageConfig");
    localStorage_ = LoadAsset<LocalStorageConfigModel>("Configs/LocalStorageConfig");
    backendConnection_ = LoadAsset<BackendConnectionConfigModel>("Configs/BackendConnectionConfig");
    s_push = LoadAsset<PushNotificationsConfigModel>("Configs/PushNotificationsConfig");
    s_internet = LoadAsset<InternetConnectionConfigModel>("Configs/InternetConnectionConfig");
    s_versioning = LoadAsset<VersioningConfigModel>("Configs/VersioningConfig");
    s_feedback = LoadAsset<FeedbackConfigModel>("Configs/FeedbackConfig");
    s_photo = LoadAsset<PhotoEvidenceConfigModel>("Configs/PhotoEvidenceConfig");
    s_input = LoadAsset<InputConfigModel>("Configs/InputConfig");
    s_rarity = LoadAsset<CardRarityConfigModel>("Configs/CardRarityConfig");
    s_tutorial = LoadAsset<TutorialConfigModel>("Configs/TutorialConfig");
    s_quiz = LoadAsset<QuizConfigModel>("Configs/QuizConfig");
    // Has to precede ApplyOverrides: it writes WebApiBaseUrl and would otherwise replace an
    // overriding server URL.
    backendConnection_->Init();
    ApplyOverrides();
    ApplyHttpLimits();
}

void Config::ApplyHttpLimits() const {
    const InternetConnectionConfigModel& net = *s_internet;
    engine::HttpTimeouts limits;
    limits.connectSeconds = std::max(0.0f, net.ConnectTimeoutSeconds);
    limits.totalSeconds = std::max(0.0f, net.RequestTimeoutSeconds);
    // Clamped before the cast, since a negative number would turn into a huge std::size_t.
    limits.maxAnswerBytes = static_cast<std::size_t>(std::max<std::int64_t>(0, net.MaxAnswerBytes));
    engine::HttpTransport::Shared().SetDefaultTimeouts(limits);
}

void Config::ApplyOverrides() {
    const DeploymentOverrides& o = s_overrides;
    if (!o.serverUrl.empty()) {
        BackendConnectionConfigModel& backend = *backendConnection_;
        // Copied before the next line replaces it, because the loop compares with the old base.
        // With "old/api/" configured and "new/api" as override, "old/api/ping" becomes
        // "new/api/ping"; an address with another beginning stays as it is.
        const std::string configured = backend.WebApiBaseUrl;
        backend.WebApiBaseUrl = WithTrailingSlash(o.serverUrl);
        // Connectivity tests aimed at the configured game server follow it to the new one.
        for (std::string* url : {&s_internet->Url, &s_internet->UrlDev})
            if (!configured.empty() && url->rfind(configured, 0) == 0)
                *url = backend.WebApiBaseUrl + url->substr(configured.size());
    }
    // Uses the bucket name and addressing style from the asset, so the asset must be loaded by
    // now.
    if (!o.storageUrl.empty())
        objectStorage_->Host = objectStorage_->HostForEndpoint(o.storageUrl);
    if (!o.accessKey.empty()) objectStorage_->AccessKey = o.accessKey;
    if (!o.secretKey.empty()) objectStorage_->SecretKey = o.secretKey;
}

}  // namespace kelvara::core
