#pragma once
// BaseCardHand: a fan of card objects laid out along a flat arc around a centre slot. One card
// is "on top" (the one nearest the centre); the fan scrolls, snaps to the nearest card and
// draws the cards in depth order. Only cards within four slots of the centre are placed and
// shown, so the cost of a layout step does not grow with the hand.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card_play/hand_layout.h"
#include "core/base_behaviour.h"
#include "engine/input/event_system.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/services/event.h"
#include "engine/tween/tween.h"
#include "model/card_state.h"

namespace kelvara::card_play {

class CardHandItem;

class BaseCardHand : public core::BaseBehaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler {
public:
    static constexpr const char* kCardTemplate = "Prefabs/CardHandItem";
    static constexpr float kCardScale = 0.65f;

    BaseCardHand();
    ~BaseCardHand() override;

    engine::Event<std::shared_ptr<model::CardState>> TopCardChanged;
    engine::Event<> CardsSorted;

    std::vector<engine::Handle<CardHandItem>> cards;
    float currentPosition = 0;
    float easeTime = 0.4f;
    bool isInteractable = true;
    engine::Handle<CardHandItem> previousTopCard;
    engine::Tween tweenToIndex;

    bool DisableSnapping() const { return disableSnapping_; }
    void SetDisableSnapping(bool value) { disableSnapping_ = value; }

    // Supplied by each hand.
    virtual engine::Vector2 CurrentOffset() const = 0;
    virtual float CurrentAngle() const = 0;
    virtual bool IsDraggingDisabled() const = 0;

    virtual void Activate(int startIndex);
    virtual void Deactivate();
    virtual void DrawCard(std::shared_ptr<model::CardState> inputCard);
    virtual void OnRemoveCard(int removalIndex, bool destroy);
    virtual void SetPosition(CardHandItem& card, float x);
    virtual void OnTopCardChanged(std::shared_ptr<model::CardState> state);
    virtual void OnCardClicked(CardHandItem* card);
    virtual void OnCardSwiped(float dir);
    virtual void OnDefaultDrag(float x);

    const std::vector<engine::Handle<CardHandItem>>& Cards() const { return cards; }
    int CardCount() const { return static_cast<int>(cards.size()); }
    CardHandItem* CurrentTopCard() const;
    int GetTopCardIndex() const;
    CardHandItem* GetCardByIndexOnHand(int index) const;
    int GetIndexOfCardHandItem(const CardHandItem* card) const;

    // Reuses the card items in order, creates missing ones, removes the surplus.
    virtual void LoadCards(const model::CardStateList& cardHand);
    // A new card at `insertionIndex` (default: the top index), at `worldPosition` if given.
    CardHandItem* InsertCard(std::optional<engine::Vector3> worldPosition = std::nullopt,
                             std::optional<int> insertionIndex = std::nullopt);

    void SetInteractableStateOfCards(bool interactable);
    void SetInteractableStateOfCardsByVisibility();

    void SortChildren();
    void TweenToIndex(int index, float duration);
    void MoveTo(float delta, float position);
    void Snap();

    void OnMovingCardInDeck(float x);
    void OnCardEndDrag();

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData&) override {}

    // The template card objects are made from; tests may point it elsewhere.
    std::string cardTemplate = kCardTemplate;
    // Called on every new card before it is placed (tests hand in the face's services here).
    std::function<void(CardHandItem&)> onCardCreated;

    // Cards shown now (not hidden): the only ones a layout step looks at besides its window.
    const std::vector<engine::Handle<CardHandItem>>& ShownCards() const { return shown_; }

    void LoadFields(const engine::Fields& fields) override;

protected:
    // Creates one card object (named after the cards before it), scaled to the hand's size.
    CardHandItem* CreateCard(std::optional<engine::Vector3> worldPosition);
    // Hooks the card's drag and tap events to this hand's handlers (replacing earlier ones).
    virtual void WireCard(CardHandItem& card);
    // Takes the card at `index` out of the list (the object stays).
    engine::Handle<CardHandItem> TakeOut(int index);
    void Reindex(int from = 0);
    void RecordTopCard();
    void SetShown(CardHandItem& card, bool shown);

    bool disableSnapping_ = false;
    int topChangedListener_ = 0;

private:
    friend class CardHandItem;
    std::vector<engine::Handle<CardHandItem>> shown_;
};

}  // namespace kelvara::card_play
