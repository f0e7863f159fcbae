#pragma once
// BottomButtonsController (on "BottomButtonsLayout"): the discard, play and back buttons of the
// hand's detail view, shown as the hand view's state and today's discards allow.
#include <cstdint>

#include "card_play/hand_state.h"
#include "core/base_behaviour.h"
#include "engine/scene/handle.h"

namespace engine {
class Button;
}

namespace kelvara::card_play {

class CardHandWithDetailView;
class HandView;

// The bottom buttons of the detail view: discard, play, back.
class BottomButtonsController : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.BottomButtonsController";

    engine::Handle<HandView> handView;
    engine::Handle<CardHandWithDetailView> cardHand;
    engine::Handle<engine::SceneObject> handContentContainer;
    engine::Handle<engine::Button> discardButton;
    engine::Handle<engine::Button> playTopCardButton;
    engine::Handle<engine::Button> backToDefaultViewButton;
    std::int32_t amountOfMaxDiscards = 3;

    void Init();
    void HideAll();
    void OnHandStateChanged(HandState handState);
    void CheckDiscards();
    void OnDefaultViewStartedActivate();
    void OnPlayCardPressed();
    void OnDiscardTopCardPressed();
    void OnBackToDefaultButtonPressed();

    void LoadFields(const engine::Fields& fields) override;

private:
    bool initialised_ = false;
};

}  // namespace kelvara::card_play
