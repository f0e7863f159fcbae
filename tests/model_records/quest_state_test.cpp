#include "model/quest_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "model/timeline_event.h"

namespace {

using namespace kelvara::model;
using engine::json::Read;
using namespace std::chrono;
using namespace std::chrono_literals;

// Ordering looks at the two flags; the Id serves to recognise a quest after sorting.
std::shared_ptr<QuestState> Quest(int id, bool completed, bool expired) {
    auto q = std::make_shared<QuestState>();
    q->Id = id;
    q->Completed = completed;
    q->Expired = expired;
    return q;
}

TEST(QuestState, CompareToOrdersActiveCompletedExpired) {
    auto active = Quest(1, false, false), active2 = Quest(2, false, false);
    auto completed = Quest(3, true, false), expired = Quest(4, false, true);
    // -1 means that this quest comes before the argument, so a null entry belongs at the end of a
    // sorted list.
    EXPECT_EQ(active->CompareTo(nullptr), -1);
    EXPECT_EQ(active->CompareTo(active2.get()), 0);
    EXPECT_EQ(active->CompareTo(completed.get()), -1);
    EXPECT_EQ(completed->CompareTo(active.get()), 1);
    EXPECT_EQ(completed->CompareTo(expired.get()), -1);
    EXPECT_EQ(expired->CompareTo(completed.get()), 1);
    EXPECT_EQ(expired->CompareTo(active.get()), 1);

    // Starts out of order with a null in the middle, while the two active quests are already in
    // the order that a stable sort must keep.
    QuestStateList list{expired, nullptr, completed, active, active2};
    SortQuestStates(list);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]->Id, 1);
    EXPECT_EQ(list[1]->Id, 2);  // equal quests keep their order
    EXPECT_EQ(list[2]->Id, 3);
    EXPECT_EQ(list[3]->Id, 4);
    EXPECT_EQ(list[4], nullptr);
}

TEST(QuestState, ValidNeedsObjectivesTitleAndDescription) {
    auto r = Read<QuestState>(R"({"Id": 1, "Title": "t", "Description": "d",
        "Objectives": [{"Id": 1, "Type": 2, "Completed": true, "UsersContributed": [4, 5]}]})");
    ASSERT_TRUE(r) << r.error().message;
    // A copy that each check damages in one place; assigning r.value() again restores it, so one
    // missing part at a time is tested.
    QuestState q = r.value();
    EXPECT_TRUE(q.IsValid());
    EXPECT_EQ(q.Objectives[0]->Type, 2);
    EXPECT_EQ(q.Objectives[0]->UsersContributed, (std::vector<int>{4, 5}));
    q.Title.clear();
    EXPECT_FALSE(q.IsValid());
    q = r.value();
    q.Description.clear();
    EXPECT_FALSE(q.IsValid());
    q = r.value();
    q.Objectives.clear();
    EXPECT_FALSE(q.IsValid());
    // A null list reads as an empty one, which makes the quest invalid but is no read error.
    EXPECT_FALSE(
        Read<QuestState>(R"({"Title": "t", "Description": "d", "Objectives": null})").value().IsValid());
}

// The brackets show that a text went through translation, and with which key.
std::string Localize(const std::string& key) {
    return "<" + key + ">";
}

TEST(QuestState, TimeLeftText) {
    const engine::SystemTimePoint now = sys_days(2024y / 3 / 10) + 8h;
    struct Case {
        TimeSpan ahead;
        bool completed, expired;
        const char* text;
    };
    // The largest unit with at least one whole count is used and the rest is dropped: 47 h is 1
    // day, 9 days 23 h is 9 days. Exactly 1 takes the singular key. Below one second, or past the
    // end, the raw time span is printed, so -26 h becomes -1:2:00:00, one day and two hours. A
    // flag replaces the time, and expired wins over completed.
    const Case cases[] = {
        {TimeSpan(47h), false, false, "1 <global_day_left>"},
        {TimeSpan(48h), false, false, "2 <global_days_left>"},
        {TimeSpan(24h * 9 + 23h), false, false, "9 <global_days_left>"},
        {TimeSpan(1h), false, false, "1 <global_hour_left>"},
        {TimeSpan(2h + 59min), false, false, "2 <global_hours_left>"},
        {TimeSpan(90s), false, false, "1 <global_minute_left>"},
        {TimeSpan(2min), false, false, "2 <global_minutes_left>"},
        {TimeSpan(1500ms), false, false, "1 <global_second_left>"},
        {TimeSpan(59s), false, false, "59 <global_seconds_left>"},
        {TimeSpan(500ms), false, false, "0:00:00.5 <global_left>"},
        {-TimeSpan(5min), false, false, "-0:05:00 <global_left>"},
        {-TimeSpan(26h), false, false, "-1:2:00:00 <global_left>"},
        {TimeSpan(48h), true, false, "<missions_and_quests_quest_completed>"},
        {TimeSpan(48h), true, true, "<missions_and_quests_quest_expired>"},
    };
    for (const auto& c : cases) {
        QuestState q;
        q.Completed = c.completed;
        q.Expired = c.expired;
        // The cast gives "now" the tick of EndDate, so the sum has the type of that member.
        q.EndDate = time_point_cast<TimeSpan>(now) + c.ahead;
        EXPECT_EQ(q.TimeLeft(now, Localize), c.text) << c.text;
    }
}

TEST(QuestState, TimeLeftIgnoresTheDeviceTimeZone) {
    // The quest ends at 01:00 UTC; in the zones below that is a different local day.
    auto q = Read<QuestState>(R"({"EndDate": "2024-03-11T01:00:00Z"})").value();
    // From 23:00 to 01:00 UTC is two hours, whatever date a local calendar shows.
    const engine::SystemTimePoint now = sys_days(2024y / 3 / 10) + 23h;
    const char* oldTz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    std::string saved = oldTz ? oldTz : "";
    for (const char* zone : {"UTC", "Asia/Tokyo", "America/Los_Angeles", "Pacific/Kiritimati"}) {
        setenv("TZ", zone, 1);
        // Makes the C library read the changed variable; TZ applies to the whole process.
        tzset();
        EXPECT_EQ(q.TimeLeft(now, Localize), "2 <global_hours_left>") << zone;
    }
    // An unset TZ differs from an empty one, so it is removed again rather than set to "".
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TimelineJson, ReadsEntriesAndOlderRecords) {
    auto r = Read<TimelineEventBaseModelList>(
        R"([{"EventType": 2, "UserName": "ann", "TimeStamp": "2024-03-10T10:00:00+01:00", "Sings": 4},
            {"eventType": 3, "LevelUser": "2", "Content": "Level"}])");
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(r.value().size(), 2u);
    EXPECT_EQ(r.value()[0]->EventType, TimeLineEventType::CARD_PLAYED);
    // 10:00 at +01:00 is 09:00 UTC.
    EXPECT_EQ(r.value()[0]->TimeStamp, sys_days(2024y / 3 / 10) + 9h);
    EXPECT_EQ(r.value()[1]->EventType, TimeLineEventType::LVL_UP);
    EXPECT_TRUE(r.value()[1]->IsValid());

    // The older list has its own record type, with a nested superpower and a success flag in place
    // of an event type.
    auto old = Read<TimelineEventList>(R"([{"Id": 1, "Superpower": {"SuperPowerNumber": 2}, "DateTimeOfEvent":
        "2024-03-10T10:00:00", "IsSuccessfullyPlayedCardEvent": true}])");
    ASSERT_TRUE(old) << old.error().message;
    EXPECT_EQ(old.value()[0]->Superpower->SuperPowerNumber, 2);
    EXPECT_TRUE(old.value()[0]->IsSuccessfullyPlayedCardEvent);
}

}  // namespace
