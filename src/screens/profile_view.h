#pragma once
// ProfileView: the player's game at a glance (played cards, sings, the day of the challenge)
// and one CardPile of played cards per superpower; a pile or the card-list button opens the
// card list.
#include <functional>
#include <memory>
#include <vector>

#include "core/app_component.h"
#include "core/base_behaviour.h"
#include "engine/scene/handle.h"
#include "model/card_state.h"
#include "model/superpower_model.h"
#include "screens/onboarding_services.h"

namespace engine {
class Button;
class SceneObject;
class Text;
}  // namespace engine

namespace kelvara::screens {

// One superpower's pile: stacked card images, as many as cards were played (up to the number
// of images), or the empty card when none was.
class CardPile : public core::BaseBehaviour, public core::IAppComponent {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.CardPile";

    engine::Handle<engine::SceneObject> cardsContainer;
    engine::Handle<engine::SceneObject> topCard;
    engine::Handle<engine::Button> topCardButton;
    engine::Handle<engine::Text> topCardName;
    engine::Handle<engine::SceneObject> emptyCard;
    engine::Handle<engine::Text> emptyCardName;
    engine::Handle<engine::Text> amountPlayedCards;
    engine::Handle<engine::Text> amountSings;
    engine::Handle<engine::Text> amountPlayedCardsNumber;
    engine::Handle<engine::Text> amountSingsNumber;
    std::shared_ptr<model::SuperpowerModel> superpower;
    // The tap on the top card, with the pile's superpower (set by the profile screen).
    std::function<void(const model::SuperpowerModel&)> onTapped;

    void Init() override;
    void Activate(int cardAmount, int sings, std::shared_ptr<model::SuperpowerModel> superpowerModel);
    void OnTopCardTapped();
    // The card images shown now (the empty card not counted).
    int ShownCardImages() const;
};

class ProfileView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.ProfileView";
    static constexpr const char* kPileTemplate = "Prefabs/CardPile";

    engine::Handle<engine::Text> singsAmountText;
    engine::Handle<engine::Text> cardAmountText;
    engine::Handle<engine::Text> timeDaysAmountText;
    engine::Handle<engine::Text> title;
    engine::Handle<engine::Button> cardlistButton;
    engine::Handle<engine::SceneObject> pilesContainer;
    model::CardStateList cards;
    std::vector<engine::Handle<CardPile>> cardPiles;

    void Init() override;
    void Activate() override;
    void OnDeactivated() override;

    engine::Task<> InitAsync();
    void InitCardPiles();
    void SetUpInfoLabels();
    void SetUpCardPiles();
    bool PilesReady() const { return pilesReady_; }

    // The played cards of `states`, by the level they were played at, lowest first (stable).
    static model::CardStateList PlayedCardsByLevel(const model::CardStateList& states);

private:
    void OpenCardList(int superPowerNumber);
    bool pilesReady_ = false;
};

// Registers the profile, settings and card-list screens and their parts by their full names.
void RegisterProfileTypes();

}  // namespace kelvara::screens
