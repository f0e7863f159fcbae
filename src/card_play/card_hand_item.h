#pragma once
// CardHandItem: one card of a hand. A card face that turns the pointer's drag, tap and double
// tap into hand operations: a sideways drag scrolls the fan, an upward drag moves the card
// itself, a flick in the detail view plays it, a tap brings it to the top or opens the detail
// view, a double tap in the detail view turns it over.
#include <memory>

#include "card_play/base_card.h"
#include "card_play/hand_layout.h"
#include "card_play/hand_state.h"
#include "engine/input/event_system.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/services/event.h"

namespace engine {
class CanvasGroup;
}

namespace kelvara::card_play {

class CardHandWithDetailView;

class CardHandItem : public BaseCard,
                     public engine::IPointerDownHandler,
                     public engine::IPointerClickHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.CardHandItem";
    using CardItemState = card_play::CardItemState;

    CardHandItem();
    ~CardHandItem() override;

    engine::Event<> CardDragStartAction;
    engine::Event<> CardEndDragAction;
    engine::Event<CardHandItem*> CardClickedAction;
    engine::Event<float> MovingCardInDeckAction;
    engine::Event<CardHandItem*, float> MovingCardFreeAction;
    engine::Event<float> VerticalSwipeAction;
    engine::Event<float> HorizontalSwipeAction;

    // The hand this card belongs to (its parent's), found when first needed.
    CardHandWithDetailView* handDetailedView();
    // The hand view's state contract, through the hand; none outside a hand screen.
    HandStateHost* handView();

    engine::Handle<engine::SceneObject> flipIcon;
    // The card's localized back side is not empty.
    bool isFlippable() const;

    hand_layout::DoubleTap doubleTap;
    double doubleTapThreshold = 1.1;

    engine::Vector2 beginPos;
    CardItemState State = CardItemState::NONE;
    engine::Vector3 CurrentTouchPosition;
    bool IsHidden() const { return isHidden_; }

    // Opacity 1 and touches on; Hide: opacity 0, no touches, and the object leaves the frame
    // so a long hand costs no more per frame than a short one.
    void Show();
    void Hide();
    // Whether the card catches touches (its opacity group's raycast blocking).
    void SetCatchesTouches(bool value);
    bool CatchesTouches() const;

    // Where the card stands in its hand's list; kept by the hand.
    int indexInHand = -1;

    // Shows the pop-up of the help button (no flow uses it).
    void TutorialButtonHandler();

    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

    // Reacts to the hand view's state: the resting height follows the mode's anchor.
    void OnHandStateChanged(HandState state);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::CanvasGroup& Group();
    HandState CurrentHandState();
    engine::Vector2 CanvasSize() const;

    engine::Handle<CardHandWithDetailView> hand_;
    engine::Handle<engine::CanvasGroup> group_;
    bool isHidden_ = false;
    // The host and handler id of the HandStateChanged subscription.
    engine::Handle<HandStateHost> listenedHost_;
    int listenId_ = 0;
};

}  // namespace kelvara::card_play
