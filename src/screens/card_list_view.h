#pragma once
// CardListView: the played cards as a scrollable fan, with the number of cards shown and their
// sings, narrowed by a superpower and a level filter on a panel of its own.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base_behaviour.h"
#include "engine/render/graphic.h"
#include "engine/scene/handle.h"
#include "engine/tween/tween.h"
#include "model/card_state.h"
#include "screens/onboarding_services.h"

namespace engine {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace engine
namespace kelvara::card_play {
class CardsListCardHand;
}
namespace tiralo {
class ScreenTransitionController;
}

namespace kelvara::screens {

// One entry of the filter panel: a button with a name, an optional colour icon and a mark.
class FilterBehaviour : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.FilterBehaviour";
    static constexpr float kToggleSeconds = 0.175f;

    engine::Handle<engine::Button> button;
    engine::Handle<engine::Text> nameText;
    engine::Handle<engine::Image> icon;
    engine::Handle<engine::Image> toggle;

    void Setup(std::function<void()> onClick, const std::string& name, engine::Color colour);
    void SetToggleState(bool isSelected);
    bool IsSelected() const { return selected_; }

private:
    void FindParts();
    engine::Tween fade_;
    bool selected_ = false;
};

class CardListView : public OnboardingView {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.CardListView";
    static constexpr float kCloseDelaySeconds = 0.1f;

    engine::Handle<card_play::CardsListCardHand> cardHand;
    engine::Handle<engine::Text> singAmount;
    engine::Handle<engine::Text> cardsAmount;
    engine::Handle<engine::SceneObject> filterScreen;
    engine::Handle<engine::Button> filterButton;
    engine::Handle<engine::SceneObject> superpowerFilters;
    engine::Handle<engine::SceneObject> levelFilters;
    // The templates of created entries (scene settings).
    std::string superpowerFilterTemplate = "Prefabs/CardList/SuperpowerFilter";
    std::string levelFilterTemplate = "Prefabs/CardList/LevelFilter";
    // Shown instead of the fan when no card passes the filters.
    engine::Handle<engine::SceneObject> emptyState;

    std::vector<engine::Handle<FilterBehaviour>> spFilters;
    std::vector<engine::Handle<FilterBehaviour>> lvlFilters;
    int spFilterOptionIndex = -1;
    int lvlFilterOptionIndex = -1;
    std::map<int, model::CardStateList> cardsPerLevel;
    model::CardStateList filteredCards;

    void Init() override;
    void Activate() override;
    void Deactivate() override;
    void LoadFields(const engine::Fields& fields) override;

    engine::Task<> InitAsync();
    engine::Task<> DeactivateRoutine();
    void OnSPFilterPressed(int spIndex);
    void OnLVLFilterPressed(int lvlIndex);
    void SetUpCardListsByLevel();
    void FilterCards();
    void PopulateCardHand();
    void RefreshFilteredInformation();
    void PopulateFilters();
    engine::Task<> ShowFilterScreen();
    engine::Task<> HideFilterScreen();
    bool FiltersReady() const { return filtersReady_; }

private:
    engine::Task<> OnFilterChanged();
    void MarkOnly(std::vector<engine::Handle<FilterBehaviour>>& entries, int position);
    void ActivateHandAtMiddle();
    tiralo::ScreenTransitionController* FilterTransition() const;
    bool filtersReady_ = false;
    int activations_ = 0;
};

}  // namespace kelvara::screens
