/*
 * Registers the card hand's components with the engine's type registry, each under its class's own
 * kFullTypeName, so that they can be found by that name once RegisterCardHandTypes has run.
 */
#include "card_play/card_hand_item.h"
#include "card_play/card_hand_with_detail_view.h"
#include "card_play/cards_list_card_hand.h"
#include "card_play/drop_area.h"
#include "engine/scene/type_registry.h"

namespace kelvara::card_play {

void RegisterCardHandTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterComponent<CardHandItem>(CardHandItem::kFullTypeName);
    r.RegisterComponent<CardHandWithDetailView>(CardHandWithDetailView::kFullTypeName);
    r.RegisterComponent<CardsListCardHand>(CardsListCardHand::kFullTypeName);
    r.RegisterComponent<DropArea>(DropArea::kFullTypeName);
}

}  // namespace kelvara::card_play
