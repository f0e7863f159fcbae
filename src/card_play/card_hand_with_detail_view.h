#pragma once
// CardHandWithDetailView: the hand of the hand screen. Besides the fan it has a detail mode
// (the fan grows and rises so the top card can be read, played, flipped or discarded), and the
// deal and discard animations. The hand view's state (HandStateHost) is the mode's state.
#include <memory>
#include <string>

#include "card_play/base_card_hand.h"
#include "card_play/hand_state.h"
#include "engine/scene/handle.h"
#include "engine/services/event.h"
#include "engine/tween/tween.h"
#include "screens/view_stack_controller.h"

namespace kelvara::card_play {

class CardHandWithDetailView : public BaseCardHand, public screens::IDetailModeHistoryEntry {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.CardHandWithDetailView";
    static constexpr float CardReplacementTime = 1.5f;

    CardHandWithDetailView();

    engine::Event<> DetailViewStartedActivate;
    engine::Event<> DetailViewFinishedActivate;
    engine::Event<> ReturnToDefaultViewStartedActivate;
    engine::Event<> ReturnToDefaultViewFinishedActivate;
    engine::Event<> CardStartDrag;
    engine::Event<> CardStopDrag;

    // The hand view's state contract; the hand view sets it in its Init.
    engine::Handle<HandStateHost> handView;
    void SetHandView(HandStateHost* host, const std::shared_ptr<const engine::detail::LifeFlag>& life) {
        handView = engine::Handle<HandStateHost>(host, life);
    }
    HandState CurrentHandState() const { return handView ? handView->State() : HandState::DEFAULT_VIEW; }

    engine::Handle<engine::SceneObject> detailViewAnchor;
    engine::Handle<engine::SceneObject> defaultViewAnchor;
    engine::Handle<engine::SceneObject> goToDetailViewAnchor;
    engine::Handle<engine::SceneObject> goToDefaultViewAnchor;

    bool isDetailViewActive = false;
    bool isInTransitionToDefaultView = false;
    bool isInTransitionToDetailView = false;

    engine::Vector2 detailedOffset{520, -10};
    engine::Vector2 defaultOffset{250, -24};
    float detailedAngle = 2;
    float defaultAngle = 6;

    engine::Sequence sequence;
    engine::Sequence newCardSequence;

    engine::Vector2 CurrentOffset() const override;
    float CurrentAngle() const override;
    bool IsDraggingDisabled() const override {
        return isInTransitionToDefaultView || isInTransitionToDetailView;
    }

    void Activate(int startIndex) override;
    void Deactivate() override;
    void DrawCard(std::shared_ptr<model::CardState> inputCard) override;
    void OnTopCardChanged(std::shared_ptr<model::CardState> state) override;
    void OnCardClicked(CardHandItem* card) override;
    void OnDefaultDrag(float x) override;
    void LoadCards(const model::CardStateList& cardHand) override;

    void ActivateDetailView(CardHandItem* card);
    void ReturnToDefaultView(CardHandItem* card);
    void ReturnToDefaultView() override;
    void PlayCard(CardHandItem* card);
    void DiscardCard(int removalIndex);
    void OnMovingCardFree(CardHandItem* card, float y);

    // Detail-mode entry of the back history.
    std::string OwnerViewType() const override { return "HandView"; }

    // Called when the hand is deactivated; the hand view resets its drop area here.
    std::function<void()> onDeactivated;

    void LoadFields(const engine::Fields& fields) override;

protected:
    void WireCard(CardHandItem& card) override;

private:
    void SetState(HandState state);
    void FindAnchors();
    // The card dealt by the last card action, taken while loading; dealt once loading is done.
    std::shared_ptr<model::CardState> waitingDealtCard_;
};

// Registers the hand's components (hands, cards, drop area, hand view) by their full names.
void RegisterCardHandTypes();

}  // namespace kelvara::card_play
