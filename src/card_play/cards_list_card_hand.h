#pragma once
// CardsListCardHand: the fan of the card-list screen. A plain fan with its own spacing and tilt;
// every change of the top card plays the scrolling sound.
#include "card_play/base_card_hand.h"

namespace kelvara::card_play {

class CardsListCardHand : public BaseCardHand {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.CardsListCardHand";

    engine::Vector2 m_offset{475, -17};
    float m_angle = 3;
    bool draggingDisabled = false;

    engine::Vector2 CurrentOffset() const override { return m_offset; }
    float CurrentAngle() const override { return m_angle; }
    bool IsDraggingDisabled() const override { return draggingDisabled; }
    void OnTopCardChanged(std::shared_ptr<model::CardState> state) override;

    void LoadFields(const engine::Fields& fields) override;
};

}  // namespace kelvara::card_play
