#pragma once
// Config: the thirteen configuration assets, loaded once at start-up. Four are per instance,
// nine class-wide so that code without the context can read them. Deployment values can be
// replaced from the command line and the environment before Init.
#include <memory>
#include <string>

#include "core/config_models.h"
#include "core/sole_instance.h"

namespace kelvara::core {

// Values of this deployment that replace the assets' (empty: keep the asset's).
struct DeploymentOverrides {
    std::string serverUrl;   // game server base URL (--server-url)
    std::string storageUrl;  // object store endpoint, path-style (--storage-url)
    std::string accessKey;   // KELVARA_S3_ACCESS_KEY
    std::string secretKey;   // KELVARA_S3_SECRET_KEY

    // The keys from the environment; the URLs stay empty.
    static DeploymentOverrides FromEnvironment();
};

class ConfigLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Config : public SoleInstanceBase<Config> {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.Config";

    // Loads every asset in order, then BackendConnection().Init(), then the overrides.
    // Throws ConfigLoadError naming the asset that is missing or unreadable.
    void Init();
    bool IsLoaded() const { return general_ != nullptr; }

    // Reading a model before Init throws (std::logic_error).
    GeneralConfigModel& General() const { return Loaded(general_, "General"); }
    ObjectStorageConfigModel& ObjectStorage() const { return Loaded(objectStorage_, "ObjectStorage"); }
    LocalStorageConfigModel& LocalStorage() const { return Loaded(localStorage_, "LocalStorage"); }
    BackendConnectionConfigModel& BackendConnection() const {
        return Loaded(backendConnection_, "BackendConnection");
    }

    static PushNotificationsConfigModel& PushNotifications() { return Loaded(s_push, "PushNotifications"); }
    static InternetConnectionConfigModel& InternetConnection() {
        return Loaded(s_internet, "InternetConnection");
    }
    static VersioningConfigModel& Versioning() { return Loaded(s_versioning, "Versioning"); }
    static FeedbackConfigModel& Feedback() { return Loaded(s_feedback, "Feedback"); }
    static PhotoEvidenceConfigModel& PhotoEvidence() { return Loaded(s_photo, "PhotoEvidence"); }
    static InputConfigModel& Input() { return Loaded(s_input, "Input"); }
    static CardRarityConfigModel& CardRarity() { return Loaded(s_rarity, "CardRarity"); }
    static TutorialConfigModel& Tutorial() { return Loaded(s_tutorial, "Tutorial"); }
    static QuizConfigModel& Quiz() { return Loaded(s_quiz, "Quiz"); }

    static void SetDeploymentOverrides(DeploymentOverrides overrides);

private:
    template <class M>
    static M& Loaded(const std::shared_ptr<M>& model, const char* name) {
        if (!model) throw std::logic_error(std::string("Config.") + name + " read before Config.Init");
        return *model;
    }
    void ApplyOverrides();
    // Every request of the program gets the configured time-outs and answer cap.
    void ApplyHttpLimits() const;

    std::shared_ptr<GeneralConfigModel> general_;
    std::shared_ptr<ObjectStorageConfigModel> objectStorage_;
    std::shared_ptr<LocalStorageConfigModel> localStorage_;
    std::shared_ptr<BackendConnectionConfigModel> backendConnection_;

    static inline std::shared_ptr<PushNotificationsConfigModel> s_push;
    static inline std::shared_ptr<InternetConnectionConfigModel> s_internet;
    static inline std::shared_ptr<VersioningConfigModel> s_versioning;
    static inline std::shared_ptr<FeedbackConfigModel> s_feedback;
    static inline std::shared_ptr<PhotoEvidenceConfigModel> s_photo;
    static inline std::shared_ptr<InputConfigModel> s_input;
    static inline std::shared_ptr<CardRarityConfigModel> s_rarity;
    static inline std::shared_ptr<TutorialConfigModel> s_tutorial;
    static inline std::shared_ptr<QuizConfigModel> s_quiz;
    static inline DeploymentOverrides s_overrides;
};

}  // namespace kelvara::core
