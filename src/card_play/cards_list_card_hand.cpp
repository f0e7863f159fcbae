/*
 * Loads the fan's spacing, tilt and drag switch from scene fields and adds a sound to the base
 * hand's reaction to a new top card.
 */
#include "card_play/cards_list_card_hand.h"

#include "card_play/hand_services.h"
#include "engine/scene/fields.h"

namespace kelvara::card_play {

void CardsListCardHand::LoadFields(const engine::Fields& fields) {
    BaseCardHand::LoadFields(fields);
    // The member itself is the fallback, so an absent field keeps its default.
    m_offset = fields.GetVector2("m_offset", m_offset);
    m_angle = fields.GetFloat("m_angle", m_angle);
    draggingDisabled = fields.GetBool("IsDraggingDisabled", draggingDisabled);
}

void CardsListCardHand::OnTopCardChanged(std::shared_ptr<model::CardState> state) {
    BaseCardHand::OnTopCardChanged(std::move(state));
    HandContextServices().PlaySound("scrollcards");
}

}  // namespace kelvara::card_play
