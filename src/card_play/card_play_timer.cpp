/*
 * Runs the countdown of a card against a shared record instead of a counter of its own. The record
 * holds the time left at the last start and the moment of that start, and each step subtracts the
 * elapsed wall-clock time from the first. Setting, starting, resuming and pausing rewrite the
 * record, while a routine calls CountdownStep to refresh the label until the running flag drops or
 * the time is up. Listeners of TimerHasRunOut then finish the card.
 */
#include "card_play/card_play_timer.h"

#include <fmt/format.h>

#include "core/app_context.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "engine/ui/text.h"
#include "model/game_data.h"

namespace kelvara::card_play {

namespace countdown {

model::DateTime NowLocal() {
    return std::chrono::time_point_cast<model::TimeSpan>(engine::WallClock::Current().NowLocal());
}

// Goes negative once the time is overdue. With 90 s at the start and 25 s gone it gives 65 s.
model::TimeSpan Left(model::TimeSpan initial, model::DateTime startedAt, model::DateTime now) {
    return initial - (now - startedAt);
}

int MinutesPart(model::TimeSpan span) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(span).count() % 60);
}

int SecondsPart(model::TimeSpan span) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(span).count() % 60);
}

model::TimeSpan FromMinutesSeconds(int minutes, int seconds) {
    return std::chrono::duration_cast<model::TimeSpan>(std::chrono::minutes(minutes) +
                                                       std::chrono::seconds(seconds));
}

// With 1:29.4 left this stores 1:30, and the refresh then shows 1:29. From 0:59.5 the parts are 0
// and 60, which still add up to 1:00.
model::TimeSpan StoredOnPause(model::TimeSpan left) {
    return FromMinutesSeconds(MinutesPart(left), SecondsPart(left) + 1);
}

std::string Label(int minutes, int seconds) {
    return fmt::format("- {:02}:{:02}", minutes, seconds);
}

std::string Label(model::TimeSpan span) {
    return Label(MinutesPart(span), SecondsPart(span));
}

}  // namespace countdown

CardPlayTimer::CardPlayTimer() {
    TimerHasRunOut += [] {};
}

void CardPlayTimer::Awake() {
    if (!text_) text_ = engine::Handle<engine::Text>(gameObject().GetComponent<engine::Text>());
}

void CardPlayTimer::OnDestroy() {
    // The countdown routine works on this object, so it must end before the object does.
    engine::Timing::Instance().KillRoutines(this);
}

void CardPlayTimer::SetTxtFieldForDisplayingTime(engine::Text* text) {
    text_ = engine::Handle<engine::Text>(text);
}

// A source that is set has the last word: its null is returned as it is, without trying the
// context.
std::shared_ptr<model::CardPlayedInfoModel> CardPlayTimer::CardPlayedInfo() const {
    if (source_) return source_();
    auto* context = core::KelvaraAppContext::Instance();
    if (!context || !context->HasGameStateModel()) return nullptr;
    return context->GameDataStorage().GameData()->CardPlayedInfo();
}

void CardPlayTimer::Show(const std::string& label) {
    if (auto* text = text_.Get()) text->SetText(label);
}

void CardPlayTimer::SetTimerTo(int minutes, int seconds) {
    if (auto info = CardPlayedInfo())
        info->InitialCardPlayTime = countdown::FromMinutesSeconds(minutes, seconds);
    Show(countdown::Label(minutes, seconds));
}

void CardPlayTimer::StartTimer() {
    auto info = CardPlayedInfo();
    if (!info || info->CardTimerIsRunning) return;
    info->CardTimerIsRunning = true;
    info->CardIsInPlay = true;
    info->DateTimeWhenCardPlayingWasStarted = countdown::NowLocal();
    StartCountdownRoutine();
}

// The start moment must be renewed here, since PauseTimer has already taken the time before it off
// the stored time.
void CardPlayTimer::ResumeTimer() {
    auto info = CardPlayedInfo();
    if (!info) return;
    info->CardTimerIsRunning = true;
    info->DateTimeWhenCardPlayingWasStarted = countdown::NowLocal();
    StartCountdownRoutine();
}

// Leaves the record alone, so time spent away counts as played: 90 s left and 40 s away resume at
// 50 s.
void CardPlayTimer::ResumeTimerAfterAppWentToSleep() {
    StartCountdownRoutine();
}

void CardPlayTimer::PauseTimer() {
    auto info = CardPlayedInfo();
    if (!info) return;
    // Dropping the flag is what stops the routine, at its next CountdownStep.
    info->CardTimerIsRunning = false;
    auto left = countdown::Left(info->InitialCardPlayTime, info->DateTimeWhenCardPlayingWasStarted,
                                countdown::NowLocal());
    info->InitialCardPlayTime = countdown::StoredOnPause(left);
}

void CardPlayTimer::RefreshDisplayedTime() {
    auto info = CardPlayedInfo();
    if (!info) return;
    auto initial = info->InitialCardPlayTime;
    auto shown =
        countdown::FromMinutesSeconds(countdown::MinutesPart(initial), countdown::SecondsPart(initial)) -
        std::chrono::seconds(1);
    // A stored time of one second or less has nothing left to show, so the card ends here without
    // a routine.
    if (shown <= model::TimeSpan::zero()) {
        Show(countdown::Label(0, 0));
        TimerHasRunOut();
        return;
    }
    Show(countdown::Label(shown));
}

// Uses the rest noted by the last CountdownStep and clears it, so call it once per card. A 120 s
// card with 45 s left gives 76 s.
model::TimeSpan CardPlayTimer::GetAmountOfTimeCardWasPlayed() {
    model::TimeSpan playTime{};
    if (auto info = CardPlayedInfo())
        if (auto card = info->CardModel())
            if (auto span = card->Playtime()) playTime = *span;
    auto played = playTime - cardPlayedDurationLeft + std::chrono::seconds(1);
    cardPlayedDurationLeft = model::TimeSpan::zero();
    return played;
}

void CardPlayTimer::TimerRunOut() {
    TimerHasRunOut();
}

bool CardPlayTimer::CountdownStep() {
    auto info = CardPlayedInfo();
    if (!info || !info->CardTimerIsRunning) return false;
    auto left = countdown::Left(info->InitialCardPlayTime, info->DateTimeWhenCardPlayingWasStarted,
                                countdown::NowLocal());
    cardPlayedDurationLeft = left;
    if (left > model::TimeSpan::zero()) {
        Show(countdown::Label(left));
        return true;
    }
    Show(countdown::Label(0, 0));
    // Cleared before the event, so a listener that asks for the played time does not see a
    // negative rest.
    cardPlayedDurationLeft = model::TimeSpan::zero();
    TimerHasRunOut();
    return false;
}

engine::Routine CardPlayTimer::Countdown() {
    while (CountdownStep()) co_yield 0.f;
}

void CardPlayTimer::StartCountdownRoutine() {
    engine::Timing::Instance().RunRoutine(Countdown(), engine::Segment::SlowUpdate, this);
}

}  // namespace kelvara::card_play
