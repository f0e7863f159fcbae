/*
 * Moves a fan of cards between a small default layout and an enlarged detail layout, and plays,
 * discards and deals cards. Tapping the top card or dragging a card past an anchor starts a
 * transition: the hand state changes first, the cards are locked, the scroll position is converted
 * to the new spacing, and a tween sequence ends in callbacks that close the transition.
 * Transitions and discards share one sequence, so starting one finishes the one before; a dealt
 * card flies in on a second sequence.
 */
#include "card_play/card_hand_with_detail_view.h"

#include <cmath>

#include "card_play/card_hand_item.h"
#include "card_play/hand_services.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/tween/tween_shortcuts.h"
#include "model/game_state_model.h"

namespace kelvara::card_play {

namespace {
engine::Tween Eased(engine::Tween t) {
    t.SetEase(engine::TweenEase::OutCubic);
    return t;
}
}  // namespace

CardHandWithDetailView::CardHandWithDetailView() {
    DetailViewStartedActivate.Add([] {});
    DetailViewFinishedActivate.Add([] {});
    ReturnToDefaultViewStartedActivate.Add([] {});
    ReturnToDefaultViewFinishedActivate.Add([] {});
    CardStartDrag.Add([] {});
    CardStopDrag.Add([] {});
}

void CardHandWithDetailView::LoadFields(const engine::Fields& fields) {
    BaseCardHand::LoadFields(fields);
    detailedOffset = fields.GetVector2("detailedOffset", detailedOffset);
    defaultOffset = fields.GetVector2("defaultOffset", defaultOffset);
    detailedAngle = fields.GetFloat("detailedAngle", detailedAngle);
    defaultAngle = fields.GetFloat("defaultAngle", defaultAngle);
}

// A transition already counts as the mode it leads to, so a layout step taken while the tweens run
// aims at the same offsets as they do.
engine::Vector2 CardHandWithDetailView::CurrentOffset() const {
    const HandState s = CurrentHandState();
    return s == HandState::DETAILED_VIEW || s == HandState::TRANSITION_TO_DETAILED_VIEW ? detailedOffset
                                                                                        : defaultOffset;
}

float CardHandWithDetailView::CurrentAngle() const {
    const HandState s = CurrentHandState();
    return s == HandState::DETAILED_VIEW || s == HandState::TRANSITION_TO_DETAILED_VIEW ? detailedAngle
                                                                                        : defaultAngle;
}

void CardHandWithDetailView::SetState(HandState state) {
    if (handView) handView->SetState(state);
}

// Looks under the hand's parent. A missing anchor gives an empty handle, which the users of the
// anchors test: the hand then stays where it is, or that drag gesture is off.
void CardHandWithDetailView::FindAnchors() {
    engine::SceneObject* parent = CachedSceneObject().parent();
    auto find = [parent](const char* path) {
        engine::SceneObject* o = parent ? parent->Find(path) : nullptr;
        return o ? o->handle() : engine::Handle<engine::SceneObject>();
    };
    detailViewAnchor = find("Anchors/CardHandDetailViewAnchor");
    defaultViewAnchor = find("Anchors/CardHandDefaultAnchor");
    goToDetailViewAnchor = find("Anchors/GoToDetailViewAnchor");
    goToDefaultViewAnchor = find("Anchors/GoToDefaultViewAnchor");
}

void CardHandWithDetailView::WireCard(CardHandItem& card) {
    BaseCardHand::WireCard(card);
}

void CardHandWithDetailView::Activate(int startIndex) {
    FindAnchors();
    if (defaultViewAnchor) CachedTransform().SetPosition(defaultViewAnchor->transform().position());
    BaseCardHand::Activate(startIndex);
    for (auto& h : cards)
        if (auto* c = h.Get())
            c->MovingCardFreeAction.Add([this](CardHandItem* card, float y) { OnMovingCardFree(card, y); });
    ReturnToDefaultView();
}

void CardHandWithDetailView::Deactivate() {
    // Cleared before the sequence is completed, so the return's 0.2 s callback finds no transition
    // to finish if it still runs.
    isDetailViewActive = false;
    isInTransitionToDefaultView = false;
    isInTransitionToDetailView = false;
    SetState(HandState::DEFAULT_VIEW);
    sequence.Complete(false);
    if (onDeactivated) onDeactivated();
    BaseCardHand::Deactivate();
}

void CardHandWithDetailView::LoadCards(const model::CardStateList& cardHand) {
    // The card dealt by the last card action is already part of the loaded hand: taking it
    // here keeps the return to the default view from dealing it a second time.
    if (auto* state = HandContextServices().gameState) waitingDealtCard_ = state->DealtCard();
    BaseCardHand::LoadCards(cardHand);
    waitingDealtCard_.reset();
}

void CardHandWithDetailView::OnTopCardChanged(std::shared_ptr<model::CardState>) {
    SortChildren();
}

void CardHandWithDetailView::OnDefaultDrag(float x) {
    const HandState s = CurrentHandState();
    if (s == HandState::DEFAULT_VIEW || s == HandState::DETAILED_VIEW) BaseCardHand::OnDefaultDrag(x);
}

void CardHandWithDetailView::OnCardClicked(CardHandItem* card) {
    if (!isInteractable || !card) return;
    if (card == CurrentTopCard()) {
        ActivateDetailView(card);
        return;
    }
    RecordTopCard();
    // Raised with the tapped card at once, before the scroll has brought it to the centre.
    TopCardChanged.Invoke(card->CardState());
    TweenToIndex(GetIndexOfCardHandItem(card), easeTime);
}

void CardHandWithDetailView::OnMovingCardFree(CardHandItem* card, float y) {
    const HandState s = CurrentHandState();
    // Passing an anchor counts, reaching it exactly does not.
    if (s == HandState::DEFAULT_VIEW && goToDetailViewAnchor &&
        y > goToDetailViewAnchor->transform().position().y)
        ActivateDetailView(card);
    else if (s == HandState::DETAILED_VIEW && goToDefaultViewAnchor &&
             y < goToDefaultViewAnchor->transform().position().y)
        ReturnToDefaultView(card);
}

void CardHandWithDetailView::ActivateDetailView(CardHandItem* card) {
    if (CurrentHandState() != HandState::DEFAULT_VIEW) return;
    engine::Handle<CardHandItem> given(card);
    // Set before anything else, so the drag steps that keep coming are turned away by the check
    // above instead of starting a second transition.
    SetState(HandState::TRANSITION_TO_DETAILED_VIEW);
    HandContextServices().PlaySound("magnify");
    SetInteractableStateOfCards(false);
    // The dragged or tapped card goes to the fan's centre before the loop reads positions, so its
    // u is 0 and it opens in the middle slot.
    if (card) card->transform().SetLocalPosition({0, 0, 0});

    DetailViewStartedActivate.Invoke();
    isInTransitionToDetailView = true;
    screens::ViewStackController::Instance()->AddView(this);

    // Both are run to their end before positions are read; a card still flying in would otherwise
    // be taken for one far from the centre.
    sequence.Complete(true);
    newCardSequence.Complete(true);
    sequence = engine::Sequence::Create();
    sequence.SetLink(&CachedSceneObject());

    // The scroll position is a distance, so it is rescaled to keep the same card on top: with x
    // offsets of, say, 100 and 300, position 200 is two slots and becomes 600. A zero offset
    // leaves it unchanged.
    if (defaultOffset.x != 0) currentPosition = currentPosition / defaultOffset.x * detailedOffset.x;
    // Hidden cards are not moved; the next layout step places them when they come into view.
    for (auto& h : ShownCards()) {
        CardHandItem* c = h.Get();
        if (!c) continue;
        // u is the signed distance from the centre in slots. With the same offsets, a card at x
        // -100 has u -1 and goes to x -300, turned by +detailedAngle; its twin at 100 goes to 300
        // with the opposite turn, and fabs gives both the same height.
        const float u = defaultOffset.x != 0 ? c->transform().localPosition().x / defaultOffset.x : 0;
        auto& t = c->transform();
        t.SetLocalScale({kCardScale, kCardScale, kCardScale});
        sequence.Join(Eased(
            engine::TweenLocalPosition(t, {u * detailedOffset.x, std::fabs(u) * detailedOffset.y, 0}, 0.3f)));
        sequence.Join(Eased(engine::TweenLocalRotation(t, -u * detailedAngle, 0.3f)));
        sequence.Join(Eased(engine::TweenScale(t, 1.0f, 0.25f)));
    }
    engine::Vector3 target =
        detailViewAnchor ? detailViewAnchor->transform().position() : CachedTransform().position();
    sequence.Join(engine::TweenPosition(CachedTransform(), target, 0.3f));
    engine::Handle<CardHandWithDetailView> self(this);
    sequence.InsertCallback(0.3f, [self] {
        if (!self) return;
        // Listeners run while the state is still TRANSITION_TO_DETAILED_VIEW and the flag still
        // set, so a ReturnToDefaultView call from one of them is refused.
        self->DetailViewFinishedActivate.Invoke();
        self->isInTransitionToDetailView = false;
        self->isDetailViewActive = true;
        if (auto* top = self->CurrentTopCard()) top->gameObject().SetAsLastSibling();
        self->SetState(HandState::DETAILED_VIEW);
        self->SetInteractableStateOfCards(true);
    });
    // OnEndDrag leaves early during a transition and keeps the drag state, so a card released in
    // that time is reset here.
    sequence.AppendCallback([given] {
        if (given) given->State = CardItemState::NONE;
    });
}

void CardHandWithDetailView::ReturnToDefaultView() {
    ReturnToDefaultView(cards.empty() ? nullptr : CurrentTopCard());
}

void CardHandWithDetailView::ReturnToDefaultView(CardHandItem* card) {
    // Checks the flags, not the hand state: a return is accepted once the opening's 0.3 s callback
    // has run.
    if (isInTransitionToDefaultView || isInTransitionToDetailView || !isDetailViewActive) return;
    engine::Handle<CardHandItem> given(card);
    SetState(HandState::TRANSITION_TO_DEFAULT_VIEW);
    SetInteractableStateOfCards(false);
    ReturnToDefaultViewStartedActivate.Invoke();
    isInTransitionToDefaultView = true;

    if (detailedOffset.x != 0) currentPosition = currentPosition / detailedOffset.x * defaultOffset.x;
    sequence.Complete(true);
    sequence = engine::Sequence::Create();
    sequence.SetLink(&CachedSceneObject());

    for (auto& h : ShownCards()) {
        CardHandItem* c = h.Get();
        if (!c) continue;
        const float u = detailedOffset.x != 0 ? c->transform().localPosition().x / detailedOffset.x : 0;
        auto& t = c->transform();
        sequence.Join(Eased(
            engine::TweenLocalPosition(t, {u * defaultOffset.x, std::fabs(u) * defaultOffset.y, 0}, 0.25f)));
        sequence.Join(Eased(engine::TweenScale(t, kCardScale, 0.2f)));
        sequence.Join(Eased(engine::TweenLocalRotation(t, -u * defaultAngle, 0.3f)));
    }
    engine::Vector3 target =
        defaultViewAnchor ? defaultViewAnchor->transform().position() : CachedTransform().position();
    sequence.Join(engine::TweenPosition(CachedTransform(), target, 0.3f));
    engine::Handle<CardHandWithDetailView> self(this);
    // The return is over when the cards' 0.2 s shrink ends, also for a hand that has just
    // lost its last card (it must not stay in the transition).
    sequence.InsertCallback(0.2f, [self] {
        if (!self || !self->isInTransitionToDefaultView) return;
        self->isDetailViewActive = false;
        self->isInTransitionToDefaultView = false;
        self->SetInteractableStateOfCardsByVisibility();
        // Raised after the flags are cleared, so listeners find the return done, although the
        // hand's slide and the cards' rotation run on to 0.3 s.
        self->ReturnToDefaultViewFinishedActivate.Invoke();
    });
    sequence.AppendCallback([given] {
        if (given) given->State = CardItemState::NONE;
    });
}

void CardHandWithDetailView::PlayCard(CardHandItem* card) {
    if (!card) return;
    // Started but not awaited, so the cards are locked below without waiting for the play to end.
    if (handView) handView->OnCardPlayed(card).Forget();
    SetInteractableStateOfCards(false);
    SetDisableSnapping(true);
}

void CardHandWithDetailView::DiscardCard(int removalIndex) {
    // Taken out of the list first, so the hand no longer counts the card while its object is still
    // falling.
    engine::Handle<CardHandItem> card = TakeOut(removalIndex);
    sequence.Complete(true);
    sequence = engine::Sequence::Create();
    if (!card) return;
    auto& t = card->transform();
    const float screenHeight = CachedSceneObject().scene().screenSize().y;
    sequence.Join(engine::TweenPosition(t, {t.position().x, -2 * screenHeight, 0}, CardReplacementTime));
    sequence.Join(engine::TweenScale(t, 0.0f, CardReplacementTime));
    sequence.AppendCallback([card] {
        if (card) engine::Destroy(&card->gameObject());
    });
}

void CardHandWithDetailView::DrawCard(std::shared_ptr<model::CardState> inputCard) {
    // The index is worked out before the insertion: five cards give 2, an empty hand gives 0.
    CardHandItem* card = InsertCard(engine::Vector3{800, 2002, 0}, CardCount() / 2);
    if (!card) return;
    card->transform().SetLocalRotation(307);
    // Comes before the next line, since WireCard replaces handlers added earlier.
    WireCard(*card);
    card->MovingCardFreeAction.Add([this](CardHandItem* c, float y) { OnMovingCardFree(c, y); });
    card->SetCardState(std::move(inputCard));
    HandContextServices().PlaySound("newcard");

    engine::Handle<CardHandItem> h(card);
    newCardSequence = engine::Sequence::Create();
    newCardSequence.SetLink(&card->gameObject());
    newCardSequence.Join(engine::TweenLocalPosition(card->transform(), {0, 0, 0}, CardReplacementTime));
    // Ends at 360, not 0, so the card turns 53 degrees forward from 307 instead of 307 back; the
    // callback then writes the same angle as 0.
    newCardSequence.Join(engine::TweenLocalRotation(card->transform(), 360, CardReplacementTime));
    newCardSequence.InsertCallback(CardReplacementTime, [h] {
        if (h) h->transform().SetRotation(0);
    });
    newCardSequence.OnUpdate([h] {
        // Repeated on each update, so a sort of the children during the flight cannot leave the
        // new card behind the others.
        if (h) h->gameObject().SetAsLastSibling();
    });
}

}  // namespace kelvara::card_play
