/*
 * Fills the profile screen from the game state: three info labels and a pile of played cards for
 * each superpower. InitAsync finds the scene objects, waits for the superpowers and then builds
 * the piles; Activate may run before or after that, and pilesReady_ together with the active check
 * lets whichever comes second fill them. Labels and piles both read the cards list, which Activate
 * fills and OnDeactivated clears. A tap on a top card travels from CardPile through onTapped to
 * OpenCardList, which stores the filter choice and switches to the card list.
 */
#include "screens/profile_view.h"

#include <algorithm>

#include "audio/audio_provider.h"
#include "core/utility.h"
#include "engine/async/task.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "model/game_data.h"
#include "model/game_state_model.h"
#include "model/total_sings.h"
#include "notifications/pop_up.h"
#include "screens/card_list_view.h"
#include "screens/configuration_view.h"
#include "screens/profile_texts.h"
#include "screens/views_controller.h"

namespace kelvara::screens {

namespace {

// Finds a component of type T, a button as well as a text, at a path below the root. A missing
// object or component gives a warning and an empty handle, so callers test the handle before each
// use.
template <class T>
engine::Handle<T> TextAt(engine::SceneObject& root, const char* path, const char* owner) {
    engine::SceneObject* o = root.Find(path);
    T* t = o ? o->GetComponent<T>() : nullptr;
    if (!t) engine::Log::Warning(std::string(owner) + ": no \"" + path + "\"");
    return engine::Handle<T>(t);
}

// Ink on light colours, white on dark ones, so the label stays readable on every superpower.
engine::Color LabelColourOn(engine::Color c) {
    // Weighted brightness from 0 to 1, with green counting most. Pure yellow gives 0.2126 + 0.7152
    // = 0.9278 and gets the dark ink; pure red gives 0.2126 and gets white.
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    return luminance > 0.55f ? engine::Color(30 / 255.0f, 30 / 255.0f, 36 / 255.0f, 1)
                             : engine::Color::white();
}

}  // namespace

// ---- CardPile

void CardPile::Init() {
    engine::SceneObject& root = CachedSceneObject();
    engine::SceneObject* container = root.Find("CardsContainer");
    if (!container) {
        engine::Log::Warning("CardPile: no \"CardsContainer\"");
        return;
    }
    cardsContainer = container->handle();
    // Child order carries meaning here: the last child is the top card, which takes the taps, and
    // child 0 is the empty card. Activate and ShownCardImages rely on the same order, so
    // rearranging the container's children changes what the pile shows.
    if (container->childCount() > 0) {
        engine::SceneObject* top = container->GetChild(container->childCount() - 1);
        topCard = top->handle();
        topCardButton = engine::Handle<engine::Button>(top->GetComponent<engine::Button>());
        if (engine::SceneObject* name = top->Find("Name"))
            topCardName = engine::Handle<engine::Text>(name->GetComponent<engine::Text>());
        engine::SceneObject* empty = container->GetChild(0);
        emptyCard = empty->handle();
        emptyCardName = engine::Handle<engine::Text>(empty->GetComponentInChildren<engine::Text>(true));
    }
    amountPlayedCards = TextAt<engine::Text>(root, "AmountPlayedCards", "CardPile");
    amountSings = TextAt<engine::Text>(root, "AmountSings", "CardPile");
    amountPlayedCardsNumber = TextAt<engine::Text>(root, "AmountPlayedCardsNumber", "CardPile");
    amountSingsNumber = TextAt<engine::Text>(root, "AmountSingsNumber", "CardPile");
    if (auto* button = topCardButton.Get()) {
        // InitCardPiles calls Init itself, so it can run more than once on a pile. Clearing first
        // keeps one tap from firing several times; it also drops any listener added elsewhere.
        button->onClick.RemoveAll();
        engine::Handle<CardPile> self(this);
        // Captures a handle instead of the bare pointer, so a click that arrives after the pile is
        // gone does nothing.
        button->onClick.Add([self] {
            if (self) self->OnTopCardTapped();
        });
    }
}

// Needs Init first, since it writes only through the handles found there. Without a superpower the
// name is blank, the cards are white and taps are ignored.
void CardPile::Activate(int cardAmount, int sings, std::shared_ptr<model::SuperpowerModel> superpowerModel) {
    superpower = std::move(superpowerModel);
    const std::string name = superpower ? Localized(superpower->Name) : std::string();
    if (topCardName) notifications::SetPlainText(*topCardName, name);
    if (emptyCardName) notifications::SetPlainText(*emptyCardName, name);
    if (amountPlayedCards)
        notifications::SetPlainText(*amountPlayedCards, Localized("card_pile_played_cards"));
    if (amountSings) notifications::SetPlainText(*amountSings, Localized("card_pile_played_sings"));
    if (amountPlayedCardsNumber)
        notifications::SetPlainText(*amountPlayedCardsNumber, std::to_string(cardAmount));
    if (amountSingsNumber) notifications::SetPlainText(*amountSingsNumber, std::to_string(sings));

    const engine::Color colour =
        superpower ? core::Utility::ConvertFromHex(superpower->PrimaryColor) : engine::Color::white();
    if (topCardName) topCardName->SetColor(LabelColourOn(colour));
    engine::SceneObject* container = cardsContainer.Get();
    if (!container) return;
    const int count = container->childCount();
    // From the top card down to the second child; the first is the empty card.
    for (int i = count - 1, k = 1; i >= 1; --i, ++k) {
        // k is the card's rank from the top. With 5 children and cardAmount 2, indexes 4 and 3 are
        // shown while 2 and 1 are hidden. With cardAmount 9 all four images are shown, and the
        // number label still says 9.
        engine::SceneObject* child = container->GetChild(i);
        child->SetActive(k <= cardAmount);
        if (auto* image = child->GetComponentInChildren<engine::Image>(true)) image->SetColor(colour);
    }
    if (emptyCard) emptyCard->SetActive(cardAmount == 0);
}

int CardPile::ShownCardImages() const {
    engine::SceneObject* container = cardsContainer.Get();
    if (!container) return 0;
    int shown = 0;
    // Starts at 1 because child 0 is the empty card.
    for (int i = 1; i < container->childCount(); ++i)
        if (container->GetChild(i)->activeSelf()) ++shown;
    return shown;
}

void CardPile::OnTopCardTapped() {
    if (superpower && onTapped) onTapped(*superpower);
}

// ---- ProfileView

void ProfileView::Init() {
    InitAsync().Forget();
}

// Runs detached from Init, so the view may be destroyed while this waits. The labels and the
// button are wired before the wait and work even if the superpowers arrive late.
engine::Task<> ProfileView::InitAsync() {
    engine::Handle<ProfileView> self(this);
    OnboardingView::Init();
    engine::SceneObject& root = gameObject();
    singsAmountText = TextAt<engine::Text>(root, "SingsAmountText", "ProfileView");
    cardAmountText = TextAt<engine::Text>(root, "CardAmountText", "ProfileView");
    timeDaysAmountText = TextAt<engine::Text>(root, "TimeDaysAmountText", "ProfileView");
    title = TextAt<engine::Text>(root, "Title", "ProfileView");
    cardlistButton = TextAt<engine::Button>(root, "CardlistButton", "ProfileView");
    if (engine::SceneObject* container = root.Find("ScrollView/Viewport/ScrollContent"))
        pilesContainer = container->handle();
    else
        engine::Log::Warning("ProfileView: no \"ScrollView/Viewport/ScrollContent\"");
    if (cardlistButton)
        cardlistButton->onClick.Add([self] {
            if (!self) return;
            self->PlaySound("click");
            if (auto* views = self->Services().views) views->Activate<CardListView>();
        });
    auto ready = WaitForSuperpowers();
    // False means the view is already gone, so nothing after this line may touch its members in
    // that case.
    if (!co_await ready) co_return;
    InitCardPiles();
}

// Matches the number of piles to the number of superpowers: it reuses those already in the scene,
// adds or destroys the difference, then wires each one. Without a game state or container it
// returns early and pilesReady_ stays false.
void ProfileView::InitCardPiles() {
    model::GameStateModel* model = Services().gameState;
    engine::SceneObject* container = pilesContainer.Get();
    if (!model || !container) return;
    cardPiles.clear();
    for (CardPile* pile : container->GetComponentsInChildren<CardPile>(true)) cardPiles.emplace_back(pile);
    const size_t wanted = model->Superpowers.size();
    // With 3 piles in the scene and 5 superpowers, this makes "CardPile_4" and "CardPile_5". A
    // template that yields no pile ends the loop, since another try would never raise the count;
    // SetUpCardPiles then logs each superpower left without a pile.
    while (cardPiles.size() < wanted) {
        engine::SceneObject* made = engine::Resources::Instantiate(kPileTemplate, container);
        CardPile* pile = made ? made->GetComponent<CardPile>() : nullptr;
        if (!pile) {
            engine::Log::Error("ProfileView: \"Prefabs/CardPile\" gives no card pile");
            if (made) engine::Destroy(made);
            break;
        }
        // Numbered by position, so each pile can be told apart (scripts, logs).
        made->SetName("CardPile_" + std::to_string(cardPiles.size() + 1));
        cardPiles.emplace_back(pile);
    }
    // Destroys surplus piles from the end, so the remaining ones keep their index and with it
    // their superpower.
    while (cardPiles.size() > wanted) {
        if (CardPile* last = cardPiles.back().Get()) engine::Destroy(&last->gameObject());
        cardPiles.pop_back();
    }
    engine::Handle<ProfileView> self(this);
    for (auto& pile : cardPiles)
        if (CardPile* p = pile.Get()) {
            // Called here because SetUpCardPiles may fill the pile a few lines further on, and
            // Activate writes only to texts and images that Init has found.
            p->Init();
            p->onTapped = [self](const model::SuperpowerModel& superpower) {
                if (self) self->OpenCardList(superpower.SuperPowerNumber);
            };
        }
    // Must be set before the call below, because SetUpCardPiles returns at once while it is false.
    // If the view is inactive now, the next Activate does the filling.
    pilesReady_ = true;
    // Shown before the superpowers were known: fill the piles now.
    if (gameObject().activeSelf()) SetUpCardPiles();
}

void ProfileView::OpenCardList(int superPowerNumber) {
    PlaySound("magnify");
    OnboardingServices services = Services();
    // The filter is stored before the switch, so it is already in place when CardListView is
    // activated. Without game data the card list still opens, just without a preselection.
    if (services.gameDataStorage)
        if (auto data = services.gameDataStorage->GameData())
            data->SuperpowerFilterPreselectionIndex = superPowerNumber;
    if (services.views) services.views->Activate<CardListView>();
}

model::CardStateList ProfileView::PlayedCardsByLevel(const model::CardStateList& states) {
    model::CardStateList played;
    for (const auto& s : states)
        if (s && s->State == model::CardPlayState::Played) played.push_back(s);
    // Stable, so cards played at the same level keep their deck order: levels 3, 1, 3 become 1,
    // then the first 3, then the second.
    std::stable_sort(played.begin(), played.end(), [](const auto& a, const auto& b) {
        return a->PlayedAtLevelNumber < b->PlayedAtLevelNumber;
    });
    return played;
}

void ProfileView::Activate() {
    OnboardingView::Activate();
    model::GameStateModel* model = Services().gameState;
    // Must come before both set-up calls, which count from this list. Without a game state the
    // list is empty and the amounts read 0.
    cards = model ? PlayedCardsByLevel(model->Deck) : model::CardStateList{};
    SetUpInfoLabels();
    SetUpCardPiles();
}

void ProfileView::OnDeactivated() {
    OnboardingView::OnDeactivated();
    cards.clear();
}

void ProfileView::SetUpInfoLabels() {
    model::GameStateModel* model = Services().gameState;
    const int n = static_cast<int>(cards.size());
    if (cardAmountText)
        notifications::SetPlainText(*cardAmountText, AmountText(n, "global_card", "global_cards"));
    // A missing total counts as 0 sings, so the label still gets a text.
    const int sings = model && model->TotalSings ? model->TotalSings->GetTotalUserSings() : 0;
    if (singsAmountText)
        notifications::SetPlainText(*singsAmountText, AmountText(sings, "global_sing", "global_sings"));
    if (timeDaysAmountText && model) {
        const int day = ChallengeDay(model->ChallengeJoinedAtDateTime, engine::WallClock::Current().NowUtc());
        notifications::SetPlainText(*timeDaysAmountText, Localized("global_day") + " " + std::to_string(day));
    }
}

void ProfileView::SetUpCardPiles() {
    model::GameStateModel* model = Services().gameState;
    if (!model || !pilesReady_) return;
    // Pile i belongs to superpower i. A null superpower is skipped without shifting the index, so
    // later ones still meet their own pile.
    for (size_t i = 0; i < model->Superpowers.size(); ++i) {
        const auto& superpower = model->Superpowers[i];
        if (!superpower) continue;
        CardPile* pile = i < cardPiles.size() ? cardPiles[i].Get() : nullptr;
        if (!pile) {
            // The piles were made for the superpowers first known; a later one has none.
            engine::Log::Warning("ProfileView: no card pile for superpower " +
                                 std::to_string(superpower->SuperPowerNumber));
            continue;
        }
        int count = 0, sum = 0;
        // Entries are non-null because PlayedCardsByLevel dropped the null ones, but an entry's
        // Card may be null and is checked. Two matching cards worth 2 and 3 sings give count 2 and
        // sum 5.
        for (const auto& card : cards)
            if (card->Card && card->Card->SuperpowerId == superpower->SuperPowerNumber) {
                ++count;
                sum += card->Card->Sings;
            }
        pile->Activate(count, sum, superpower);
    }
}

// Also covers the settings and card-list components, which makes this the single registration call
// for that group of screens.
void RegisterProfileTypes() {
    auto& r = engine::TypeRegistry::Instance();
    r.RegisterComponent<ProfileView>(ProfileView::kFullTypeName);
    r.RegisterComponent<CardPile>(CardPile::kFullTypeName);
    r.RegisterComponent<ConfigurationView>(ConfigurationView::kFullTypeName);
    r.RegisterComponent<CardListView>(CardListView::kFullTypeName);
    r.RegisterComponent<FilterBehaviour>(FilterBehaviour::kFullTypeName);
}

}  // namespace kelvara::screens
