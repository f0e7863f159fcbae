/*
 * Checks the core tween behaviour on plain floats: easing, delay, loops, completion, killing,
 * pausing, ids, awaiting and callbacks that touch other tweens. Setters passed as lambdas record
 * what a tween writes, and virtual frames of 0.25 s by default make those values exact fractions.
 * Tweens start to move with the frames run after their creation, so a test sets up first, then
 * advances, then compares. The lambdas capture locals by reference, which must therefore outlive
 * the last frame or call that can run them.
 */
#include <string>
#include <vector>

#include "tween_fixture.h"

namespace engine::testing {
namespace {

TEST_F(TweenTest, DefaultsToOutQuadAndEndsWithOneCompletion) {
    float v = 0;
    int updates = 0, completes = 0, kills = 0;
    Tween t = To<float>([] { return 0.0f; }, [&](float x) { v = x; }, 8.0f, 1.0f)
                  .OnUpdate([&] { ++updates; })
                  .OnComplete([&] { ++completes; })
                  .OnKill([&] { ++kills; });
    // A quarter of the way, out-quad gives 1 - 0.75 * 0.75 = 0.4375, so the value is 3.5. Three
    // more frames reach the full second, for four updates in total.
    Frame();
    EXPECT_FLOAT_EQ(v, 8.0f * (1 - 0.75f * 0.75f));  // out-quad at 0.25
    EXPECT_TRUE(t.IsPlaying());
    Frames(3);
    EXPECT_FLOAT_EQ(v, 8.0f);
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.IsActive());
    // A frame after the end must not reach the callbacks again.
    Frame();
    EXPECT_EQ(updates, 4);
}

TEST_F(TweenTest, DelayHoldsTheStartValueUntilItHasPassed) {
    float source = 1;
    std::vector<float> seen;
    To<float>([&] { return source; }, [&](float x) { seen.push_back(x); }, 3.0f, 0.5f)
        .SetEase(TweenEase::Linear)
        .SetDelay(0.5f);
    // The first frame uses up half the delay and writes nothing. The second ends it at exactly 0.5
    // s and writes the start value, read as 2 by then; the last two give 2.5 and 3.
    Frame();
    source = 2;  // read when the delay ends, not when the tween was made
    Frame();
    Frames(2);
    EXPECT_EQ(seen, (std::vector<float>{2, 2.5f, 3}));
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    // With 0.5 s runs and 0.25 s frames, a run yields two samples, its middle and its end. Restart
    // therefore shows 1 and then 0.5, with no sample at 0, while Yoyo's second run goes 0.5, 0.
    struct Case {
        LoopType type;
        std::vector<float> expected;
    } cases[] = {
        {LoopType::Restart, {0.5f, 1, 0.5f, 1, 0.5f, 1}},
        {LoopType::Yoyo, {0.5f, 1, 0.5f, 0, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        std::vector<float> seen;
        int completes = 0;
        Tween t = TweenValue(0, 1, 0.5f, [&](float x) { seen.push_back(x); })
                      .SetEase(TweenEase::Linear)
                      .SetLoops(3, c.type)
                      .OnComplete([&] { ++completes; });
        // Three runs take six frames. The seventh would add a sample to seen if the tween went on.
        Frames(7);
        EXPECT_EQ(seen, c.expected) << static_cast<int>(c.type);
        EXPECT_EQ(completes, 1);
        // The loop count stays readable through the handle after the tween has ended.
        EXPECT_EQ(t.CompletedLoops(), 3);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, ALargeStepStillLandsOnTheEndOfEachLoop) {
    std::vector<float> seen;
    TweenValue(0, 1, 0.5f, [&](float x) { seen.push_back(x); }).SetEase(TweenEase::Linear).SetLoops(2, LoopType::Yoyo);
    Frame(0.75f);  // crosses the turn: the end of the first run is shown before the way back
    // The first frame stops at 0.75 s, a quarter second into the way back, and so writes 1 and
    // then 0.5. This one passes the total of 1 s and writes just the end value 0.
    Frame(0.75f);
    EXPECT_EQ(seen, (std::vector<float>{1, 0.5f, 0}));
}

TEST_F(TweenTest, CompleteJumpsToTheEndWithOrWithoutCallbacks) {
    // The flag governs OnComplete alone: the jump to 10 and the OnKill call happen either way.
    for (bool withCallbacks : {false, true}) {
        float v = 0;
        int completes = 0, kills = 0;
        Tween t = TweenValue(0, 10, 2, [&](float x) { v = x; }).OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
        Frame();
        t.Complete(withCallbacks);
        EXPECT_FLOAT_EQ(v, 10);
        EXPECT_EQ(completes, withCallbacks ? 1 : 0);
        EXPECT_EQ(kills, 1);  // ending is always reported
        EXPECT_FALSE(t.IsActive());
        t.Complete(true);  // a second call does nothing
        EXPECT_EQ(completes, withCallbacks ? 1 : 0);
    }
}

TEST_F(TweenTest, CompletingAnEndlessLoopStopsAtTheEndOfTheCurrentRun) {
    float v = -1;
    Tween t = TweenValue(0, 1, 1, [&](float x) { v = x; }).SetEase(TweenEase::Linear).SetLoops(-1, LoopType::Yoyo);
    Frames(5);  // second run, going back
    EXPECT_FLOAT_EQ(v, 0.75f);
    // After 1.25 s the value is on its way back from 1 to 0. An endless tween has no final run, so
    // completion takes the end of this one, which is 0, and counts it as the second loop.
    t.Complete(true);
    EXPECT_FLOAT_EQ(v, 0);
    EXPECT_EQ(t.CompletedLoops(), 2);
}

TEST_F(TweenTest, KillStopsWhereItIsAndOnlyCompletesWhenAsked) {
    float a = 0, b = 0;
    int completes = 0;
    Tween ta = TweenValue(0, 1, 1, [&](float x) { a = x; }).SetEase(TweenEase::Linear).OnComplete([&] { ++completes; });
    Tween tb = TweenValue(0, 1, 1, [&](float x) { b = x; }).SetEase(TweenEase::Linear).OnComplete([&] { ++completes; });
    Frame();
    ta.Kill();
    // Passing true first takes the tween to its end and reports completion. The plain Kill above
    // leaves its value at 0.25, which the two further frames must not change.
    tb.Kill(true);
    Frames(2);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(ta.IsPlaying());
}

TEST_F(TweenTest, PauseAndTimeScale) {
    float scaled = 0, unscaled = 0;
    Tween t = TweenValue(0, 1, 1, [&](float x) { scaled = x; }).SetEase(TweenEase::Linear);
    // SetUpdate(true) puts this tween on unscaled time, so it advances 0.25 s in all three frames
    // and reaches 0.75.
    TweenValue(0, 1, 1, [&](float x) { unscaled = x; }).SetEase(TweenEase::Linear).SetUpdate(true);
    Time::SetTimeScale(0.5f);
    Frame();
    // At half speed a frame is worth 0.125 s to the scaled tween. It misses the second frame while
    // paused, so frames one and three add up to 0.25.
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    Frame();
    t.Play();
    Frame();
    EXPECT_FLOAT_EQ(scaled, 0.25f);
    EXPECT_FLOAT_EQ(unscaled, 0.75f);
}

TEST_F(TweenTest, KillById) {
    int owner = 0;
    float v = 0;
    // The id is just an address used as a key; the value of owner plays no part.
    TweenValue(0, 1, 1, [&](float x) { v = x; }).SetId(&owner);
    TweenValue(0, 1, 1, [](float) {}).SetId(&owner);
    Tween other = TweenValue(0, 1, 1, [](float) {});
    EXPECT_TRUE(Tweens::IsTweening(&owner));
    EXPECT_EQ(Tweens::Kill(&owner), 2);
    Frame();
    // The kill came before the first frame, so the setter must not have run at all.
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(Tweens::IsTweening(&owner));
    EXPECT_TRUE(other.IsActive());
}

// Logs on both sides of the wait. The body runs at the call, up to the first real wait, without
// needing a frame. The log is held by reference across the wait and must outlive the task.
Task<> AwaitTween(Tween t, std::vector<std::string>& log) {
    log.push_back("start");
    co_await t;
    log.push_back("after");
}

TEST_F(TweenTest, AwaitingResumesWhenTheTweenEnds) {
    std::vector<std::string> log;
    Tween done = TweenValue(0, 1, 0.5f, [](float) {}).OnComplete([&] { log.push_back("complete"); });
    Task<> a = AwaitTween(done, log);
    Frames(2);
    // The completion callback comes before the waiting task is resumed.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete", "after"}));
    EXPECT_TRUE(a.IsCompleted());

    // A killed tween releases its waiters too; an ended one needs no wait.
    log.clear();
    Tween killed = TweenValue(0, 1, 5, [](float) {});
    Task<> b = AwaitTween(killed, log);
    // No frame runs after this, so the kill itself has to resume the waiter.
    killed.Kill();
    EXPECT_TRUE(b.IsCompleted());
    Task<> c = AwaitTween(killed, log);
    EXPECT_TRUE(c.IsCompleted());
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweens) {
    float second = 0;
    // Declared outside the callback because the handle is assigned there and checked after the
    // first tween has ended.
    Tween chained;
    Tween first = TweenValue(0, 1, 0.25f, [](float) {}).OnComplete([&] {
        chained = TweenValue(0, 1, 0.5f, [&](float x) { second = x; }).SetEase(TweenEase::Linear);
    });
    Frame();
    EXPECT_TRUE(chained.IsActive());
    EXPECT_EQ(second, 0);  // a tween made during the tween phase starts with the next frame
    Frame();
    EXPECT_FLOAT_EQ(second, 0.5f);

    // The handle has to exist before the tween is made, as the setter captures it by reference.
    // The setter then ends its own tween in the middle of that tween's update.
    Tween self;
    self = TweenValue(0, 1, 1, [&](float) { self.Kill(); });
    Frame();
    EXPECT_FALSE(self.IsActive());
}

}  // namespace
}  // namespace engine::testing
