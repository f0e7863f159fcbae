// The pieces of the missions, timeline and team score screens that need no server: the
// contribution line, the height estimate, the ranking, the paging band, the date text and the
// fill tickets of rows that fill in later.
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>

#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/async_fill.h"
#include "engine/ui/text.h"
#include "screens/mission_and_quest_view.h"
#include "screens/team_score_view.h"
#include "screens/timeline_view.h"

namespace kelvara::screens {
namespace {

std::string Bracket(const std::string& key) {
    return "[" + key + "]";
}

TEST(ContributionLine, NamesThePlayerFirstAndCountsTheOthers) {
    struct Case {
        std::vector<int> ids;
        std::string expected;
    } cases[] = {
        {{7}, "[missions_and_quests_you_contributed]"},
        {{1, 7, 2}, "[missions_and_quests_you_and] 2 [missions_and_quests_players_contributed]"},
        {{1, 2, 3}, "3 [missions_and_quests_players_contributed]"},
        {{}, "0 [missions_and_quests_players_contributed]"},
    };
    for (const auto& c : cases) EXPECT_EQ(CardQuest::ContributionText(c.ids, 7, Bracket), c.expected);
}

TEST(SizeCalculator, EstimatesWrappedLinesAndSurvivesAnEmptyWidth) {
    struct Case {
        float fontSize;
        std::size_t characters;
        float width, expected;
    } cases[] = {
        {32, 10, 888, 32},   // one line
        {32, 100, 888, 64},  // 32 x 100 x 0.5 / 888 = 1.8: two lines
        {32, 111, 888, 96},  // exactly 2.0: three lines
        {32, 100, 0, 32},    // not laid out yet: one line, never a division by zero
        {32, 100, -5, 32},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SizeCalculator::CalcHeight(c.fontSize, c.characters, c.width), c.expected)
            << c.characters << " characters in " << c.width;

    // A text counts characters, not bytes: 60 Chinese characters are 180 bytes.
    engine::Scene scene;
    scene.Hook();
    auto* o = scene.CreateObject("Description");
    o->transform().SetSizeDelta({888, 40});
    auto* text = o->AddComponent<engine::Text>();
    text->SetFontSize(32);
    std::string chinese;
    for (int i = 0; i < 60; ++i) chinese += "平";
    text->SetText(chinese);
    EXPECT_FLOAT_EQ(SizeCalculator::CalcHeight(*text), 64);
    scene.Unload();
    scene.Unhook();
}

TEST(TeamRanking, HighestFirstAndEqualPointsKeepTheModelsOrder) {
    auto team = [](int id, int points) {
        auto t = std::make_shared<model::TeamState>();
        t->Id = id;
        t->Points = points;
        return t;
    };
    const model::TeamStateList teams{team(1, 30), team(2, 50), nullptr, team(3, 50), team(4, 0)};
    const auto ranked = TeamScoreView::Ranked(teams);
    ASSERT_EQ(ranked.size(), 4u);
    EXPECT_EQ(ranked[0]->Id, 2);
    EXPECT_EQ(ranked[1]->Id, 3);
    EXPECT_EQ(ranked[2]->Id, 1);
    EXPECT_EQ(ranked[3]->Id, 4);
}

TEST(TimelinePaging, LoadsOnlyStrictlyInsideTheBandAboveTheEnd) {
    struct Case {
        float position;
        bool loads;
    } cases[] = {{0, false},    {0.01f, false}, {0.0101f, true}, {0.05f, true}, {0.0999f, true},
                 {0.1f, false}, {0.5f, false},  {1, false},      {-0.2f, false}};
    for (const auto& c : cases) EXPECT_EQ(TimelineView::InPagingBand(c.position), c.loads) << c.position;
}

class TimelineDate : public ::testing::Test {
protected:
    void SetUp() override {
        saved_.reset(icu::TimeZone::createDefault());
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    }
    void TearDown() override { icu::TimeZone::setDefault(*saved_); }
    static model::DateTime At(std::time_t t) {
        return std::chrono::time_point_cast<model::TimeSpan>(std::chrono::system_clock::from_time_t(t));
    }
    std::unique_ptr<icu::TimeZone> saved_;
};

// ICU puts a narrow no-break space between the time and "PM" in English.
const std::string kNarrowSpace = "\u202F";

TEST_F(TimelineDate, LocalTimeInTheDeviceCultureThenTheStoredDateInTheLanguage) {
    const auto noonUtc = At(1798203909);  // 2026-12-25 13:05:09 UTC, 14:05:09 in Berlin
    EXPECT_EQ(TimelineDateText(noonUtc, "en-US", "En"), "2:05:09" + kNarrowSpace + "PM December 25, 2026");
    EXPECT_EQ(TimelineDateText(noonUtc, "de-DE", "De"), "14:05:09 25. Dezember 2026");
    EXPECT_EQ(TimelineDateText(noonUtc, "zh_CN.UTF-8", "Zh"), "14:05:09 2026年12月25日");
    // The device's culture sets the time, the player's language the date.
    EXPECT_EQ(TimelineDateText(noonUtc, "de-DE", "En"), "14:05:09 December 25, 2026");
    // Shortly before midnight UTC the local time is already the next day; the date is the stored one.
    EXPECT_EQ(TimelineDateText(At(1798759800), "de-DE", "De"), "00:30:00 31. Dezember 2026");
}

TEST(FillSlot, OnlyTheLatestFillOfAShownLiveRowIsCurrent) {
    engine::Scene scene;
    scene.Hook();
    auto* row = scene.CreateObject("Row");
    engine::FillSlot slot;
    auto first = slot.Begin(*row);
    EXPECT_TRUE(first.IsCurrent());
    auto second = slot.Begin(*row);  // the row is reused for another record
    EXPECT_FALSE(first.IsCurrent());
    EXPECT_TRUE(second.IsCurrent());

    row->SetActive(false);  // hidden while its picture is on the way
    EXPECT_FALSE(second.IsCurrent());
    row->SetActive(true);
    slot.Invalidate();  // as a row does when it is disabled
    EXPECT_FALSE(second.IsCurrent());

    auto third = slot.Begin(*row);
    engine::FillSlot::Ticket outlived = third;
    scene.DestroyImmediate(row);
    EXPECT_FALSE(outlived.IsCurrent());
    EXPECT_FALSE(engine::FillSlot::Ticket().IsCurrent());
    scene.Unload();
    scene.Unhook();
}

}  // namespace
}  // namespace kelvara::screens
