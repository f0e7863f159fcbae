/*
 * Shows the played cards as a hand, narrowed by one superpower and one level filter. Init finds
 * the scene parts and, once the superpowers are there, builds the filter entries from the model.
 * Each activation groups the cards by level, filters them, loads the hand and activates it; a tap
 * on a filter repeats this without the grouping and then closes the panel. Both filters use -1 for
 * all, but a superpower option counts from 1 and a level option from 0.
 */
#include "screens/card_list_view.h"

#include "card_play/cards_list_card_hand.h"
#include "core/utility.h"
#include "engine/async/task.h"
#include "engine/scene/fields.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "notifications/pop_up.h"
#include "screens/profile_texts.h"
#include "ui_toolkit/screen_transition_controller.h"

namespace kelvara::screens {

// ---- FilterBehaviour

void FilterBehaviour::FindParts() {
    // Looks up only the parts that are still unset, so handles assigned earlier are kept and Setup
    // and SetToggleState can both call it. A part that is not found stays empty and its users skip
    // it.
    engine::SceneObject& root = CachedSceneObject();
    if (!button) button = engine::Handle<engine::Button>(root.GetComponent<engine::Button>());
    if (!nameText)
        if (engine::SceneObject* o = root.Find("Name"))
            nameText = engine::Handle<engine::Text>(o->GetComponent<engine::Text>());
    if (!icon)
        if (engine::SceneObject* o = root.Find("Icon"))
            icon = engine::Handle<engine::Image>(o->GetComponent<engine::Image>());
    if (!toggle)
        if (engine::SceneObject* o = root.Find("Toggle"))
            toggle = engine::Handle<engine::Image>(o->GetComponentInChildren<engine::Image>(true));
}

void FilterBehaviour::Setup(std::function<void()> onClick, const std::string& name, engine::Color colour) {
    FindParts();
    // Adds to the handlers already there, so a second Setup on the same entry would make one tap
    // run both callbacks.
    if (button && onClick) button->onClick.Add(std::move(onClick));
    if (nameText) notifications::SetPlainText(*nameText, name);
    if (icon) icon->SetColor(colour);
}

void FilterBehaviour::SetToggleState(bool isSelected) {
    FindParts();
    // Stored before the image is checked, so IsSelected is right even for an entry without a
    // toggle image.
    selected_ = isSelected;
    if (!toggle) return;
    // Stopped before the colour is read, so a quick second change fades on from the alpha reached
    // so far.
    fade_.Kill();
    engine::Color target = toggle->color();
    target.a = isSelected ? 1.0f : 0.0f;
    fade_ = engine::TweenColor(*toggle, target, kToggleSeconds);
}

// ---- CardListView

void CardListView::LoadFields(const engine::Fields& f) {
    OnboardingView::LoadFields(f);
    superpowerFilterTemplate = f.GetString("superpowerFilterTemplate", superpowerFilterTemplate);
    levelFilterTemplate = f.GetString("levelFilterTemplate", levelFilterTemplate);
}

void CardListView::Init() {
    InitAsync().Forget();
}

engine::Task<> CardListView::InitAsync() {
    engine::Handle<CardListView> self(this);
    OnboardingView::Init();
    engine::SceneObject& root = gameObject();
    // A missing part is logged and its handle stays empty; the code that uses the handle tests it,
    // so the rest of the screen still works.
    auto find = [&root](const char* path) -> engine::SceneObject* {
        engine::SceneObject* o = root.Find(path);
        if (!o) engine::Log::Warning(std::string("CardListView: no \"") + path + "\"");
        return o;
    };
    if (auto* o = find("CardHand"))
        cardHand =
            engine::Handle<card_play::CardsListCardHand>(o->GetComponent<card_play::CardsListCardHand>());
    if (auto* o = find("SingAmount"))
        singAmount = engine::Handle<engine::Text>(o->GetComponent<engine::Text>());
    if (auto* o = find("CardsAmount"))
        cardsAmount = engine::Handle<engine::Text>(o->GetComponent<engine::Text>());
    if (auto* o = find("FilterScreen")) filterScreen = o->handle();
    if (auto* o = find("FilterButton"))
        filterButton = engine::Handle<engine::Button>(o->GetComponent<engine::Button>());
    // Looked up without the helper, so a scene that has no EmptyState gives no warning.
    if (auto* o = root.Find("EmptyState")) emptyState = o->handle();
    if (filterScreen) {
        if (auto* o = filterScreen->Find("Scroll View/Viewport/Content/SuperpowerFilters"))
            superpowerFilters = o->handle();
        if (auto* o = filterScreen->Find("Scroll View/Viewport/Content/LevelFilters"))
            levelFilters = o->handle();
        // The close button and a tap beside the sheet close the panel.
        for (const char* path : {"Sheet/CloseButton", "Curtain"})
            if (auto* close = filterScreen->Find(path))
                if (auto* button = close->GetComponent<engine::Button>())
                    button->onClick.Add([self] {
                        if (self) self->HideFilterScreen().Forget();
                    });
    }
    if (filterButton)
        filterButton->onClick.Add([self] {
            if (!self) return;
            self->PlaySound("click");
            self->ShowFilterScreen().Forget();
        });

    // When this yields false, no entries are made and filtersReady_ stays false.
    auto ready = WaitForSuperpowers();
    if (!co_await ready) co_return;
    PopulateFilters();
}

void CardListView::PopulateFilters() {
    model::GameStateModel* model = Services().gameState;
    if (!model) return;
    engine::Handle<CardListView> self(this);
    // The entries already in the scene are collected first and the created ones follow. With one
    // placed entry per list, position 0 is "all" and model item i stands at position i + 1, which
    // the marking relies on.
    spFilters.clear();
    lvlFilters.clear();
    if (superpowerFilters)
        for (auto* entry : superpowerFilters->GetComponentsInChildren<FilterBehaviour>(true))
            spFilters.emplace_back(entry);
    if (levelFilters)
        for (auto* entry : levelFilters->GetComponentsInChildren<FilterBehaviour>(true))
            lvlFilters.emplace_back(entry);
    const engine::Color black = engine::Color::black();

    if (!spFilters.empty() && spFilters[0])
        spFilters[0]->Setup(
            [self] {
                if (self) self->OnSPFilterPressed(-1);
            },
            Localized("cardlist_filterscreen_all_button"), black);
    for (size_t i = 0; i < model->Superpowers.size(); ++i) {
        const auto& superpower = model->Superpowers[i];
        engine::SceneObject* made = superpowerFilters ? engine::Resources::Instantiate(
                                                            superpowerFilterTemplate, superpowerFilters.Get())
                                                      : nullptr;
        FilterBehaviour* entry = made ? made->GetComponent<FilterBehaviour>() : nullptr;
        // Ends the loop rather than skipping one entry, which would shift every later entry away
        // from position i + 1.
        if (!entry) {
            engine::Log::Error("CardListView: \"" + superpowerFilterTemplate + "\" gives no filter entry");
            break;
        }
        made->SetName("SuperpowerFilter_" + std::to_string(i + 1));
        spFilters.emplace_back(entry);
        const int index = static_cast<int>(i);
        // A null superpower still gets an entry, with an empty name and a black icon, so the
        // positions after it stay in step with the model.
        entry->Setup(
            [self, index] {
                if (self) self->OnSPFilterPressed(index);
            },
            superpower ? Localized(superpower->Name) : std::string(),
            superpower ? core::Utility::ConvertFromHex(superpower->PrimaryColor) : black);
    }

    if (!lvlFilters.empty() && lvlFilters[0])
        lvlFilters[0]->Setup(
            [self] {
                if (self) self->OnLVLFilterPressed(-1);
            },
            Localized("cardlist_filterscreen_all_button"), black);
    const auto levels = model->ChallengeModel ? model->ChallengeModel->Levels
                                              : std::vector<std::shared_ptr<model::LevelModel>>{};
    for (size_t k = 0; k < levels.size(); ++k) {
        engine::SceneObject* made =
            levelFilters ? engine::Resources::Instantiate(levelFilterTemplate, levelFilters.Get()) : nullptr;
        FilterBehaviour* entry = made ? made->GetComponent<FilterBehaviour>() : nullptr;
        if (!entry) {
            engine::Log::Error("CardListView: \"" + levelFilterTemplate + "\" gives no filter entry");
            break;
        }
        made->SetName("LevelFilter_" + std::to_string(k + 1));
        lvlFilters.emplace_back(entry);
        // For k = 2 the object is named LevelFilter_3 and its label is given 3, but the handler
        // passes 2, the key under which SetUpCardListsByLevel files that level.
        const int index = static_cast<int>(k);
        entry->Setup(
            [self, index] {
                if (self) self->OnLVLFilterPressed(index);
            },
            FormatFirst(Localized("cardlist_filterscreen_level"), std::to_string(k + 1)), black);
    }
    // The level option counts from 0 after "all": -1 marks entry 0, and 2 marks entry 3.
    MarkOnly(lvlFilters, lvlFilterOptionIndex + 1);
    if (filterScreen) engine::LayoutSystem::RunOn(*filterScreen);
    filtersReady_ = true;
}

void CardListView::MarkOnly(std::vector<engine::Handle<FilterBehaviour>>& entries, int position) {
    // Unmarks every other entry as well. A dead handle is skipped but keeps its place, so the
    // positions behind it still match.
    for (size_t i = 0; i < entries.size(); ++i)
        if (auto* e = entries[i].Get()) e->SetToggleState(static_cast<int>(i) == position);
}

void CardListView::Activate() {
    OnboardingView::Activate();
    // Tells a DeactivateRoutine still waiting from an earlier visit that it must not clear the
    // lists built below.
    ++activations_;
    OnboardingServices services = Services();
    auto data = services.gameDataStorage ? services.gameDataStorage->GameData() : nullptr;
    // The superpower filter starts anew on each visit, from the preselection or from -1, while the
    // level filter keeps the value of the last visit.
    spFilterOptionIndex = data ? data->SuperpowerFilterPreselectionIndex : -1;
    if (data) data->SuperpowerFilterPreselectionIndex = -1;  // applies once
    model::GameStateModel* model = services.gameState;
    const int superpowers = model ? static_cast<int>(model->Superpowers.size()) : 0;
    // Options count from 1, so with 5 superpowers 1 to 5 pass, while 0 and 6 fall back to -1.
    if (spFilterOptionIndex != -1 && (spFilterOptionIndex < 1 || spFilterOptionIndex > superpowers)) {
        engine::Log::Warning("CardListView: no superpower filter " + std::to_string(spFilterOptionIndex) +
                             "; showing all");
        spFilterOptionIndex = -1;
    }
    // An option counted from 1 is already the entry's position, as entry 0 is "all"; only -1 has
    // to be mapped.
    MarkOnly(spFilters, spFilterOptionIndex == -1 ? 0 : spFilterOptionIndex);
    // The order matters: filtering reads the lists grouped here, the hand is loaded from the
    // filtered cards, and its middle is taken from the loaded count.
    SetUpCardListsByLevel();
    FilterCards();
    PopulateCardHand();
    ActivateHandAtMiddle();
}

void CardListView::ActivateHandAtMiddle() {
    // With 7 cards the hand opens at index 3, and with none at 0.
    if (auto* hand = cardHand.Get()) hand->Activate(hand->CardCount() / 2);
    if (emptyState) emptyState->SetActive(filteredCards.empty());
}

void CardListView::SetUpCardListsByLevel() {
    cardsPerLevel.clear();
    model::GameStateModel* model = Services().gameState;
    if (!model || !model->ChallengeModel) return;
    const auto& levels = model->ChallengeModel->Levels;
    for (size_t k = 0; k < levels.size(); ++k) {
        const int key = static_cast<int>(k);
        // Key -1 collects the cards of all levels. Both references stay valid because std::map
        // does not move its elements on insertion. Taking them before the null check gives even a
        // null level an empty list, so choosing it does not fall back to "all".
        auto& all = cardsPerLevel[-1];
        auto& atLevel = cardsPerLevel[key];
        if (!levels[k]) continue;
        for (const auto& played : levels[k]->PlayedCards(model->Deck)) {
            // The deck's own state is stored, matched by Id. The break takes the first match only,
            // and a played card that is not in the deck is left out.
            for (const auto& state : model->Deck)
                if (state && played && state->Id == played->Id) {
                    all.push_back(state);
                    atLevel.push_back(state);
                    break;
                }
        }
    }
}

void CardListView::FilterCards() {
    if (cardsPerLevel.empty()) return;
    engine::Log::Info("_lvlFilterOptionIndex = " + std::to_string(lvlFilterOptionIndex));
    auto it = cardsPerLevel.find(lvlFilterOptionIndex);
    if (it == cardsPerLevel.end()) {
        engine::Log::Warning("CardListView: no level filter " + std::to_string(lvlFilterOptionIndex) +
                             "; showing all");
        lvlFilterOptionIndex = -1;
        MarkOnly(lvlFilters, 0);
        // This is found whenever the map is not empty, since SetUpCardListsByLevel creates the -1
        // list before that of the first level.
        it = cardsPerLevel.find(-1);
    }
    // A copy, so the erasing below leaves the grouped lists whole for the next filter change.
    filteredCards = it->second;
    model::GameStateModel* model = Services().gameState;
    if (spFilterOptionIndex != -1 && model) {
        // Option 3 is position 2 in the model. An option of 0 would wrap to a huge size_t, fail
        // the bounds check and leave the cards unfiltered.
        const size_t position = static_cast<size_t>(spFilterOptionIndex - 1);
        if (position < model->Superpowers.size() && model->Superpowers[position]) {
            // Cards refer to a superpower by its number, not by its position in the model's list,
            // so the position is translated first. States without a card are dropped too.
            const int number = model->Superpowers[position]->SuperPowerNumber;
            std::erase_if(filteredCards,
                          [number](const auto& s) { return !s->Card || s->Card->SuperpowerId != number; });
        }
    }
    RefreshFilteredInformation();
}

void CardListView::RefreshFilteredInformation() {
    int sings = 0;
    // The states need no null check, as only those that passed one are put into the lists. A state
    // without a card adds no sings but still counts as a card.
    for (const auto& s : filteredCards)
        if (s->Card) sings += s->Card->Sings;
    const int count = static_cast<int>(filteredCards.size());
    if (singAmount)
        notifications::SetPlainText(*singAmount, AmountText(sings, "global_sing", "global_sings"));
    if (cardsAmount)
        notifications::SetPlainText(*cardsAmount, AmountText(count, "global_card", "global_cards"));
}

void CardListView::PopulateCardHand() {
    if (auto* hand = cardHand.Get()) hand->LoadCards(filteredCards);
}

void CardListView::OnSPFilterPressed(int spIndex) {
    PlaySound("click");
    // Index 2 marks entry 3 and becomes option 3. Index -1 marks entry 0, but the option stays -1
    // instead of turning into 0.
    MarkOnly(spFilters, spIndex + 1);
    spFilterOptionIndex = spIndex == -1 ? -1 : spIndex + 1;
    OnFilterChanged().Forget();
}

void CardListView::OnLVLFilterPressed(int lvlIndex) {
    PlaySound("click");
    MarkOnly(lvlFilters, lvlIndex + 1);
    // Stored unchanged, unlike the superpower option, because FilterCards uses it directly as the
    // key of cardsPerLevel.
    lvlFilterOptionIndex = lvlIndex;
    OnFilterChanged().Forget();
}

engine::Task<> CardListView::OnFilterChanged() {
    engine::Handle<CardListView> self(this);
    // The hand is updated before the pause, so the new selection is in place while the panel is
    // still open.
    FilterCards();
    PopulateCardHand();
    ActivateHandAtMiddle();
    auto pause = engine::Delay(kCloseDelaySeconds);
    co_await pause;
    // The view may have been destroyed during the pause, and HideFilterScreen reads its members.
    if (!self) co_return;
    auto hide = HideFilterScreen();
    co_await hide;
}

tiralo::ScreenTransitionController* CardListView::FilterTransition() const {
    return filterScreen ? filterScreen->GetComponent<tiralo::ScreenTransitionController>() : nullptr;
}

engine::Task<> CardListView::ShowFilterScreen() {
    // The panel stays active until its hide transition ends, so a request to show it during that
    // time does nothing.
    if (!filterScreen || filterScreen->activeSelf()) co_return;
    filterScreen->SetActive(true);
    if (auto* transition = FilterTransition()) {
        auto show = transition->DoTransition(tiralo::ScreenTransitionController::TransitionState::SHOW);
        co_await show;
    }
}

engine::Task<> CardListView::HideFilterScreen() {
    if (!filterScreen || !filterScreen->activeSelf()) co_return;
    // Held as a local handle, so that nothing after the await reads a member of a view that may be
    // gone.
    engine::Handle<engine::SceneObject> panel = filterScreen;
    if (auto* transition = FilterTransition()) {
        auto hide = transition->DoTransition(tiralo::ScreenTransitionController::TransitionState::HIDE);
        co_await hide;
    }
    // Deactivated only after the transition, which would otherwise not be seen; without a
    // controller this happens at once.
    if (panel) panel->SetActive(false);
}

void CardListView::Deactivate() {
    DeactivateRoutine().Forget();
}

engine::Task<> CardListView::DeactivateRoutine() {
    engine::Handle<CardListView> self(this);
    // Compared again after both awaits. The view counts for itself because the counter in BaseView
    // is private.
    const int activation = activations_;
    auto hide = HideFilterScreen();
    co_await hide;
    if (!self) co_return;
    auto base = OnboardingView::DeactivateAsync();
    co_await base;
    // Shown again meanwhile: the new visit owns the hand and the lists.
    if (!self || activation != activations_) co_return;
    // Left until the screen's own hide has finished, so the cards remain in the hand while the
    // transition plays. The next Activate builds the lists again.
    if (auto* hand = cardHand.Get()) hand->Deactivate();
    cardsPerLevel.clear();
    filteredCards.clear();
}

}  // namespace kelvara::screens
