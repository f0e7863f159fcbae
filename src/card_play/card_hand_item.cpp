/*
 * Turns pointer input on one card into hand operations. A drag starts by storing the card's place
 * and letting touches through; each step then goes to hand_layout::DecideDragStep, whose answer
 * picks the event to raise or the hand call to make, and the release puts a freely moved card
 * back. State carries the drag's phase from one step to the next and on to the release. The view
 * mode is not stored here: the card asks the hand view through its parent hand, and acts as in the
 * default view when there is none.
 */
#include "card_play/card_hand_item.h"

#include <stdexcept>

#include "card_play/card_hand_with_detail_view.h"
#include "card_play/hand_services.h"
#include "core/config.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene_object.h"
#include "engine/time/time.h"
#include "model/card_model.h"
#include "notifications/pop_up.h"

namespace kelvara::card_play {

namespace {
core::InputConfigModel InputSettings() {
    try {
        return core::Config::Input();
    } catch (const std::logic_error&) {
        return {};  // configuration not loaded: the documented defaults
    }
}
}  // namespace

CardHandItem::CardHandItem() {
    CardDragStartAction.Add([] {});
    CardEndDragAction.Add([] {});
}

CardHandItem::~CardHandItem() = default;

void CardHandItem::Awake() {
    BaseCard::Awake();
    if (engine::SceneObject* c = gameObject().Find("Content/FlipIcon")) flipIcon = c->handle();
    Group();
}

// Finds or adds the opacity group on first use and keeps its handle, so Show, Hide and the touch
// switch work even before Awake has run.
engine::CanvasGroup& CardHandItem::Group() {
    if (!group_) {
        auto* g = gameObject().GetComponent<engine::CanvasGroup>();
        if (!g) g = gameObject().AddComponent<engine::CanvasGroup>();
        group_ = engine::Handle<engine::CanvasGroup>(g);
    }
    return *group_;
}

void CardHandItem::Start() {
    BaseCard::Start();
    ResizeTexts();
    if (HandStateHost* host = handView()) {
        // The host is kept beside the listener id because OnDestroy must unsubscribe from this
        // very host, and the way to it through the parent may be gone by then.
        listenedHost_ = handDetailedView()->handView;
        listenId_ = host->HandStateChanged.Add([this](HandState s) { OnHandStateChanged(s); });
    }
    if (flipIcon) flipIcon->SetActive(isFlippable());
    beginPos = transform().position().xy();
}

void CardHandItem::OnDestroy() {
    if (HandStateHost* host = listenedHost_.Get(); host && listenId_)
        host->HandStateChanged.Remove(listenId_);
    listenId_ = 0;
    BaseCard::OnDestroy();
}

CardHandWithDetailView* CardHandItem::handDetailedView() {
    // A failed lookup is not cached, so a card that gets its hand parent later still finds it.
    if (!hand_) {
        engine::SceneObject* parent = gameObject().parent();
        if (auto* h = parent ? parent->GetComponent<CardHandWithDetailView>() : nullptr)
            hand_ = engine::Handle<CardHandWithDetailView>(h);
    }
    return hand_.Get();
}

HandStateHost* CardHandItem::handView() {
    CardHandWithDetailView* hand = handDetailedView();
    return hand ? hand->handView.Get() : nullptr;
}

HandState CardHandItem::CurrentHandState() {
    HandStateHost* host = handView();
    return host ? host->State() : HandState::DEFAULT_VIEW;
}

bool CardHandItem::isFlippable() const {
    auto texts = LocalizedCard();
    return texts && !texts->BackSideContent.empty();
}

void CardHandItem::Show() {
    gameObject().SetActive(true);
    Group().alpha = 1;
    Group().blocksRaycasts = true;
    isHidden_ = false;
}

void CardHandItem::Hide() {
    Group().alpha = 0;
    Group().blocksRaycasts = false;
    isHidden_ = true;
    gameObject().SetActive(false);
}

void CardHandItem::SetCatchesTouches(bool value) {
    Group().blocksRaycasts = value;
}

// Reads the handle directly, since a const method cannot create the group; no group yet means no
// touches.
bool CardHandItem::CatchesTouches() const {
    return group_ && group_->blocksRaycasts;
}

engine::Vector2 CardHandItem::CanvasSize() const {
    const engine::SceneObject* root = const_cast<engine::SceneObject&>(gameObject()).root();
    return root ? root->transform().rect().size() : engine::Vector2{1080, 1920};
}

// Moves the height a released card returns to and leaves x alone. A drag that carries the card
// past an anchor changes the mode midway, and the height stored at its start would then belong to
// the old mode.
void CardHandItem::OnHandStateChanged(HandState state) {
    CardHandWithDetailView* hand = handDetailedView();
    if (!hand) return;
    if (state == HandState::DETAILED_VIEW && hand->detailViewAnchor)
        beginPos.y = hand->detailViewAnchor->transform().position().y;
    else if (state == HandState::DEFAULT_VIEW && hand->defaultViewAnchor)
        beginPos.y = hand->defaultViewAnchor->transform().position().y;
}

void CardHandItem::OnBeginDrag(engine::PointerEventData&) {
    beginPos = transform().position().xy();
    SetCatchesTouches(false);  // so the object under the finger (the drop area) gets the drop
    CardDragStartAction.Invoke();
    if (auto* hand = handDetailedView()) hand->CardStartDrag.Invoke();
}

void CardHandItem::OnDrag(engine::PointerEventData& eventData) {
    const core::InputConfigModel input = InputSettings();
    const HandServices services = HandContextServices();
    const std::string screen = services.CurrentViewType();
    hand_layout::DragStepInput in;
    in.handState = CurrentHandState();
    in.cardState = State;
    in.delta = eventData.delta;
    in.touchSensitivity = {input.touchSensitivity.x, input.touchSensitivity.y};
    in.clampValue = input.clampValue;
    in.canvasSize = CanvasSize();
    in.cardPlayScreenActive = screen == "CardPlayView";
    in.cardListScreenActive = screen == "CardListView";
    in.cardHeight = transform().position().y;
    in.restingHeight = beginPos.y;
    const hand_layout::DragStepResult step = hand_layout::DecideDragStep(in);
    switch (step.action) {
        case hand_layout::DragStepAction::Ignore:
            return;
        case hand_layout::DragStepAction::VerticalSwipe:
            VerticalSwipeAction.Invoke(step.sy);
            return;
        case hand_layout::DragStepAction::Play:
            if (auto* hand = handDetailedView()) hand->PlayCard(this);
            // DROPPED makes OnEndDrag leave early, so the played card is neither put back nor
            // reported as released.
            State = CardItemState::DROPPED;
            return;
        case hand_layout::DragStepAction::ScrollDeck:
            MovingCardInDeckAction.Invoke(step.sx);
            State = CardItemState::MOVING_IN_DECK;
            return;
        case hand_layout::DragStepAction::MoveFree: {
            auto& t = transform();
            t.SetAnchoredPosition(t.anchoredPosition() + eventData.delta);
            CurrentTouchPosition = engine::Vector3(eventData.position);
            State = CardItemState::MOVING_FREE;
            // Raised after the move, because the hand compares this height with its anchors and
            // may change the view mode at once.
            MovingCardFreeAction.Invoke(this, t.position().y);
            return;
        }
    }
}

void CardHandItem::OnEndDrag(engine::PointerEventData& eventData) {
    // Comes before the early return: a card released during a transition or after being played
    // would otherwise go on letting touches through.
    SetCatchesTouches(true);
    const HandState s = CurrentHandState();
    if (s == HandState::TRANSITION_TO_DEFAULT_VIEW || s == HandState::TRANSITION_TO_DETAILED_VIEW ||
        State == CardItemState::DROPPED)
        return;
    engine::SceneObject* parent = gameObject().parent();
    // Last among its siblings means in front; the hand puts its top card there when the detail
    // view opens.
    const bool inFront =
        parent && parent->childCount() > 0 && parent->GetChild(parent->childCount() - 1) == &gameObject();
    const float dir = hand_layout::ReleaseSwipe(s, inFront, eventData.pressPosition.x, eventData.position.x);
    if (dir != 0) HorizontalSwipeAction.Invoke(dir);
    if (State == CardItemState::MOVING_FREE) transform().SetPosition(engine::Vector3(beginPos));
    CardEndDragAction.Invoke();
    if (auto* hand = handDetailedView()) hand->CardStopDrag.Invoke();
    // Reset last, as the put-back above depends on the old state.
    State = CardItemState::NONE;
}

void CardHandItem::OnPointerClick(engine::PointerEventData&) {
    CardClickedAction.Invoke(this);
    // Read after the click event: a tap that opens the detail view has by now put the hand in its
    // transition, so it does not count as the first of two taps.
    if (CurrentHandState() != HandState::DETAILED_VIEW || !isFlippable()) return;
    if (doubleTap.Tap(engine::Time::unscaledTime(), doubleTapThreshold)) {
        if (auto* hand = handDetailedView())
            if (auto* top = hand->CurrentTopCard()) top->DoFlip();
    }
}

void CardHandItem::TutorialButtonHandler() {
    if (auto* popUp = notifications::PopUp::Instance())
        popUp->Show(notifications::PopUpNotificationInfo(true, "This is Help", "helping hand"), false);
}

}  // namespace kelvara::card_play
