// The missions, timeline and team score screens loaded from their shipped templates, against a
// reference server in the test's own process (real HTTP on loopback), on virtual time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "devserver_fixture.h"
#include "engine/http/http_transport.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "localization/localization_provider.h"
#include "model/game_state_model.h"
#include "model/quest_state.h"
#include "screens/mission_and_quest_view.h"
#include "screens/team_score_view.h"
#include "screens/timeline_view.h"
#include "screens/views_controller.h"
#include "ui_toolkit/progress_indicators.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

namespace kelvara::screens {
namespace {

// Holds one joined game state and one canvas per test. Virtual time, the transport and the layout
// advance together in Frame, so a test that waits for an answer or an animation has to go through
// Frame, Seconds or Pump.
class ProgressScreensTest : public devserver::testing::DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        // Time and Timing are shared by the whole process, so they start from zero here whatever
        // the test before left in them.
        engine::Time::Reset();
        engine::Timing::Instance().Reset();
        engine::RegisterUiTypes();
        tiralo::RegisterUiToolkitTypes();
        RegisterScreensTypes();
        RegisterProgressScreenTypes();
        localization::RegisterLocalizationTypes();
        engine::Application::SetScreenSize(1080, 1920);
        // WallClock and FrameLoop get the same clock object, so code that asks for the time and
        // code that is driven by frames agree on it. It starts at now_, which the quest test adds
        // its 50 hours to.
        clock_ = std::make_shared<engine::VirtualWallClock>(now_);
        engine::WallClock::Set(clock_);
        engine::FrameLoop::Instance().SetVirtualWallClock(clock_);
        scene_.SetScreenSize({1080, 1920});
        scene_.Hook();
        transport_ = std::make_unique<engine::HttpTransport>();
        model::GameStateModelContext context;
        // The context holds a plain pointer, so transport_ has to outlive gameState_. TearDown
        // resets them in that order.
        context.transport = transport_.get();
        context.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port_) + "/api/";
        context.configuredLanguage = [] { return std::string("En"); };
        // Both setters drop what they are given, so the language stays "En" and the player stays
        // Guid(1) whatever the model writes back.
        context.setConfiguredLanguage = [](const std::string&) {};
        context.userGuid = [] { return Guid(1); };
        context.setUserGuid = [](const std::string&) {};
        context.localize = [](const std::string& key) { return key; };
        gameState_ = std::make_unique<model::GameStateModel>(context);
        auto join = gameState_->Refresh("sunrise");
        // The join needs frames to finish, so it is pumped and not read at once. A fatal failure
        // in SetUp makes gtest skip the test body, so no test runs on a state that was not joined
        // or with canvas_ still null.
        ASSERT_TRUE(Pump([&] { return join.IsCompleted(); }));
        ASSERT_EQ(model::ResponseStatus::OK, join.Result());
        canvas_ = engine::SceneObject::Create("MasterCanvas");
        canvas_->transform().SetScreenCanvas(true);
        canvas_->AddComponent<engine::Canvas>();
    }

    void TearDown() override {
        // Tweens are killed before the scene is unloaded, so none is left running on objects that
        // are going away.
        engine::Tweens::KillAll();
        scene_.Unload();
        scene_.Unhook();
        engine::Scheduler::Instance().Reset();
        engine::Timing::Instance().Reset();
        // The model goes before the transport it points to.
        gameState_.reset();
        transport_.reset();
        // Both holders let go of the virtual clock, otherwise it would stay in force after this
        // test.
        engine::FrameLoop::Instance().SetVirtualWallClock(nullptr);
        engine::WallClock::Set(nullptr);
        DevServerTest::TearDown();
    }

    // Instantiates a template under the canvas and hands back its view, or null when the template
    // or its V component is missing, which is why the tests assert on the result. Services are set
    // before Init, and the object is activated after it. A second call gives a second instance
    // beside the first.
    template <class V>
    V* Load(const char* name) {
        engine::SceneObject* o =
            engine::Resources::Instantiate(std::string("Prefabs/Screens/") + name, canvas_);
        V* view = o ? o->GetComponent<V>() : nullptr;
        if (!view) return nullptr;
        ProgressServices s;
        s.gameState = gameState_.get();
        // The brackets tell translated text from raw text: an expected "[score_title_text]" shows
        // that the screen passed the key through localize. The game state's own localize returns
        // keys unchanged.
        s.localize = [](const std::string& key) { return "[" + key + "]"; };
        // Reads the member when called, so a test can change multiplayer_ after SetUp.
        s.isMultiplayer = [this] { return multiplayer_; };
        s.deviceCulture = "en-US";
        view->SetServices(s);
        view->Init();
        o->SetActive(true);
        return view;
    }

    // The order matters: answers that have arrived are delivered first, then the frame runs with
    // them, and the layout is computed last from what the frame changed. The default step of 0.125
    // is exact in binary, so repeated steps add up without rounding.
    void Frame(float dt = 0.125f) {
        transport_->Pump();
        engine::FrameLoop::Instance().RunFrame(dt);
        engine::LayoutSystem::Run(scene_);
    }
    // Rounds to whole frames: 0.5 s is 4 frames and 1.5 s is 12. No real time is waited for, so
    // this suits animations and pauses; for an answer from the server use Pump.
    void Seconds(double s) {
        for (int i = 0, n = static_cast<int>(s / 0.125 + 0.5); i < n; ++i) Frame();
    }
    // Frames until done (the server answers on its own thread), at most 15 s of real time.
    bool Pump(const std::function<bool()>& done) {
        // The limit is measured on the real steady clock because the server works in real time,
        // while virtual time runs as fast as this loop turns. A condition that already holds
        // returns without running a frame.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Frame(0.016f);
        }
        return true;
    }
    // Counts active cards and not the length of the list, since a gallery keeps cards it has
    // hidden.
    static int Shown(const tiralo::CardsGallery& gallery) {
        int n = 0;
        for (auto& c : gallery.cards)
            if (c && c->gameObject().activeSelf()) ++n;
        return n;
    }
    std::shared_ptr<model::OtherUser> Mate(const std::string& name) {
        for (auto& u : gameState_->TeamStatePlayer()->Users)
            if (u->UserName == name) return u;
        return nullptr;
    }

    // Members are destroyed in reverse order, so here too the model goes before the transport.
    engine::Scene scene_;
    std::shared_ptr<engine::VirtualWallClock> clock_;
    std::unique_ptr<engine::HttpTransport> transport_;
    std::unique_ptr<model::GameStateModel> gameState_;
    engine::SceneObject* canvas_ = nullptr;
    bool multiplayer_ = true;
};

// Pages count from 0 and the team's list grows by ten: 10 cards after page 0, 20 after page 1.
// Whether a scroll asked for anything is read from isDownloading right after the move, before a
// frame has run.
TEST_F(ProgressScreensTest, TimelinePagesOneAtATimeAndAskForAFailedPageAgain) {
    auto* view = Load<TimelineView>("TimelineView");
    ASSERT_NE(view, nullptr);
    view->Activate();
    EXPECT_TRUE(view->isDownloading);  // paging waits for the opening load
    ASSERT_TRUE(Pump([&] { return !view->isDownloading; }));
    Seconds(0.5);
    ASSERT_TRUE(view->myTeam.playedCards && view->me.playedCards && view->otherTeam.playedCards);
    EXPECT_EQ(Shown(*view->myTeam.playedCards), 10);  // one page of the team's past
    // The player of this test never named himself, so his joining is not on the timeline yet.
    EXPECT_EQ(Shown(*view->me.playedCards), 0);
    EXPECT_TRUE(view->me.emptyState->activeSelf());
    EXPECT_GT(Shown(*view->otherTeam.playedCards), 0);

    engine::ScrollRect* scroll = view->myTeam.communicator->scrollRect();
    // Moving the list reaches the screen through the tab's communicator. At the very end nothing
    // loads; inside the band one page does, and scrolling any tab while it loads asks for nothing.
    scroll->SetVerticalNormalizedPosition(0.005f);
    EXPECT_FALSE(view->isDownloading);
    // The band lies strictly between 0.01 and 0.1, so 0.005 was below it and 0.05 is inside.
    scroll->SetVerticalNormalizedPosition(0.05f);
    EXPECT_TRUE(view->isDownloading);
    // Both moves land in the band while a page is on its way. The page numbers 1 and 0 further
    // down show that neither started another load.
    scroll->SetVerticalNormalizedPosition(0.06f);
    view->me.communicator->scrollRect()->SetVerticalNormalizedPosition(0.05f);
    ASSERT_TRUE(Pump([&] { return !view->isDownloading; }));
    EXPECT_EQ(view->myTeam.pageNumber, 1);
    EXPECT_EQ(view->me.pageNumber, 0);
    EXPECT_EQ(Shown(*view->myTeam.playedCards), 20);

    // A page that cannot be had is asked for again once the pause after the failure is over.
    const std::string database = gameState_->Database;
    // An unknown organisation makes the next request fail. The real name was saved above so that
    // the retry can succeed.
    gameState_->Database = "no-such-organisation";
    scroll->SetVerticalNormalizedPosition(0.04f);
    ASSERT_TRUE(view->isDownloading);
    ASSERT_TRUE(Pump([&] { return view->myTeam.pageNumber == 1; }));
    Seconds(0.25);
    EXPECT_TRUE(view->isDownloading);  // still pausing
    // The pause is over somewhere between 0.25 and 0.75 s of virtual time. The flag stays up
    // during it, which keeps further scrolling from repeating the request at once.
    Seconds(0.5);
    EXPECT_FALSE(view->isDownloading);
    EXPECT_EQ(Shown(*view->myTeam.playedCards), 20);
    // The retry ends on page 2, not 3: the failed attempt used up no page number, so no events are
    // skipped.
    gameState_->Database = database;
    scroll->SetVerticalNormalizedPosition(0.05f);
    ASSERT_TRUE(Pump([&] { return !view->isDownloading; }));
    EXPECT_EQ(view->myTeam.pageNumber, 2);
    EXPECT_GT(Shown(*view->myTeam.playedCards), 20);
}

TEST_F(ProgressScreensTest, TimelineCardFieldsFollowTheEventKind) {
    auto* view = Load<TimelineView>("TimelineView");
    ASSERT_NE(view, nullptr);
    // Fills the same fields for every kind. A field that is hidden on a card is therefore hidden
    // because of the kind, not because its data was missing.
    auto event = [](model::TimeLineEventType type) {
        auto e = std::make_shared<model::TimelineEventBaseModel>();
        e->EventType = type;
        e->Title = "T";
        e->Description = "D";
        e->Content = "Level";
        e->LevelUser = "3";
        e->Sings = 4;
        e->SuperpowerName = "Energy";
        return e;
    };
    using T = model::TimeLineEventType;
    view->PopulateTab({event(T::CARD_PLAYED), event(T::LVL_UP), event(T::PROFILE_EDITED)}, view->me);
    Seconds(0.5);
    auto card = [&](int i) {
        return view->me.playedCards->cards[i]->gameObject().GetComponent<CardTimelineCardPlayed>();
    };
    // A missing handle counts as not shown, the same as an inactive object.
    auto shown = [](const engine::Handle<engine::Text>& t) { return t && t->gameObject().activeSelf(); };
    auto* played = card(0);
    EXPECT_TRUE(shown(played->singsCount));
    EXPECT_EQ(played->singsCount->text(), "4");
    EXPECT_EQ(played->superPowerName->text(), "Energy");
    // A level-up reuses the superpower fields: superPower takes Content ("Level") and
    // superPowerName takes LevelUser ("3"), where a played card shows SuperpowerName ("Energy").
    auto* level = card(1);
    EXPECT_FALSE(shown(level->singsCount));
    EXPECT_EQ(level->superPower->text(), "Level");
    EXPECT_EQ(level->superPowerName->text(), "3");
    auto* edited = card(2);
    EXPECT_FALSE(shown(edited->sings) || shown(edited->singsCount) || shown(edited->superPower) ||
                 shown(edited->superPowerName));

    // New events move the server's pages, so a page may bring an event again: it is listed once,
    // and cards of a longer earlier list are hidden.
    view->PopulateTab({event(T::CARD_PLAYED), event(T::LVL_UP), event(T::LVL_UP)}, view->me);
    // Three events went in, but the two equal level-ups make one card, so 2 are shown and the
    // third card of the first list is hidden.
    Seconds(0.5);
    EXPECT_EQ(Shown(*view->me.playedCards), 2);

    // A single player sees only his own tab, without the strip.
    multiplayer_ = false;
    auto* solo = Load<TimelineView>("TimelineView");
    // The first timeline is still on the canvas, so this one gets a name of its own.
    solo->gameObject().SetName("SoloTimeline");
    solo->Activate();
    ASSERT_TRUE(Pump([&] { return !solo->isDownloading; }));
    EXPECT_FALSE(solo->tabController->gameObject().activeSelf());
    EXPECT_EQ(solo->tabController->Value(), solo->meTabIndex);
}

// The title counts contributions, not people: Mira gave to both objectives and the player to one,
// so it says 3 although two persons took part.
TEST_F(ProgressScreensTest, ContributionPanelCountsContributionsAndListsThePlayers) {
    auto* view = Load<MissionAndQuestView>("MissionAndQuestView");
    ASSERT_NE(view, nullptr);
    auto mira = Mate("Mira"), jonas = Mate("Jonas");
    ASSERT_TRUE(mira && jonas);
    auto objective = [](std::vector<int> ids) {
        auto o = std::make_shared<model::ObjectiveModel>();
        // The size is read before the ids are moved out of the parameter; afterwards it would no
        // longer be reliable.
        o->Description = "Objective " + std::to_string(ids.size());
        o->UsersContributed = std::move(ids);
        return o;
    };
    auto quest = std::make_shared<model::QuestState>();
    quest->Title = "Q";
    quest->Description = "D";
    quest->Objectives = {objective({mira->Id, gameState_->UserId}), objective({mira->Id})};
    auto open = view->OpenContributionScreen(quest);
    Seconds(1.5);
    ContributionScreen& panel = *view->contributionScreen;
    EXPECT_EQ(panel.title->text(), "3 [missions_and_quests_players_contributed_title]");
    ASSERT_GE(panel.rows.size(), 2u);
    // Collects the nicknames of active entries in order, so entries left over from a fuller row do
    // not count.
    auto names = [](ObjectiveContribution& row) {
        std::vector<std::string> out;
        for (auto& p : row.players)
            if (p && p->gameObject().activeSelf()) out.push_back(p->nickName()->text());
        return out;
    };
    // The player has not named himself in this test.
    ASSERT_EQ(names(*panel.rows[0]), (std::vector<std::string>{"Mira", "Anonymous User"}));
    EXPECT_EQ(panel.rows[0]->players[1]->gameObject().name(), "Anonymous User Info");
    EXPECT_EQ(names(*panel.rows[1]), (std::vector<std::string>{"Mira"}));

    // Filled again with an id the team does not know: that row no longer shows the old player.
    quest->Objectives = {objective({987654, jonas->Id}), objective({mira->Id})};
    auto reopen = view->OpenContributionScreen(quest);
    Seconds(1.5);
    // The row held two players before. The unknown id 987654 takes no place, so Jonas is the one
    // name left.
    EXPECT_EQ(names(*panel.rows[0]), (std::vector<std::string>{"Jonas"}));
    auto close = view->CloseContributionScreen();
    Seconds(0.5);
    EXPECT_TRUE(close.IsCompleted());
    EXPECT_FALSE(view->contributionScreenBackground->gameObject().activeSelf());
}

TEST_F(ProgressScreensTest, QuestCardMarksItsMetObjectiveOnceAndFadesWhenDone) {
    auto* view = Load<MissionAndQuestView>("MissionAndQuestView");
    ASSERT_NE(view, nullptr);
    auto quest = std::make_shared<model::QuestState>();
    quest->Title = "Three steps";
    quest->Description = "A quest with three objectives.";
    // 50 hours are two whole days and a rest, and the card shows the whole days: "2
    // [global_days_left]".
    quest->EndDate = std::chrono::time_point_cast<model::TimeSpan>(now_ + std::chrono::hours(50));
    for (int k = 0; k < 3; ++k) {
        auto o = std::make_shared<model::ObjectiveModel>();
        o->Description = "Step " + std::to_string(k + 1);
        o->Completed = k == 1;
        quest->Objectives.push_back(o);
    }
    // The copy shares the objective objects with the first quest; just the title and the completed
    // flag are its own.
    auto done = std::make_shared<model::QuestState>(*quest);
    done->Title = "Done";
    done->Completed = true;
    view->questsGallery->AddCards({quest, done});
    Seconds(1.5);
    auto* card = view->questsGallery->cards[0]->gameObject().GetComponent<CardQuest>();
    EXPECT_EQ(card->gameObject().name(), "1. Three steps");
    EXPECT_EQ(card->title->text(), "1. Three steps");
    EXPECT_EQ(card->timeLeft->text(), "2 [global_days_left]");
    // One objective of three is completed, so the bar stands at a third.
    EXPECT_NEAR(card->progressBar->GetValue(), 1.0f / 3, 1e-4);
    EXPECT_FLOAT_EQ(card->canvasGroup->alpha, 1);
    EXPECT_FLOAT_EQ(view->questsGallery->cards[1]->gameObject().GetComponent<CardQuest>()->canvasGroup->alpha,
                    0.5f);

    auto row = [&](int k) { return card->objectivesContainer->GetChild(k)->GetComponent<Objective>(); };
    engine::PointerEventData tap;
    card->OnPointerClick(tap);
    card->OnPointerClick(tap);  // refused while it expands
    Seconds(1.5);
    // Had the second tap counted, the card would have turned back towards collapsed by now.
    EXPECT_EQ(card->expandState, CardQuest::ExpandState::EXPANDED);
    EXPECT_TRUE(card->marked);
    EXPECT_EQ(row(1)->text()->text(), "<s>Step 2</s>");
    EXPECT_NEAR(row(1)->checkMark()->color().b, Objective::completedColor.b, 1e-5);
    EXPECT_NEAR(row(1)->checkMark()->color().g, Objective::completedColor.g, 1e-5);
    EXPECT_EQ(row(0)->text()->text(), "Step 1");
    EXPECT_NEAR(row(2)->checkMark()->color().g, Objective::uncompletedColor.g, 1e-5);
    EXPECT_FLOAT_EQ(card->transform().sizeDelta().y, card->expandedHeight);
    EXPECT_FALSE(row(2)->divider()->gameObject().activeSelf());  // the last row has no divider

    card->OnPointerClick(tap);
    Seconds(0.5);
    EXPECT_EQ(card->expandState, CardQuest::ExpandState::COLLAPSED);
    EXPECT_FLOAT_EQ(card->transform().sizeDelta().y, card->collapsedHeight);
    EXPECT_NEAR(card->arrow->transform().localRotation(), 0, 1e-3);
    // A second expansion animates nothing: the row is not struck through again from the start.
    row(1)->text()->SetText("Step 2");
    // The text was put back to plain by hand, so a repeated marking would show as "<s>Step 2</s>"
    // again.
    card->OnPointerClick(tap);
    Seconds(1.5);
    EXPECT_EQ(row(1)->text()->text(), "Step 2");
}

TEST_F(ProgressScreensTest, TeamScoresRankByPointsAndTagOnlyThePlayersTeam) {
    auto* view = Load<TeamScoreView>("TeamScoreView");
    ASSERT_NE(view, nullptr);
    auto run = view->ActivateRoutine();
    ASSERT_TRUE(Pump([&] { return run.IsCompleted(); }));
    Seconds(1.5);
    EXPECT_EQ(view->title->text(), "[score_title_text]");
    ASSERT_EQ(view->rows.size(), gameState_->Teams.size());
    // Starts far above the expected scores so that the first row passes. Later rows may equal the
    // one before, as teams can tie.
    int previous = 1 << 30, tagged = 0;
    for (std::size_t i = 0; i < view->rows.size(); ++i) {
        TeamScoreContainer& row = *view->rows[i];
        const int points = std::stoi(row.points->text());
        EXPECT_LE(points, previous);
        previous = points;
        // Places follow the row number, so teams with equal points still get different places.
        EXPECT_EQ(row.place->text(), std::to_string(i + 1));
        // The progress bar decides whether a row is the player's; the label and the background
        // have to agree with it.
        const bool mine = row.userContributionProgressBar->gameObject().activeSelf();
        EXPECT_EQ(mine, row.myTeamText->gameObject().activeSelf());
        EXPECT_EQ(mine, row.myTeamBackground->gameObject().activeSelf());
        if (mine) {
            ++tagged;
            EXPECT_EQ(row.teamName->text(), "[team_aurora_title]");
        }
    }
    EXPECT_EQ(tagged, 1);
}

}  // namespace
}  // namespace kelvara::screens
