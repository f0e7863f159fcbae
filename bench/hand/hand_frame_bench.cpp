// One frame of the hand screen's fan while the finger scrolls it: the drag step's layout
// (placing the cards within four slots, hiding those leaving, depth order) and a frame of the
// frame loop (component updates, tasks, tweens, layout), without drawing. The same run
// measures 10, 100 and 1000 cards and prints the ratio 1000 : 10.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "card_play/base_card.h"
#include "card_play/card_hand_item.h"
#include "card_play/card_hand_with_detail_view.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "engine/tween/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_types.h"
#include "model/card_model.h"
#include "model/card_state.h"

namespace {

using kelvara::card_play::CardHandItem;
using kelvara::card_play::CardHandWithDetailView;

std::shared_ptr<kelvara::model::CardState> Card(int i) {
    auto card = std::make_shared<kelvara::model::CardModel>();
    card->Id = i;
    card->SuperpowerId = 1 + i % 3;
    card->Sings = 5;
    auto texts = std::make_shared<kelvara::model::LocalizedCard>();
    texts->Title = "Card " + std::to_string(i);
    texts->Description = "Take a ten-minute walk before your first meeting.";
    auto state = std::make_shared<kelvara::model::CardState>();
    state->Id = 100 + i;
    state->Card = card;
    state->LocalizedCard = texts;
    state->State = kelvara::model::CardPlayState::InHand;
    return state;
}

struct HandScene {
    engine::Scene scene;
    CardHandWithDetailView* hand = nullptr;

    explicit HandScene(int cards) {
        engine::RegisterUiTypes();
        kelvara::card_play::RegisterCardFaceTypes();
        kelvara::card_play::RegisterCardHandTypes();
        scene.Hook();
        engine::LayoutSystem::Hook();
        auto* canvas = engine::SceneObject::Create("MasterCanvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<engine::Canvas>();
        auto* handObject = engine::SceneObject::Create("CardHand", canvas);
        handObject->transform().SetAnchoredPosition({0, -600});
        hand = handObject->AddComponent<CardHandWithDetailView>();
        hand->onCardCreated = [](CardHandItem& card) {
            // No application context here: the face gets the few services it reads.
            kelvara::card_play::BaseCardServices s;
            s.localize = [](const std::string& key) { return key; };
            card.SetServices(std::move(s));
        };
        kelvara::model::CardStateList list;
        for (int i = 0; i < cards; ++i) list.push_back(Card(i));
        hand->LoadCards(list);
        hand->Activate(cards / 2);
        engine::FrameLoop::Instance().RunFrame(1.0f / 60);  // Start, first layout
        engine::FrameLoop::Instance().RunFrame(1.0f / 60);
    }
    ~HandScene() {
        engine::Tweens::KillAll();
        engine::LayoutSystem::Unhook();
        scene.Unhook();
    }
};

void BM_HandFrame(benchmark::State& state) {
    engine::LogCapture quiet;  // the faces log missing illustrations once
    HandScene s(static_cast<int>(state.range(0)));
    float step = 9;
    int frame = 0;
    auto oneFrame = [&] {
        // Back and forth across a few slots, so cards enter and leave the window.
        if (++frame % 40 == 0) step = -step;
        s.hand->OnDefaultDrag(step);
        engine::FrameLoop::Instance().RunFrame(1.0f / 60);
    };
    // One round trip first, so every card face that comes into view has drawn its texts once.
    for (int i = 0; i < 80; ++i) oneFrame();
    for (auto _ : state) oneFrame();
    state.counters["cards"] = static_cast<double>(state.range(0));
    state.counters["shown"] = static_cast<double>(s.hand->ShownCards().size());
}
BENCHMARK(BM_HandFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> usPerFrame;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                usPerFrame[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto small = reporter.usPerFrame.find("BM_HandFrame/10");
    auto large = reporter.usPerFrame.find("BM_HandFrame/1000");
    if (small != reporter.usPerFrame.end() && large != reporter.usPerFrame.end() && small->second > 0)
        std::printf("hand frame, 1000 cards : 10 cards = %.2f (target < 1.5)\n",
                    large->second / small->second);
    benchmark::Shutdown();
    return 0;
}
