#pragma once
// Engine time (frame delta, time since start, scaled and unscaled) and the wall clock.
// Both are injectable: headless runs and tests use virtual time advanced by the frame loop.
#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

class Time {
public:
    static float deltaTime() { return s_.deltaTime; }
    static float unscaledDeltaTime() { return s_.unscaledDeltaTime; }
    static double time() { return s_.time; }                  // scaled seconds since start
    static double unscaledTime() { return s_.unscaledTime; }  // unscaled seconds since start
    static double realtimeSinceStartup() { return s_.unscaledTime; }
    static int64_t frameCount() { return s_.frameCount; }
    static float timeScale() { return s_.timeScale; }
    static void SetTimeScale(float scale) { s_.timeScale = scale < 0 ? 0 : scale; }
    static int targetFrameRate() { return s_.targetFrameRate; }  // -1: no limit of ours
    static void SetTargetFrameRate(int fps) { s_.targetFrameRate = fps; }

    // Called by the frame loop at the start of each frame with the unscaled step.
    static void Advance(float unscaledDelta);
    // Back to frame 0 (tests).
    static void Reset();

private:
    struct State {
        float deltaTime = 0;
        float unscaledDeltaTime = 0;
        double time = 0;
        double unscaledTime = 0;
        int64_t frameCount = 0;
        float timeScale = 1;
        int targetFrameRate = -1;
    };
    static State s_;
};

using SystemTimePoint = std::chrono::system_clock::time_point;

// The wall clock: UTC now and the local time zone's offset. Card timers and date texts use it.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual SystemTimePoint NowUtc() const = 0;
    // Offset of local time from UTC at the given instant.
    virtual std::chrono::seconds LocalOffset(SystemTimePoint at) const = 0;
    SystemTimePoint NowLocal() const { auto n = NowUtc(); return n + LocalOffset(n); }

    static WallClock& Current();
    // Replaces the clock (nullptr: back to the system clock).
    static void Set(std::shared_ptr<WallClock> clock);
};

class SystemWallClock : public WallClock {
public:
    SystemTimePoint NowUtc() const override { return std::chrono::system_clock::now(); }
    std::chrono::seconds LocalOffset(SystemTimePoint at) const override;
};

// A wall clock that only moves when told to: the frame loop advances it in virtual-time runs.
class VirtualWallClock : public WallClock {
public:
    explicit VirtualWallClock(SystemTimePoint start, std::chrono::seconds localOffset = std::chrono::seconds(0))
        : now_(start), offset_(localOffset) {}
    SystemTimePoint NowUtc() const override { return now_; }
    std::chrono::seconds LocalOffset(SystemTimePoint) const override { return offset_; }
    void Advance(double seconds) {
        now_ += std::chrono::duration_cast<SystemTimePoint::duration>(std::chrono::duration<double>(seconds));
    }
    void SetNow(SystemTimePoint t) { now_ = t; }
    void SetLocalOffset(std::chrono::seconds offset) { offset_ = offset; }

private:
    SystemTimePoint now_;
    std::chrono::seconds offset_;
};

}  // namespace engine
