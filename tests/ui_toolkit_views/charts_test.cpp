/*
 * Tests the circular chart, the progress bar, the process indicator and the number line of the
 * feedback slider. The chart turns a level's counts into shares, sums them up and animates each
 * segment towards its running total. Targets are therefore known right after the call, while the
 * fill amounts of the images follow with time. The number line is checked in a real prefab, after
 * a frame has built it and a layout pass has run.
 */
#include <stdexcept>

#include "engine/services/log.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "localization/text_binding.h"
#include "model/game_state_model.h"
#include "model/superpower_model.h"
#include "model/total_sings.h"
#include "toolkit_fixture.h"
#include "ui_toolkit/circular_chart.h"
#include "ui_toolkit/progress_indicators.h"

namespace tiralo::testing {
namespace {

using kelvara::model::GameStateModel;
using kelvara::model::GameStateModelContext;

// Builds a chart over five superpowers with counts for level 2 alone. The model belongs to the
// fixture; the chart receives a plain pointer to it.
class ChartTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        GameStateModelContext context;
        context.userGuid = [] { return std::string("00000000-0000-0000-0000-000000000000"); };
        model_ = std::make_unique<GameStateModel>(context);
        for (const char* color : {"#E63946", "#F4A261", "#2A9D8F", "#264653", "#8E44AD"}) {
            auto s = std::make_shared<kelvara::model::SuperpowerModel>();
            s->PrimaryColor = color;
            model_->Superpowers.push_back(s);
        }
        model_->TotalSings = std::make_shared<kelvara::model::TotalSings>();
        // Keys count the superpowers from 1: the first has 20, the second 30 and the fourth 50.
        // The third and fifth have no entry.
        model_->TotalSings->TotalUserSingsPerLevel[2] = {{1, 20}, {2, 30}, {4, 50}};
        auto* o = scene_.CreateObject("Chart");
        // No field of the chart is assigned here, so it has to find these children by name; the
        // spelling of the names matters.
        engine::SceneObject::Create("Items", o);
        engine::SceneObject::Create("OutterRadius", o)->transform().SetSizeDelta({400, 400});
        engine::SceneObject::Create("InnerRadius", o)->transform().SetSizeDelta({300, 300});
        chart_ = o->AddComponent<CircularChart>();
        chart_->SetModel(model_.get());
    }
    // Collects the targets of the segments, not the fill the images show at the moment.
    std::vector<float> Fills() {
        std::vector<float> out;
        for (auto& item : chart_->items) out.push_back(item->fillValue);
        return out;
    }
    std::unique_ptr<GameStateModel> model_;
    CircularChart* chart_ = nullptr;
};

// The shares 0.2, 0.3, 0, 0.5 and 0 add up to 0.2, 0.5, 0.5, 1 and 1; a segment without entries
// repeats the total before it. The fourth covers 0.5 to 1 of the circle, so 180 to 360 degrees.
// The radius is half the 400 wide child.
TEST_F(ChartTest, SegmentsHeadForTheRunningTotalsOfTheirShares) {
    chart_->Activate(2, 100);
    EXPECT_EQ(Fills(), (std::vector<float>{0.2f, 0.5f, 0.5f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(chart_->items[3]->MinAngle, 180);
    EXPECT_FLOAT_EQ(chart_->items[3]->MaxAngle, 360);
    EXPECT_FLOAT_EQ(chart_->items[0]->OutterRadius, 200);
    // Later segments are drawn behind the earlier ones.
    EXPECT_EQ(chart_->items[4]->gameObject().GetSiblingIndex(), 0);
    // The fill animates after 0.25 s over 1 s.
    Wait(0.2f);
    EXPECT_FLOAT_EQ(chart_->items[1]->image()->fillAmount(), 0.0f);
    // Now 1.4 s in all, past the 1.25 s of delay and fill.
    Wait(1.2f);
    EXPECT_FLOAT_EQ(chart_->items[1]->image()->fillAmount(), 0.5f);
}

TEST_F(ChartTest, ASecondActivationReusesTheItemsAndAMissingLevelEmptiesThem) {
    chart_->Activate(2, 100);
    Wait(1.4f);
    // Level 7 has no counts, so each target drops to 0 while the five items stay.
    chart_->Activate(7, 100);
    EXPECT_EQ(chart_->items.size(), 5u);
    EXPECT_EQ(Fills(), (std::vector<float>(5, 0.0f)));
    // Re-targeted from where the fills were.
    EXPECT_FLOAT_EQ(chart_->items[3]->image()->fillAmount(), 1.0f);
    EXPECT_EQ(chart_->items[0]->gameObject().name(), "index: 0 || value: 0 || offset: 0.000000");
}

TEST_F(ChartTest, ItemsNeedAMaximumAndOffsetsCheckTheirRange) {
    // Before an activation the chart has no maximum to scale by, so creating an item is refused.
    EXPECT_THROW(chart_->CreateItem(engine::Color::white(), nullptr, CircularChart::kItemTemplate, false),
                 std::logic_error);
    CircularChartItems empty;
    // With no items the range is not checked at all; the offset is simply 0.
    EXPECT_FLOAT_EQ(empty.GetOffset(3, 9), 0);
    chart_->Maximum = 10;
    auto* a = chart_->CreateItem(engine::Color::white(), nullptr, CircularChart::kItemTemplate, false);
    auto* b = chart_->CreateItem(engine::Color::white(), nullptr, CircularChart::kItemTemplate, false);
    a->RelativeScale = 0.2f;
    b->RelativeScale = 0.3f;
    // Both ends are included: 0.2 + 0.3.
    EXPECT_FLOAT_EQ(chart_->items.GetOffset(0, 1), 0.5f);
    struct Bad {
        int start, end;
        const char* message;
    };
    // With two items the valid indices are 0 and 1. In the case 2..2 both ends are outside and the
    // start is the one reported, so start is checked first. An end before the start counts as an
    // end error.
    for (Bad bad : {Bad{1, 0, "end out of range!"}, Bad{0, 2, "end out of range!"},
                    Bad{2, 2, "start out of range!"}, Bad{-1, 0, "start out of range!"}}) {
        try {
            chart_->items.GetOffset(bad.start, bad.end);
            // Reached if nothing was thrown; it records a failure and lets the remaining cases
            // run.
            ADD_FAILURE() << bad.start << ".." << bad.end;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), bad.message);
        }
    }
}

// Segment 1 holds 30 of 100 and begins after 0.2 of the circle, which is 72 degrees. The shadow
// takes the share as its fill and is turned back by that angle, written as 288. The event carries
// the superpower's record itself, compared by address.
TEST_F(ChartTest, SelectingMovesTheShadowAndReportsTheRecord) {
    auto* shadow = engine::SceneObject::Create("SelectionShadow", &chart_->gameObject());
    shadow->AddComponent<engine::Image>();
    chart_->Activate(2, 100);
    std::shared_ptr<void> reported;
    chart_->SelectedValueChanged += [&](std::shared_ptr<void> v) { reported = v; };
    chart_->Select(1);
    EXPECT_FLOAT_EQ(shadow->GetComponent<engine::Image>()->fillAmount(), 0.3f);
    EXPECT_FLOAT_EQ(shadow->transform().localRotation(), 360 - 72);
    EXPECT_EQ(reported, std::static_pointer_cast<void>(model_->Superpowers[1]));
}

class ProgressBarTest : public ToolkitTest {};

// The task stays open while the fill moves: not done after 0.5 s, done after 1.1 s. The value
// keeps its fraction although the text shows 33%.
TEST_F(ProgressBarTest, MovesTheFillAndShowsItsWholePercent) {
    auto* o = scene_.CreateObject("Progress");
    auto* barObject = engine::SceneObject::Create("Bar", o);
    auto* bar = barObject->AddComponent<engine::Image>();
    bar->SetFillAmount(0);
    auto* text = engine::SceneObject::Create("PercentText", o)->AddComponent<engine::Text>();
    auto* progress = o->AddComponent<ProgressBar>();
    auto task = progress->SetValue(0.333f);
    Wait(0.5f);
    EXPECT_FALSE(task.IsCompleted());
    Wait(0.6f);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FLOAT_EQ(progress->GetValue(), 0.333f);
    EXPECT_EQ(text->text(), "33%");

    engine::Destroy(text->gameObject().handle().Get());
    // Lets the destruction take effect, so that UpdateText meets a missing label and logs it.
    Frame();
    engine::LogCapture log;
    progress->UpdateText(0);
    EXPECT_TRUE(log.Contains("Current Percent Is Null"));
}

// With rounds of 0.2 s, 0.26 s falls in the second round and 0.48 s in the third, so the direction
// has turned once and then twice.
TEST_F(ProgressBarTest, ProcessIndicatorAlternatesItsDirectionUntilStopped) {
    auto* o = scene_.CreateObject("Indicator");
    o->AddComponent<engine::Image>();
    auto* fill = engine::SceneObject::Create("Fill", o)->AddComponent<engine::Image>();
    auto* indicator = o->AddComponent<CircularProcessIndicator>();
    indicator->tweenDuration = 0.2f;
    indicator->Play();
    EXPECT_TRUE(fill->fillClockwise());
    Wait(0.26f);
    EXPECT_FALSE(fill->fillClockwise());
    EXPECT_TRUE(indicator->IsPlaying());
    Wait(0.22f);
    EXPECT_TRUE(fill->fillClockwise());
    indicator->Stop();
    EXPECT_FALSE(indicator->IsPlaying());
    Wait(0.4f);
    EXPECT_TRUE(fill->fillClockwise());  // no end step after a stop
}

// The width is cut to a whole number and halved, then divided by the count less one: 300.7 gives
// 150, and 150 / 4 = 37.5 becomes 37. A count of 1 would divide by zero and yields 0 instead.
TEST(NumberLinePadding, WholeNumberDivisionsTowardZero) {
    EXPECT_EQ(NumberLine::Padding(300.7f, 5), -37);  // -150 / 4
    EXPECT_EQ(NumberLine::Padding(300, 1), 0);
    EXPECT_EQ(NumberLine::Padding(301, 3), -75);
}

// The shipped slider form in a card scaled as the feedback screen shows it, on a half-size screen.
class NumberLineTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        kelvara::localization::RegisterTextBindingTypes();
        engine::Resources::SetRoot(KELVARA_TEST_RESOURCES);
        // Cleared after the root has changed, so that the prefab is not taken from an earlier
        // load.
        engine::Resources::ClearCache();
        // The screen size and the card's scale of 1.5 make local and screen units differ, so a
        // calculation that mixes them shows up as shifted numbers.
        scene_.SetScreenSize({540, 960});
        auto* canvas = scene_.CreateObject("Canvas");
        canvas->transform().SetScreenCanvas(true);
        auto* card = engine::SceneObject::Create("Card", canvas);
        card->transform().SetSizeDelta({600, 900});
        card->transform().SetLocalScale({1.5f, 1.5f, 1});
        form_ = engine::Resources::Instantiate("Prefabs/Feedback_Contents/FeedbackSlider", card);
        // A fatal failure in SetUp keeps the test body from running with a null form.
        ASSERT_NE(form_, nullptr);
        // The line builds when it starts; the layout pass that follows must leave it as built.
        Frame();
        engine::LayoutSystem::Run(scene_);
    }
    engine::SceneObject* form_ = nullptr;
};

// The slider's own handle is the reference: it is set to each value from 0 to 10, and the number
// and tick of that value must have the same world x. The counts are asserted first because the
// loop indexes into both containers and the list.
TEST_F(NumberLineTest, NumbersAndTicksSitUnderTheSliderSteps) {
    engine::SceneObject* line = form_->Find("NumberLine");
    auto* numberLine = line->GetComponent<NumberLine>();
    auto* slider = line->Find("Slider")->GetComponent<engine::Slider>();
    engine::SceneObject* handle = line->Find("Slider/Handle Slide Area/Handle");
    engine::SceneObject* numbers = line->Find("Numbers_Container");
    engine::SceneObject* ticks = line->Find("Delimetrs_Container");
    ASSERT_EQ(numbers->childCount(), 11);
    ASSERT_EQ(ticks->childCount(), 11);
    ASSERT_EQ(numberLine->numbers.size(), 11u);
    for (int c = 0; c <= 10; ++c) {
        SCOPED_TRACE(c);
        slider->SetValue(static_cast<float>(c));
        const float step = handle->transform().position().x;
        engine::SceneObject* number = numbers->GetChild(c);
        EXPECT_EQ(number->name(), std::to_string(c));
        EXPECT_EQ(numberLine->numbers[c]->text(), std::to_string(c));
        EXPECT_NEAR(number->transform().position().x, step, 0.01f);
        EXPECT_NEAR(ticks->GetChild(c)->transform().position().x, step, 0.01f);
    }
    // -(456 / 2) / 9 on whole numbers, for the line 456 wide over a slider up to 10.
    for (auto* container : {numbers, ticks}) {
        auto* layout = container->GetComponent<engine::HorizontalLayoutGroup>();
        ASSERT_NE(layout, nullptr);
        // Negative padding lets the row reach 25 units past each side: 456 + 50 = 506, or 46 for
        // each of the 11 numbers.
        EXPECT_EQ(layout->padding.left, -25);
        EXPECT_EQ(layout->padding.right, -25);
    }
}

}  // namespace
}  // namespace tiralo::testing
