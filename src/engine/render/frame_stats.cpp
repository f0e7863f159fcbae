/*
 * Takes clock readings at five points of a frame through frame loop hooks and sums the spans
 * between them. FrameEnded adds the same figures to two totals, one for the whole run and one that
 * restarts after a logged report.
 */
#include "engine/render/frame_stats.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/render/scene_renderer.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"

namespace engine {

namespace {
double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}
}  // namespace

// Stopping first keeps a second Start from leaving the old hooks registered. The hooks capture
// `this`, so the object must not move or be copied while they are in place.
void FrameStats::Start(double reportEvery) {
    Stop();
    reportEvery_ = reportEvery;
    total_ = sinceReport_ = {};
    lastReport_ = Clock::now();
    auto& loop = FrameLoop::Instance();
    hooks_[0] = loop.AddHook(
        FramePhase::Input, [this] { frameStart_ = Clock::now(); }, INT_MIN);
    hooks_[1] = loop.AddHook(
        FramePhase::LateUpdate, [this] { layoutStart_ = Clock::now(); }, INT_MIN);
    hooks_[2] = loop.AddHook(
        FramePhase::Render,
        [this] {
            drawStart_ = Clock::now();
            drawnAtDrawStart_ = RenderSystem::Instance().FramesDrawn();
        },
        INT_MIN);
    hooks_[3] = loop.AddHook(
        FramePhase::Render, [this] { drawEnd_ = Clock::now(); }, INT_MAX);
    hooks_[4] = loop.AddHook(
        FramePhase::EndOfFrame, [this] { FrameEnded(); }, INT_MAX);
}

void FrameStats::Stop() {
    for (int& id : hooks_) {
        // An id of 0 marks an empty slot, which makes repeated calls harmless.
        if (id) FrameLoop::Instance().RemoveHook(id);
        id = 0;
    }
}

void FrameStats::FrameEnded() {
    const auto end = Clock::now();
    const double draw = Seconds(drawEnd_ - drawStart_);
    for (Totals* t : {&total_, &sinceReport_}) {
        ++t->frames;
        t->drawn += RenderSystem::Instance().FramesDrawn() - drawnAtDrawStart_;
        // Update is what lies outside layout and draw. With marks at 0, 4, 6 and 9 ms and the end
        // at 10, update is 4 + 1, layout 2 and draw 3.
        t->updateSeconds += Seconds(layoutStart_ - frameStart_) + Seconds(end - drawEnd_);
        t->layoutSeconds += Seconds(drawStart_ - layoutStart_);
        t->drawSeconds += draw;
        t->drawMaxSeconds = std::max(t->drawMaxSeconds, draw);
    }
    if (reportEvery_ > 0 && Seconds(end - lastReport_) >= reportEvery_) {
        Log::Info("Frame stats: " + Describe(sinceReport_));
        sinceReport_ = {};
        lastReport_ = end;
    }
}

std::string FrameStats::Describe(const Totals& t) {
    // Averages are per loop frame, including those where nothing was drawn; zero frames divide by
    // 1.
    const double n = t.frames > 0 ? static_cast<double>(t.frames) : 1.0;
    char line[200];
    std::snprintf(
        line, sizeof line,
        "%lld frames, %lld drawn; a frame: update %.3f ms, layout %.3f ms, draw %.3f ms (at most %.3f ms)",
        static_cast<long long>(t.frames), static_cast<long long>(t.drawn), t.updateSeconds * 1e3 / n,
        t.layoutSeconds * 1e3 / n, t.drawSeconds * 1e3 / n, t.drawMaxSeconds * 1e3);
    return line;
}

}  // namespace engine
