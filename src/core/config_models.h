#pragma once
// The configuration models: plain records read from the assets under "Configs/". The
// constructor values below are the defaults an asset keeps when it leaves a field out.
// Deployment values (hosts, keys, ids) have no default in code: they come from the assets.
#include <boost/describe.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "model/card_model.h"

namespace kelvara::core {

class Config;

struct GeneralConfigModel {
    bool loadStartupLogoFromResources = false;
    std::string startupLogoNameInResources;
    std::string startupLogoResourceFolder = "StartupLogos";
    float startupLogosFadeSeconds = 0;
    float startupLogosVisibleSeconds = 0;
    float startupLogoDelayBeforeFadein = 0;
    bool disableTestDeckSelection = false;
    bool deleteCacheFolderWhenDeletingUser = false;
    // Challenge codes of the three test decks of the code-input screen, in order.
    std::vector<std::string> testDeckCodes;
};
BOOST_DESCRIBE_STRUCT(GeneralConfigModel, (),
                      (loadStartupLogoFromResources, startupLogoNameInResources, startupLogoResourceFolder,
                       startupLogosFadeSeconds, startupLogosVisibleSeconds, startupLogoDelayBeforeFadein,
                       disableTestDeckSelection, deleteCacheFolderWhenDeletingUser, testDeckCodes))

struct LocalStorageConfigModel {
    std::string userDataJsonFileName = "LocalUserData.json";
    std::string localStartupLogoFileName = "StartupLogo.png";
    std::string cacheFolderName = "cache";
};
BOOST_DESCRIBE_STRUCT(LocalStorageConfigModel, (),
                      (userDataJsonFileName, localStartupLogoFileName, cacheFolderName))

struct ObjectStorageConfigModel {
    std::string UserGeneratedPath = "UserGenerated/";
    std::string PhotosPath = "UserGenerated/Photos/";
    std::string AvatarsPath = "Preconfigured/Avatars/";
    std::string CardIllustrationsPath = "Preconfigured/CardIllustrations/";
    std::string CompanyLogosPath = "Preconfigured/CompanyLogos/";
    std::string Bucket = "kelvara-static-storage";
    std::string AccessKey;  // deployment value
    std::string SecretKey;  // deployment value
    std::string Host;       // base URL of the bucket, ending in "/"
    std::string Region = "fra1";
    // Sign as standard S3 services expect (service "s3", path and query encoded once) instead of the
    // form of the default store, which takes the bucket as the service name.
    bool StandardS3Signing = false;
    // An endpoint given on the command line addresses the bucket in the host name
    // (https://BUCKET.endpoint/) instead of in the path (https://endpoint/BUCKET/).
    bool VirtualHostedStyle = false;

    // The base URL of the bucket at an endpoint ("http://127.0.0.1:4569"), in the addressing style set.
    std::string HostForEndpoint(std::string_view endpoint) const;
};
BOOST_DESCRIBE_STRUCT(ObjectStorageConfigModel, (),
                      (UserGeneratedPath, PhotosPath, AvatarsPath, CardIllustrationsPath, CompanyLogosPath,
                       Bucket, AccessKey, SecretKey, Host, Region, StandardS3Signing, VirtualHostedStyle))

enum class LanguageCode : int32_t { SystemDefault = 0, En = 1, De = 2, Zh = 3 };
BOOST_DESCRIBE_ENUM(LanguageCode, SystemDefault, En, De, Zh)

enum class WebApiUrl : int32_t {
    Dev = 0,
    Local = 1,
    Staging = 2,
    Analysis = 3,
    Prod = 4,
    Quest = 5,
    Sarvik = 6
};
BOOST_DESCRIBE_ENUM(WebApiUrl, Dev, Local, Staging, Analysis, Prod, Quest, Sarvik)

// "En", "De", "Zh"; empty for SystemDefault.
std::string LanguageKey(LanguageCode code);
// Member name of the environment ("Dev", "Prod", ...).
std::string WebApiUrlName(WebApiUrl url);

class BackendConnectionConfigModel {
public:
    bool PlayAudioBackground = true;
    LanguageCode SetLang = LanguageCode::SystemDefault;
    WebApiUrl CurrentWebApiUrl = WebApiUrl::Dev;
    std::string DataProvider = "NewBackendDataProvider";
    std::string LocalizationProvider = "Zemora.KelvaraApp.Core.Localization.BackendLocalizationProvider";
    std::string AudioProvider = "AudioProvider";

    // Deployment values: the game server's base URL per environment, keyed by member name
    // ("Dev", "Staging", ...). "Local" is chosen from the two entries below instead.
    std::map<std::string, std::string> WebApiBaseUrls;
    std::string DeveloperMachineName;
    std::string LocalLoopbackUrl;          // the loop-back server, used on the developer machine
    std::string LocalDeveloperNetworkUrl;  // the developer server on the local network

    // Set by Init: the base URL of the game server, ending in "api/".
    std::string WebApiBaseUrl;

    BackendConnectionConfigModel() = default;

    // Builds the list of base URLs and picks the one of CurrentWebApiUrl. Throws when the
    // environment has no base URL.
    void Init();
    const std::map<WebApiUrl, std::string>& BaseUrls() const { return baseUrls_; }

    std::string WebApiName() const { return WebApiUrlName(CurrentWebApiUrl); }
    static bool IsDev();

    // The language key in use ("En", "De", "Zh"); see the algorithm in the .cpp.
    std::string Language();
    void SetLanguage(const std::string& language);
    engine::Task<void> UpdateLanguage();

    // "De" for a German system language, "Zh" for simplified Chinese, "En" otherwise.
    static std::string GetLanguageKeyFromSystemLanguage();

private:
    std::string currentLanguage_;
    std::map<WebApiUrl, std::string> baseUrls_;
};
BOOST_DESCRIBE_STRUCT(BackendConnectionConfigModel, (),
                      (PlayAudioBackground, SetLang, CurrentWebApiUrl, DataProvider, LocalizationProvider,
                       AudioProvider, WebApiBaseUrls, DeveloperMachineName, LocalLoopbackUrl,
                       LocalDeveloperNetworkUrl))

struct PushNotificationsConfigModel {
    std::string Email;  // deployment value: the product's contact address
    std::string AppId;  // deployment value: the push service's application id
    bool AutoRefresh = true;
    float AutoRefreshStart = 10;
    float AutoRefreshRepeat = 10;
    bool ShowPushDialogOnNotification = false;
};
BOOST_DESCRIBE_STRUCT(PushNotificationsConfigModel, (),
                      (Email, AppId, AutoRefresh, AutoRefreshStart, AutoRefreshRepeat,
                       ShowPushDialogOnNotification))

struct InternetConnectionConfigModel {
    std::string Url;     // deployment value: address fetched to test connectivity
    std::string UrlDev;  // deployment value: the same in developer mode
    bool EnableRepeatTimerOnStart = false;
    float StartTime = 5;
    float RepeatTime = 10;
    int TriesMax = 3;
    bool FakeConnection = false;
    bool HasConnection = false;
    // Limits of every HTTP request (game server, object store, texts): a server that does not
    // answer in time, or answers with more than this, is a failed request like a lost connection.
    float ConnectTimeoutSeconds = 10;
    float RequestTimeoutSeconds = 30;
    std::int64_t MaxAnswerBytes = 16 << 20;  // a real game state is well below 1 MB
};
BOOST_DESCRIBE_STRUCT(InternetConnectionConfigModel, (),
                      (Url, UrlDev, EnableRepeatTimerOnStart, StartTime, RepeatTime, TriesMax, FakeConnection,
                       HasConnection, ConnectTimeoutSeconds, RequestTimeoutSeconds, MaxAnswerBytes))

// Loaded like the others; nothing reads its values.
struct VersioningConfigModel {
    std::string Version;
};
BOOST_DESCRIBE_STRUCT(VersioningConfigModel, (), (Version))

struct FeedbackConfigModel {
    bool ShowRandomOverride = false;
    model::FeedbackTypes ShowTypeOverride = model::FeedbackTypes::NONE;  // NONE keeps each card's own
};
BOOST_DESCRIBE_STRUCT(FeedbackConfigModel, (), (ShowRandomOverride, ShowTypeOverride))

struct PhotoEvidenceConfigModel {
    bool ShowAlways = false;
};
BOOST_DESCRIBE_STRUCT(PhotoEvidenceConfigModel, (), (ShowAlways))

struct Float2 {
    float x = 0;
    float y = 0;
};
BOOST_DESCRIBE_STRUCT(Float2, (), (x, y))

struct InputConfigModel {
    Float2 touchSensitivity{0.4f, 1.0f};
    float clampValue = 25;
};
BOOST_DESCRIBE_STRUCT(InputConfigModel, (), (touchSensitivity, clampValue))

// Decorations shown on a card face of one rarity: resource paths of three templates.
struct RarityProperties {
    model::CardRarity rarity = model::CardRarity::Common;
    std::string frame;
    std::string blink;
    std::string particles;
};
BOOST_DESCRIBE_STRUCT(RarityProperties, (), (rarity, frame, blink, particles))

struct CardRarityConfigModel {
    int rarityToOverride = -1;
    std::vector<RarityProperties> rarityConfigs;
};
BOOST_DESCRIBE_STRUCT(CardRarityConfigModel, (), (rarityToOverride, rarityConfigs))

class TutorialConfigModel {
public:
    static constexpr const char* key = "cardsCountDiscarded";
    std::string TutorialNotActivePrefs = "isTutorialNotActive";

    // The discard counter kept in the stored settings (0 when absent).
    int CardsCountDiscarded() const;
    void SetCardsCountDiscarded(int value);
};
BOOST_DESCRIBE_STRUCT(TutorialConfigModel, (), (TutorialNotActivePrefs))

struct QuizConfigModel {
    bool showAlways = false;
    int correctAnswer = 0;
};
BOOST_DESCRIBE_STRUCT(QuizConfigModel, (), (showAlways, correctAnswer))

// Stored-settings keys of the in-app notices and the hand view ("fist" is the stored spelling).
struct PrefKeys {
    static constexpr const char* handViewFirstTimeEnterPrefsKey = "hand_view_fist_time";
    static constexpr const char* cardsPlayedPrefKey = "cards_played";
    static constexpr const char* photoEvidenceViewFirstTimePrefsKey = "photo_evidence_view_fist_time";
    static constexpr const char* handViewFirstTimeDiscardPrefsKey = "hand_view_fist_discard";
};

}  // namespace kelvara::core
