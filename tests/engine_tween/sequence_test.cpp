/*
 * Drives sequences of tweens frame by frame and checks where the children are placed in time, what
 * completing, looping and killing do to them, and which callbacks run. Frame() comes from the
 * fixture and moves time on by 0.25 s, so values are checked at multiples of that. Targets start
 * at -1, which no tween here writes, so reading -1 means the tween has not begun.
 */
#include <string>
#include <vector>

#include "engine/services/log.h"
#include "tween_fixture.h"

namespace engine::testing {
namespace {

// The setter keeps a reference, so target must live as long as the tween can run. Linear easing
// makes the value elapsed time over duration.
Tween Linear(float& target, float duration) {
    return TweenValue(0, 1, duration, [&target](float x) { target = x; }).SetEase(TweenEase::Linear);
}

TEST_F(TweenTest, SequencePlacesAppendJoinInsertIntervalAndCallback) {
    float a = -1, b = -1, c = -1, d = -1;
    int calls = 0, completes = 0;
    Sequence s = Sequence::Create();
    s.Append(Linear(a, 0.5f))
        .Join(Linear(b, 0.25f))       // with a, at 0
        .Append(Linear(c, 0.5f))      // after a, at 0.5
        .Insert(0.25f, Linear(d, 0.5f))
        .AppendInterval(0.25f)        // 1.0 .. 1.25
        .AppendCallback([&] { ++calls; });
    s.OnComplete([&] { ++completes; });
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);

    struct Row {
        float a, b, c, d;
    };
    // d starts at exactly 0.25 and already writes its first value, 0, in that frame.
    const Row expected[] = {
        {0.5f, 1, -1, 0},   // 0.25: c not reached
        {1, 1, 0, 0.5f},    // 0.5
        {1, 1, 0.5f, 1},    // 0.75
        {1, 1, 1, 1},       // 1.0: the interval runs
    };
    for (const auto& row : expected) {
        Frame();
        EXPECT_FLOAT_EQ(a, row.a);
        EXPECT_FLOAT_EQ(b, row.b);
        EXPECT_FLOAT_EQ(c, row.c);
        EXPECT_FLOAT_EQ(d, row.d);
        EXPECT_EQ(calls, 0);
    }
    Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, JoinFollowsTheLastAppendAndChildDelaysCount) {
    float a = -1, b = -1, c = -1;
    Sequence s = Sequence::Create();
    // The interval fills 0..0.5 and a runs beside it. b is appended at 0.5 but waits until 0.75,
    // and c joins at 0.5, where b was placed, not where b starts moving; the end is 0.5 + 0.25 +
    // 0.25 = 1.
    s.AppendInterval(0.5f).Join(Linear(a, 0.5f)).Append(Linear(b, 0.25f).SetDelay(0.25f)).Join(Linear(c, 0.25f));
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(a, 1);  // joined the interval at 0, not at its end
    EXPECT_FLOAT_EQ(b, -1);  // in its own delay
    Frame();
    EXPECT_FLOAT_EQ(b, 0);
    EXPECT_FLOAT_EQ(c, 1);
    Frame();
    EXPECT_FLOAT_EQ(b, 1);
}

TEST_F(TweenTest, CompletingASequenceRunsWhatItPassesOnlyWithCallbacks) {
    for (bool withCallbacks : {false, true}) {
        float a = -1, b = -1;
        std::vector<std::string> log;
        Sequence s = Sequence::Create();
        s.Append(Linear(a, 1).OnComplete([&] { log.push_back("a"); }))
            .AppendCallback([&] { log.push_back("cb"); })
            .Append(Linear(b, 1).OnComplete([&] { log.push_back("b"); }));
        s.OnComplete([&] { log.push_back("seq"); });
        Frame();
        // Called at 0.25 of 2 s: both tweens jump to their ends either way, and the flag decides
        // whether the callbacks run, in timeline order.
        s.Complete(withCallbacks);
        EXPECT_FLOAT_EQ(a, 1);
        EXPECT_FLOAT_EQ(b, 1);
        const std::vector<std::string> all = {"a", "cb", "b", "seq"};
        EXPECT_EQ(log, withCallbacks ? all : std::vector<std::string>());
        EXPECT_FALSE(s.IsActive());
    }
}

TEST_F(TweenTest, RestartingSequenceRewindsItsTweensAndRepeatsCallbacks) {
    float a = -1;
    int calls = 0;
    Sequence s = Sequence::Create();
    s.Append(Linear(a, 0.5f)).AppendCallback([&] { ++calls; }).SetLoops(2);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        Frame();
        seen.push_back(a);
    }
    // The frame that ends a loop shows the end value 1; the rewind shows in the next one, as 0.5.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0.5f, 1}));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, YoyoSequencePlaysBackwards) {
    float a = -1;
    Sequence s = Sequence::Create();
    s.Append(Linear(a, 0.5f)).SetLoops(2, LoopType::Yoyo);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        Frame();
        seen.push_back(a);
    }
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1, 0.5f, 0}));
}

TEST_F(TweenTest, KillingASequenceEndsItsTweensAndPlayingTweensCannotJoin) {
    float a = -1, playing = -1;
    int kills = 0;
    Tween running = Linear(playing, 1);
    // One frame makes this tween a playing one, which Append below refuses with a warning, leaving
    // the duration at 1.
    Frame();
    LogCapture logs;
    Sequence s = Sequence::Create();
    Tween child = Linear(a, 1).OnKill([&] { ++kills; });
    s.Append(child).Append(running);
    EXPECT_EQ(logs.Count(LogLevel::Warning), 1u);
    EXPECT_FLOAT_EQ(s.Duration(), 1);
    EXPECT_TRUE(running.IsActive());  // still plays on its own

    Frame();
    s.Kill();
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(child.IsActive());
    Frame();
    // The child stopped at the kill after one frame, while the refused tween has had three: 3 x
    // 0.25 = 0.75.
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(playing, 0.75f);
}

}  // namespace
}  // namespace engine::testing
