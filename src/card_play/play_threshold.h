#pragma once
// A height limit for a card: reports the card when its world height passes the value, from
// above or from below as set.
#include "engine/services/event.h"

namespace kelvara::card_play {

class CardHandItem;

class PlayThreshold {
public:
    bool CheckAbove = false;
    float Value = 0;

    engine::Event<CardHandItem*> WhileCheckAboveSetAndThresholdTriggered;
    engine::Event<CardHandItem*> WhileCheckAboveNotSetAndThresholdTriggered;

    PlayThreshold();
    // Whether the card's world height passes the value; raises the matching event when so.
    bool CheckForHit(CardHandItem* card);
    // The same comparison on a height.
    bool IsHit(float worldHeight) const { return CheckAbove ? worldHeight > Value : worldHeight < Value; }
};

}  // namespace kelvara::card_play
