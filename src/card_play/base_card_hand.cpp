/*
 * Keeps a hand of card objects laid out along one scroll position and turns drags, swipes and
 * clicks on them into scrolling. Handlers wired in Activate end in MoveTo, directly or through
 * TweenToIndex; MoveTo clamps the position, hides cards that left the visible window, places the
 * others and sorts their drawing order. The top card is not stored but computed from
 * currentPosition, so it can change with each scroll step, insertion or removal. Inserting or
 * taking out a card changes only the bookkeeping, so the layout follows at the next MoveTo.
 */
#include "card_play/base_card_hand.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "card_play/card_hand_item.h"
#include "card_play/hand_services.h"
#include "core/utility.h"
#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"

namespace kelvara::card_play {

BaseCardHand::BaseCardHand() {
    TopCardChanged.Add([](std::shared_ptr<model::CardState>) {});
    CardsSorted.Add([] {});
}

BaseCardHand::~BaseCardHand() = default;

void BaseCardHand::LoadFields(const engine::Fields& fields) {
    // The current value is passed as the fallback, so a field absent from the data keeps the
    // member's initial value.
    easeTime = fields.GetFloat("easeTime", easeTime);
    isInteractable = fields.GetBool("isInteractable", isInteractable);
    cardTemplate = fields.GetString("cardTemplate", cardTemplate);
}

CardHandItem* BaseCardHand::CurrentTopCard() const {
    return GetCardByIndexOnHand(GetTopCardIndex());
}

int BaseCardHand::GetTopCardIndex() const {
    return hand_layout::TopCardIndex(currentPosition, CardCount(), CurrentOffset().x);
}

// Null means either an index outside the hand or a slot whose card object is gone, so callers test
// the result even for a valid index.
CardHandItem* BaseCardHand::GetCardByIndexOnHand(int index) const {
    if (cards.empty() || index < 0 || index >= CardCount()) return nullptr;
    return cards[static_cast<size_t>(index)].Get();
}

int BaseCardHand::GetIndexOfCardHandItem(const CardHandItem* card) const {
    if (!card) return -1;
    // The card's own index is believed only if that slot really holds it; the range test comes
    // first because a card taken out carries -1. Otherwise the hand is searched, and -1 means the
    // card is not in it.
    if (card->indexInHand >= 0 && card->indexInHand < CardCount() &&
        cards[static_cast<size_t>(card->indexInHand)].Get() == card)
        return card->indexInHand;
    for (size_t i = 0; i < cards.size(); ++i)
        if (cards[i].Get() == card) return static_cast<int>(i);
    return -1;
}

// Restores the rule that indexInHand equals the slot in cards. Callers pass the first slot that
// shifted: after taking slot 2 out of five, the former cards 3 and 4 become 2 and 3, and the
// earlier ones need no change.
void BaseCardHand::Reindex(int from) {
    for (size_t i = static_cast<size_t>(std::max(0, from)); i < cards.size(); ++i)
        if (auto* c = cards[i].Get()) c->indexInHand = static_cast<int>(i);
}

void BaseCardHand::RecordTopCard() {
    previousTopCard = engine::Handle<CardHandItem>(CurrentTopCard());
}

void BaseCardHand::Activate(int startIndex) {
    RecordTopCard();
    // A duration of 0 places the cards before this call returns, with no tween.
    TweenToIndex(startIndex, 0);
    for (auto& h : cards)
        if (auto* c = h.Get()) WireCard(*c);
    // Dropping the earlier subscription first keeps repeated activation from sorting the children
    // several times per event.
    if (topChangedListener_) TopCardChanged.Remove(topChangedListener_);
    topChangedListener_ =
        TopCardChanged.Add([this](std::shared_ptr<model::CardState> s) { OnTopCardChanged(s); });
}

void BaseCardHand::WireCard(CardHandItem& card) {
    // Clearing each event before adding makes it harmless to wire a card twice. It also removes
    // handlers that others put on these four events, so those must be added after this call.
    card.MovingCardInDeckAction.RemoveAll();
    card.MovingCardInDeckAction.Add([this](float x) { OnMovingCardInDeck(x); });
    card.CardClickedAction.RemoveAll();
    card.CardClickedAction.Add([this](CardHandItem* c) { OnCardClicked(c); });
    card.HorizontalSwipeAction.RemoveAll();
    card.HorizontalSwipeAction.Add([this](float dir) { OnCardSwiped(dir); });
    card.CardEndDragAction.RemoveAll();
    card.CardEndDragAction.Add([this] { OnCardEndDrag(); });
}

void BaseCardHand::Deactivate() {
    for (auto& h : cards)
        if (auto* c = h.Get()) engine::Destroy(&c->gameObject());
    // Anything else parented here (a card in its deal animation) goes too.
    for (auto& child : CachedSceneObject().children())
        if (!child->IsDestroying()) engine::Destroy(child.get());
    if (topChangedListener_) TopCardChanged.Remove(topChangedListener_);
    // Zero stands for "no listener", which is what Activate tests.
    topChangedListener_ = 0;
    cards.clear();
    shown_.clear();
}

// Reuses the card objects by position and creates or destroys only the difference: with five
// objects and three states, the first three get new states and the last two go. Nothing is moved
// here; the layout follows at the next MoveTo.
void BaseCardHand::LoadCards(const model::CardStateList& cardHand) {
    for (size_t i = 0; i < cardHand.size(); ++i) {
        CardHandItem* item = i < cards.size() ? cards[i].Get() : nullptr;
        if (!item) {
            item = CreateCard(std::nullopt);
            if (!item) continue;
            if (i < cards.size())
                cards[i] = engine::Handle<CardHandItem>(item);
            else
                cards.emplace_back(item);
        }
        item->indexInHand = static_cast<int>(i);
        item->SetCardState(cardHand[i]);  // refreshes the face
    }
    while (cards.size() > cardHand.size()) {
        if (auto* c = cards.back().Get()) {
            // Taken off shown_ before it is destroyed, so the list keeps no entry for a dead card.
            SetShown(*c, false);
            engine::Destroy(&c->gameObject());
        }
        cards.pop_back();
    }
}

CardHandItem* BaseCardHand::CreateCard(std::optional<engine::Vector3> worldPosition) {
    engine::SceneObject* object = core::Utility::LoadTemplate(cardTemplate, {}, &CachedSceneObject());
    if (!object) return nullptr;
    object->SetName("cardHandItem_" + std::to_string(cards.size()));
    auto* card = object->GetComponent<CardHandItem>();
    if (!card) {
        engine::Log::Error("Card template " + cardTemplate + " has no CardHandItem");
        engine::Destroy(object);
        return nullptr;
    }
    // Runs before the card is positioned, scaled or entered in cards, so the callback cannot yet
    // find it through its index.
    if (onCardCreated) onCardCreated(*card);
    // A card on the move is drawn from one texture of its face.
    if (!object->GetComponent<engine::CachedGroup>()) object->AddComponent<engine::CachedGroup>();
    if (worldPosition) object->transform().SetPosition(*worldPosition);
    object->transform().SetLocalScale({kCardScale, kCardScale, kCardScale});
    // Listed as shown from the start, so that the next MoveTo hides it if its index falls outside
    // the window.
    shown_.emplace_back(card);
    return card;
}

CardHandItem* BaseCardHand::InsertCard(std::optional<engine::Vector3> worldPosition,
                                       std::optional<int> insertionIndex) {
    // Without an index the card goes in at the top card's slot, pushing that card one further.
    int index = insertionIndex.value_or(GetTopCardIndex());
    // CardCount() itself is allowed and means append: in a hand of four, a request for 9 becomes
    // 4.
    index = std::clamp(index, 0, CardCount());
    // Created before cards is touched, so a failed template leaves the order and the indexes as
    // they were.
    CardHandItem* card = CreateCard(worldPosition);
    if (!card) return nullptr;
    cards.insert(cards.begin() + index, engine::Handle<CardHandItem>(card));
    Reindex(index);
    return card;
}

// Removes the card from the hand without destroying it; the caller gets the handle. The object
// stays a child of this hand until it is reparented, and Deactivate would destroy it along with
// the other children.
engine::Handle<CardHandItem> BaseCardHand::TakeOut(int index) {
    if (index < 0 || index >= CardCount()) return {};
    engine::Handle<CardHandItem> card = cards[static_cast<size_t>(index)];
    cards.erase(cards.begin() + index);
    Reindex(index);
    if (card) {
        card->indexInHand = -1;
        // Left in shown_, the card would be hidden by the next MoveTo, because -1 is in no window.
        shown_.erase(std::remove(shown_.begin(), shown_.end(), card), shown_.end());
    }
    return card;
}

void BaseCardHand::DrawCard(std::shared_ptr<model::CardState> inputCard) {
    CardHandItem* card = InsertCard(engine::Vector3{800, 2002, 0});
    if (!card) return;
    card->transform().SetLocalRotation(300);
    card->SetCardState(std::move(inputCard));
    HandContextServices().PlaySound("newcard");
    engine::Handle<CardHandItem> h(card);
    auto seq = engine::Sequence::Create();
    seq.Append(engine::TweenPosition(card->transform(), CachedTransform().position(), 1.5f));
    // Joined, so it turns while it travels. Going from 300 to 360 is a turn of 60 degrees; 360
    // faces the same way as 0, so the reset at the end is not visible.
    seq.Join(engine::TweenRotation(card->transform(), 360, 1.5f));
    seq.AppendCallback([h] {
        if (h) h->transform().SetRotation(0);
    });
    seq.SetLink(&card->gameObject());
}

void BaseCardHand::OnRemoveCard(int removalIndex, bool destroy) {
    engine::Log::Info("<color=blue> ON REMOVE CARD </color>");
    if (!destroy) return;
    // Destroys the object only. Its slot and the other cards' indexes stay; TakeOut is what closes
    // a gap.
    if (auto* c = GetCardByIndexOnHand(removalIndex)) engine::Destroy(&c->gameObject());
}

void BaseCardHand::SetInteractableStateOfCards(bool interactable) {
    for (auto& h : cards)
        if (auto* c = h.Get()) c->SetCatchesTouches(interactable);
}

void BaseCardHand::SetInteractableStateOfCardsByVisibility() {
    for (auto& h : cards)
        if (auto* c = h.Get()) c->SetCatchesTouches(!c->IsHidden());
}

// Keeps shown_ in step with the cards' visibility, each card listed at most once. Show or hide
// cards of the hand through this method, since MoveTo and SortChildren look for visible cards in
// that list.
void BaseCardHand::SetShown(CardHandItem& card, bool shown) {
    engine::Handle<CardHandItem> h(&card);
    auto it = std::find(shown_.begin(), shown_.end(), h);
    if (shown) {
        card.Show();
        if (it == shown_.end()) shown_.push_back(h);
    } else {
        card.Hide();
        if (it != shown_.end()) shown_.erase(it);
    }
}

// The two arguments are simply added, then clamped: a drag passes its step and the current
// position, so 30 at 120 asks for 150, while a tween passes the full position and 0.
void BaseCardHand::MoveTo(float delta, float position) {
    const engine::Vector2 off = CurrentOffset();
    const int n = CardCount();
    const float p = hand_layout::ClampScrollPosition(delta + position, n, off.x);
    // Stored before the cards are placed, because SortChildren finds the top card from it.
    currentPosition = p;
    const hand_layout::IndexRange window = hand_layout::VisibleIndexRange(p, n, off.x);
    // Cards shown before that have left the window are hidden where they stand.
    for (size_t k = shown_.size(); k-- > 0;) {
        // Walking from the back lets this entry be erased, here or inside SetShown, without
        // skipping one still to be visited.
        CardHandItem* c = shown_[k].Get();
        if (!c) {
            shown_.erase(shown_.begin() + static_cast<long>(k));
            continue;
        }
        if (!window.Contains(c->indexInHand)) SetShown(*c, false);
    }
    // The indexes go into cards unchecked, so the window must lie within the hand and be empty for
    // an empty hand.
    for (int i = window.last; i >= window.first; --i) {
        CardHandItem* c = cards[static_cast<size_t>(i)].Get();
        if (!c) continue;
        const float x = hand_layout::SlotX(p, i, off.x);
        // Being in the window is not enough: the slot's actual x decides whether the card is
        // shown.
        if (hand_layout::IsInVisibleSlots(x, off.x)) {
            if (c->IsHidden()) SetShown(*c, true);
            SetPosition(*c, x);
        } else if (!c->IsHidden()) {
            SetShown(*c, false);
        }
    }
    // Must follow the placing, since the order is read from the new x positions.
    SortChildren();
}

void BaseCardHand::SetPosition(CardHandItem& card, float x) {
    const auto slot = hand_layout::PlaceInSlot(x, CardCount(), CurrentOffset(), CurrentAngle());
    card.transform().SetLocalPosition(slot.localPosition);
    card.transform().SetLocalRotation(slot.localRotation);
}

void BaseCardHand::SortChildren() {
    if (cards.empty()) return;
    std::vector<CardHandItem*> order;
    order.reserve(shown_.size());
    for (auto& h : shown_)
        if (auto* c = h.Get(); c && !c->IsHidden() && c->indexInHand >= 0) order.push_back(c);
    // Farthest from the centre first, so nearer cards are drawn over it: x values of 100, -300 and
    // 0 become -300, 100, 0. Equal distances keep their order in shown_.
    std::stable_sort(order.begin(), order.end(), [](CardHandItem* l, CardHandItem* r) {
        return std::fabs(l->transform().localPosition().x) > std::fabs(r->transform().localPosition().x);
    });
    // Hidden cards are not drawn, so the shown ones take the last drawing positions (in
    // order, the top card in front): the same picture as giving them the first positions,
    // without moving every hidden card along the children list.
    CardHandItem* top = CurrentTopCard();
    if (top && !top->IsHidden()) {
        order.erase(std::remove(order.begin(), order.end(), top), order.end());
        order.push_back(top);
    }
    // Moving a child costs a search of the whole list; most steps keep the order, so the
    // cards are moved only when the tail of the children differs from it.
    engine::SceneObject& self = CachedSceneObject();
    const int count = self.childCount();
    const int k = static_cast<int>(order.size());
    // With more cards than children, count - k would be negative, so the comparison is skipped.
    bool inPlace = k <= count;
    for (int j = 0; inPlace && j < k; ++j)
        inPlace = self.GetChild(count - k + j) == &order[static_cast<size_t>(j)]->gameObject();
    // Sending each card to the end in turn leaves the tail in exactly this order.
    if (!inPlace)
        for (CardHandItem* c : order) c->gameObject().SetAsLastSibling();
    if (top && top->IsHidden()) top->gameObject().SetAsLastSibling();
    // Raised on each pass, even when no child moved, so listeners run at every step of a scroll.
    // An empty hand returns earlier and raises nothing.
    CardsSorted.Invoke();
}

void BaseCardHand::TweenToIndex(int index, float duration) {
    const float target = hand_layout::PositionOfIndex(index, CurrentOffset().x);
    if (duration <= 0) {
        currentPosition = target;
        MoveTo(currentPosition, 0);
        return;
    }
    // The callbacks hold a handle instead of this, so a step that runs after the hand is gone does
    // nothing.
    engine::Handle<BaseCardHand> self(this);
    tweenToIndex = engine::To<float>([self] { return self ? self->currentPosition : 0.0f; },
                                     [self](float v) {
                                         if (self) self->currentPosition = v;
                                     },
                                     target, duration);
    tweenToIndex.SetLink(&CachedSceneObject());
    // The setter only stores the value; this is where the cards follow it and the position is
    // clamped.
    tweenToIndex.OnUpdate([self] {
        if (self) self->MoveTo(self->currentPosition, 0);
    });
}

void BaseCardHand::Snap() {
    TweenToIndex(GetTopCardIndex(), easeTime);
}

void BaseCardHand::OnMovingCardInDeck(float x) {
    if (!isInteractable || IsDraggingDisabled()) return;
    CardHandItem* top = CurrentTopCard();
    // Compared before this step moves the hand, so a change of top card caused by one step is
    // announced on the next. Listeners must accept a null state.
    if (top != previousTopCard.Get()) {
        previousTopCard = engine::Handle<CardHandItem>(top);
        TopCardChanged.Invoke(top ? top->CardState() : nullptr);
    }
    OnDefaultDrag(x);
}

void BaseCardHand::OnDefaultDrag(float x) {
    MoveTo(x, currentPosition);
}

void BaseCardHand::OnCardEndDrag() {
    // Done before the checks below, so hidden cards stop catching touches even when the hand may
    // not scroll.
    SetInteractableStateOfCardsByVisibility();
    if (!isInteractable || IsDraggingDisabled()) return;
    // Suppresses a single snap: the flag is cleared as it is used, and the next drag settles
    // normally.
    if (disableSnapping_) {
        disableSnapping_ = false;
        return;
    }
    Snap();
}

void BaseCardHand::OnBeginDrag(engine::PointerEventData&) {
    // Sets the card that OnMovingCardInDeck compares against during the drag.
    if (isInteractable) RecordTopCard();
}

void BaseCardHand::OnTopCardChanged(std::shared_ptr<model::CardState>) {
    SortChildren();
}

void BaseCardHand::OnCardClicked(CardHandItem* card) {
    if (!isInteractable) return;
    engine::Log::Info("<color=red>On Card Clicked </color>");
    RecordTopCard();
    CardHandItem* top = CurrentTopCard();
    TopCardChanged.Invoke(top ? top->CardState() : nullptr);
    // Scrolls the clicked card to the top. Unlike dragging, a click is not stopped by
    // IsDraggingDisabled.
    TweenToIndex(GetIndexOfCardHandItem(card), easeTime);
}

void BaseCardHand::OnCardSwiped(float dir) {
    if (!isInteractable) {
        engine::Log::Info("<color=red> CARD IS NOT INTERACTIBLE ON SWIPE! </color>");
        return;
    }
    const int target = hand_layout::SwipeTarget(GetTopCardIndex(), dir, CardCount());
    // A negative target means there is no card to go to, so the swipe ends like an ordinary drag
    // and the hand settles on its present top card.
    if (target < 0) {
        OnCardEndDrag();
        return;
    }
    RecordTopCard();
    CardHandItem* top = CurrentTopCard();
    TopCardChanged.Invoke(top ? top->CardState() : nullptr);
    TweenToIndex(target, easeTime);
}

}  // namespace kelvara::card_play
