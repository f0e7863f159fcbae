/*
 * Orders quests for display and turns their deadlines into short localized texts. SortQuestStates
 * ranks the entries through CompareTo, while TimeLeft looks at the two state flags first and
 * measures the clock against EndDate only for a quest that is still active. FormatTimeSpanGeneral
 * serves as its fallback for anything under one second.
 */
#include "model/quest_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kelvara::model {

bool QuestState::IsValid() const {
    return !Objectives.empty() && !Title.empty() && !Description.empty();
}

int QuestState::CompareTo(const QuestState* other) const {
    if (!other) return -1;
    if (Completed == other->Completed && Expired == other->Expired) return 0;
    // Past the equality test the flags differ somewhere. A quest with both flags set ranks after
    // the merely completed ones and before those that only expired, so the four combinations form
    // one consistent order, which the sort depends on.
    if (!Completed) return Expired ? 1 : -1;
    return other->Expired ? -1 : 1;
}

std::string QuestState::TimeLeft(engine::SystemTimePoint nowUtc, const Localize& localize) const {
    // Expired is tested before Completed, so a quest with both flags set reads as expired.
    if (Expired) return localize("missions_and_quests_quest_expired");
    if (Completed) return localize("missions_and_quests_quest_completed");
    using namespace std::chrono;
    // Both instants are UTC, so the device's time zone plays no part.
    const TimeSpan left = EndDate - time_point_cast<TimeSpan>(nowUtc);
    auto text = [&](long long count, const char* key) { return std::to_string(count) + " " + localize(key); };
    // The count is cut down to whole units, and the singular key covers everything below two of
    // them: 47 hours gives 1 with global_day_left, 48 hours gives 2 with global_days_left. The
    // smaller units below follow the same pattern.
    if (left >= days(1)) {
        auto whole = duration_cast<days>(left).count();
        return text(whole, left >= days(2) ? "global_days_left" : "global_day_left");
    }
    if (left >= hours(1))
        return text(duration_cast<hours>(left).count(),
                    left >= hours(2) ? "global_hours_left" : "global_hour_left");
    if (left >= minutes(1))
        return text(duration_cast<minutes>(left).count(),
                    left >= minutes(2) ? "global_minutes_left" : "global_minute_left");
    if (left >= seconds(1))
        return text(duration_cast<seconds>(left).count(),
                    left >= seconds(2) ? "global_seconds_left" : "global_second_left");
    // Reached with less than a second left, and also when EndDate has passed but Expired is not
    // set; 90 seconds past the end gives "-0:01:30" before the localized word.
    return FormatTimeSpanGeneral(left) + " " + localize("global_left");
}

std::string QuestState::TimeLeft(const Localize& localize) const {
    return TimeLeft(engine::WallClock::Current().NowUtc(), localize);
}

std::string QuestState::ToString() const {
    return "QuestState Id: " + std::to_string(Id) + ", Title: " + Title + ", Description: " + Description +
           ", Completed: " + (Completed ? "True" : "False") + ", Expired: " + (Expired ? "True" : "False") +
           ", EndDate: " + engine::json::FormatDateTime(EndDate) +
           ", Objectives.Count: " + std::to_string(Objectives.size());
}

void SortQuestStates(QuestStateList& quests) {
    std::stable_sort(quests.begin(), quests.end(), [](const auto& a, const auto& b) {
        // Two nulls compare as equal, which keeps the ordering strict, and CompareTo is never
        // called through a null pointer.
        if (!a || !b) return a && !b;
        return a->CompareTo(b.get()) < 0;
    });
}

std::string FormatTimeSpanGeneral(TimeSpan value) {
    std::int64_t ticks = value.count();
    bool negative = ticks < 0;
    // Negating in unsigned arithmetic keeps the most negative tick count from overflowing.
    std::uint64_t t = negative ? 0 - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
    const std::uint64_t perSecond = 10'000'000;
    std::uint64_t fraction = t % perSecond;
    std::uint64_t secs = t / perSecond;
    std::uint64_t d = secs / 86'400;
    secs %= 86'400;
    char buf[64];
    // Hours are not zero-padded in either form, and days appear only when there are any: 93,784
    // seconds gives "1:2:03:04".
    int n =
        d ? std::snprintf(buf, sizeof buf, "%s%llu:%llu:%02llu:%02llu", negative ? "-" : "",
                          static_cast<unsigned long long>(d), static_cast<unsigned long long>(secs / 3600),
                          static_cast<unsigned long long>(secs / 60 % 60),
                          static_cast<unsigned long long>(secs % 60))
          : std::snprintf(buf, sizeof buf, "%s%llu:%02llu:%02llu", negative ? "-" : "",
                          static_cast<unsigned long long>(secs / 3600),
                          static_cast<unsigned long long>(secs / 60 % 60),
                          static_cast<unsigned long long>(secs % 60));
    std::string out(buf, static_cast<std::size_t>(n));
    if (fraction) {
        char f[16];
        // Padding to seven digits keeps the leading zeros that carry the place value: 500 ticks
        // become "0000500" and, once trailing zeros are dropped, ".00005".
        std::snprintf(f, sizeof f, "%07llu", static_cast<unsigned long long>(fraction));
        std::string digits(f);
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        out += "." + digits;
    }
    return out;
}

}  // namespace kelvara::model
