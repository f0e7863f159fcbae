#pragma once
// TutorialController: the first-play tutorial of the hand screen, on the master canvas child
// "Tutorial". Animated hand symbols teach tapping the deck, dragging the top card and dropping
// it into play, over a dimming background slipped under the top card, until a card is played.
#include <memory>

#include "card_play/hand_state.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
class SceneObject;
}  // namespace engine
namespace kelvara::model {
struct CardState;
}
namespace kelvara::screens {
class BaseView;
class ViewsController;
}  // namespace kelvara::screens
namespace kelvara::card_play {
class CardHandItem;
class CardHandWithDetailView;
class HandView;
}  // namespace kelvara::card_play

namespace kelvara::notifications {

class TutorialController : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Notifications.TutorialController";

    ~TutorialController() override;

    engine::Handle<engine::SceneObject> _playCardRoot;
    engine::Handle<engine::SceneObject> _dragHelper;
    // One short caption per step, shown with its symbol ("TapCaption", ... beside the symbols).
    engine::Handle<engine::SceneObject> _tapCaption, _dragCaption, _dropCaption;
    engine::Handle<engine::SceneObject> _dropHelper;
    engine::Handle<engine::SceneObject> _tapHelper;
    engine::Handle<engine::SceneObject> _background;
    engine::Handle<card_play::HandView> _handView;
    engine::Vector3 _initialDragArrowPos{};
    engine::Vector3 _initialDropArrowPos{};
    engine::Vector3 _tapHelperInitialScale = engine::Vector3::one();
    engine::Sequence _dragCardHelperSq;
    engine::Sequence _dropCardHelperSq;
    engine::Sequence _tapCardHelperSq;
    float _dropHandInitialOffset = 50;
    float _tapHandInitialOffset = 50;
    float _dragHandInitialOffset = 150;
    float _arrowAnimLength = 0.5f;
    float _arrowAnimDistance = 100;
    bool _isFirstTimeActivated = true;
    bool _isTutorialNotActive = false;

    // Off for good once "isTutorialNotActive" holds 1; otherwise binds the symbols and the hand
    // screen and listens to the screens and the hand.
    void Init();
    // Stops every hint, stores the tutorial as finished and disables the controller.
    void StopTutorial();

    void OnViewActivated(screens::BaseView* view);
    void OnHandStateChanged(card_play::HandState state);
    void OnDetailViewFinishedActivate();
    void OnTopCardDragStart();
    void OnTopCardCardDragEnd();
    void OnTopCardChanged(const std::shared_ptr<model::CardState>& state);
    void OnCardsSorted();
    void OnCardPlayed(card_play::CardHandItem* card);

    bool IsTapHintShown() const { return _tapCardHelperSq.IsActive(); }
    bool IsDragHintShown() const { return _dragCardHelperSq.IsActive(); }
    bool IsDropHintShown() const { return _dropCardHelperSq.IsActive(); }

    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnDestroy() override;

private:
    void ShowTapHint();
    void ShowDragHint();
    void ShowDropHint();
    void StopTapHint();
    void StopDragHint();
    void StopDropHint();
    void StopAllHints();
    // Dims everything but the top card: the background goes into the hand just below it.
    void BackgroundUnderTopCard();
    void BackgroundBack();
    engine::Image* BackgroundImage() const;
    // "up" of the tutorial layer, in world units per canvas unit.
    engine::Vector3 Up() const;
    card_play::HandState CurrentHandState() const;
    void Unsubscribe();

    // The events listened to, removed again when the controller goes.
    int viewActivated_ = 0, handStateChanged_ = 0, detailFinished_ = 0, dragStart_ = 0, dragEnd_ = 0,
        topCardChanged_ = 0, cardsSorted_ = 0, cardPlayed_ = 0;
    engine::Handle<screens::ViewsController> views_;
    engine::Handle<card_play::CardHandWithDetailView> hand_;
};

// Registers the tutorial and its hints by their full names.
void RegisterTutorialTypes();

}  // namespace kelvara::notifications
