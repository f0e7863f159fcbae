#pragma once
// Frame time per phase for the window's --stats: update (input to tweens, and the end of the
// frame), layout (late update) and draw (render), and how many frames were drawn (a frame
// with nothing changed is not). Real time, measured around the frame loop's phases.
#include <chrono>
#include <cstdint>
#include <string>

namespace engine {

class FrameStats {
public:
    struct Totals {
        int64_t frames = 0;
        int64_t drawn = 0;
        double updateSeconds = 0, layoutSeconds = 0, drawSeconds = 0;
        double drawMaxSeconds = 0;
    };

    // Hooks into the frame loop; every `reportEvery` of real time logs the figures since the
    // last report (0: never; Summary still tells all).
    void Start(double reportEvery = 1.0);
    void Stop();
    ~FrameStats() { Stop(); }

    const Totals& total() const { return total_; }
    // "N frames, M drawn; a frame: update X ms, layout Y ms, draw Z ms (at most W ms)"
    static std::string Describe(const Totals& t);
    std::string Summary() const { return Describe(total_); }

private:
    using Clock = std::chrono::steady_clock;
    void FrameEnded();

    int hooks_[6] = {};
    Clock::time_point frameStart_, layoutStart_, drawStart_, drawEnd_, lastReport_;
    int64_t drawnAtDrawStart_ = 0;
    double reportEvery_ = 1.0;
    Totals total_, sinceReport_;
};

}  // namespace engine
