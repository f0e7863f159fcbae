/*
 * Runs the localization providers against a recording HTTP server with canned JSON answers and
 * checks the texts they then hand out. A load goes from the server's answer into the provider's
 * table and, for the backend provider, also into a store on disk, which the offline provider reads
 * later. Lookups choose the text by a language the tests switch between calls. An answer has to be
 * registered before the load that asks for it, and the scheduler has to be pumped until the load's
 * task ends. One test stands apart: it compares the English texts built into the client with the
 * demo content.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/async/task.h"
#include "engine/services/log.h"
#include "engine/storage/save_file.h"
#include "http_test_support.h"
#include "localization/backend_localization_provider.h"
#include "localization/legacy_localization_providers.h"
#include "localization/localization_store.h"
#include "localization/shipped_english_texts.h"

using namespace kelvara::localization;
using kelvara::testing::CannedResponse;
using kelvara::testing::PumpUntil;
using kelvara::testing::RecordingServer;

namespace {

// The entries cover the edge cases of reading: a null key, field names in lower case, and an empty
// Chinese text. The literal is raw, so JSON decoding turns \\n into a backslash followed by an n;
// the line break appears only at lookup.
const char* kGeneral = R"([
  {"Id": 1, "Key": "global_card", "De": "Karte", "En": "Card", "Zh": "卡片"},
  {"Id": 2, "Key": "reset_title", "De": "Zurücksetzen", "En": "Reset", "Zh": "重置"},
  {"Id": 3, "Key": null, "De": "ohne", "En": "without", "Zh": "无"},
  {"Id": 4, "key": "multi_line", "de": "A\\nB", "en": "A\\nB\\\\C", "zh": ""}
])";
// Same German text for global_card (English differs), a new German text for reset_title, a new key.
const char* kOrganisation = R"([
  {"Id": 1, "Key": "global_card", "De": "Karte", "En": "Deck card", "Zh": "卡"},
  {"Id": 2, "Key": "reset_title", "De": "Neu starten", "En": "Start over", "Zh": "重新开始"},
  {"Id": 5, "Key": "org_only", "De": "Nur wir", "En": "Only us", "Zh": "只有我们"}
])";

// Gives each test its own server, save folder and store. Providers made in one test share that
// store, so what an online one saves an offline one can read.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time out of
        // each other's saved copies.
        dir_ = std::filesystem::temp_directory_path() /
               ("kelvara-l10n-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        settings_.folder = dir_;
        store_ = LocalizationStore::InFile(settings_);
    }
    void TearDown() override {
        engine::Scheduler::Instance().Reset();
        std::filesystem::remove_all(dir_);
    }

    // Both values are callbacks, so a change of language_ takes effect at the next lookup without
    // a new provider or load. They capture the fixture, which outlives the providers because those
    // are locals of the test bodies.
    LocalizationSource Source() {
        LocalizationSource s;
        s.baseUrl = [this] { return server_.Url() + "api/"; };
        s.language = [this] { return language_; };
        return s;
    }
    // Runs a load to its end and returns what onCompleted reported (none: not called).
    std::optional<bool> Load(ILocalizationProvider& p, std::optional<std::string> db) {
        // Stays empty unless the callback runs, which keeps "never called" apart from "called with
        // false". The callback writes to this local, so the load has to end before the function
        // returns.
        std::optional<bool> completed;
        auto task = p.LoadData("ignored", nullptr, db, [&](bool ok) { completed = ok; });
        EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); }));
        task.Result();
        return completed;
    }
    // Reads through a new SaveFile, so it shows what was written to disk and not a provider's
    // table in memory. A missing copy comes back as an empty table.
    engine::StringTable Stored(const std::string& key) {
        return engine::SaveFile(settings_).LoadStringTable(key).value_or(engine::StringTable{});
    }

    RecordingServer server_;
    std::string language_ = "En";
    std::filesystem::path dir_;
    engine::SaveFileSettings settings_;
    std::shared_ptr<LocalizationStore> store_;
};

}  // namespace

TEST_F(LocalizationTest, GeneralThenOrganisationLoadsMergeAndStoreOnlyTheDifferences) {
    server_.Respond("GET", "/api/localizedstrings", CannedResponse(200, kGeneral));
    server_.Respond("GET", "/api/localizedstrings/acme", CannedResponse(200, kOrganisation));
    BackendLocalizationProvider p(Source(), store_);
    p.Init();
    int events = 0;
    p.LocalizationLoaded().Add([&] { ++events; });

    EXPECT_EQ(std::optional<bool>(true), Load(p, std::nullopt));
    EXPECT_EQ("/api/localizedstrings", server_.Last().path);
    EXPECT_EQ("Card", p.GetLocalizedText("global_card"));
    EXPECT_EQ(3u, Stored("localization_general").size());  // the entry without a key is skipped

    EXPECT_EQ(std::optional<bool>(true), Load(p, "acme"));
    EXPECT_EQ("/api/localizedstrings/acme", server_.Last().path);
    EXPECT_EQ(2, events);
    EXPECT_EQ("Deck card", p.GetLocalizedText("global_card"));  // organisation text wins in memory
    language_ = "De";
    EXPECT_EQ("Neu starten", p.GetLocalizedText("reset_title"));
    language_ = "Zh";
    EXPECT_EQ("只有我们", p.GetLocalizedText("org_only"));

    // Same in German -> not kept, though the English differs.
    auto copy = Stored("localization_acme");
    // Of the three organisation entries, global_card has the German text "Karte" in both lists and
    // is left out; reset_title differs in German and org_only is new, which leaves two.
    EXPECT_EQ(2u, copy.size());
    EXPECT_EQ(0u, copy.count("global_card"));
    EXPECT_EQ("Neu starten", copy["reset_title"]["De"]);
    EXPECT_EQ("Only us", copy["org_only"]["En"]);
}

TEST_F(LocalizationTest, FailedLoadsKeepTableAndStoredCopyAndStillRaiseTheEvent) {
    server_.Respond("GET", "/api/localizedstrings", CannedResponse(200, kGeneral));
    BackendLocalizationProvider p(Source(), store_);
    p.Init();
    Load(p, std::nullopt);
    auto before = Stored("localization_general");

    // An HTTP error, a body that is not JSON, and valid JSON with a number where a text belongs.
    // The last shows that one wrong type rejects the whole answer.
    struct Case {
        CannedResponse answer;
        std::string logPrefix;
    } cases[] = {
        {CannedResponse(500, "oops"), "MySqlLP - Lang Error: "},
        {CannedResponse(200, "<html>not json</html>", "text/html"),
         "MySqlLP - Lang Error: unreadable answer"},
        {CannedResponse(200, R"([{"Key": "global_card", "En": 5}])"),
         "MySqlLP - Lang Error: unreadable answer"},
    };
    for (auto& c : cases) {
        server_.Respond("GET", "/api/localizedstrings", c.answer);
        int events = 0;
        int id = p.LocalizationLoaded().Add([&] { ++events; });
        engine::LogCapture log;
        EXPECT_EQ(std::optional<bool>(false), Load(p, std::nullopt)) << c.logPrefix;
        EXPECT_EQ(1, events);
        EXPECT_TRUE(log.ContainsSubstring(c.logPrefix)) << c.logPrefix;
        EXPECT_EQ("Card", p.GetLocalizedText("global_card"));
        EXPECT_EQ(before, Stored("localization_general"));
        // The handler refers to this round's counter, so it must be gone before the next round, or
        // that load's event would write to a dead variable.
        p.LocalizationLoaded().Remove(id);
    }
}

TEST_F(LocalizationTest, LookupRulesAndTheirLogLines) {
    server_.Respond("GET", "/api/localizedstrings", CannedResponse(200, kGeneral));
    BackendLocalizationProvider p(Source(), store_);
    p.Init();
    {
        // Nothing loaded yet: a key no table has is the key marked, or the English text the
        // client ships (a first start without server and stored copy shows words, not keys).
        engine::LogCapture log;
        EXPECT_EQ("made_up_key***", p.GetLocalizedText("made_up_key"));
        EXPECT_TRUE(log.Contains("MySqlLP.GetLocalizedText - key: made_up_key _localizedText.Count == 0"));
        EXPECT_EQ("Discard this card?", p.GetLocalizedText("discard_card_popUp_title"));
        EXPECT_EQ("OK", p.GetLocalizedText("popup_okey_text"));
    }
    Load(p, std::nullopt);
    engine::LogCapture log;
    language_ = "De";
    EXPECT_EQ("A\nB", p.GetLocalizedText("multi_line"));
    language_ = "En";
    EXPECT_EQ("A\nBC", p.GetLocalizedText("multi_line"));  // a lone backslash is dropped
    language_ = "Zh";
    EXPECT_EQ("not set.", p.GetLocalizedText("multi_line"));
    EXPECT_TRUE(log.Contains("MySqlLP.GetLocalizedText - key: multi_line , result: not set."));
    EXPECT_EQ("missing***", p.GetLocalizedText("missing"));
    EXPECT_TRUE(log.Contains("MySqlLP.GetLocalizedText - key: missing , result: missing***"));
    language_ = "Fr";
    // The key is loaded but has no French text. Once a table is loaded, the shipped English does
    // not step in for a missing language.
    EXPECT_EQ("global_card***", p.GetLocalizedText("global_card"));
    EXPECT_EQ("NULL", p.GetLocalizedText(std::optional<std::string>()));
}

// The shipped texts are the demo content's English, regenerated with it: none missing, none stale.
TEST(ShippedEnglishTexts, AreTheEnglishTextsOfTheDemoContent) {
    std::ifstream in(std::filesystem::path(KELVARA_SOURCE_DIR) / "devserver" / "content" / "demo.json");
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> demo;
    const boost::json::value pack = boost::json::parse(text.str());
    for (const auto& s : pack.at("Strings").as_array())
        if (const auto& en = s.at("En").as_string(); !en.empty())
            demo[std::string(s.at("Key").as_string())] = std::string(en);
    // Stops a nearly empty content file from matching an equally empty shipped table.
    ASSERT_GT(demo.size(), 100u);
    EXPECT_EQ(ShippedEnglishTexts(), demo);
}

TEST_F(LocalizationTest, OrganisationCodeStaysOnePathSegment) {
    server_.RespondToAll(CannedResponse(200, "[]"));
    BackendLocalizationProvider p(Source(), store_);
    p.Init();
    Load(p, "a/b?x=1");
    // Unescaped, the slash would start another segment and the question mark a query. Since every
    // request gets an answer here, only the recorded path can reveal that.
    EXPECT_EQ("/api/localizedstrings/a%2Fb%3Fx%3D1", server_.Last().path);
}

TEST_F(LocalizationTest, LocalStorageProviderReadsTheSavedCopies) {
    LocalStorageLocalizationProvider offline(Source(), store_);
    offline.Init();
    int events = 0;
    offline.LocalizationLoaded().Add([&] { ++events; });
    bool called = false;
    auto t = offline.LoadData("", nullptr, std::nullopt, [&](bool) { called = true; });
    // Nothing pumps the scheduler here: the offline load finishes inside the call, which is why
    // the later loads can drop their tasks.
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(1, events);
    EXPECT_FALSE(called);
    EXPECT_EQ("card", offline.GetLocalizedText("global_card"));  // no copy: the shipped English

    server_.Respond("GET", "/api/localizedstrings", CannedResponse(200, kGeneral));
    server_.Respond("GET", "/api/localizedstrings/acme", CannedResponse(200, kOrganisation));
    BackendLocalizationProvider online(Source(), store_);
    online.Init();
    Load(online, std::nullopt);
    Load(online, "acme");

    offline.LoadData("", nullptr, std::nullopt, nullptr);
    offline.LoadData("", nullptr, "acme", nullptr);
    EXPECT_EQ(3, events);
    // The online provider would say "Deck card" here. The organisation copy lacks this key because
    // its German text matched, so the general text remains.
    EXPECT_EQ("Card", offline.GetLocalizedText("global_card"));  // kept out of the organisation copy
    EXPECT_EQ("Start over", offline.GetLocalizedText("reset_title"));
    EXPECT_FALSE(offline.IsReady());
}

TEST_F(LocalizationTest, LanguagesProviderLoadsOnceAndAnswersNotFound) {
    server_.Respond("GET", "/api/languages/Kelvara",
                    CannedResponse(200, R"([{"Id": 1, "Key": "global_day", "De": "Tag", "En": "Day"}])"));
    MySqlLocalizationProvider p(Source());
    p.Init();
    // This provider reports the end of a load through its task and IsReady, and leaves onCompleted
    // uncalled.
    EXPECT_FALSE(Load(p, "").has_value());
    EXPECT_TRUE(p.IsReady());
    EXPECT_EQ("Day", p.GetLocalizedText("global_day"));
    engine::LogCapture log;
    EXPECT_EQ("not found.", p.GetLocalizedText("other"));
    EXPECT_TRUE(log.Contains("MySqlLP.GetLocalizedText - key: other , result: not found."));
    language_ = "Zh";
    EXPECT_EQ("not found.", p.GetLocalizedText("global_day"));
    size_t requests = server_.Count();
    Load(p, "acme");  // already filled: no request
    EXPECT_EQ(requests, server_.Count());
}
