/*
 * Loads Config from a scratch folder of small JSON assets and checks the values its sections end
 * up with: defaults, load errors, the base URL picked for an environment, and deployment
 * overrides. The resource root and the overrides are global and take effect in Init, so a test
 * writes its assets and sets its overrides first, then makes a Config and calls Init. One test
 * loads the assets from the source tree instead. The language and tutorial tests need no Config;
 * they work on the models and the stored settings, where the order of reads and writes decides the
 * result.
 */
#include "core/config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/system_language.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "test_support.h"

namespace kelvara::core {
namespace {
namespace fs = std::filesystem;

// SetUp writes one file for each name. Init throws when an asset it loads is missing, so a section
// added to Init needs its asset listed here too.
const char* const kAssets[] = {"GeneralConfig",
                               "ObjectStorageConfig",
                               "LocalStorageConfig",
                               "BackendConnectionConfig",
                               "PushNotificationsConfig",
                               "InternetConnectionConfig",
                               "VersioningConfig",
                               "FeedbackConfig",
                               "PhotoEvidenceConfig",
                               "InputConfig",
                               "CardRarityConfig",
                               "TutorialConfig",
                               "QuizConfig"};

// A resource root whose assets say almost nothing, so the constructor defaults show.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(scratch.path() / "Configs");
        for (const char* name : kAssets) Asset(name, "{}");
        // Replaces the empty object the loop has just written, so it has to come after the loop.
        // Init fails when the chosen environment has no URL, and Dev is chosen when the asset
        // names none.
        Asset("BackendConnectionConfig",
              R"({"WebApiBaseUrls": {"Dev": "http://dev.test/api/", "Prod": "http://prod.test/api/"}})");
        engine::Resources::SetRoot(scratch.path());
        Config::SetDeploymentOverrides({});
    }
    // The root and the overrides outlive the fixture, so they are put back for whichever test runs
    // next in this process.
    void TearDown() override {
        Config::SetDeploymentOverrides({});
        engine::Resources::SetRoot({});
    }
    void Asset(const std::string& name, const std::string& json) {
        // Opening the stream empties an existing file, so a second call for the same name replaces
        // the asset. The temporary stream closes at the end of the statement, which means the text
        // is on disk before Init reads it.
        std::ofstream(scratch.path() / "Configs" / (name + ".json")) << json;
    }
    // Adds a new object on each call, so a test can load a second Config after changing assets or
    // overrides. Init is left to the caller, because some tests check the state before it or
    // expect it to throw.
    Config& Make() { return *scene.CreateObject("AppContext")->AddComponent<Config>(); }

    testing::ScratchFolder scratch;
    engine::Scene scene;
};

TEST_F(ConfigTest, AbsentFieldsKeepTheConstructorDefaults) {
    // Sets a single field, to show that the others in the same asset keep their defaults:
    // clampValue becomes 40 while touchSensitivity stays at 0.4 and 1.0.
    Asset("InputConfig", R"({"clampValue": 40})");
    Asset("CardRarityConfig", R"({"RARITYCONFIGS": [{"rarity": 3, "frame": "Prefabs/F"}]})");
    Config& config = Make();
    config.Init();
    EXPECT_EQ(config.General().startupLogoResourceFolder, "StartupLogos");
    EXPECT_FALSE(config.General().loadStartupLogoFromResources);
    EXPECT_EQ(config.LocalStorage().userDataJsonFileName, "LocalUserData.json");
    EXPECT_EQ(config.LocalStorage().localStartupLogoFileName, "StartupLogo.png");
    EXPECT_EQ(config.LocalStorage().cacheFolderName, "cache");
    EXPECT_EQ(config.ObjectStorage().PhotosPath, "UserGenerated/Photos/");
    EXPECT_EQ(config.ObjectStorage().Bucket, "kelvara-static-storage");
    EXPECT_EQ(config.ObjectStorage().Region, "fra1");
    EXPECT_TRUE(config.BackendConnection().PlayAudioBackground);
    EXPECT_EQ(config.BackendConnection().SetLang, LanguageCode::SystemDefault);
    EXPECT_EQ(config.BackendConnection().DataProvider, "NewBackendDataProvider");
    EXPECT_EQ(config.BackendConnection().AudioProvider, "AudioProvider");
    EXPECT_EQ(config.BackendConnection().LocalizationProvider,
              "Zemora.KelvaraApp.Core.Localization.BackendLocalizationProvider");
    EXPECT_EQ(config.BackendConnection().WebApiBaseUrl,
              "http://dev.test/api/");  // Dev is the default environment
    EXPECT_TRUE(Config::PushNotifications().AutoRefresh);
    EXPECT_FLOAT_EQ(Config::PushNotifications().AutoRefreshStart, 10);
    EXPECT_FLOAT_EQ(Config::InternetConnection().StartTime, 5);
    EXPECT_FLOAT_EQ(Config::InternetConnection().RepeatTime, 10);
    EXPECT_EQ(Config::InternetConnection().TriesMax, 3);
    EXPECT_EQ(Config::Feedback().ShowTypeOverride, model::FeedbackTypes::NONE);
    EXPECT_FALSE(Config::PhotoEvidence().ShowAlways);
    EXPECT_FLOAT_EQ(Config::Input().touchSensitivity.x, 0.4f);
    EXPECT_FLOAT_EQ(Config::Input().touchSensitivity.y, 1.0f);
    EXPECT_FLOAT_EQ(Config::Input().clampValue, 40);
    EXPECT_EQ(Config::CardRarity().rarityToOverride, -1);
    // Stops the test if the list has another size, since the next lines index its first element.
    ASSERT_EQ(Config::CardRarity().rarityConfigs.size(), 1u);  // keys match ignoring case
    EXPECT_EQ(Config::CardRarity().rarityConfigs[0].rarity, model::CardRarity::Legendary);
    EXPECT_EQ(Config::CardRarity().rarityConfigs[0].frame, "Prefabs/F");
    EXPECT_EQ(Config::Tutorial().TutorialNotActivePrefs, "isTutorialNotActive");
    EXPECT_FALSE(Config::Quiz().showAlways);
    EXPECT_EQ(Config::Quiz().correctAnswer, 0);
}

TEST_F(ConfigTest, AMissingOrBrokenAssetStopsInitNamingIt) {
    fs::remove(scratch.path() / "Configs" / "QuizConfig.json");
    EXPECT_THROW(
        {
            try {
                // The inner try is there to read the message, which has to name the asset. It then
                // rethrows, because EXPECT_THROW needs to see the exception itself to check its
                // type.
                Make().Init();
            } catch (const ConfigLoadError& e) {
                EXPECT_NE(std::string(e.what()).find("Configs/QuizConfig"), std::string::npos) << e.what();
                throw;
            }
        },
        ConfigLoadError);
    Asset("QuizConfig", "{");
    EXPECT_THROW(Make().Init(), ConfigLoadError);
    // Well-formed JSON with the wrong type: correctAnswer is a number, and a string there must
    // stop Init instead of leaving the default of 0 in place.
    Asset("QuizConfig", R"({"correctAnswer": "B"})");
    EXPECT_THROW(Make().Init(), ConfigLoadError);
}

TEST_F(ConfigTest, ReadingBeforeInitIsAnError) {
    Config& config = Make();
    EXPECT_FALSE(config.IsLoaded());
    // A logic_error and not a ConfigLoadError: reading too early is a mistake in the calling code,
    // not a problem with an asset.
    EXPECT_THROW(config.General(), std::logic_error);
}

TEST_F(ConfigTest, EnvironmentsAndTheirBaseUrls) {
    char host[256] = {};
    // One byte less than the buffer is offered, so the zero-filled array stays terminated even if
    // a long host name is cut off.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    struct Case {
        // The number of a WebApiUrl value, written to the asset as is. 4 takes the Prod entry of
        // WebApiBaseUrls. 1 ignores that table and compares DeveloperMachineName with this host's
        // name: equal gives the loopback URL, different gives the network URL.
        int environment;
        std::string machine;
        std::string expected;  // empty: Init fails
    };
    const Case cases[] = {
        {4, "", "http://prod.test/api/"},
        {1, host, "http://127.0.0.1:63841/api/"},          // the developer's own machine
        {1, "someone-else", "http://10.0.0.2:5123/api/"},  // elsewhere: the network server
        {2, "", ""},                                       // no URL configured for Staging
    };
    for (const Case& c : cases) {
        // The asset is pieced together from raw strings: the environment goes in as a bare number,
        // the machine name between quotes. Only these two vary from row to row.
        Asset("BackendConnectionConfig",
              R"({"CurrentWebApiUrl": )" + std::to_string(c.environment) +
                  R"(, "WebApiBaseUrls": {"Dev": "http://dev.test/api/", "Prod": "http://prod.test/api/"},
                  "DeveloperMachineName": ")" +
                  c.machine + R"(",
                  "LocalLoopbackUrl": "http://127.0.0.1:63841/api/", "LocalDeveloperNetworkUrl": "http://10.0.0.2:5123/api/"})");
        Config& config = Make();
        if (c.expected.empty()) {
            // The asset itself is sound, so the failure comes from picking the URL. The Dev and
            // Prod entries must not serve as a fallback for an environment that has none.
            EXPECT_THROW(config.Init(), std::runtime_error) << c.environment;
            continue;
        }
        config.Init();
        EXPECT_EQ(config.BackendConnection().WebApiBaseUrl, c.expected) << c.environment;
        EXPECT_EQ(config.BackendConnection().WebApiName(),
                  WebApiUrlName(static_cast<WebApiUrl>(c.environment)));
    }
    EXPECT_EQ(WebApiUrlName(WebApiUrl::Prod), "Prod");
    EXPECT_EQ(WebApiUrlName(WebApiUrl::Sarvik), "Sarvik");
}

TEST_F(ConfigTest, DeploymentOverridesReplaceTheAssetValues) {
    Asset(
        "ObjectStorageConfig",
        R"({"Bucket": "kelvara", "Host": "http://127.0.0.1:4569/kelvara/", "AccessKey": "A", "SecretKey": "S"})");
    // The two URLs differ on purpose: Url lies under the Dev base URL, UrlDev on another host.
    Asset("InternetConnectionConfig",
          R"({"Url": "http://dev.test/api/version", "UrlDev": "http://elsewhere.test/ping"})");
    setenv("KELVARA_S3_ACCESS_KEY", "ENVACCESS", 1);
    setenv("KELVARA_S3_SECRET_KEY", "ENVSECRET", 1);
    // The result has to hold its own copies, because the variables are removed before Init uses
    // the values. Removing them also lets the second FromEnvironment call below find nothing.
    DeploymentOverrides overrides = DeploymentOverrides::FromEnvironment();
    unsetenv("KELVARA_S3_ACCESS_KEY");
    unsetenv("KELVARA_S3_SECRET_KEY");
    overrides.serverUrl = "http://127.0.0.1:5000/api";
    overrides.storageUrl = "http://127.0.0.1:6000";
    Config::SetDeploymentOverrides(overrides);

    Config& config = Make();
    config.Init();
    // The override was given without a final slash and gains one here.
    EXPECT_EQ(config.BackendConnection().WebApiBaseUrl, "http://127.0.0.1:5000/api/");
    // The storage override replaces the server part, while the bucket path from the asset stays at
    // the end.
    EXPECT_EQ(config.ObjectStorage().Host, "http://127.0.0.1:6000/kelvara/");
    EXPECT_EQ(config.ObjectStorage().AccessKey, "ENVACCESS");
    EXPECT_EQ(config.ObjectStorage().SecretKey, "ENVSECRET");
    // Url follows the server override and keeps its ending, version, whereas UrlDev below keeps
    // the asset's value.
    EXPECT_EQ(Config::InternetConnection().Url, "http://127.0.0.1:5000/api/version");
    EXPECT_EQ(Config::InternetConnection().UrlDev, "http://elsewhere.test/ping");

    Config::SetDeploymentOverrides(DeploymentOverrides::FromEnvironment());  // nothing set: the assets hold
    Config& plain = Make();
    plain.Init();
    EXPECT_EQ(plain.ObjectStorage().AccessKey, "A");
    EXPECT_EQ(plain.BackendConnection().WebApiBaseUrl, "http://dev.test/api/");
}

TEST(ConfigAssets, TheShippedAssetsLoad) {
    testing::ScratchFolder scratch;
    engine::Scene scene;
    // This test does not use the fixture, so it sets the root and the overrides itself.
    engine::Resources::SetRoot(fs::path(KELVARA_SOURCE_DIR) / "resources");
    Config::SetDeploymentOverrides({});
    Config& config = *scene.CreateObject("AppContext")->AddComponent<Config>();
    config.Init();
    // The sections hold what Init has read, so the root can be reset before the checks.
    engine::Resources::SetRoot({});
    EXPECT_EQ(config.BackendConnection().WebApiBaseUrl, "http://127.0.0.1:63841/api/");
    EXPECT_EQ(config.BackendConnection().WebApiBaseUrl + "gamestate/update_cards/",
              "http://127.0.0.1:63841/api/gamestate/update_cards/");
    EXPECT_EQ(config.ObjectStorage().Host, "http://127.0.0.1:4569/kelvara/");
    EXPECT_EQ(config.ObjectStorage().Bucket, "kelvara");
    EXPECT_EQ(config.ObjectStorage().Region, "us-east-1");
    EXPECT_EQ(config.General().testDeckCodes, (std::vector<std::string>{"sunrise", "24680", "moon"}));
    // Endpoint paths are appended by plain concatenation, as in the check above. Without the final
    // slash the result would run together as apigamestate/update_cards/.
    for (const auto& [name, url] : config.BackendConnection().BaseUrls())
        EXPECT_TRUE(url.ends_with("api/")) << WebApiUrlName(name);
    // Changes whenever an environment URL is added to or removed from the shipped asset.
    EXPECT_EQ(config.BackendConnection().BaseUrls().size(), 7u);
}

// The language algorithm runs on the stored settings and the device language.
class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { SetSystemLanguageOverride(""); }
    testing::ScratchFolder scratch;
};

TEST_F(LanguageTest, FirstReadStartsFromTheDeviceOrTheForcedLanguage) {
    struct Case {
        const char* device;
        LanguageCode forced;
        const char* stored;  // before the read; null: nothing stored
        const char* expected;
    };
    // The rows give the order of precedence on a first read: a forced language beats the device,
    // the device beats what is stored, and a device language without a translation falls back to
    // En.
    const Case cases[] = {
        {"fr-FR", LanguageCode::SystemDefault, nullptr, "En"},
        {"de_DE.UTF-8", LanguageCode::SystemDefault, nullptr, "De"},
        {"zh-CN", LanguageCode::SystemDefault, "En", "Zh"},  // the first read of a run starts from the device
        {"en-US", LanguageCode::De, "En", "De"},
        {"de-AT", LanguageCode::Zh, nullptr, "Zh"},
    };
    for (const Case& c : cases) {
        // Clears what the previous row stored, so that a row with a null stored value really
        // starts with nothing.
        engine::StoredSettings::DeleteAll();
        if (c.stored) engine::StoredSettings::SetString("lang", c.stored);
        SetSystemLanguageOverride(c.device);
        // Needs a new model for each row, since a model that has been read before prefers the
        // stored language to the device.
        BackendConnectionConfigModel model;
        model.SetLang = c.forced;
        EXPECT_EQ(model.Language(), c.expected) << c.device;
        EXPECT_EQ(engine::StoredSettings::GetString("lang"), c.expected) << c.device;
        engine::StoredSettings::Reload();  // what was stored was saved at once
        EXPECT_EQ(engine::StoredSettings::GetString("lang"), c.expected) << c.device;
    }
}

TEST_F(LanguageTest, ASetLanguageIsKeptAndStored) {
    SetSystemLanguageOverride("en-GB");
    BackendConnectionConfigModel model;
    // Uses up the first read, which would take the device language. The reads after it follow the
    // stored value.
    EXPECT_EQ(model.Language(), "En");
    model.SetLanguage("Zh");
    // Reads the settings back from where they were saved, so SetLanguage has to save and not
    // merely change the value in memory.
    engine::StoredSettings::Reload();
    EXPECT_EQ(engine::StoredSettings::GetString("lang"), "Zh");
    EXPECT_EQ(model.Language(), "Zh");
    // A language stored elsewhere (the server's, say) wins over the current one on the next read.
    engine::StoredSettings::SetString("lang", "De");
    EXPECT_EQ(model.Language(), "De");
    // With nothing stored the current language is put back.
    engine::StoredSettings::DeleteKey("lang");
    EXPECT_EQ(model.Language(), "De");
    EXPECT_EQ(engine::StoredSettings::GetString("lang"), "De");
}

TEST(LanguageKeyFromLocale, Table) {
    // Case, the separator and an encoding suffix make no difference. Chinese marked by TW, HK or
    // Hant gives En, but an explicit Hans wins over HK. The language part is compared whole, so
    // dex is not taken for de.
    const std::pair<const char*, const char*> cases[] = {
        {"de", "De"},          {"de-CH", "De"}, {"DE_de", "De"},   {"zh", "Zh"},    {"zh_CN.UTF-8", "Zh"},
        {"zh-Hans-HK", "Zh"},  {"zh-TW", "En"}, {"zh-Hant", "En"}, {"zh_HK", "En"}, {"fr-FR", "En"},
        {"en_US_POSIX", "En"}, {"C", "En"},     {"", "En"},        {"dex", "En"},
    };
    for (auto [locale, key] : cases) EXPECT_EQ(LanguageKeyFromLocale(locale), key) << locale;
}

TEST(TutorialConfig, DiscardCounterLivesInTheStoredSettings) {
    testing::ScratchFolder scratch;
    TutorialConfigModel tutorial;
    EXPECT_EQ(tutorial.CardsCountDiscarded(), 0);
    tutorial.SetCardsCountDiscarded(4);
    // Checks the key by name, since a renamed key would make counts that are already stored read
    // as absent.
    EXPECT_EQ(engine::StoredSettings::GetInt("cardsCountDiscarded"), 4);
    EXPECT_EQ(TutorialConfigModel().CardsCountDiscarded(), 4);
}

}  // namespace
}  // namespace kelvara::core
