/*
 * Describes a two-state button look: one sprite and one text colour per state, plus the state last
 * set. The form that owns the buttons decides which one is chosen and calls SetState on each.
 */
#pragma once
// FeedbackButtonChoiceSelect: the look of one answer button, chosen (ACTIVE) or not (DEFAULT).
#include <cstdint>
#include <memory>

#include "engine/render/graphic.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace kelvara::card_play {

class FeedbackButtonChoiceSelect : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.FeedbackButtonChoiceSelect";

    // ACTIVE is 0, so a zeroed value would mean chosen; state_ is therefore initialised to DEFAULT
    // explicitly.
    enum class ButtonChoiceState : std::int32_t { ACTIVE = 0, DEFAULT = 1 };

    FeedbackButtonChoiceSelect();

    std::shared_ptr<engine::Sprite> Active;
    std::shared_ptr<engine::Sprite> Inactive;
    engine::Color defaultTextColor;
    engine::Color activeTextColor;

    ButtonChoiceState State() const { return state_; }
    void SetState(ButtonChoiceState value);

    void LoadFields(const engine::Fields& fields) override;

protected:
    void Awake() override;

private:
    ButtonChoiceState state_ = ButtonChoiceState::DEFAULT;
    // Both handles are filled in Awake and may stay empty; SetState skips the missing part.
    engine::Handle<engine::Image> image_;
    engine::Handle<engine::Text> text_;
};

}  // namespace kelvara::card_play
