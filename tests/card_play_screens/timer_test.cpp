/*
 * Drives a CardPlayTimer with real frames and a virtual wall clock, and checks its label, the
 * state it writes to the card-played info and its run-out event. Time moves in two ways: running
 * frames carries the wall clock along, while advancing the clock alone imitates time that passes
 * without frames. The info object belongs to the fixture and not to a timer, so a second timer can
 * take up a countdown the first one began. Two table tests cover the countdown arithmetic and the
 * layout choice without a scene.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "card_play/card_play_timer.h"
#include "card_play/card_play_view.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "model/card_model.h"
#include "model/card_played_info_model.h"

namespace kelvara::card_play {
namespace {

using namespace std::chrono_literals;
using model::TimeSpan;

TimeSpan Ms(long long ms) {
    return std::chrono::duration_cast<TimeSpan>(std::chrono::milliseconds(ms));
}

TEST(Countdown, Arithmetic) {
    struct Case {
        TimeSpan left;
        // Whole seconds left plus one, which is not the same as rounding up: 41.6 s gives 41 + 1 =
        // 42 s, but an exact 90 s gives 91 s.
        TimeSpan storedOnPause;
        // Cut to whole seconds without the extra one, so 59.999 s reads 00:59 although 60 s is
        // stored.
        const char* label;
    } cases[] = {
        {Ms(41'600), 42s, "- 00:41"},
        {90s, 91s, "- 01:30"},
        {Ms(999), 1s, "- 00:00"},
        {Ms(59'999), 60s, "- 00:59"},
        // Only minutes and seconds count: an hour and more wraps.
        {61min + 5s, 1min + 6s, "- 01:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.storedOnPause, countdown::StoredOnPause(c.left)) << c.label;
        EXPECT_EQ(c.label, countdown::Label(c.left));
    }
}

TEST(CardPlayLayoutTable, FirstMatchWins) {
    // The rows fix the order of the checks: untimed gives GENERIC, then not in play gives
    // TIMED_READY, then running gives RUNNING, then started gives PAUSED, and a timed card in play
    // with neither flag is TIMED_READY.
    struct Case {
        bool timed, inPlay, running, started;
        CardPlayLayout expected;
    } cases[] = {
        {false, true, false, false, CardPlayLayout::GENERIC},
        {false, true, true, true, CardPlayLayout::GENERIC},  // flags of an untimed card do not matter
        {true, true, false, false, CardPlayLayout::TIMED_READY},
        {true, true, false, true, CardPlayLayout::PAUSED},
        {true, true, true, true, CardPlayLayout::RUNNING},
        {true, true, true, false, CardPlayLayout::RUNNING},
        {true, false, true, true, CardPlayLayout::TIMED_READY},  // not in play: set up anew
        {false, false, false, false, CardPlayLayout::GENERIC},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ChooseCardPlayLayout(c.timed, c.inPlay, c.running, c.started))
            << c.timed << c.inPlay << c.running << c.started;
}

class CardPlayTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::Timing::Instance().Reset();
        engine::Timing::Instance().SetSlowUpdateInterval(1.0f);
        engine::RegisterUiTypes();
        clock = std::make_shared<engine::VirtualWallClock>(
            std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + 9h, std::chrono::hours(1));
        // One clock serves both: the code under test reads it as the current time and the frame
        // loop moves it. Without the second call, Seconds() would run frames while the countdown
        // stood still.
        engine::WallClock::Set(clock);
        engine::FrameLoop::Instance().SetVirtualWallClock(clock);

        auto card = std::make_shared<model::CardModel>();
        card->Id = 7;
        // In seconds, the same length the tests set with SetTimerTo(1, 30).
        card->Time = 90;
        info->CardState = std::make_shared<model::CardState>();
        info->CardState->Card = card;
        timer = MakeTimer();
    }
    // Runs before the fixture's members are destroyed, so the global clock hooks and routines are
    // dropped while the scene and timers still exist.
    void TearDown() override {
        engine::Timing::Instance().Reset();
        engine::FrameLoop::Instance().SetVirtualWallClock(nullptr);
        engine::WallClock::Set(nullptr);
    }

    // The callbacks capture the fixture, so all timers made here share one info object and one
    // run-out counter.
    CardPlayTimer* MakeTimer() {
        auto* o = engine::SceneObject::Create("TimerTxt");
        o->AddComponent<engine::Text>();
        auto* t = o->AddComponent<CardPlayTimer>();
        t->SetCardPlayedInfoSource([this] { return info; });
        t->TimerHasRunOut += [this] { ++runOuts; };
        return t;
    }
    std::string Label(CardPlayTimer* t = nullptr) {
        return (t ? t : timer)->TxtFieldForDisplayingTime()->text();
    }
    // Steps exact in binary, so engine and wall time do not drift apart.
    void Seconds(double s, float dt = 0.25f) {
        // Adding one half rounds to the nearest frame count: 1.0 s at 0.25 s gives int(4.5) = 4
        // frames.
        int n = static_cast<int>(s / dt + 0.5);
        for (int i = 0; i < n; ++i) engine::FrameLoop::Instance().RunFrame(dt);
    }

    engine::Scene scene;
    std::shared_ptr<engine::VirtualWallClock> clock;
    std::shared_ptr<model::CardPlayedInfoModel> info = std::make_shared<model::CardPlayedInfoModel>();
    CardPlayTimer* timer = nullptr;
    int runOuts = 0;
};

TEST_F(CardPlayTimerTest, CountsDownOncePerSecondOfWallClockTime) {
    timer->SetTimerTo(1, 30);
    EXPECT_EQ("- 01:30", Label());
    EXPECT_EQ(90s, info->InitialCardPlayTime);
    timer->StartTimer();
    EXPECT_TRUE(info->CardTimerIsRunning);
    EXPECT_TRUE(info->CardIsInPlay);
    Seconds(1.0);
    EXPECT_EQ("- 01:29", Label());
    Seconds(10.0);
    EXPECT_EQ("- 01:19", Label());
    // Starting again while running changes nothing.
    auto startedAt = info->DateTimeWhenCardPlayingWasStarted;
    // Moves the clock so that a second start that wrongly rewrote the start time would store a
    // different value.
    clock->Advance(0.5);
    timer->StartTimer();
    EXPECT_EQ(startedAt, info->DateTimeWhenCardPlayingWasStarted);
    EXPECT_EQ(0, runOuts);
}

TEST_F(CardPlayTimerTest, PauseStoresWholeSecondsPlusOneAndTheRefreshShowsThem) {
    timer->SetTimerTo(1, 30);
    timer->StartTimer();
    clock->Advance(48.4);  // 41.6 s left
    timer->PauseTimer();
    EXPECT_FALSE(info->CardTimerIsRunning);
    EXPECT_EQ(42s, info->InitialCardPlayTime);
    // The refresh takes the extra second off again: 42 s stored shows as 00:41, matching the 41.6
    // s really left.
    timer->RefreshDisplayedTime();
    EXPECT_EQ("- 00:41", Label());
    // The routine sees the cleared flag and leaves the label alone from then on.
    Seconds(3.0);
    EXPECT_EQ("- 00:41", Label());
    EXPECT_EQ(0u, engine::Timing::Instance().Count());

    // Resume counts from the stored 42 s.
    timer->ResumeTimer();
    // The extra second does count after resuming: 42 - 1 = 41, so the label stays the same for
    // this second.
    Seconds(1.0);
    EXPECT_EQ("- 00:41", Label());
    Seconds(1.0);
    EXPECT_EQ("- 00:40", Label());
}

TEST_F(CardPlayTimerTest, PausedWithOneSecondLeftFinishesOnRefresh) {
    // Pausing with 0.999 s left stores 1 s. Less the extra second nothing remains, so the refresh
    // itself must raise the run-out event; no routine is running to do it.
    info->InitialCardPlayTime = 1s;
    info->CardTimerHasBeenStarted = true;
    timer->RefreshDisplayedTime();
    EXPECT_EQ("- 00:00", Label());
    EXPECT_EQ(1, runOuts);
}

TEST_F(CardPlayTimerTest, KeepsRunningWhileAwayAndRunsOutOnReturn) {
    timer->SetTimerTo(1, 30);
    timer->StartTimer();
    Seconds(5.0);
    // The app in the background for five minutes: no frames, but the wall clock moves.
    clock->Advance(300);
    Seconds(1.0);
    EXPECT_EQ("- 00:00", Label());
    EXPECT_EQ(1, runOuts);
    EXPECT_EQ(TimeSpan::zero(), timer->cardPlayedDurationLeft);
    EXPECT_EQ(91s, timer->GetAmountOfTimeCardWasPlayed());
    Seconds(3.0);
    EXPECT_EQ(1, runOuts);  // the routine ended
}

TEST_F(CardPlayTimerTest, ARestoredCountdownTakesTheStoredStartTime) {
    timer->SetTimerTo(1, 30);
    timer->StartTimer();
    // The info keeps the start time, and the first timer can no longer count or run out beside the
    // second.
    engine::Timing::Instance().KillRoutines(timer);  // the screen left
    clock->Advance(30);
    auto* again = MakeTimer();  // and shown again
    again->ResumeTimerAfterAppWentToSleep();
    // Stays at the full length because the 30 s away are taken off through the start time: 90 - 30
    // - 1 = 59 below.
    EXPECT_EQ(90s, info->InitialCardPlayTime);
    Seconds(1.0);
    EXPECT_EQ("- 00:59", Label(again));
    EXPECT_EQ(0, runOuts);
}

TEST_F(CardPlayTimerTest, PlayedTimeIsPlayTimeMinusLeftPlusOneAndResetsLeft) {
    timer->SetTimerTo(1, 30);
    timer->StartTimer();
    Seconds(20.0);
    // 70 s are left, and 90 - 70 + 1 = 21.
    EXPECT_EQ(21s, timer->GetAmountOfTimeCardWasPlayed());
    EXPECT_EQ(TimeSpan::zero(), timer->cardPlayedDurationLeft);
}

}  // namespace
}  // namespace kelvara::card_play
