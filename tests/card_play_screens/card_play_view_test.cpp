#include <chrono>

#include "card_play/card_play_timer.h"
#include "card_play/photo_evidence_view.h"
#include "engine/input/event_system.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"
#include "notifications/curtain.h"
#include "screens_fixture.h"

namespace kelvara::card_play::testing {
namespace {

using namespace std::chrono_literals;

class CardPlayViewTest : public CardScreensTest {
protected:
    void SetUp() override {
        CardScreensTest::SetUp();
        Load<CardPlayView, PhotoEvidenceView>();
        view = View<CardPlayView>();
        ASSERT_NE(nullptr, view);
    }
    std::string Label() { return view->cardPlayTimer->TxtFieldForDisplayingTime()->text(); }
    void Open() {
        views->Activate<CardPlayView>();
        Seconds(1.5);
    }
    // start, pause, done
    std::tuple<bool, bool, bool> Buttons() {
        return {Shown(view->startButton), Shown(view->pauseButton), Shown(view->doneButton)};
    }
    CardPlayView* view = nullptr;
};

TEST_F(CardPlayViewTest, TimedCardStartPauseResumeDone) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    ASSERT_TRUE(card);
    card->Card->Time = 90;
    card->Card->PhotoEvidence = false;
    Open();
    EXPECT_EQ(CardPlayLayout::TIMED_READY, view->layout());
    EXPECT_EQ("- 01:30", Label());
    EXPECT_EQ(std::make_tuple(true, false, false), Buttons());

    view->startButton->Press();
    Seconds(1.0);
    EXPECT_EQ("- 01:29", Label());
    EXPECT_EQ(std::make_tuple(false, true, true), Buttons());

    Seconds(47.0);
    clock->Advance(0.4);  // 41.6 s left
    view->pauseButton->Press();
    auto info = gameState->CardPlayedInfo;
    EXPECT_EQ(42s, info->InitialCardPlayTime);
    Seconds(1.0);
    EXPECT_EQ(std::make_tuple(true, false, false), Buttons());

    // Shown again: the paused layout and the stored time.
    views->Activate<CardPlayView>();
    Seconds(1.5);
    EXPECT_EQ(CardPlayLayout::PAUSED, view->layout());
    EXPECT_EQ("- 00:41", Label());
    EXPECT_EQ(std::make_tuple(true, false, true), Buttons());
    EXPECT_EQ("[cardplay_start_button]", view->PauseButtonText()->text());

    view->startButton->Press();  // resumes from 42 s
    Seconds(2.0);
    // The pause button that comes back says pause again.
    EXPECT_EQ("[cardplay_pause_button]", view->PauseButtonText()->text());
    view->doneButton->Press();
    ASSERT_TRUE(Pump([&] { return !info->CardIsInPlay; }));
    auto server = ServerCard(card->Id);
    EXPECT_EQ(static_cast<int>(model::CardPlayState::Played), StateOf(server));
    // The server gets the card's whole play time; the game data counts the time measured.
    EXPECT_EQ(90, server->LengthOfTimePlayed);
    // Measured until the server's answer came (the countdown goes on while it is awaited):
    // at least the 50 s counted before done, at most the play time plus the one second.
    EXPECT_GE(gameData->TotalCardsPlayedInfo->TotalTimePlayed, 50s);
    EXPECT_LE(gameData->TotalCardsPlayedInfo->TotalTimePlayed, 91s);
    EXPECT_FALSE(info->CardTimerIsRunning);
    EXPECT_FALSE(info->CardTimerHasBeenStarted);
}

TEST_F(CardPlayViewTest, ACountdownLeftRunningFinishesOnVirtualTimeAndOpensThePhotoScreen) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    ASSERT_TRUE(card);
    card->Card->Time = 60;
    photoConfig.ShowAlways = true;
    Open();
    view->startButton->Press();
    engine::LogCapture log;
    Seconds(62.0);
    EXPECT_EQ("- 00:00", Label());
    ASSERT_TRUE(Pump([&] { return !gameState->CardPlayedInfo->CardIsInPlay; }));
    EXPECT_EQ(static_cast<int>(model::CardPlayState::Played), StateOf(ServerCard(card->Id)));
    ASSERT_FALSE(activated.empty());
    EXPECT_EQ("PhotoEvidenceView", activated.back());
    // Reported once: a second report of the played card would fail and ask for the reconnect
    // screen, which this scene does not have.
    Seconds(2.0);
    EXPECT_FALSE(log.Contains("View is null."));
}

TEST_F(CardPlayViewTest, RestoringARunningCardKeepsCountingFromTheStoredStart) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    card->Card->Time = 120;
    Open();
    view->startButton->Press();
    Seconds(10.0);
    clock->Advance(30);  // away from the screen and the app
    Open();
    EXPECT_EQ(CardPlayLayout::RUNNING, view->layout());
    EXPECT_EQ(std::make_tuple(false, true, false), Buttons());
    EXPECT_EQ(0, engine::Application::sleepTimeout());
    // The 30 s away count: about 120 - 1.5 - 10 - 30 s left, shown in whole seconds.
    auto left = view->cardPlayTimer->cardPlayedDurationLeft;
    EXPECT_GE(left, 78s);
    EXPECT_LE(left, 80s);
    EXPECT_EQ(countdown::Label(left), Label());
}

TEST_F(CardPlayViewTest, LeavingARunningCardLetsTheScreenSleepAndKeepsCounting) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    card->Card->Time = 120;
    Open();
    view->startButton->Press();
    Seconds(2.0);
    EXPECT_EQ(0, engine::Application::sleepTimeout());
    views->Activate<PhotoEvidenceView>();  // another screen, as the back key would open
    Seconds(1.5);
    EXPECT_EQ(-2, engine::Application::sleepTimeout());
    EXPECT_TRUE(gameState->CardPlayedInfo->CardTimerIsRunning);
    Open();
    EXPECT_EQ(CardPlayLayout::RUNNING, view->layout());
    EXPECT_EQ(0, engine::Application::sleepTimeout());
}

TEST_F(CardPlayViewTest, UntimedCardGetsTheDoneButtonOnly) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    card->Card->Time = 0;
    Open();
    EXPECT_EQ(CardPlayLayout::GENERIC, view->layout());
    EXPECT_EQ(std::make_tuple(false, false, true), Buttons());
    EXPECT_FALSE(view->timerTxt->activeSelf());
}

TEST_F(CardPlayViewTest, CloseWithConfirmationLeavesTheCardInTheHand) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    card->Card->Time = 90;
    Open();
    view->startButton->Press();
    Seconds(3.0);
    view->closeButton->Press();
    Seconds(0.5);
    EXPECT_TRUE(view->closeScreenConfirmationCurtain->gameObject().activeSelf());
    EXPECT_NEAR(1.0f, view->closeScreenConfirmationCurtain->alpha(), 1e-3);
    // Cancel keeps the card running.
    view->closeButtonCancel->Press();
    Seconds(0.5);
    EXPECT_TRUE(gameState->CardPlayedInfo->CardTimerIsRunning);

    view->closeButton->Press();
    Seconds(0.5);
    view->closeButtonConfirm->Press();
    Seconds(0.5);
    auto info = gameState->CardPlayedInfo;
    EXPECT_FALSE(info->CardIsInPlay);
    EXPECT_FALSE(info->CardTimerIsRunning);
    EXPECT_EQ(static_cast<int>(model::CardPlayState::InHand), StateOf(ServerCard(card->Id)));
    EXPECT_EQ(-2, engine::Application::sleepTimeout());
}

TEST_F(CardPlayViewTest, VerticalSwipesMoveTheCardIntoViewAndBack) {
    PlayCard([](const model::CardModel&) { return true; });
    Open();
    engine::LogCapture log;
    auto home = view->cardInPlayDefaultPosition;
    view->OnCardSwiped(40);  // below 2.5 % of 1920 (48)
    EXPECT_FALSE(view->isInDetailView);
    EXPECT_TRUE(log.Contains("YDelta: 40 || Up: 43.2 || Down: -96"));
    view->OnCardSwiped(49);
    EXPECT_TRUE(view->isInDetailView);
    Seconds(0.6);
    // The scene's close-look place (world space is screen pixels from the bottom-left corner),
    // the card grown and clear of the timer below it.
    auto& card = view->cardPlay->transform();
    EXPECT_NEAR(540, card.position().x, 0.5);
    EXPECT_NEAR(960 + 195, card.position().y, 0.5);
    EXPECT_NEAR(0.9f * 1.3f, card.localScale().x, 1e-3);
    EXPECT_GT(card.WorldCorners()[0].y, view->timerTxt->transform().WorldCorners()[2].y);
    view->OnCardSwiped(-90);  // not yet 5 % down
    EXPECT_TRUE(view->isInDetailView);
    view->OnCardSwiped(-97);
    Seconds(0.6);
    EXPECT_FALSE(view->isInDetailView);
    EXPECT_NEAR(home.y, card.position().y, 0.5);
    EXPECT_NEAR(0.9f, card.localScale().x, 1e-3);
}

TEST_F(CardPlayViewTest, TapsOnTheCardAndBesideItOpenAndEndTheCloseLook) {
    auto card = PlayCard([](const model::CardModel&) { return true; });
    card->Card->Time = 90;
    Open();
    auto& events = engine::EventSystem::Instance();
    auto tap = [&](engine::Vector2 at) {
        events.PointerDown(at);
        events.PointerUp(at);
        Frame();
    };
    auto centre = [](engine::Component& c) {
        auto k = c.transform().WorldCorners();
        return engine::Vector2{(k[0].x + k[2].x) / 2, (k[0].y + k[2].y) / 2};
    };
    const engine::Vector2 beside{60, 1700};
    auto home = view->cardInPlayDefaultPosition;

    tap(beside);  // not in the close look: nothing moves
    EXPECT_FALSE(view->isInDetailView);
    tap(centre(*view->cardPlay));
    EXPECT_TRUE(view->isInDetailView);
    Seconds(0.6);
    tap(beside);
    EXPECT_FALSE(view->isInDetailView);
    Seconds(0.6);
    EXPECT_NEAR(home.y, view->cardPlay->transform().position().y, 0.5);
    // The area beside the card lies under the buttons.
    tap(centre(*view->startButton));
    EXPECT_TRUE(gameState->CardPlayedInfo->CardTimerIsRunning);
}

}  // namespace
}  // namespace kelvara::card_play::testing
