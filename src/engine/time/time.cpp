/*
 * Advances the shared engine time by one clamped step per call, and holds the process-wide wall
 * clock, which is the system clock until another is set.
 */
#include "engine/time/time.h"

#include <ctime>

namespace engine {

Time::State Time::s_{};

void Time::Advance(float unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    s_.unscaledDeltaTime = unscaledDelta;
    s_.deltaTime = unscaledDelta * s_.timeScale;
    s_.unscaledTime += unscaledDelta;
    s_.time += s_.deltaTime;
    ++s_.frameCount;
}

void Time::Reset() {
    // Only the frame rate limit survives; the time scale returns to 1.
    int fps = s_.targetFrameRate;
    s_ = State{};
    s_.targetFrameRate = fps;
}

namespace {
std::shared_ptr<WallClock>& Installed() {
    static std::shared_ptr<WallClock> clock = std::make_shared<SystemWallClock>();
    return clock;
}
}  // namespace

WallClock& WallClock::Current() { return *Installed(); }

void WallClock::Set(std::shared_ptr<WallClock> clock) {
    Installed() = clock ? std::move(clock) : std::make_shared<SystemWallClock>();
}

std::chrono::seconds SystemWallClock::LocalOffset(SystemTimePoint at) const {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    // tm_gmtoff includes daylight saving, so the offset depends on the instant asked for.
    std::tm local{};
    localtime_r(&t, &local);
    return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace engine
