// The hand screen from its template: rendering the game state, the level-up presentation, the
// bottom buttons' discard limit, where a played card goes next, and the return from the
// background. The screens a card leads to are stand-ins recording that they were shown.
#include "card_play/hand_view.h"

#include <cmath>
#include <filesystem>

#include "card_play/bottom_buttons_controller.h"
#include "engine/http/http_transport.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene/resources.h"
#include "engine/services/app_info.h"
#include "engine/storage/stored_settings.h"
#include "engine/ui/selectable.h"
#include "hand_fixture.h"
#include "localization/localization_provider.h"
#include "localization/text_binding.h"
#include "model/challenge_model.h"
#include "model/game_state_model.h"
#include "model/superpower_model.h"
#include "model/total_sings.h"
#include "notifications/pop_up_preview.h"
#include "screens/views_controller.h"
#include "ui_toolkit/register_ui_toolkit_types.h"

// Stand-ins for the screens a played card goes to; the views controller finds them by name.
namespace stand_in {
struct QuizView : kelvara::screens::BaseView {};
struct FeedbackView : kelvara::screens::BaseView {};
struct CardPlayView : kelvara::screens::BaseView {};
struct PhotoEvidenceView : kelvara::screens::BaseView {};
struct ReconnectView : kelvara::screens::BaseView {};
}  // namespace stand_in

namespace kelvara::card_play::testing {
namespace {

// The name follows from the number: 1 and 2 have their own, and other numbers get the third.
std::shared_ptr<model::SuperpowerModel> Superpower(int number, std::string primary, std::string secondary) {
    auto p = std::make_shared<model::SuperpowerModel>();
    p->SuperPowerNumber = number;
    p->Name = number == 1 ? "Energy" : number == 2 ? "Harmony" : "Curiosity";
    p->PrimaryColor = std::move(primary);
    p->SecondaryColor = std::move(secondary);
    return p;
}

// SetUp leaves the screens inactive, so a test can still change gameState before Show() renders it
// for the first time.
class HandViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::RegisterUiTypes();
        // The registrations come before Resources::Instantiate, which builds the screen and its
        // components from a stored template.
        tiralo::RegisterUiToolkitTypes();
        localization::RegisterLocalizationTypes();
        screens::RegisterScreensTypes();
        RegisterCardFaceTypes();
        RegisterHandViewTypes();
        engine::EventSystem::Instance().Reset();
        scene.SetScreenSize({1080, 1920});
        canvas = engine::SceneObject::Create("MasterCanvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<engine::Canvas>();
        views = canvas->AddComponent<screens::ViewsController>();
        // These must exist before views->Init() runs, and they start inactive so that a later
        // activation is the work of the code under test.
        for (auto* v : std::initializer_list<screens::BaseView*>{
                 engine::SceneObject::Create("QuizView", canvas)->AddComponent<stand_in::QuizView>(),
                 engine::SceneObject::Create("FeedbackView", canvas)->AddComponent<stand_in::FeedbackView>(),
                 engine::SceneObject::Create("CardPlayView", canvas)->AddComponent<stand_in::CardPlayView>(),
                 engine::SceneObject::Create("PhotoEvidenceView", canvas)
                     ->AddComponent<stand_in::PhotoEvidenceView>(),
                 engine::SceneObject::Create("ReconnectView", canvas)
                     ->AddComponent<stand_in::ReconnectView>()})
            v->gameObject().SetActive(false);
        engine::SceneObject* o = engine::Resources::Instantiate("Prefabs/Screens/HandView", canvas);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use view
        // without checking it.
        ASSERT_NE(o, nullptr);
        view = o->GetComponent<HandView>();
        ASSERT_NE(view, nullptr);

        model::GameStateModelContext context;
        // A loopback address where no server is expected: requests fail without leaving the
        // machine, and the tests run the paths for an unreachable server.
        context.apiBaseUrl = "http://127.0.0.1:9/api/";
        context.configuredLanguage = [] { return std::string("En"); };
        context.setConfiguredLanguage = [](const std::string&) {};
        context.userGuid = [] { return std::string("00000000-0000-0000-0000-000000000001"); };
        gameState = std::make_unique<model::GameStateModel>(std::move(context));
        gameState->ChallengeModel = std::make_shared<model::ChallengeModel>();
        gameState->ChallengeModel->DiscardsPerDay = 5;
        // Goals are stored in level order, level L at index L - 1: 20 for level 1, 40 for level 2
        // and 60 for level 3.
        for (int goal : {20, 40, 60}) {
            auto level = std::make_shared<model::LevelModel>();
            level->SingsGoal = goal;
            gameState->ChallengeModel->Levels.push_back(level);
        }
        gameState->TotalSings = std::make_shared<model::TotalSings>();
        gameState->TotalSings->LevelNumber = 2;
        // The outer key is the level, and the inner values are added up for the display: level 2
        // has 7 + 5 = 12. Level 3 has no entry and shows 0.
        gameState->TotalSings->TotalUserSingsPerLevel = {{1, {{1, 15}, {2, 5}}}, {2, {{1, 7}, {3, 5}}}};
        for (int i = 0; i < 3; ++i) gameState->Deck.push_back(HandCard(i));

        HandServices s;
        s.gameState = gameState.get();
        s.views = views;
        view->SetServices(s);
        gameState->Superpowers = {Superpower(1, "#E4572E", "#F3A712"), Superpower(2, "#2E86AB", "#A1D2CE"),
                                  Superpower(3, "#6A4C93", "#C7B8EA")};
        // Installed before the first Show(), because rendering creates the cards and they take
        // their services from here. The lookup goes through gameState at call time, so it sees
        // later changes to the superpowers.
        view->gameObject().Find("CardHand")->GetComponent<CardHandWithDetailView>()->onCardCreated =
            [this](CardHandItem& card) {
                BaseCardServices faces;
                faces.superpowerFromIndex = [this](int n) { return gameState->SuperpowerFromIndex(n); };
                faces.localize = [](const std::string& key) {
                    return key == "sings_on_card" ? "sings" : key;
                };
                card.SetServices(std::move(faces));
            };
        views->Init();
        // No screen is active after this, which makes Show() the first activation.
        views->DeactivateAllViews();
    }
    void TearDown() override {
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        engine::EventSystem::Instance().Reset();
    }
    // The transport is pumped before the scene steps, so an answer that has arrived can be handled
    // in the same frame. Waiting on a request needs this Frame rather than a bare StepFrame.
    void Frame(float dt = 1.0f / 60) {
        engine::HttpTransport::Shared().Pump();
        kelvara::testing::StepFrame(scene, dt);
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) Frame();
    }
    // Can be called again within a test to bring the hand back and render the model anew. The 0.6
    // seconds give the opening animations time to end.
    void Show() {
        views->Activate<HandView>(view);
        Run(0.6f);
    }
    std::string Text(const char* path) {
        auto* o = view->gameObject().Find(path);
        auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    CardHandWithDetailView& Hand() { return *view->CardHandDetailed(); }
    // Empty when no screen is active.
    std::string Current() const {
        auto* v = views->CurrentlyActiveView();
        return v ? screens::ExactTypeName(*v) : "";
    }

    engine::LogCapture log;
    engine::Scene scene;
    engine::SceneObject* canvas = nullptr;
    screens::ViewsController* views = nullptr;
    HandView* view = nullptr;
    std::unique_ptr<model::GameStateModel> gameState;
};

TEST_F(HandViewTest, RenderShowsTheLevelTheSingsAndTheHand) {
    Show();
    EXPECT_EQ(Current(), "HandView");
    EXPECT_EQ(Text("CirclePlaceholder/TextInCircle/CurrentLevelText"), "2");
    // 12 is 7 + 5 for level 2, and 40 is that level's goal. The word between them appears as its
    // key with asterisks, since the fixture loads no translations.
    EXPECT_EQ(Text("CirclePlaceholder/TextInCircle/EarnedSingsText"), "12 circular_chart_of*** 40");
    EXPECT_EQ(view->amountOfMaxDiscards, 5);
    ASSERT_EQ(Hand().CardCount(), 3);
    // The hand opens on its middle card, index 1 of three.
    EXPECT_EQ(Hand().GetTopCardIndex(), 1);
    EXPECT_EQ(view->State(), HandState::DEFAULT_VIEW);
    // The drop area belongs to the detail view and stays hidden while the hand rests.
    EXPECT_FALSE(view->DropArea()->gameObject().activeSelf());
    EXPECT_FALSE(view->levelUpMessage->activeSelf());
    EXPECT_EQ(HandView::SingsText(7, "of", 20), "7 of 20");
    EXPECT_EQ(
        HandView::DevServerText("Local", "http://127.0.0.1:8080/api/", true, false, "NONE"),
        "Server Url: Local\nhttp://127.0.0.1:8080/api/\nPhotoEvidence Show: True\nFeedback Random Show: "
        "False\nFeedback Type Show: NONE");
}

TEST_F(HandViewTest, LevelUpShowsTheFinishedLevelAndReloadsOnlyAfterContinue) {
    gameState->IsLevelUp = true;
    // The model already counts the new level, while the screen has to go on showing the finished
    // one, 3 - 1 = 2, with its 12 sings and its goal of 40.
    gameState->TotalSings->LevelNumber = 3;
    int leveledUp = 0;
    view->UserLeveledUp.Add([&] { ++leveledUp; });
    Show();
    EXPECT_EQ(Text("CirclePlaceholder/TextInCircle/CurrentLevelText"), "2");
    EXPECT_EQ(Text("CirclePlaceholder/TextInCircle/EarnedSingsText"), "12 circular_chart_of*** 40");
    EXPECT_EQ(leveledUp, 1);
    // Presenting the level-up clears the flag, so the rendering after Continue is an ordinary one.
    EXPECT_FALSE(gameState->IsLevelUp);
    EXPECT_TRUE(view->levelUpMessage->activeSelf());
    EXPECT_EQ(Text("LevelUpMessageContainer/LevelUpTxt"), "level_up_txt***");
    EXPECT_FALSE(Hand().gameObject().activeSelf());
    // No cards are loaded behind the message; they arrive with the Continue button.
    EXPECT_EQ(Hand().CardCount(), 0);
    EXPECT_TRUE(view->levelUpConfettiContainer1->activeSelf());

    view->levelUpContinueBtn->onClick.Invoke();
    Run(0.3f);
    EXPECT_FALSE(view->levelUpMessage->activeSelf());
    EXPECT_TRUE(Hand().gameObject().activeSelf());
    EXPECT_EQ(Hand().CardCount(), 3);
    EXPECT_EQ(Text("CirclePlaceholder/TextInCircle/CurrentLevelText"), "3");
    // Nothing has been earned in level 3 yet, so the sum is 0 against the third goal, 60.
    EXPECT_EQ(Text("CirclePlaceholder/TextInCircle/EarnedSingsText"), "0 circular_chart_of*** 60");
}

TEST_F(HandViewTest, DetailViewShowsTheButtonsTheDiscardLimitAllows) {
    // The two values lie on either side of the cut: with 5 discards a day the discard button is
    // there at 3 and gone at 4. The second round starts from the default view again, because the
    // first ends with the back button.
    for (int today : {3, 4}) {
        gameState->UserDiscardsToday = today;
        Show();
        Hand().OnCardClicked(Hand().CurrentTopCard());
        // The buttons are looked at after the transition has ended, which the next assertion
        // confirms.
        Run(0.6f);
        ASSERT_EQ(view->State(), HandState::DETAILED_VIEW);
        auto& buttons = *view->bottomButtonsController;
        EXPECT_TRUE(buttons.backToDefaultViewButton->gameObject().activeSelf());
        EXPECT_EQ(buttons.discardButton->gameObject().activeSelf(), today <= 3) << today;
        EXPECT_TRUE(view->DropArea()->gameObject().activeSelf());
        // Back: the buttons go, the hand rests again.
        buttons.backToDefaultViewButton->onClick.Invoke();
        Run(0.6f);
        EXPECT_EQ(view->State(), HandState::DEFAULT_VIEW);
        EXPECT_FALSE(buttons.backToDefaultViewButton->gameObject().activeSelf());
        EXPECT_FALSE(view->DropArea()->gameObject().activeSelf());
    }
}

// The rows show the precedence. All of them have a time of 60, yet a quiz wins over feedback, and
// feedback wins over the timer; the card-play screen comes up when neither is set.
TEST_F(HandViewTest, PlayedCardGoesToTheScreenItsKindAsksFor) {
    struct Case {
        const char* what;
        bool quiz;
        model::FeedbackTypes feedback;
        int time;
        const char* next;
    } cases[] = {
        {"quiz and feedback", true, model::FeedbackTypes::OPEN_ANSWER, 60, "QuizView"},
        {"feedback", false, model::FeedbackTypes::BUTTONS_CHOICE, 60, "FeedbackView"},
        {"timed", false, model::FeedbackTypes::NONE, 60, "CardPlayView"},
    };
    for (const auto& c : cases) {
        // A fresh card for each round, so the quiz or feedback of the previous one does not carry
        // over.
        gameState->Deck = {HandCard(0)};
        auto& card = *gameState->Deck[0]->Card;
        if (c.quiz) card.QuizTranslation = std::make_shared<model::QuizTranslation>();
        card.Feedback = c.feedback;
        card.Time = c.time;
        Show();
        std::vector<CardHandItem*> played;
        // The lambda refers to a vector local to this round, so the handler has to be removed
        // before the round ends; a play in the next round would otherwise write to a destroyed
        // vector.
        int handler = view->CardPlayed.Add([&](CardHandItem* item) { played.push_back(item); });
        CardHandItem* top = Hand().CurrentTopCard();
        Hand().PlayCard(top);
        // The played card is recorded in the model at once, while the CardPlayed event and the
        // change of screen wait for the animation.
        EXPECT_EQ(gameState->CardPlayedInfo->CardState, gameState->Deck[0]) << c.what;
        EXPECT_TRUE(played.empty()) << c.what;  // the fly-in runs first
        Run(0.6f);
        EXPECT_EQ(Current(), c.next) << c.what;
        EXPECT_EQ(played.size(), 1u) << c.what;
        view->CardPlayed.Remove(handler);
    }
}

TEST_F(HandViewTest, ReturnFromTheBackgroundRefreshesOnlyAfterAPause) {
    Show();
    std::vector<HandState> seen;
    view->OnApplicationPause(false);  // never went to the background: nothing happens
    Run(0.1f);
    EXPECT_FALSE(view->wasEverPaused);
    EXPECT_EQ(Hand().CardCount(), 3);

    // The view hears of this through the application and remembers it, which is what lets the
    // following resume trigger a refresh.
    engine::Application::SetPaused(true);
    EXPECT_TRUE(view->wasEverPaused);
    // Added while paused, so the count can go from 3 to 4 only if the resume renders the hand
    // again.
    gameState->Deck.push_back(HandCard(7));
    engine::Application::SetPaused(false);
    Run(1.0f);  // the refresh fails (no server) and the screen re-renders what the model holds
    EXPECT_FALSE(view->activateAfterPause);
    EXPECT_EQ(Hand().CardCount(), 4);
    EXPECT_EQ(Current(), "HandView");
}

TEST_F(HandViewTest, FailedDiscardAnimatesTheCardOutCountsAndReconnects) {
    // The counters go to a temporary file. A leftover from a run that stopped early is removed
    // first, and SetFile has to come before DeleteAll, which would otherwise clear whatever file
    // was in use until then.
    const auto settings = std::filesystem::temp_directory_path() / "kelvara_hand_discard_settings.json";
    std::filesystem::remove(settings);
    engine::StoredSettings::SetFile(settings);
    engine::StoredSettings::DeleteAll();
    Show();
    Hand().OnCardClicked(Hand().CurrentTopCard());
    Run(0.6f);
    ASSERT_EQ(view->State(), HandState::DETAILED_VIEW);
    // The handle turns false once the card is destroyed, so it can be tested after the card has
    // gone, where a plain pointer could not.
    engine::Handle<CardHandItem> top(Hand().CurrentTopCard());
    // The second round shows that the counter stays at -1 instead of starting to count again.
    for (int discard = 1; discard <= 2; ++discard) {
        auto done = view->OnDiscardConfirmed();
        // Waits for at most 300 frames, five seconds of simulated time, so a task that does not
        // finish fails the assertion below instead of hanging the test.
        for (int i = 0; i < 300 && !done.IsCompleted(); ++i) Frame();
        ASSERT_TRUE(done.IsCompleted());
        // The server cannot be reached: the card is gone from the hand all the same, the first
        // discard turns the counter off for good, and the reconnect screen opens.
        EXPECT_EQ(engine::StoredSettings::GetInt("cardsCountDiscarded", 0), -1) << discard;
        // The fallback for a missing key is 0, so reading 1 proves that the view wrote it.
        EXPECT_EQ(engine::StoredSettings::GetInt("hand_view_fist_discard", 0), 1);
        EXPECT_EQ(Current(), "ReconnectView");
        // The metric event is still tracked (here without a server to send it to).
        EXPECT_TRUE(log.Contains("Cannot get endpoint for MetricEvent - not sending."));
        // Checked right after the discard: the card has left the hand's count, but the way back to
        // the default view is still running. The 1.6 seconds then let the card fly out and be
        // destroyed, and Show() leaves the reconnect screen for the second round.
        if (discard == 1) {
            EXPECT_EQ(Hand().CardCount(), 2);
            EXPECT_EQ(view->State(), HandState::TRANSITION_TO_DEFAULT_VIEW);
            Run(1.6f);
            EXPECT_FALSE(top);
            Show();
        }
    }
    std::filesystem::remove(settings);
}

TEST_F(HandViewTest, PlayingAnotherCardStartsItsOwnCountdown) {
    Show();
    auto& info = *gameState->CardPlayedInfo;
    // The first round leaves a different card in CardPlayedInfo: Deck[0], while the top card is
    // index 1. The second leaves the top card itself. Playing must clear the countdown of the
    // former and keep that of the latter.
    for (const bool sameCard : {false, true}) {
        // A card paused on the card-play screen and left there.
        info.CardState = sameCard ? Hand().CurrentTopCard()->CardState() : gameState->Deck[0];
        info.CardIsInPlay = true;
        // Started but not running is how a paused countdown looks.
        info.CardTimerHasBeenStarted = true;
        info.CardTimerIsRunning = false;
        Hand().OnCardClicked(Hand().CurrentTopCard());
        Run(0.6f);
        Hand().PlayCard(Hand().CurrentTopCard());
        // The flags are read after the animation, when the next screen has been opened.
        Run(0.6f);
        EXPECT_EQ(info.CardIsInPlay, sameCard) << sameCard;  // the same card resumes where it was
        EXPECT_EQ(info.CardTimerHasBeenStarted, sameCard) << sameCard;
        Show();
    }
}

TEST_F(HandViewTest, ASecondDiscardWhileTheFirstIsOnItsWayIsIgnored) {
    const auto settings = std::filesystem::temp_directory_path() / "kelvara_hand_double_discard.json";
    std::filesystem::remove(settings);
    engine::StoredSettings::SetFile(settings);
    engine::StoredSettings::DeleteAll();
    Show();
    Hand().OnCardClicked(Hand().CurrentTopCard());
    Run(0.6f);
    // Still waiting for its request: no frame has run since the call, so the second call falls
    // into exactly this gap.
    auto first = view->OnDiscardConfirmed();
    auto second = view->OnDiscardConfirmed();  // a quick second tap
    // The ignored call returns a finished task, so code that awaits it is not held up.
    EXPECT_TRUE(second.IsCompleted());
    for (int i = 0; i < 300 && !first.IsCompleted(); ++i) Frame();
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_EQ(Hand().CardCount(), 2);  // one card went, not two
    // Once the first has its answer, the next discard goes out again.
    Run(1.6f);
    Show();
    // The block lasts only as long as the first request. A failed answer lifts it too, as there is
    // no server here.
    auto third = view->OnDiscardConfirmed();
    for (int i = 0; i < 300 && !third.IsCompleted(); ++i) Frame();
    EXPECT_EQ(Hand().CardCount(), 2);
    std::filesystem::remove(settings);
}

// The drop area's label reads in every state: highlighted (frame, fill and text take one
// colour), reset, and after the second reset (when the frame turns opaque).
TEST_F(HandViewTest, DropAreaLabelReadsInEveryState) {
    // Relative luminance: the sRGB channels are made linear first and then weighted. Alpha plays
    // no part in it, which is why the text's alpha is checked separately below.
    auto luminance = [](engine::Color c) {
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    // The ratio of the lighter to the darker colour, whichever way round they are passed. It runs
    // from 1 for equal colours to (1 + 0.05) / (0 + 0.05) = 21 for white and black; 4.5 is the
    // usual minimum for readable body text.
    auto contrast = [&](engine::Color a, engine::Color b) {
        float la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
    };
    Show();
    DropArea* drop = view->DropArea();
    ASSERT_NE(drop, nullptr);
    auto* plate = drop->gameObject().Find("PlayFrame/LabelPlate");
    ASSERT_NE(plate, nullptr);
    // The label is measured against its plate, not the frame's fill: when highlighted, the fill
    // takes the same colour as the text, and the ratio between those two would be 1.
    const engine::Color behind = plate->GetComponent<engine::Image>()->color();
    // Each name is both the instruction and the failure message. Names that begin with
    // "highlighted" highlight and the others reset, so the last entry is the second reset on the
    // same drop area.
    for (const char* state : {"highlighted", "reset", "highlighted", "reset twice"}) {
        if (std::string(state).starts_with("highlighted"))
            drop->Highlight();
        else
            drop->ResetColors();
        // Long enough for the colours to settle; a reading in mid-fade could miss either limit.
        Run(1.1f);
        const engine::Color text = drop->text->color();
        EXPECT_GE(text.a, 0.99f) << state;
        EXPECT_GE(contrast(text, behind), 4.5f) << state;
    }
}

// The test asserts that each image can be drawn and saved. The pictures are not compared with
// anything, so their content has to be judged by eye.
TEST_F(HandViewTest, ScreenshotsOfTheHand) {
    // The same size as the scene's screen in SetUp, so one canvas unit is one pixel.
    auto renderer = engine::Renderer::Create({.headless = true, .width = 1080, .height = 1920});
    ASSERT_TRUE(renderer);
    std::filesystem::create_directories("screenshots/hand");
    // The deck grows from three cards to seven, and card 3, the middle one, gets a text for its
    // other side.
    for (int i = 3; i < 7; ++i) gameState->Deck.push_back(HandCard(i, i == 3 ? "Back side" : ""));
    for (size_t i = 0; i < gameState->Deck.size(); ++i) {
        // Superpowers go round as 1, 2, 3, 1 and so on, and cards at odd places are timed, so the
        // images show faces of different kinds.
        gameState->Deck[i]->Card->SuperpowerId = 1 + static_cast<int>(i % 3);
        gameState->Deck[i]->Card->Time = i % 2 ? 600 : 0;
    }
    // Steps one frame before drawing, so a change made just before the call is taken in. The path
    // is relative, and the images land under the working directory.
    auto draw = [&](const std::string& file) {
        Frame();
        renderer->BeginFrame({0xF6, 0xF1, 0xEA, 255});
        engine::DrawScene(*renderer, scene);
        renderer->EndFrame();
        EXPECT_TRUE(renderer->SaveScreenshot("screenshots/hand/" + file));
    };
    Show();
    draw("hand_default.png");
    Hand().OnCardClicked(Hand().CurrentTopCard());
    Run(0.6f);
    draw("hand_detail.png");
    view->DropArea()->Highlight();
    Run(1.1f);
    draw("hand_drop_highlighted.png");
    // The highlight is taken back and the hand returned before the level-up, so the last image
    // does not show remains of the detail view.
    view->DropArea()->ResetColors();
    Run(1.1f);
    Hand().ReturnToDefaultView();
    Run(0.6f);
    gameState->IsLevelUp = true;
    gameState->TotalSings->LevelNumber = 3;
    // The view is already the current screen, so it is rendered again directly instead of through
    // the controller as in Show().
    view->Activate();
    Run(1.0f);
    draw("hand_level_up.png");
}

}  // namespace
}  // namespace kelvara::card_play::testing
