/*
 * Builds a scene in SetUp, fills the hand through Load and moves time on in fixed frames, so that
 * tests can drive the hand by pointer events or direct calls and then read the result from the
 * hand, the host or the drop area. Types are registered and global state is reset before the first
 * object is created. TearDown clears the tweens, the scheduler and the input again, because these
 * are shared between tests while the scene belongs to one.
 */
#pragma once
// A hand screen without the rest of the app: a screen canvas at the reference size, the hand
// with its four anchors, a drop area, and a small host for the hand view's state that records
// what the hand asks of it. Cards are made from the shipped template.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/frame_step.h"
#include "card_play/base_card.h"
#include "card_play/card_hand_item.h"
#include "card_play/card_hand_with_detail_view.h"
#include "card_play/drop_area.h"
#include "engine/async/task.h"
#include "engine/input/event_system.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_types.h"
#include "model/card_model.h"
#include "model/card_state.h"

namespace kelvara::card_play::testing {

class RecordingHost : public engine::Component, public HandStateHost {
public:
    // Listening to its own event does two jobs: it records the states in order, and it makes
    // SetState work, since HandStateHost drops writes while nobody listens.
    RecordingHost() {
        HandStateChanged.Add([this](HandState s) { seen.push_back(s); });
    }
    // Completes without waiting for anything. The stored pointers do not own the cards; compare
    // them with cards that are still in the hand.
    engine::Task<> OnCardPlayed(CardHandItem* card) override {
        played.push_back(card);
        co_return;
    }
    std::vector<HandState> seen;
    std::vector<CardHandItem*> played;
};

// The state's id is the card's id plus 100, so a test can tell which of the two was reported:
// HandCard(3) has card id 3 and state id 103. Tests that need a card with another side pass its
// text as backSide.
inline std::shared_ptr<model::CardState> HandCard(int id, std::string backSide = {}) {
    auto card = std::make_shared<model::CardModel>();
    card->Id = id;
    card->SuperpowerId = 1;
    card->Sings = 5;
    auto texts = std::make_shared<model::LocalizedCard>();
    texts->Title = "Card " + std::to_string(id);
    texts->Description = "Take a ten-minute walk.";
    texts->BackSideContent = std::move(backSide);
    auto state = std::make_shared<model::CardState>();
    state->Id = 100 + id;
    state->Card = card;
    state->LocalizedCard = texts;
    state->State = model::CardPlayState::InHand;
    return state;
}

// Ids run from 0 to n - 1 in list order, so a card's place in a freshly loaded hand equals its id.
// With n = 0 the list is empty.
inline model::CardStateList HandCards(int n) {
    model::CardStateList list;
    for (int i = 0; i < n; ++i) list.push_back(HandCard(i));
    return list;
}

class HandTest : public ::testing::Test {
protected:
    static constexpr engine::Vector2 kRest{540, 360};
    static constexpr engine::Vector2 kDetail{540, 900};

    void SetUp() override {
        engine::Time::Reset();
        engine::RegisterUiTypes();
        RegisterCardFaceTypes();
        RegisterCardHandTypes();
        engine::EventSystem::Instance().Reset();
        scene.SetScreenSize({1080, 1920});
        canvas = engine::SceneObject::Create("MasterCanvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<engine::Canvas>();
        screen = engine::SceneObject::Create("HandView", canvas);
        // Anchors from (0, 0) to (1, 1) with no size delta stretch the object over its whole
        // parent.
        screen->transform().SetAnchorMin({0, 0});
        screen->transform().SetAnchorMax({1, 1});
        screen->transform().SetSizeDelta({0, 0});
        host = screen->AddComponent<RecordingHost>();

        auto* anchors = engine::SceneObject::Create("Anchors", screen);
        anchors->transform().SetAnchorMin({0, 0});
        anchors->transform().SetAnchorMax({1, 1});
        anchors->transform().SetSizeDelta({0, 0});
        auto anchor = [&](const char* name, engine::Vector2 at) {
            auto* a = engine::SceneObject::Create(name, anchors);
            a->transform().SetPosition(engine::Vector3(at));
        };
        anchor("CardHandDefaultAnchor", kRest);
        anchor("CardHandDetailViewAnchor", kDetail);
        // The two go-to anchors lie between the resting height 360 and the detail height 900; the
        // upward-drag test relies on the card passing 600.
        anchor("GoToDetailViewAnchor", {540, 600});
        anchor("GoToDefaultViewAnchor", {540, 700});

        // Two nested objects share the name PlayFrame: the outer one is positioned and carries the
        // DropArea, the inner one holds the image and the label. Background and text take no
        // raycasts, so a pointer over them is left to the frame's image.
        auto* frameRoot = engine::SceneObject::Create("PlayFrame", screen);
        frameRoot->transform().SetPosition({540, 1500, 0});
        frameRoot->transform().SetSizeDelta({900, 400});
        auto* frame = engine::SceneObject::Create("PlayFrame", frameRoot);
        frame->transform().SetSizeDelta({900, 400});
        frame->AddComponent<engine::Image>();
        auto* bg = engine::SceneObject::Create("Background", frame);
        bg->AddComponent<engine::Image>()->SetRaycastTarget(false);
        auto* text = engine::SceneObject::Create("PlayText", frame);
        text->AddComponent<engine::Text>()->SetRaycastTarget(false);
        dropArea = frameRoot->AddComponent<DropArea>();

        auto* handObject = engine::SceneObject::Create("CardHand", screen);
        hand = handObject->AddComponent<CardHandWithDetailView>();
        // With these values a card three slots right of the centre sits at x = 3 * 80 = 240, y = 3
        // * -10 = -30, turned by -3 * 4 = -12 degrees.
        hand->defaultOffset = {80, -10};
        hand->detailedOffset = {520, -10};
        hand->defaultAngle = 4;
        hand->detailedAngle = 2;
        hand->SetHandView(host, host->lifeFlag());
        // Has to be set before the first Load, since cards get their services here as they are
        // created.
        hand->onCardCreated = [](CardHandItem& card) {
            BaseCardServices s;
            s.localize = [](const std::string& key) { return key; };
            card.SetServices(std::move(s));
        };
        // As the hand view does when the return has finished.
        hand->ReturnToDefaultViewFinishedActivate.Add([this] { host->SetState(HandState::DEFAULT_VIEW); });
        dropArea->Bind();
    }

    void TearDown() override {
        engine::Tweens::KillAll();
        engine::Scheduler::Instance().Reset();
        engine::EventSystem::Instance().Reset();
    }

    void Load(int n, int start) { Load(HandCards(n), start); }
    // The order matters: the cards must exist before Activate can put one on top and before the
    // drop area can subscribe to them. Load(5, 2) leaves card 2 on top, at scroll position -80 * 2
    // = -160.
    void Load(const model::CardStateList& list, int start) {
        hand->LoadCards(list);
        hand->Activate(start);
        dropArea->SubscribeOnCards(hand->Cards());
        Frame();
    }

    void Frame(float dt = 1.0f / 60) { kelvara::testing::StepFrame(scene, dt); }
    // Advances in whole frames until their sum reaches the given time, so Run(0.5f) takes about 30
    // frames and Run(0) none.
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) Frame();
    }

    // The last child is drawn in front of its siblings, so this shows which card is on top. Null
    // when the hand has no children.
    engine::SceneObject* LastChild() const {
        auto& h = hand->gameObject();
        return h.childCount() ? h.GetChild(h.childCount() - 1) : nullptr;
    }
    // The index is the place in the hand, not the card's id; dealing or discarding shifts it.
    CardHandItem* Card(int i) const { return hand->GetCardByIndexOnHand(i); }

    void Press(engine::Vector2 p) { engine::EventSystem::Instance().PointerDown(p); }
    void Move(engine::Vector2 p) { engine::EventSystem::Instance().PointerMove(p); }
    void Release(engine::Vector2 p) { engine::EventSystem::Instance().PointerUp(p); }
    // No time passes between press and release. A test that needs a gap between two taps calls Run
    // between them.
    void Tap(engine::Vector2 p) {
        Press(p);
        Release(p);
    }

    // Declared before the scene and therefore destroyed after it, so the capture is still in place
    // while the scene goes down.
    engine::LogCapture log;
    engine::Scene scene;
    engine::SceneObject* canvas = nullptr;
    engine::SceneObject* screen = nullptr;
    RecordingHost* host = nullptr;
    CardHandWithDetailView* hand = nullptr;
    DropArea* dropArea = nullptr;
};

}  // namespace kelvara::card_play::testing
