/*
 * Teaches a new player to play a card with three looping hints: tap a card, drag it, drop it. Init
 * finds the hint objects, subscribes to the views and the hand, and records where each hint
 * starts. From then on events alone drive it: the handlers show one hint and stop another, while a
 * shared background moves between the tutorial layer and the hand. The first card played ends the
 * tutorial and stores a flag, and later Init calls then return early. Each handler checks
 * _isTutorialNotActive first, since the subscriptions stay in place after that end.
 */
#include "notifications/tutorial_controller.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "card_play/card_hand_with_detail_view.h"
#include "card_play/drop_area.h"
#include "card_play/hand_view.h"
#include "core/config.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "notifications/tutorial_hints_controller.h"
#include "screens/views_controller.h"

namespace kelvara::notifications {

namespace {

// The key of the "tutorial finished" flag; the configuration's when it is loaded.
std::string TutorialNotActiveKey() {
    // Config::Tutorial() is expected to throw a logic_error when there is no configuration; the
    // default of a fresh TutorialConfigModel is used then, so a key exists in either case.
    try {
        return core::Config::Tutorial().TutorialNotActivePrefs;
    } catch (const std::logic_error&) {
        return core::TutorialConfigModel{}.TutorialNotActivePrefs;
    }
}

// Returns null with a warning for a missing child, so a changed scene turns off only the hint
// concerned and not the whole tutorial.
engine::SceneObject* Child(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    if (!o)
        engine::Log::Warning(std::string("TutorialController: no child ") + path + " under " + root.Path());
    return o;
}

}  // namespace

// Runs Unsubscribe again after OnDestroy, or for the first time if that was not called; the zeroed
// tokens keep a second run from using old ones.
TutorialController::~TutorialController() {
    Unsubscribe();
}

void TutorialController::OnDestroy() {
    Unsubscribe();
}

// The current value is passed as the fallback, so a field the scene does not set keeps its
// default.
void TutorialController::LoadFields(const engine::Fields& fields) {
    _dropHandInitialOffset = fields.GetFloat("dropHandInitialOffset", _dropHandInitialOffset);
    _tapHandInitialOffset = fields.GetFloat("tapHandInitialOffset", _tapHandInitialOffset);
    _dragHandInitialOffset = fields.GetFloat("dragHandInitialOffset", _dragHandInitialOffset);
    _arrowAnimLength = fields.GetFloat("arrowAnimLength", _arrowAnimLength);
    _arrowAnimDistance = fields.GetFloat("arrowAnimDistance", _arrowAnimDistance);
}

// The order matters: the children and the hand view must be found before the subscriptions and
// positions that use them. If the finished flag is stored, nothing is looked up or subscribed at
// all.
void TutorialController::Init() {
    // 1.
    _isTutorialNotActive = engine::StoredSettings::GetInt(TutorialNotActiveKey(), 0) == 1;
    if (_isTutorialNotActive) {
        SetEnabled(false);
        return;
    }
    // The layer ships hidden; it is shown only while the tutorial runs.
    if (!gameObject().activeSelf()) gameObject().SetActive(true);

    // 2.
    engine::SceneObject& self = gameObject();
    if (auto* root = Child(self, "PlayCard")) {
        _playCardRoot = root->handle();
        if (auto* o = Child(*root, "DragHelper")) _dragHelper = o->handle();
        if (auto* o = Child(*root, "DropHelper")) _dropHelper = o->handle();
        if (auto* o = Child(*root, "TapHelper")) _tapHelper = o->handle();
        if (auto* o = Child(*root, "BackgroundTutorial")) _background = o->handle();
        if (auto* o = Child(*root, "TapCaption")) _tapCaption = o->handle();
        if (auto* o = Child(*root, "DragCaption")) _dragCaption = o->handle();
        if (auto* o = Child(*root, "DropCaption")) _dropCaption = o->handle();
    }
    auto* views = screens::ViewsController::Current();
    if (views) _handView = engine::Handle<card_play::HandView>(views->GetView<card_play::HandView>());
    if (!_handView) engine::Log::Warning("TutorialController: no hand view to teach");

    // 3.
    Unsubscribe();
    // The callbacks hold a handle and not this, and check it on each call, so an event that comes
    // after the controller is gone does nothing.
    engine::Handle<TutorialController> me(this);
    if (views) {
        views_ = engine::Handle<screens::ViewsController>(views);
        viewActivated_ = views->ViewActivated.Add([me](screens::BaseView* v) {
            if (me) me->OnViewActivated(v);
        });
    }
    if (card_play::HandView* handView = _handView.Get()) {
        handStateChanged_ = handView->HandStateChanged.Add([me](card_play::HandState s) {
            if (me) me->OnHandStateChanged(s);
        });
        cardPlayed_ = handView->CardPlayed.Add([me](card_play::CardHandItem* c) {
            if (me) me->OnCardPlayed(c);
        });
        // The five card events come from the detailed hand. Without it there are no drag or drop
        // hints, while the tap hint can still show.
        if (auto* hand = handView->CardHandDetailed()) {
            hand_ = engine::Handle<card_play::CardHandWithDetailView>(hand);
            detailFinished_ = hand->DetailViewFinishedActivate.Add([me] {
                if (me) me->OnDetailViewFinishedActivate();
            });
            dragStart_ = hand->CardStartDrag.Add([me] {
                if (me) me->OnTopCardDragStart();
            });
            dragEnd_ = hand->CardStopDrag.Add([me] {
                if (me) me->OnTopCardCardDragEnd();
            });
            topCardChanged_ = hand->TopCardChanged.Add([me](std::shared_ptr<model::CardState> s) {
                if (me) me->OnTopCardChanged(s);
            });
            cardsSorted_ = hand->CardsSorted.Add([me] {
                if (me) me->OnCardsSorted();
            });
        }
    }

    // 4. Offsets are canvas units.
    const engine::Vector3 up = Up();
    // Only the height is taken from the drop area; x and z stay as placed in the scene. The
    // position is recorded even without a drop area, because ShowDropHint and StopDropHint always
    // return to it.
    if (auto* drop = _dropHelper.Get()) {
        engine::Vector3 p = drop->transform().position();
        if (_handView && _handView->DropArea())
            p.y = _handView->DropArea()->transform().position().y + up.y * _dropHandInitialOffset;
        drop->transform().SetPosition(p);
        _initialDropArrowPos = p;
    }
    // Placed below the hand, so that its upward movement leads towards the cards.
    if (auto* drag = _dragHelper.Get()) {
        if (hand_) drag->transform().SetPosition(hand_->transform().position() - up * _dragHandInitialOffset);
        _initialDragArrowPos = drag->transform().position();
    }
    if (auto* tap = _tapHelper.Get()) {
        if (_handView)
            tap->transform().SetPosition(_handView->CardHandDefaultAnchor() + up * _tapHandInitialOffset);
        // Recorded before any animation runs; taken later, it could be a scale from the middle of
        // a tween.
        _tapHelperInitialScale = tap->transform().localScale();
    }

    // 5.
    if (auto* background = _background.Get()) {
        // The object stays active from here on, and only its image is switched on and off.
        background->SetActive(true);
        if (auto* image = BackgroundImage()) image->SetEnabled(false);
    }
}

// Hides the hints, then sets the flag in memory for the handlers and in the stored settings for
// the next Init.
void TutorialController::StopTutorial() {
    StopAllHints();
    _isTutorialNotActive = true;
    engine::StoredSettings::SetInt(TutorialNotActiveKey(), 1);
    SetEnabled(false);
}

// The tap hint belongs to the hand view; any other view, or null, hides all three hints.
void TutorialController::OnViewActivated(screens::BaseView* view) {
    if (_isTutorialNotActive) return;
    if (view && view == _handView.Get())
        ShowTapHint();
    else
        StopAllHints();
}

// Leaving the default view removes just the tap hint; the drag hint waits for
// OnDetailViewFinishedActivate. On the way back the drag and drop hints must be stopped before
// ShowTapHint, because stopping them returns the background to the layer and showing the tap hint
// puts it under the card again.
void TutorialController::OnHandStateChanged(card_play::HandState state) {
    if (_isTutorialNotActive) return;
    if (state != card_play::HandState::DEFAULT_VIEW) {
        StopTapHint();
        return;
    }
    // The drag and drop symbols belong to the detail view: they go whenever the hand is back.
    StopDragHint();
    StopDropHint();
    // The first arrival in the default view brings no tap symbol; later returns do.
    if (_isFirstTimeActivated) {
        _isFirstTimeActivated = false;
        return;
    }
    ShowTapHint();
}

void TutorialController::OnDetailViewFinishedActivate() {
    if (_isTutorialNotActive) return;
    ShowDragHint();
}

// Swaps drag for drop while the card is held; OnTopCardCardDragEnd swaps back. Stop comes before
// show, since the stop also takes the background away. Drags outside the detail view are ignored.
void TutorialController::OnTopCardDragStart() {
    if (_isTutorialNotActive || CurrentHandState() != card_play::HandState::DETAILED_VIEW) return;
    StopDragHint();
    ShowDropHint();
}

void TutorialController::OnTopCardCardDragEnd() {
    if (_isTutorialNotActive || CurrentHandState() != card_play::HandState::DETAILED_VIEW) return;
    StopDropHint();
    ShowDragHint();
}

// The background's place among the cards is worked out at the time of the call, so it has to be
// set again when the top card changes or, below, when the hand is sorted.
void TutorialController::OnTopCardChanged(const std::shared_ptr<model::CardState>&) {
    if (_isTutorialNotActive) return;
    BackgroundUnderTopCard();
}

void TutorialController::OnCardsSorted() {
    if (_isTutorialNotActive) return;
    BackgroundUnderTopCard();
}

// Playing any card shows that the player has understood, so this ends the tutorial for good.
void TutorialController::OnCardPlayed(card_play::CardHandItem*) {
    if (_isTutorialNotActive) return;
    StopTutorial();
}

// The old sequence is killed and the scale reset before a new one starts; otherwise two loops
// would pull at the same scale, or the new one would begin from a half-shrunk symbol. One loop
// shrinks to three quarters and grows back, so with _arrowAnimLength at 0.5 it takes one second.
void TutorialController::ShowTapHint() {
    engine::SceneObject* tap = _tapHelper.Get();
    if (!tap) return;
    _tapCardHelperSq.Kill();
    tap->transform().SetLocalScale(_tapHelperInitialScale);
    tap->SetActive(true);
    if (auto* caption = _tapCaption.Get()) caption->SetActive(true);
    _tapCardHelperSq = engine::Sequence::Create();
    _tapCardHelperSq
        .Append(engine::TweenScale(tap->transform(), _tapHelperInitialScale * 0.75f, _arrowAnimLength))
        .Append(engine::TweenScale(tap->transform(), _tapHelperInitialScale, _arrowAnimLength));
    _tapCardHelperSq.SetLoops(-1).SetLink(tap);
    BackgroundUnderTopCard();
}

// Same pattern as the tap hint, but it moves: up by _arrowAnimDistance canvas units and back to
// the recorded start, without end.
void TutorialController::ShowDragHint() {
    engine::SceneObject* drag = _dragHelper.Get();
    if (!drag) return;
    _dragCardHelperSq.Kill();
    drag->transform().SetPosition(_initialDragArrowPos);
    drag->SetActive(true);
    if (auto* caption = _dragCaption.Get()) caption->SetActive(true);
    _dragCardHelperSq = engine::Sequence::Create();
    _dragCardHelperSq
        .Append(engine::TweenPosition(drag->transform(), _initialDragArrowPos + Up() * _arrowAnimDistance,
                                      _arrowAnimLength))
        .Append(engine::TweenPosition(drag->transform(), _initialDragArrowPos, _arrowAnimLength));
    _dragCardHelperSq.SetLoops(-1).SetLink(drag);
    BackgroundUnderTopCard();
}

void TutorialController::ShowDropHint() {
    engine::SceneObject* drop = _dropHelper.Get();
    if (!drop) return;
    _dropCardHelperSq.Kill();
    drop->transform().SetPosition(_initialDropArrowPos);
    drop->SetActive(true);
    if (auto* caption = _dropCaption.Get()) caption->SetActive(true);
    const engine::Vector3 up = Up();
    // Uses the scale in up.y for the x axis, so the sideways movement is as long as an upward one
    // would be.
    const engine::Vector3 left{-up.y, 0, 0};
    _dropCardHelperSq = engine::Sequence::Create();
    _dropCardHelperSq
        .Append(engine::TweenPosition(drop->transform(), _initialDropArrowPos + left * _arrowAnimDistance,
                                      _arrowAnimLength))
        .Append(engine::TweenPosition(drop->transform(), _initialDropArrowPos, _arrowAnimLength));
    _dropCardHelperSq.SetLoops(-1).SetLink(drop);
    BackgroundUnderTopCard();
}

// Leaves the background where it is, unlike the drag and drop versions. StopAllHints still returns
// it, through the two calls that follow this one.
void TutorialController::StopTapHint() {
    _tapCardHelperSq.Kill();
    if (auto* tap = _tapHelper.Get()) {
        tap->transform().SetLocalScale(_tapHelperInitialScale);
        tap->SetActive(false);
    }
    if (auto* caption = _tapCaption.Get()) caption->SetActive(false);
}

// Puts the symbol back at its start before hiding it, so it does not reappear in mid-movement, and
// returns the background to the layer.
void TutorialController::StopDragHint() {
    _dragCardHelperSq.Kill();
    if (auto* drag = _dragHelper.Get()) {
        drag->transform().SetPosition(_initialDragArrowPos);
        drag->SetActive(false);
    }
    if (auto* caption = _dragCaption.Get()) caption->SetActive(false);
    BackgroundBack();
}

void TutorialController::StopDropHint() {
    _dropCardHelperSq.Kill();
    if (auto* drop = _dropHelper.Get()) {
        drop->transform().SetPosition(_initialDropArrowPos);
        drop->SetActive(false);
    }
    if (auto* caption = _dropCaption.Get()) caption->SetActive(false);
    BackgroundBack();
}

void TutorialController::StopAllHints() {
    StopTapHint();
    StopDragHint();
    StopDropHint();
}

// Makes the background a child of the hand, so that it dims the other cards but not the top one.
// With five cards the index is 4: four cards lie before it and the top card after it. For an empty
// hand max keeps the index at 0 where it would be -1.
void TutorialController::BackgroundUnderTopCard() {
    engine::SceneObject* background = _background.Get();
    card_play::CardHandWithDetailView* hand = hand_.Get();
    if (!background || !hand) return;
    background->SetParent(&hand->gameObject(), false);
    background->transform().SetLocalPosition({0, -hand->transform().position().y, 0});
    if (auto* image = BackgroundImage()) image->SetEnabled(true);
    // The top card is drawn last; the background goes just before it.
    background->SetSiblingIndex(std::max(0, hand->CardCount() - 1));
}

// Undoes BackgroundUnderTopCard: back under the tutorial root as first sibling, so the hints are
// drawn over it, with the image off. Calling it twice changes nothing more.
void TutorialController::BackgroundBack() {
    engine::SceneObject* background = _background.Get();
    engine::SceneObject* root = _playCardRoot.Get();
    if (!background || !root) return;
    background->SetParent(root, false);
    background->SetAsFirstSibling();
    if (auto* image = BackgroundImage()) image->SetEnabled(false);
}

engine::Image* TutorialController::BackgroundImage() const {
    engine::SceneObject* background = _background.Get();
    return background ? background->GetComponent<engine::Image>() : nullptr;
}

// World length of one canvas unit along y. A scale of 0 counts as 1, because otherwise all offsets
// and movements would collapse to nothing.
engine::Vector3 TutorialController::Up() const {
    const float scale = gameObject().transform().lossyScale().y;
    return {0, scale != 0 ? scale : 1, 0};
}

// Without a hand view this gives the default view, which makes both drag handlers return early.
card_play::HandState TutorialController::CurrentHandState() const {
    return _handView ? _handView->State() : card_play::HandState::DEFAULT_VIEW;
}

// Each source is reached through its handle, so one that is already destroyed is skipped. The
// tokens are then set to 0, so a later call does not use them again.
void TutorialController::Unsubscribe() {
    if (auto* views = views_.Get()) views->ViewActivated.Remove(viewActivated_);
    if (auto* handView = _handView.Get()) {
        handView->HandStateChanged.Remove(handStateChanged_);
        handView->CardPlayed.Remove(cardPlayed_);
    }
    if (auto* hand = hand_.Get()) {
        hand->DetailViewFinishedActivate.Remove(detailFinished_);
        hand->CardStartDrag.Remove(dragStart_);
        hand->CardStopDrag.Remove(dragEnd_);
        hand->TopCardChanged.Remove(topCardChanged_);
        hand->CardsSorted.Remove(cardsSorted_);
    }
    viewActivated_ = handStateChanged_ = detailFinished_ = dragStart_ = dragEnd_ = topCardChanged_ =
        cardsSorted_ = cardPlayed_ = 0;
}

void RegisterTutorialTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<TutorialController>(TutorialController::kFullTypeName);
    registry.RegisterComponent<TutorialHintsController>(TutorialHintsController::kFullTypeName);
}

}  // namespace kelvara::notifications
