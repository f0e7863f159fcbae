// One frame of the frame loop (component updates, tasks, tweens, layout; no drawing) over a
// grid of tweened images: 1000 images against 10, with the ratio of the two per image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/async/task.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"

namespace {

// The constructor hooks the scene and the layout system before it creates any object, and the
// destructor undoes this, so each instance needs the shared loop and tween state to itself.
struct TweenedGrid {
    engine::Scene scene;

    explicit TweenedGrid(int images) {
        scene.Hook();
        engine::LayoutSystem::Hook();
        auto* canvas = engine::SceneObject::Create("Canvas");
        canvas->transform().SetScreenCanvas(true);
        auto* grid = engine::SceneObject::Create("Grid", canvas);
        grid->transform().SetAnchorMin({0, 0});
        grid->transform().SetAnchorMax({1, 1});
        grid->transform().SetSizeDelta({0, 0});
        auto* layout = grid->AddComponent<engine::GridLayoutGroup>();
        layout->cellSize = {30, 30};
        layout->spacing = {2, 2};
        layout->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
        layout->constraintCount = 32;
        for (int i = 0; i < images; ++i) {
            // The grid's direct children are the cells; the tweens act on the icon one level
            // below, so scaling and rotating leave the cells' own transforms alone.
            auto* cell = engine::SceneObject::Create("Cell" + std::to_string(i), grid);
            auto* icon = engine::SceneObject::Create("Icon", cell);
            auto* image = icon->AddComponent<engine::Image>();
            image->SetColor({0.2f, 0.5f, 0.9f, 1});
            // Spreads the timings so that neighbours do not move in step: image 20 gets 3/17,
            // about 0.176, and its scale tween 0.6 + 0.176 = 0.776.
            const float phase = static_cast<float>(i % 17) / 17.0f;
            engine::TweenScale(icon->transform(), 1.3f, 0.6f + phase).SetLoops(-1, engine::LoopType::Yoyo);
            engine::TweenLocalRotation(icon->transform(), 45, 1.1f + phase).SetLoops(-1, engine::LoopType::Restart);
            engine::TweenFade(*image, 0.3f, 0.8f + phase).SetLoops(-1, engine::LoopType::Yoyo);
        }
        engine::FrameLoop::Instance().RunFrame(1.0f / 60);  // Start, first layout
    }
    // Tweens go first, while the objects they were started on still exist; the hooks then come off
    // in reverse order.
    ~TweenedGrid() {
        engine::Tweens::KillAll();
        engine::LayoutSystem::Unhook();
        scene.Unhook();
    }
};

void BM_TweenedImagesFrame(benchmark::State& state) {
    TweenedGrid grid(static_cast<int>(state.range(0)));
    for (auto _ : state) engine::FrameLoop::Instance().RunFrame(1.0f / 60);
    // Read after the timed loop but before the grid's destructor kills the tweens.
    state.counters["images"] = static_cast<double>(state.range(0));
    state.counters["tweens"] = static_cast<double>(engine::Tweens::ActiveCount());
}
// The arguments become part of the run names that main looks up, and the unit fixes the 1e3 factor
// in RatioReporter, so change them together.
BENCHMARK(BM_TweenedImagesFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratio can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nsPerFrame;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Failed runs and aggregate rows are skipped; a time of 850 microseconds is stored as
        // 850000.
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                nsPerFrame[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e3;  // unit: microseconds
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto small = reporter.nsPerFrame.find("BM_TweenedImagesFrame/10");
    const auto large = reporter.nsPerFrame.find("BM_TweenedImagesFrame/1000");
    // A benchmark filter can leave out either size, and then no ratio is printed.
    if (small != reporter.nsPerFrame.end() && large != reporter.nsPerFrame.end() && small->second > 0) {
        // Linear growth would give 100, as 1000 is 100 times 10: 50 us against 4000 us gives ratio
        // 80, or 0.80 of linear.
        const double ratio = large->second / small->second;
        std::printf("frame 1000 images: %.1f us, 10 images: %.1f us, ratio %.1f (%.2f of linear per image)\n",
                    large->second / 1e3, small->second / 1e3, ratio, ratio / 100.0);
    }
    benchmark::Shutdown();
    return 0;
}
