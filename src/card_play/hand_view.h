#pragma once
// HandView: the game's main screen. The player's hand fanned at the bottom, the level chart
// and the sings above it, the drop area a card is played into, the settings button and, while
// one card is looked at closely, the discard, play and back buttons. It decides where a played
// card goes next, discards the top card, presents a level-up and refreshes itself when the app
// comes back from the background.
#include <cstdint>
#include <memory>
#include <string>

#include "card_play/hand_services.h"
#include "card_play/hand_state.h"
#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/services/event.h"
#include "engine/tween/tween.h"
#include "model/card_state.h"
#include "screens/base_view.h"

namespace engine {
class Button;
class CanvasGroup;
class Text;
}  // namespace engine
namespace kelvara::notifications {
class Curtain;
class PopUpLocal;
}  // namespace kelvara::notifications

namespace kelvara::card_play {

class BottomButtonsController;
class CardHandItem;
class CardHandWithDetailView;
class DropArea;

class HandView : public screens::BaseView, public HandStateHost {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.HandView";
    using HandState = card_play::HandState;

    HandView();
    ~HandView() override;

    engine::Event<std::shared_ptr<model::CardState>> UserCollectedCard;
    engine::Event<> UserLeveledUp;
    engine::Event<std::string, std::string, bool> AddTimelineEvents;
    engine::Event<CardHandItem*> CardPlayed;

    engine::Vector3 CardHandDefaultAnchor() const;
    engine::Vector3 CardHandBelowScreenAnchor() const;

    bool wasEverPaused = false;

    CardHandWithDetailView* CardHandDetailed() const { return cardHand_.Get(); }
    card_play::DropArea* DropArea() const { return dropArea_.Get(); }
    // Whether the level-up message is shown (until its continue button is pressed).
    bool IsPresentingLevelUp() const;

    engine::Handle<BottomButtonsController> bottomButtonsController;
    engine::Handle<engine::Button> configButton;
    engine::Handle<engine::Button> levelUpContinueBtn;
    engine::Handle<engine::CanvasGroup> singsCirclePlaceholder;
    std::int32_t amountOfMaxDiscards = 3;
    engine::Handle<engine::SceneObject> circularChart;
    engine::Handle<engine::Text> singsText;
    engine::Handle<engine::Text> currentLevelText;
    engine::Handle<engine::Text> serverUrl;
    engine::Handle<engine::SceneObject> levelUpMessage;
    engine::Handle<engine::SceneObject> levelUpConfettiContainer1;
    engine::Handle<engine::SceneObject> levelUpConfettiContainer2;
    engine::Handle<notifications::Curtain> levelUpConfettiCurtain;
    engine::Handle<engine::SceneObject> levelUpEffectTargetAnchor;
    engine::Handle<engine::SceneObject> levelUpEffectDefaultAnchor;
    std::shared_ptr<model::CardState> cardToDealBuffer;
    bool activateAfterPause = false;
    engine::Handle<notifications::PopUpLocal> localPopUp;

    static HandView* Instance() { return InstanceSlot().Get(); }

    void Init() override;
    void Activate() override;
    void OnActivated() override;
    void Deactivate() override;
    void OnDeactivated() override;

    void RenderData();
    void SetUpScore(int levelNumber);
    void PlayerHasLeveledUp(bool won);
    void TweenConfetti();
    void OnTweenConfetti1Completed();
    void OnLevelUpContinueBtnPressed();

    void LevelWon(const std::string& val, const std::string& name, bool overDateTimeOfEvent);
    void SingsUpdatePlayer(const std::string& val, const std::string& name, bool overDateTimeOfEvent);

    engine::Task<> OnCardPlayed(CardHandItem* card) override;
    engine::Task<> OnDiscardConfirmed();
    void ResetDropArea();

    void OnDetailViewStartedActivate();
    void OnDetailViewFinishedActivate();
    void OnReturnToDefaultViewStartedActivate();
    void OnReturnToDefaultViewFinishedActivate();

    // The app goes to (true) or comes back from (false) the background.
    void OnApplicationPause(bool pause);
    engine::Task<> ReturnFromBackground();

    // A test or tool may hand the screen its own services; else the context's.
    void SetServices(const HandServices& services) {
        services_ = services;
        ownServices_ = true;
    }
    HandServices Services() const { return ownServices_ ? services_ : HandContextServices(); }

    // The sings label text: "{sum} " + localized "circular_chart_of" + " {goal}".
    static std::string SingsText(int sum, const std::string& of, int goal);
    // The text of the development label.
    static std::string DevServerText(const std::string& apiName, const std::string& baseUrl, bool photoAlways,
                                     bool feedbackRandom, const std::string& feedbackType);

    void LoadFields(const engine::Fields& fields) override;

protected:
    void OnDestroy() override;

private:
    engine::Task<> WaitForSequence(engine::Sequence sequence);
    void ActivateView(const char* typeName);
    void SetSingsText(int sum, int goal);
    int GoalOfLevelIndex(int index) const;
    void ShowNavigationMenu(bool show);
    void FadeConfigButton(bool in, float duration);
    void TrackDiscard(const std::shared_ptr<model::CardState>& card);

    // Never destroyed: scene objects may outlive the program's static destructors at exit.
    static engine::Handle<HandView>& InstanceSlot();
    engine::Handle<CardHandWithDetailView> cardHand_;
    engine::Handle<card_play::DropArea> dropArea_;
    engine::Handle<engine::SceneObject> handDefaultAnchor_;
    engine::Handle<engine::SceneObject> handBelowScreenAnchor_;
    engine::Tween chartFade_;
    engine::Tween confettiMove_;
    HandServices services_;
    bool ownServices_ = false;
    bool discarding_ = false;  // a discard is on its way to the server
    int pauseListener_ = 0;
};

// Registers the hand view, its bottom buttons and its anchors controller by their full names.
void RegisterHandViewTypes();

}  // namespace kelvara::card_play
