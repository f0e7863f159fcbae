#pragma once
// CardPlayTimer: the countdown of the card in play. The time left is always computed from the
// wall clock and the start time kept in the card-in-play record, so it keeps running while the
// app is in the background or the screen is not shown.
#include <functional>
#include <memory>
#include <string>

#include "core/base_behaviour.h"
#include "engine/scene/handle.h"
#include "engine/services/event.h"
#include "engine/time/timing.h"
#include "model/card_played_info_model.h"
#include "model/record_types.h"

namespace engine {
class Text;
}

namespace kelvara::card_play {

// The countdown arithmetic, apart from the component so that it can be checked on its own.
namespace countdown {
// The wall clock's local time at the record's resolution.
model::DateTime NowLocal();
// Time left of a countdown started at `startedAt` with `initial` left then.
model::TimeSpan Left(model::TimeSpan initial, model::DateTime startedAt, model::DateTime now);
// The minutes and seconds parts (0 to 59 each, whole units toward zero) of a span.
int MinutesPart(model::TimeSpan span);
int SecondsPart(model::TimeSpan span);
model::TimeSpan FromMinutesSeconds(int minutes, int seconds);
// What a pause stores: the whole seconds left plus one, so the next refresh (which takes one
// second off) shows the second the countdown was in.
model::TimeSpan StoredOnPause(model::TimeSpan left);
// "- 01:30".
std::string Label(int minutes, int seconds);
std::string Label(model::TimeSpan span);
}  // namespace countdown

class CardPlayTimer : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.CardPlayTimer";

    CardPlayTimer();

    engine::Event<> TimerHasRunOut;
    model::TimeSpan cardPlayedDurationLeft{};

    engine::Text* TxtFieldForDisplayingTime() const { return text_.Get(); }
    void SetTxtFieldForDisplayingTime(engine::Text* text);

    // Where the card-in-play record comes from (by default the game data of the context).
    void SetCardPlayedInfoSource(std::function<std::shared_ptr<model::CardPlayedInfoModel>()> source) {
        source_ = std::move(source);
    }
    std::shared_ptr<model::CardPlayedInfoModel> CardPlayedInfo() const;

    void SetTimerTo(int minutes, int seconds);
    void StartTimer();
    void ResumeTimer();
    void ResumeTimerAfterAppWentToSleep();
    void PauseTimer();
    void RefreshDisplayedTime();
    model::TimeSpan GetAmountOfTimeCardWasPlayed();
    void TimerRunOut();

    // One step of the countdown; false when the routine should end.
    bool CountdownStep();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void StartCountdownRoutine();
    engine::Routine Countdown();
    void Show(const std::string& label);

    engine::Handle<engine::Text> text_;
    std::function<std::shared_ptr<model::CardPlayedInfoModel>()> source_;
};

}  // namespace kelvara::card_play
