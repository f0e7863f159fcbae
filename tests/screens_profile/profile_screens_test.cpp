// The profile, settings and card-list screens as the program builds them from their prefabs,
// on a real game state model (a recording server answers what they send), plus the text rules
// they share and the scene reload that the reset ends with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "card_play/base_card.h"
#include "card_play/card_hand_with_detail_view.h"
#include "card_play/cards_list_card_hand.h"
#include "core/config.h"
#include "core/register_core_types.h"
#include "engine/http/http_transport.h"
#include "engine/input/input.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "http_test_support.h"
#include "localization/localization_provider.h"
#include "localization/text_binding.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "screens/card_list_view.h"
#include "screens/configuration_view.h"
#include "screens/message_targets.h"
#include "screens/profile_texts.h"
#include "screens/profile_view.h"
#include "screens/views_controller.h"
#include "ui_toolkit/master_canvas.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace kelvara::screens {
namespace {

using kelvara::testing::CannedResponse;
using kelvara::testing::RecordingServer;
namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;

// Texts by key; a key it lacks comes back marked, as the real providers do.
class Texts : public localization::ILocalizationProvider {
public:
    // Public so that a test can read an entry itself: the amounts test passes the "Level {0}" text
    // to FormatFirst. The "{0}" stays in the stored text, and GetLocalizedText hands it out
    // unfilled.
    std::map<std::string, std::string> texts{{"global_card", "card"},
                                             {"global_cards", "cards"},
                                             {"global_sing", "sing"},
                                             {"global_sings", "sings"},
                                             {"global_day", "Day"},
                                             {"lang_de", "German"},
                                             {"lang_en", "English"},
                                             {"lang_zh", "Chinese"},
                                             {"sp_one", "Balance"},
                                             {"sp_two", "Harmony"},
                                             {"sp_three", "Control"},
                                             {"cardlist_filterscreen_all_button", "All"},
                                             {"cardlist_filterscreen_level", "Level {0}"}};
    void Init() override {}
    bool IsReady() const override { return true; }
    // A null key gives "***" alone, while an unknown key keeps its name in front: "foo" comes back
    // as "foo***". A missing text thus shows up in a failed comparison instead of reading as
    // empty.
    std::string GetLocalizedText(const std::optional<std::string>& key) override {
        if (!key) return "***";
        auto it = texts.find(*key);
        return it != texts.end() ? it->second : *key + "***";
    }
    // Finishes at once and leaves the callback uncalled, so nothing may wait on it; the texts are
    // in place from construction.
    engine::Task<> LoadData(std::string, core::KelvaraAppContext*, std::optional<std::string>,
                            std::function<void(bool)>) override {
        co_return;
    }
};

// Counts the wrong-name notices delivered to the context's object.
class ErrorsReceiver : public engine::Component, public IRegisterErrorsHandling {
public:
    // Runs on for the whole test and is not reset between steps, so checks compare it with the
    // total so far.
    int wrongNames = 0;
    void OnWrongInputCodeEntered() override {}
    void OnWrongUserNameEntered() override { ++wrongNames; }
    void OnTermsOfServiceNotAccepted() override {}
};

// ---- The text rules

TEST(ProfileTexts, TheDayOfTheChallengeCountsWholeDaysFromOne) {
    // Midnight, so the offsets below read directly as time since joining.
    const auto joined = engine::json::DateTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 1));
    // Both sides are brought to the resolution of SystemTimePoint, so the sum has the type that
    // ChallengeDay takes for the current time.
    const auto at = [&](auto after) {
        return std::chrono::time_point_cast<engine::SystemTimePoint::duration>(joined) +
               std::chrono::duration_cast<engine::SystemTimePoint::duration>(after);
    };
    // The day is the number of full 24-hour spans since joining, plus one. 23:59 is still zero
    // spans and day 1, 36 hours is one span and day 2, and 217 hours is nine spans and day 10.
    EXPECT_EQ(ChallengeDay(joined, at(minutes(10))), 1);
    EXPECT_EQ(ChallengeDay(joined, at(hours(23) + minutes(59))), 1);
    EXPECT_EQ(ChallengeDay(joined, at(hours(24))), 2);
    EXPECT_EQ(ChallengeDay(joined, at(hours(36))), 2);
    EXPECT_EQ(ChallengeDay(joined, at(hours(24 * 9 + 1))), 10);
    // A join time ahead of the device clock still reads as the first day.
    EXPECT_EQ(ChallengeDay(joined, at(-hours(30))), 1);
}

TEST(ProfileTexts, AmountsTakeTheSingularOnlyForOne) {
    Texts texts;
    // The override is a plain pointer to a local object, so it has to be cleared before this test
    // returns. The checks in between are EXPECTs, which carry on after a failure, so the clearing
    // line is still reached.
    localization::SetBindingProviderOverride(&texts);
    EXPECT_EQ(AmountText(0, "global_card", "global_cards"), "0 cards");
    EXPECT_EQ(AmountText(1, "global_card", "global_cards"), "1 card");
    EXPECT_EQ(AmountText(2, "global_card", "global_cards"), "2 cards");
    EXPECT_EQ(AmountText(1, "global_sing", "global_sings"), "1 sing");
    // The singular is tied to the value 1 itself, not to its size: -1 takes the plural, as 0 does.
    EXPECT_EQ(AmountText(-1, "global_sing", "global_sings"), "-1 sings");
    EXPECT_EQ(FormatFirst(texts.texts["cardlist_filterscreen_level"], "2"), "Level 2");
    // Every "{0}" in the text is filled, not just the first one.
    EXPECT_EQ(FormatFirst("{0}. Level, {0}", "3"), "3. Level, 3");
    localization::SetBindingProviderOverride(nullptr);
}

TEST(ProfileTexts, NamesCountCharactersAndAreNeverBlank) {
    // The length is counted in characters: two "é" are four bytes yet refused, while three Chinese
    // characters are nine bytes and pass. Three blanks are long enough but refused for being
    // blank. " Jo" passes because its leading space counts as the third character.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"Jo", false},    {"Joe", true},   {"Zoë", true},  {"\xC3\xA9\xC3\xA9", false},
                 {"李小龙", true}, {"李龙", false}, {"   ", false}, {" \t\n ", false},
                 {" Jo", true},    {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsAcceptableName(c.name), c.accepted) << "\"" << c.name << "\"";
}

TEST(ProfileTexts, MottosAreCutBeforeACharacterNeverInsideOne) {
    EXPECT_EQ(TruncateUtf8("short", 500), "short");
    EXPECT_EQ(TruncateUtf8("abcdef", 4), "abcd");
    // "ü" is two bytes, "龙" three: a cut in their middle drops the whole character.
    EXPECT_EQ(TruncateUtf8("aü", 2), "a");
    // "a龙b" is 1 + 3 + 1 bytes. A limit of 3 falls inside the second character and leaves "a"; a
    // limit of 4 ends right behind it and keeps it.
    EXPECT_EQ(TruncateUtf8("a龙b", 3), "a");
    EXPECT_EQ(TruncateUtf8("a龙b", 4), "a龙");
    // 300 characters of two bytes make 600 bytes. The limit of 500 falls exactly between two
    // characters, so nothing more is lost and 250 remain.
    std::string long_;
    for (int i = 0; i < 300; ++i) long_ += "ü";
    const std::string kept = TruncateUtf8(long_, 500);
    EXPECT_EQ(kept.size(), 500u);
    EXPECT_EQ(CodePoints(kept), 250u);
}

// ---- The screens

class ProfileScreensTest : public ::testing::Test {
protected:
    // Sets up process-wide state (time, folders, resource root, text provider, wall clock) as well
    // as the fixture's own objects. Whatever is global here has to be put back in TearDown, or it
    // carries over into the next test.
    void SetUp() override {
        engine::Time::Reset();
        // The process id keeps two runs at the same time out of each other's files. The folder is
        // removed first because an earlier process with the same id may have left one behind.
        data_ = fs::path(::testing::TempDir()) / ("kelvara_profile_" + std::to_string(::getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_ / "cache");
        engine::PersistentFolder::SetPath(data_);
        engine::Resources::SetRoot(KELVARA_TEST_RESOURCES);
        // All type registrations come before the first prefab is instantiated, since Build and the
        // pile test look for these components on the finished objects.
        engine::RegisterUiTypes();
        tiralo::RegisterUiToolkitTypes();
        localization::RegisterTextBindingTypes();
        card_play::RegisterCardHandTypes();
        card_play::RegisterCardFaceTypes();
        core::RegisterCoreTypes();
        RegisterScreensTypes();
        RegisterOnboardingTypes();
        localization::SetBindingProviderOverride(&texts_);
        // Wall time stands at noon on 10 December 2026, so day counts don't depend on the machine.
        // A join time 36 hours earlier is midnight on 9 December, which makes this the second day.
        clock_ = std::make_shared<engine::VirtualWallClock>(
            std::chrono::sys_days(std::chrono::year(2026) / 12 / 10) + hours(12));
        engine::WallClock::Set(clock_);
        scene_.Hook();
        scene_.SetScreenSize({1080, 1920});
        engine::Input::BeginFrame();

        // The default answer for name and motto sends. A test can register another for the same
        // path, as the reset test does.
        server_.Respond("POST", "/api/users", CannedResponse(200, "{}"));
        model::GameStateModelContext c;
        // The server sees the paths with this prefix, which is why the tests look for "/api/users"
        // and the like.
        c.apiBaseUrl = server_.Url() + "api/";
        // The configured language is fixed and the setter drops what it is given, so a test that
        // changes the language does so on the model or through the view's own hook.
        c.configuredLanguage = [] { return std::string("En"); };
        c.setConfiguredLanguage = [](const std::string&) {};
        // The reset test expects this same value in the form of the removal request.
        c.userGuid = [] { return std::string("0b7c5e2a-1f3d-4c6b-9e8a-7d6c5b4a3f21"); };
        c.reloadLocalization = []() -> engine::Task<> { co_return; };
        c.localize = [](const std::string& key) { return key; };
        model_ = std::make_unique<model::GameStateModel>(std::move(c));

        model::GameDataStorageSettings gs;
        gs.persistentFolder = data_;
        gs.cacheFolder = data_ / "cache";
        // The getter below captures this raw pointer, not the unique_ptr, so model_ must not be
        // replaced while gameData_ is in use.
        auto* model = model_.get();
        gameData_ = std::make_unique<model::BackendGameDataStorage>(
            gs, std::make_shared<model::GameData>([model] { return model; }, nullptr),
            [] { return nullptr; });

        auto* appContext = scene_.CreateObject("AppContext");
        errors_ = appContext->AddComponent<ErrorsReceiver>();
        // Parent of every screen and pile the tests instantiate.
        canvas_ = scene_.CreateObject("MasterCanvas");
        canvas_->transform().SetScreenCanvas(true);
        canvas_->AddComponent<engine::Canvas>();
        canvas_->AddComponent<tiralo::MasterCanvas>();
    }
    // The order matters: requests are drained first, while model, scene and clock still work,
    // because RunUntil runs frames. Then pending tweens and scheduled work are dropped, so that
    // none of it reaches the next test, and only after that is the scene unhooked.
    void TearDown() override {
        // Requests still on their way land while the model that sent them lives (the transport
        // is shared by every test of this program).
        RunUntil([] { return engine::HttpTransport::Shared().Active() == 0; }, 15);
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        scene_.Unhook();
        engine::WallClock::Set(nullptr);
        // texts_ is a member and goes away with the fixture, so the global pointer to it is
        // cleared here.
        localization::SetBindingProviderOverride(nullptr);
        // Stored settings are shared by the whole program; a key such as "HintsTutorial" would
        // otherwise still be there for the next test.
        engine::StoredSettings::DeleteAll();
        engine::Time::Reset();
        fs::remove_all(data_);
    }

    // Three superpowers numbered 1 to 3, two levels, and a deck of `played` (superpower,
    // sings, level) cards in state Played plus one card still in the hand.
    void GiveState(const std::vector<std::tuple<int, int, int>>& played) {
        const char* names[] = {"sp_one", "sp_two", "sp_three"};
        const char* colours[] = {"#2E7D6B", "#C2185B", "#F9A825"};
        model_->Superpowers.clear();
        for (int n = 1; n <= 3; ++n) {
            auto sp = std::make_shared<model::SuperpowerModel>();
            // Ids run from 101 to 103 and numbers from 1 to 3, so the two can't be mixed up
            // unnoticed: a lookup by Id with a number finds nothing.
            sp->Id = 100 + n;
            sp->SuperPowerNumber = n;
            sp->Name = names[n - 1];
            sp->PrimaryColor = colours[n - 1];
            model_->Superpowers.push_back(sp);
        }
        model_->ChallengeModel = std::make_shared<model::ChallengeModel>();
        for (int k = 1; k <= 2; ++k) {
            auto level = std::make_shared<model::LevelModel>();
            level->Id = k;
            level->LevelNumber = k;
            model_->ChallengeModel->Levels.push_back(level);
        }
        // Replaces the deck rather than adding to it.
        model_->Deck.clear();
        // A card and its state share one id. The card in the hand takes 1, so the entries of
        // `played` get 2, 3 and so on in the order given; the order checks in the profile test
        // rely on this.
        int id = 1;
        auto add = [&](int superpower, int sings, int level, model::CardPlayState state) {
            auto card = std::make_shared<model::CardModel>();
            card->Id = id;
            // Holds the superpower's number (1 to 3), not its Id. A number without a superpower,
            // such as 7, is allowed and gives a card that belongs to none of them.
            card->SuperpowerId = superpower;
            card->Sings = sings;
            auto s = std::make_shared<model::CardState>();
            s->Id = id++;
            s->Card = card;
            s->State = state;
            s->PlayedAtLevelNumber = level;
            model_->Deck.push_back(s);
        };
        // Nine sings at level 1 for superpower 1: if a screen counted cards that are still in the
        // hand, its totals would be visibly off.
        add(1, 9, 1, model::CardPlayState::InHand);
        for (auto [superpower, sings, level] : played)
            add(superpower, sings, level, model::CardPlayState::Played);
    }

    // Instantiates a screen prefab under the canvas, hands it the services and initialises it, but
    // doesn't activate it. Returns null when the prefab or its component is missing, so callers
    // assert on the result. The scene owns the view.
    template <class T>
    T* Build(const char* prefab) {
        engine::LogCapture loading;
        engine::SceneObject* o =
            engine::Resources::Instantiate(std::string("Prefabs/Screens/") + prefab, canvas_);
        EXPECT_TRUE(o) << prefab;
        // Any error logged while the prefab loads fails the test, even if the view itself came out
        // usable. What Init logs later is not checked.
        EXPECT_EQ(loading.Count(engine::LogLevel::Error), 0u) << ::testing::PrintToString(loading.Lines());
        T* view = o ? o->GetComponent<T>() : nullptr;
        if (!view) return nullptr;
        // Raw pointers to the fixture's model and storage. A test that swaps gameData_ must do so
        // before calling Build, or the view keeps the old one.
        OnboardingServices services;
        services.gameState = model_.get();
        services.gameDataStorage = gameData_.get();
        // Services go in before Init, so that Init can already use them.
        view->SetServices(services);
        view->Init();
        return view;
    }
    // A missing object or Text gives a marker with the path instead of a crash, so the failed
    // comparison says what was not found.
    std::string TextOf(engine::SceneObject& root, const char* path) {
        engine::SceneObject* o = root.Find(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<no text at " + std::string(path) + ">";
    }
    void Frame(float step = 0.05f) { engine::FrameLoop::Instance().RunFrame(step); }
    // Runs frames of 0.05 s until the condition holds; `seconds` is virtual time, so 5 means about
    // 100 frames. The condition is checked before each frame and once more after the last, and its
    // final value is returned for the caller to assert.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5) {
        for (double t = 0; t < seconds; t += 0.05) {
            if (done()) return true;
            // Virtual time holds while requests are under way, as in headless runs, so a slow
            // answer arrives at the same frame however fast the frames go.
            if (engine::HttpTransport::Shared().Active() > 0) engine::HttpTransport::Shared().WaitForTransfers(5);
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    engine::Scene scene_;
    fs::path data_;
    Texts texts_;
    RecordingServer server_;
    std::shared_ptr<engine::VirtualWallClock> clock_;
    // Declared before gameData_, whose getter points to this model, so that on destruction the
    // storage goes first.
    std::unique_ptr<model::GameStateModel> model_;
    std::unique_ptr<model::BackendGameDataStorage> gameData_;
    // Owned by scene_, as is errors_; neither is deleted here.
    engine::SceneObject* canvas_ = nullptr;
    ErrorsReceiver* errors_ = nullptr;
};

TEST_F(ProfileScreensTest, APileShowsOneImagePerPlayedCardUpToItsImages) {
    engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/CardPile", canvas_);
    ASSERT_TRUE(o);
    auto* pile = o->GetComponent<CardPile>();
    ASSERT_TRUE(pile);
    pile->Init();
    auto superpower = std::make_shared<model::SuperpowerModel>();
    superpower->SuperPowerNumber = 2;
    superpower->Name = "sp_two";
    superpower->PrimaryColor = "#C2185B";
    // One child of the container is the empty card and the others are the images: five children
    // give four.
    const int images = o->Find("CardsContainer")->childCount() - 1;
    ASSERT_EQ(images, 4);  // the prefab's stack under the empty card

    struct Case {
        int played, shown;
        bool empty;
    } cases[] = {{0, 0, true}, {1, 1, false}, {2, 2, false}, {4, 4, false}, {9, 4, false}};
    // The same pile is activated again and again, so each call has to overwrite what the last one
    // left, such as the empty card shown for 0.
    for (const auto& c : cases) {
        // Three sings per card keep the two number texts apart. With 9 cards only four images
        // show, yet the texts still read 9 and 27.
        pile->Activate(c.played, 3 * c.played, superpower);
        EXPECT_EQ(pile->ShownCardImages(), c.shown) << c.played;
        EXPECT_EQ(pile->emptyCard->activeSelf(), c.empty) << c.played;
        // The top card is the last image; the stack grows from it downwards.
        EXPECT_EQ(pile->topCard->activeSelf(), c.played > 0) << c.played;
        if (c.played == 2) {
            EXPECT_TRUE(o->Find("CardsContainer")->GetChild(images - 1)->activeSelf());
        }
        EXPECT_EQ(TextOf(*o, "AmountPlayedCardsNumber"), std::to_string(c.played));
        EXPECT_EQ(TextOf(*o, "AmountSingsNumber"), std::to_string(3 * c.played));
    }
    EXPECT_EQ(pile->topCardName->text(), "Harmony");
    EXPECT_EQ(pile->emptyCardName->text(), "Harmony");
    const engine::Color colour = pile->topCard->GetComponent<engine::Image>()->color();
    // The hex pairs become fractions of 255: C2 is 194, about 0.761, and 18 is 24, about 0.094.
    EXPECT_NEAR(colour.r, 0xC2 / 255.0f, 1e-3);
    EXPECT_NEAR(colour.g, 0x18 / 255.0f, 1e-3);
}

TEST_F(ProfileScreensTest, TheProfileSumsUpThePlayedCardsPerSuperpower) {
    // These cards get the ids 2 to 5. Level 1 holds 3, 4 and 5 and level 2 holds 2, so sorting by
    // level gives 3, 4, 5, 2.
    GiveState({{1, 2, 2}, {3, 5, 1}, {1, 1, 1}, {7, 4, 1}});
    model_->TotalSings = std::make_shared<model::TotalSings>();
    // The sings text comes from these totals, not from the cards: it reads "1 sing" although the
    // played cards add up to 12.
    model_->TotalSings->TotalUserSingsPerLevel[1] = {{1, 1}};
    model_->ChallengeJoinedAtDateTime =
        std::chrono::time_point_cast<engine::json::TimeSpan>(clock_->NowUtc() - hours(36));
    auto* view = Build<ProfileView>("ProfileView");
    ASSERT_TRUE(view);
    // The piles are not there right after Init; frames have to run before Activate can fill them.
    ASSERT_TRUE(RunUntil([&] { return view->PilesReady(); }));
    ASSERT_EQ(view->cardPiles.size(), 3u);

    view->Activate();
    engine::SceneObject& root = view->gameObject();
    // The card of superpower 7 counts as played but belongs to no pile.
    EXPECT_EQ(TextOf(root, "CardAmountText"), "4 cards");
    EXPECT_EQ(TextOf(root, "SingsAmountText"), "1 sing");
    EXPECT_EQ(TextOf(root, "TimeDaysAmountText"), "Day 2");
    // Played cards by level, lowest first, the model's order kept among equals.
    ASSERT_EQ(view->cards.size(), 4u);
    EXPECT_EQ(view->cards[0]->Id, 3);
    EXPECT_EQ(view->cards[1]->Id, 4);
    EXPECT_EQ(view->cards[3]->Id, 2);
    // Images shown and sings for each pile. Superpower 1 has the cards with 2 and 1 sings, so two
    // images and 3; superpower 2 has no card; superpower 3 has one with 5.
    const int expected[][2] = {{2, 3}, {0, 0}, {1, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->cardPiles[i]->ShownCardImages(), expected[i][0]) << i;
        EXPECT_EQ(TextOf(view->cardPiles[i]->gameObject(), "AmountSingsNumber"),
                  std::to_string(expected[i][1]));
    }

    // A superpower known only after the piles were made has none: skipped and logged.
    auto late = std::make_shared<model::SuperpowerModel>();
    late->SuperPowerNumber = 4;
    model_->Superpowers.push_back(late);
    engine::LogCapture log;
    view->Activate();
    EXPECT_TRUE(log.Contains("ProfileView: no card pile for superpower 4"));

    // A tap on a pile asks the card list for that superpower.
    view->cardPiles[2]->OnTopCardTapped();
    // The value passed on is the superpower's number, so the third pile (index 2) gives 3.
    EXPECT_EQ(gameData_->GameData()->SuperpowerFilterPreselectionIndex, 3);
    view->OnDeactivated();
    EXPECT_TRUE(view->cards.empty());
}

TEST_F(ProfileScreensTest, TheLanguageListShowsTheConfiguredLanguageWithoutChoosingOne) {
    // `current` is what GetCurrentLanguage returns and `option` the entry marked in the list. Case
    // makes no difference, and the two part for an unknown or empty language: 2 for the first, 1
    // (English) for the second.
    struct Case {
        const char* configured;
        int current, option;
    } cases[] = {{"De", 0, 0}, {"de", 0, 0}, {"En", 1, 1}, {"Zh", 2, 2}, {"fr", 2, 1}, {"", 2, 1}};
    auto* view = Build<ConfigurationView>("ConfigurationView");
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->languageDropDown);
    int changes = 0;
    // Counts change notices. Activate sets the list's value for each case, and a notice from that
    // would look like a choice made by the player, so the count has to stay 0.
    view->languageDropDown->onValueChanged.Add([&](int) { ++changes; });
    for (const auto& c : cases) {
        view->configuredLanguage = [&c] { return std::string(c.configured); };
        EXPECT_EQ(view->GetCurrentLanguage(), c.current) << c.configured;
        EXPECT_EQ(ConfigurationView::LanguageOptionIndex(c.configured), c.option) << c.configured;
        view->Activate();
        EXPECT_EQ(view->languageDropDown->value(), c.option) << c.configured;
    }
    EXPECT_EQ(changes, 0);
    ASSERT_EQ(view->languageDropDown->options.size(), 3u);
    EXPECT_EQ(view->languageDropDown->options[2].text, "Chinese");
}

TEST_F(ProfileScreensTest, ClosingTheLanguageListReloadsTextsOnlyForANewLanguage) {
    GiveState({});
    // Set before Activate, which keeps the current language in m_oldLanguage for the comparison on
    // closing.
    model_->SetLanguage("En");
    auto* view = Build<ConfigurationView>("ConfigurationView");
    ASSERT_TRUE(view);
    int reloads = 0;
    view->loadLocalization = [&]() -> engine::Task<> {
        ++reloads;
        co_return;
    };
    // Filters by path, because the server records every request of the test, not just the card
    // state fetches.
    auto cardStateFetches = [&] {
        size_t n = 0;
        for (const auto& r : server_.Requests())
            if (r.path.starts_with("/api/gamestate/update_cards/")) ++n;
        return n;
    };
    view->Activate();
    EXPECT_EQ(view->m_oldLanguage, "En");

    // The same language again: no texts reloaded, the card states fetched all the same.
    view->OpenLanguagePanel();
    EXPECT_EQ(view->titleKey(), "config_change_language_title");
    // The task is started and not awaited; the title is back at once, while the fetch arrives
    // during the frames RunUntil runs.
    view->CloseLanguagePanel().Forget();
    EXPECT_EQ(view->titleKey(), "config_title_default");
    ASSERT_TRUE(RunUntil([&] { return cardStateFetches() == 1; }));
    EXPECT_EQ(reloads, 0);

    // Another language (as the list's own handler sets it): the texts once, then the cards.
    model_->SetLanguage("De");
    view->CloseLanguagePanel().Forget();
    ASSERT_TRUE(RunUntil([&] { return cardStateFetches() == 2; }));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(view->m_oldLanguage, "De");
    // The overlay stays up for a while after the fetch and needs further frames to go away.
    ASSERT_TRUE(RunUntil([&] { return !view->changeLanguageOverlay->activeSelf(); }));
}

TEST_F(ProfileScreensTest, ANameNeedsThreeCharactersAndAMottoFitsTheServer) {
    GiveState({});
    model_->SetUserName("Katherine");
    // Waits for this first send so that it counts as one. The later total of 3 then leaves room
    // for just the new name and the motto, which shows that the refused names sent nothing.
    ASSERT_TRUE(RunUntil([&] { return server_.Count() == 1; }));
    auto* view = Build<ConfigurationView>("ConfigurationView");
    ASSERT_TRUE(view);
    view->Activate();
    auto* field = view->userNameInputField.Get();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "Katherine");

    for (const char* refused : {"Jo", "   ", "éé"}) {
        // Puts the refused text in the field as if typed, without setting off the field's own
        // handler. SaveNick must then restore the last accepted name in the field.
        field->SetTextWithoutNotify(refused);
        view->SaveNick(refused);
        EXPECT_EQ(field->text(), "Katherine") << refused;
    }
    EXPECT_EQ(errors_->wrongNames, 3);
    EXPECT_EQ(model_->UserName(), "Katherine");

    view->SaveNick("Zoë");
    EXPECT_EQ(model_->UserName(), "Zoë");
    std::string motto;
    // 600 bytes in all. SaveMotto shortens it, and the model, the field and the request must all
    // hold the same shortened text.
    for (int i = 0; i < 300; ++i) motto += "ü";
    view->userMottoInputField->characterLimit = 0;  // the field's own limit aside
    view->SaveMotto(motto);
    EXPECT_EQ(model_->UserMotto().size(), ConfigurationView::kMaxMottoBytes);
    EXPECT_EQ(view->userMottoInputField->text(), model_->UserMotto());
    ASSERT_TRUE(RunUntil([&] { return server_.Count() == 3; }));
    // The two sends run side by side: look them up by field, not by order.
    auto sent = [&](const std::string& key) {
        std::vector<std::string> values;
        for (const auto& r : server_.Requests())
            for (auto& [k, v] : r.form)
                if (k == key) values.push_back(v);
        return values;
    };
    EXPECT_EQ(sent("userName"), (std::vector<std::string>{"Katherine", "Zoë"}));
    EXPECT_EQ(sent("userMotto"), (std::vector<std::string>{model_->UserMotto()}));
    EXPECT_EQ(errors_->wrongNames, 3);
}

TEST_F(ProfileScreensTest, AResetClearsTheDeviceOnlyAfterTheServerRemovedThePlayer) {
    GiveState({});
    // Becomes the last part of the removal path below.
    model_->UserId = 42;
    const fs::path userData = data_ / "LocalUserData.json";
    // This storage knows the user data file that the reset deletes. It is put in place before
    // Build, which passes the view a raw pointer to it.
    gameData_ = std::make_unique<model::BackendGameDataStorage>(
        model::GameDataStorageSettings{data_, data_ / "cache", "StartupLogo.png", userData}, nullptr,
        [] { return nullptr; });
    auto* view = Build<ConfigurationView>("ConfigurationView");
    ASSERT_TRUE(view);
    int reloads = 0;
    // Replaces the real reload with a counter, so the scene and the view survive for the second
    // round.
    view->reloadScene = [&] { ++reloads; };
    const std::string removal = "/api/users/removeuserdata/42";

    // The failure comes first: it must leave the file and the setting alone and not reload. Both
    // are written again in each round, and the reload count goes from 0 to 1 only after the 200.
    for (int status : {500, 200}) {
        std::ofstream(userData) << R"({"UserGuid": "0b7c5e2a-1f3d-4c6b-9e8a-7d6c5b4a3f21"})";
        engine::StoredSettings::SetInt("HintsTutorial", 1);
        server_.Respond("POST", removal, CannedResponse(status, "{}"));
        // A name still on its way goes first: the removal waits for it.
        server_.Respond("POST", "/api/users", CannedResponse(200, "{}", "application/json", {}, 200));
        // Nothing may be under way before the name is saved, or the counts of 1 below would not
        // stand for the name alone.
        ASSERT_TRUE(RunUntil([] { return engine::HttpTransport::Shared().Active() == 0; }));
        view->SaveNick(status == 200 ? "Katherine Jo" : "Katherine Joan");
        ASSERT_EQ(engine::HttpTransport::Shared().Active(), 1);
        view->ConfirmReset().Forget();
        EXPECT_TRUE(view->IsResetRunning());
        // Still just the name: the reset is marked as running, but its removal request has not
        // gone out yet.
        EXPECT_EQ(engine::HttpTransport::Shared().Active(), 1);
        ASSERT_TRUE(RunUntil([&] { return !view->IsResetRunning(); })) << status;
        const bool removed = status == 200;
        EXPECT_EQ(fs::exists(userData), !removed) << status;
        EXPECT_EQ(engine::StoredSettings::HasKey("HintsTutorial"), !removed) << status;
        EXPECT_EQ(reloads, removed ? 1 : 0) << status;
    }
    auto requests = server_.Requests();
    // Two rounds of two requests, each with the name before the removal.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/api/users");
    EXPECT_EQ(requests[1].path, removal);
    EXPECT_EQ(requests[2].path, "/api/users");
    EXPECT_EQ(requests.back().path, removal);
    EXPECT_EQ(requests.back().form,
              (engine::QueryParameters{{"guid", "0b7c5e2a-1f3d-4c6b-9e8a-7d6c5b4a3f21"}}));
}

TEST_F(ProfileScreensTest, FiltersSelectBySuperpowerPositionAndKeepTheLevel) {
    // Superpower 1: two cards at level 1; superpower 2: one of 1 sing at level 2.
    GiveState({{1, 2, 1}, {2, 1, 2}, {1, 3, 1}});
    auto* view = Build<CardListView>("CardListView");
    ASSERT_TRUE(view);
    ASSERT_TRUE(RunUntil([&] { return view->FiltersReady(); }));
    ASSERT_EQ(view->spFilters.size(), 4u);   // "all" and one per superpower
    ASSERT_EQ(view->lvlFilters.size(), 3u);  // "all" and one per level
    engine::SceneObject& root = view->gameObject();
    // Joins both amounts so that one comparison covers them. They count the cards left after both
    // filters; the card in the hand is never among them.
    auto counts = [&] { return TextOf(root, "CardsAmount") + " / " + TextOf(root, "SingAmount"); };

    // Opened from the button: everything, "all" marked.
    view->Activate();
    // -1 stands for "all". Otherwise this index is a position in spFilters, where entry 0 is
    // "all", so superpower number 2 is at index 2.
    EXPECT_EQ(view->spFilterOptionIndex, -1);
    EXPECT_TRUE(view->spFilters[0]->IsSelected());
    EXPECT_EQ(counts(), "3 cards / 6 sings");
    EXPECT_EQ(view->cardHand->CardCount(), 3);

    // Opened from the pile of superpower number 2: its entry (position 2), once.
    gameData_->GameData()->SuperpowerFilterPreselectionIndex = 2;
    view->Activate();
    EXPECT_EQ(view->spFilterOptionIndex, 2);
    // The preselection is used up by one Activate, so the next one, without a new request, shows
    // everything again.
    EXPECT_EQ(gameData_->GameData()->SuperpowerFilterPreselectionIndex, -1);
    EXPECT_TRUE(view->spFilters[2]->IsSelected());
    EXPECT_FALSE(view->spFilters[0]->IsSelected());
    EXPECT_EQ(counts(), "1 card / 1 sing");
    view->Activate();
    EXPECT_EQ(view->spFilterOptionIndex, -1);

    // A superpower number past the list shows everything instead.
    gameData_->GameData()->SuperpowerFilterPreselectionIndex = 9;
    // Stays open to the end of the test, so it also catches the level filter's line further down.
    engine::LogCapture log;
    view->Activate();
    EXPECT_EQ(view->spFilterOptionIndex, -1);
    EXPECT_TRUE(log.ContainsSubstring("no superpower filter 9"));

    // The first superpower's entry, then level 2 (position 1): nothing of superpower 1 there.
    view->OnSPFilterPressed(0);
    EXPECT_EQ(view->spFilterOptionIndex, 1);
    EXPECT_EQ(counts(), "2 cards / 5 sings");
    view->OnLVLFilterPressed(1);
    // Unlike the superpower index, this one doesn't count the "all" entry: level 2 is stored as 1,
    // while its button is lvlFilters[2].
    EXPECT_EQ(view->lvlFilterOptionIndex, 1);
    EXPECT_EQ(counts(), "0 cards / 0 sings");
    EXPECT_TRUE(log.Contains("_lvlFilterOptionIndex = 1"));

    // Leaving and coming back: the superpower filter is "all" again, the level kept.
    view->Deactivate();
    // The screen stays active for some frames after Deactivate, so the test waits until it has
    // really closed.
    ASSERT_TRUE(RunUntil([&] { return !root.activeSelf(); }));
    EXPECT_TRUE(view->cardsPerLevel.empty());
    view->Activate();
    EXPECT_EQ(view->lvlFilterOptionIndex, 1);
    EXPECT_TRUE(view->lvlFilters[2]->IsSelected());
    EXPECT_FALSE(view->lvlFilters[0]->IsSelected());
    // With "all" superpowers and level 2 kept, only the card with 1 sing remains.
    EXPECT_EQ(counts(), "1 card / 1 sing");
    // The middle card is on top.
    EXPECT_EQ(view->cardHand->GetTopCardIndex(), 0);
    EXPECT_EQ(TextOf(view->lvlFilters[1]->gameObject(), "Name"), "Level 1");
}

// ---- The reload the reset ends with

TEST(SceneReload, RebuildsTheSceneFileAtTheEndOfTheFrame) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("kelvara_reload_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Scenes");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before LoadScene reads it.
    std::ofstream(dir / "Scenes" / "Tiny.json")
        << R"({"roots": [{"name": "Root", "children": [{"name": "Child"}]}]})";
    engine::Resources::SetRoot(dir);
    {
        engine::Scene scene;
        scene.Hook();
        ASSERT_TRUE(engine::Resources::LoadScene("Scenes/Tiny", &scene));
        EXPECT_EQ(scene.path(), "Scenes/Tiny");
        engine::SceneObject* kept = scene.CreateObject("Kept");
        // Marks the object to outlive the reload, as the contrast to "Root", which is replaced.
        kept->DontDestroyOnLoad();
        // Handles turn false once their object is destroyed, so they can still be tested after the
        // reload, when a raw pointer would dangle.
        engine::Handle<engine::SceneObject> old = scene.Find("Root")->handle();
        engine::Handle<engine::SceneObject> keptHandle = kept->handle();

        engine::Application::ReloadScene();
        // Nothing goes before the frame ends: the caller finishes its own work first.
        EXPECT_TRUE(old);
        EXPECT_TRUE(scene.IsReloadRequested());
        engine::FrameLoop::Instance().RunFrame(0.016f);
        EXPECT_FALSE(old);
        EXPECT_TRUE(keptHandle);
        // This is a new "Root" built from the file again: the old handle is dead, yet the path
        // finds an object with its child.
        ASSERT_TRUE(scene.Find("Root/Child"));
        EXPECT_FALSE(scene.IsReloadRequested());
        scene.Unhook();
    }
    engine::LogCapture log;
    // With the scene unhooked and gone, a reload request has nobody to carry it out and only
    // leaves a log line.
    engine::Application::ReloadScene();
    EXPECT_TRUE(log.ContainsSubstring("no scene loader is installed"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kelvara::screens
