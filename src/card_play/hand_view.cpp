/*
 * Runs the hand screen: it shows level and score, sends a played card to its next screen or to the
 * server, discards cards and ties the hand, the drop area and the bottom buttons together through
 * events. Init finds the children and subscribes, and must come before Activate, which resets the
 * scene and lets RenderData choose between the level-up message and the hand. The hand's state is
 * announced to the bottom buttons, which show themselves by it. Waiting coroutines and stored
 * callbacks hold handles and test the view's handle before they use the view again, since it may
 * be gone by then.
 */
#include "card_play/hand_view.h"

#include <fmt/format.h>

#include <random>
#include <stdexcept>

#include "card_play/bottom_buttons_controller.h"
#include "card_play/card_hand_item.h"
#include "card_play/card_hand_with_detail_view.h"
#include "card_play/drop_area.h"
#include "card_play/hand_view_anchors_controller.h"
#include "core/app_context.h"
#include "core/config.h"
#include "engine/render/graphic.h"
#include "engine/services/random.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/type_registry.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/storage/stored_settings.h"
#include "engine/time/time.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"
#include "model/card_model.h"
#include "model/game_state_model.h"
#include "model/stored_settings_x.h"
#include "model/team_model.h"
#include "notifications/curtain.h"
#include "notifications/pop_up.h"
#include "notifications/tutorial_controller.h"
#include "screens/message_targets.h"
#include "screens/ui_loading_overlay.h"
#include "screens/views_controller.h"
#include "server/metric_events.h"
#include "ui_toolkit/circular_chart.h"
#include "ui_toolkit/navigation_menu.h"
#include "ui_toolkit/screen_transition_controller.h"
#include "ui_toolkit/ui_tweens_extensions.h"

namespace kelvara::card_play {

namespace {

// A path without an object is logged, while an object that lacks the component gives an empty
// handle silently. Callers therefore test the handle before use.
template <class T>
engine::Handle<T> ComponentAt(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    T* c = o ? o->GetComponent<T>() : nullptr;
    if (!o) engine::Log::Warning(std::string("HandView: no child ") + path);
    return c ? engine::Handle<T>(c) : engine::Handle<T>();
}

engine::Handle<engine::SceneObject> ObjectAt(engine::SceneObject& root, const char* path) {
    engine::SceneObject* o = root.Find(path);
    if (!o) engine::Log::Warning(std::string("HandView: no child ") + path);
    return o ? o->handle() : engine::Handle<engine::SceneObject>();
}

// A configuration model, or its defaults while the configuration is not loaded.
template <class M, class F>
M ConfigOr(F get) {
    // Only std::logic_error is turned into defaults; any other exception goes on to the caller.
    try {
        return get();
    } catch (const std::logic_error&) {
        return M{};
    }
}

void SetActive(const engine::Handle<engine::SceneObject>& o, bool value) {
    if (o) o->SetActive(value);
}

std::string FeedbackTypeName(model::FeedbackTypes type) {
    switch (type) {
        case model::FeedbackTypes::NONE:
            return "NONE";
        case model::FeedbackTypes::BUTTONS_CHOICE:
            return "BUTTONS_CHOICE";
        case model::FeedbackTypes::OPEN_ANSWER:
            return "OPEN_ANSWER";
        case model::FeedbackTypes::NUMBERLINE_ANSWER:
            return "NUMBERLINE_ANSWER";
    }
    // A value outside the enumerators is shown as its number.
    return std::to_string(static_cast<int>(type));
}

// Kept as numbers because that is how ChangeCardState is given the new state here.
constexpr int kPlayed = static_cast<int>(model::CardPlayState::Played);
constexpr int kDiscarded = static_cast<int>(model::CardPlayState::Discarded);

}  // namespace

// These events start with a handler that does nothing, so they have a listener from the beginning.
// HandStateChanged is left out on purpose, because SetState uses its listener count to decide
// whether a write takes effect.
HandView::HandView() {
    UserCollectedCard.Add([](std::shared_ptr<model::CardState>) {});
    UserLeveledUp.Add([] {});
    AddTimelineEvents.Add([](std::string, std::string, bool) {});
    CardPlayed.Add([](CardHandItem*) {});
}

HandView::~HandView() = default;

// The slot is allocated once and not deleted, so it stays usable while other static objects are
// being destroyed at exit.
engine::Handle<HandView>& HandView::InstanceSlot() {
    static auto* slot = new engine::Handle<HandView>();
    return *slot;
}

void HandView::OnDestroy() {
    // The pause event belongs to the application and outlives this view, so the listener has to be
    // taken off here. Zero stands for no listener, and resetting the id keeps a second call from
    // removing it again.
    if (pauseListener_) engine::Application::PauseChanged().Remove(pauseListener_);
    pauseListener_ = 0;
    BaseView::OnDestroy();
}

void HandView::LoadFields(const engine::Fields& fields) {
    BaseView::LoadFields(fields);
    amountOfMaxDiscards = fields.GetInt("amountOfMaxDiscards", amountOfMaxDiscards);
}

// Gives the origin when the anchor was not found. A caller that would move something there should
// test the anchor first, as OnLevelUpContinueBtnPressed does.
engine::Vector3 HandView::CardHandDefaultAnchor() const {
    return handDefaultAnchor_ ? handDefaultAnchor_->transform().position() : engine::Vector3{};
}

engine::Vector3 HandView::CardHandBelowScreenAnchor() const {
    return handBelowScreenAnchor_ ? handBelowScreenAnchor_->transform().position() : engine::Vector3{};
}

// A sum of 12, the word "of" and a goal of 50 give "12 of 50". The localized word is joined on
// rather than passed as part of a format string, so braces in a translation are not read as
// fields.
std::string HandView::SingsText(int sum, const std::string& of, int goal) {
    return fmt::format("{} ", sum) + of + fmt::format(" {}", goal);
}

std::string HandView::DevServerText(const std::string& apiName, const std::string& baseUrl, bool photoAlways,
                                    bool feedbackRandom, const std::string& feedbackType) {
    auto b = [](bool v) { return v ? "True" : "False"; };
    return "Server Url: " + apiName + "\n" + baseUrl + "\n" + "PhotoEvidence Show: " + b(photoAlways) + "\n" +
           "Feedback Random Show: " + b(feedbackRandom) + "\n" + "Feedback Type Show: " + feedbackType;
}

// Looks up the children by their path below this object and connects them. A child that is not
// found leaves an empty handle, and the code that uses it later skips that part. The handlers
// capture a handle instead of this, because the buttons, the hand and the application may call
// them after the view is gone.
void HandView::Init() {
    BaseView::Init();
    InstanceSlot() = engine::Handle<HandView>(this);
    engine::SceneObject& root = CachedSceneObject();
    dropArea_ = ComponentAt<card_play::DropArea>(root, "PlayFrame");
    cardHand_ = ComponentAt<CardHandWithDetailView>(root, "CardHand");
    bottomButtonsController = ComponentAt<BottomButtonsController>(root, "BottomButtonsLayout");
    configButton = ComponentAt<engine::Button>(root, "ConfigButton");
    // The group is added when the scene has none, so the fades of the detail view have something
    // to work on as long as the placeholder exists.
    if (engine::SceneObject* o = root.Find("CirclePlaceholder")) {
        auto* g = o->GetComponent<engine::CanvasGroup>();
        singsCirclePlaceholder =
            engine::Handle<engine::CanvasGroup>(g ? g : o->AddComponent<engine::CanvasGroup>());
    }
    circularChart = ObjectAt(root, "CirclePlaceholder/CircularChart");
    currentLevelText = ComponentAt<engine::Text>(root, "CirclePlaceholder/TextInCircle/CurrentLevelText");
    singsText = ComponentAt<engine::Text>(root, "CirclePlaceholder/TextInCircle/EarnedSingsText");
    levelUpMessage = ObjectAt(root, "LevelUpMessageContainer");
    levelUpContinueBtn =
        ComponentAt<engine::Button>(root, "LevelUpMessageContainer/LevelUpContinueClickableArea");
    levelUpConfettiContainer1 = ObjectAt(root, "LevelUpEffectContainer1");
    levelUpConfettiContainer2 = ObjectAt(root, "LevelUpEffectContainer2");
    levelUpConfettiCurtain =
        ComponentAt<notifications::Curtain>(root, "LevelUpEffectContainer1/LevelUpEffectCurtain1");
    levelUpEffectDefaultAnchor = ObjectAt(root, "Anchors/LevelUpEffectDefaultAnchor");
    levelUpEffectTargetAnchor = ObjectAt(root, "Anchors/LevelUpEffectTargetAnchor");
    handDefaultAnchor_ = ObjectAt(root, "Anchors/CardHandDefaultAnchor");
    handBelowScreenAnchor_ = ObjectAt(root, "Anchors/CardHandBelowScreenAnchor");
    localPopUp = ComponentAt<notifications::PopUpLocal>(root, "LocalPopUp");
    serverUrl = ComponentAt<engine::Text>(root, "ServerUrl");

    engine::Handle<HandView> self(this);
    if (configButton)
        configButton->onClick.Add([self] {
            if (!self) return;
            self->ActivateView("ConfigurationView");
            self->Services().PlaySound("click");
        });
    if (levelUpContinueBtn)
        levelUpContinueBtn->onClick.Add([self] {
            if (self) self->OnLevelUpContinueBtnPressed();
        });

    if (auto* hand = cardHand_.Get()) {
        hand->SetHandView(this, lifeFlag());
        // These four events bracket the detail view: start and finish of opening, then start and
        // finish of closing. What a start handler switches off is switched on again by a later
        // one, so they need to arrive in pairs.
        hand->DetailViewStartedActivate.Add([self] {
            if (self) self->OnDetailViewStartedActivate();
        });
        hand->DetailViewFinishedActivate.Add([self] {
            if (self) self->OnDetailViewFinishedActivate();
        });
        hand->ReturnToDefaultViewStartedActivate.Add([self] {
            if (self) self->OnReturnToDefaultViewStartedActivate();
        });
        hand->ReturnToDefaultViewFinishedActivate.Add([self] {
            if (self) self->OnReturnToDefaultViewFinishedActivate();
        });
        hand->onDeactivated = [self] {
            if (self) self->ResetDropArea();
        };
    }
    pauseListener_ = engine::Application::PauseChanged().Add([self](bool pause) {
        if (self) self->OnApplicationPause(pause);
    });
    if (dropArea_) dropArea_->Bind();
    if (auto* buttons = bottomButtonsController.Get()) {
        // The view must be set before Init, because Init subscribes to HandStateChanged through
        // it. Without that listener SetState would drop its writes.
        buttons->handView = self;
        buttons->Init();
        buttons->HideAll();
    }
}

// Also serves as a reset: it is called again after the level-up message and after a return from
// the background. In the latter case activateAfterPause is set and the base activation is left
// out, while everything below still runs.
void HandView::Activate() {
    if (!activateAfterPause) BaseView::Activate();
    if (auto* g = singsCirclePlaceholder.Get()) {
        // A fade still running from the detail view would go on changing the alpha set on the next
        // line.
        chartFade_.Kill();
        g->alpha = 1;
        g->interactable = true;
        g->blocksRaycasts = true;
    }
    // Both confetti containers go back to their starting anchor and are hidden, in case the
    // previous run was cut short.
    for (auto* c : {&levelUpConfettiContainer1, &levelUpConfettiContainer2})
        if (*c) {
            if (levelUpEffectDefaultAnchor)
                (*c)->transform().SetPosition(levelUpEffectDefaultAnchor->transform().position());
            (*c)->SetActive(false);
        }
    if (cardHand_) cardHand_->gameObject().SetActive(true);
    if (bottomButtonsController) bottomButtonsController->HideAll();
    SetActive(levelUpMessage, false);

    if (serverUrl) {
        // A configuration that cannot answer yet counts as not being a development setup, so the
        // server text stays hidden.
        const bool dev = [] {
            try {
                return core::BackendConnectionConfigModel::IsDev();
            } catch (const std::logic_error&) {
                return false;
            }
        }();
        // Stays null when Config() throws; the text then stays hidden as well.
        core::Config* config = nullptr;
        try {
            config = &Config();
        } catch (const std::exception&) {
        }
        if (dev && config && config->IsLoaded()) {
            const auto& backend = config->BackendConnection();
            const auto feedback =
                ConfigOr<core::FeedbackConfigModel>([] { return core::Config::Feedback(); });
            const auto photo =
                ConfigOr<core::PhotoEvidenceConfigModel>([] { return core::Config::PhotoEvidence(); });
            serverUrl->gameObject().SetActive(true);
            serverUrl->SetText(DevServerText(backend.WebApiName(), backend.WebApiBaseUrl, photo.ShowAlways,
                                             feedback.ShowRandomOverride,
                                             FeedbackTypeName(feedback.ShowTypeOverride)));
        } else {
            serverUrl->gameObject().SetActive(false);
        }
    }

    RenderData();
    screens::ExecuteOnAppContext<screens::IViewActivateMessageTarget>(
        [this](screens::IViewActivateMessageTarget& target) { target.OnViewActivated(this); });
    // Cleared only after the base step was skipped above, so the flag covers a single return from
    // the background.
    activateAfterPause = false;
    // RenderData leaves early on a level-up or without a game state and then never reaches its own
    // SetState. Storing the value here puts the state right on those paths too, without calling
    // the listeners.
    StoreStateWithoutAnnouncement(HandState::DEFAULT_VIEW);
}

// The index counts from zero while level numbers count from one: the goal of level 3 is at index
// 2.
int HandView::GoalOfLevelIndex(int index) const {
    model::GameStateModel* gs = Services().gameState;
    if (!gs || !gs->ChallengeModel) return 0;
    const auto& levels = gs->ChallengeModel->Levels;
    // A level number without its level (before the first level, past the last) shows no goal
    // rather than reading outside the list.
    if (index < 0 || index >= static_cast<int>(levels.size()) || !levels[static_cast<size_t>(index)])
        return 0;
    return levels[static_cast<size_t>(index)]->SingsGoal;
}

void HandView::SetSingsText(int sum, int goal) {
    if (singsText) singsText->SetText(SingsText(sum, Services().Localize("circular_chart_of"), goal));
}

// Fills the screen from the game state in one of two ways. After a level-up it shows the finished
// level with the message and leaves the hand unloaded; otherwise it reloads the hand and shows the
// current level. It can run again while the screen is open, as SingsUpdatePlayer does.
void HandView::RenderData() {
    model::GameStateModel* gs = Services().gameState;
    if (!gs) {
        engine::Log::Warning("HandView: no game state to render");
        return;
    }
    if (gs->ChallengeModel) amountOfMaxDiscards = gs->ChallengeModel->DiscardsPerDay;
    const int levelNumber = gs->TotalSings ? gs->TotalSings->LevelNumber : 0;
    // Adds up the points of all kinds earned in one level: entries of 3 and 4 give 7. A level
    // without an entry gives 0.
    auto sumAt = [gs](int level) {
        int sum = 0;
        if (!gs->TotalSings) return sum;
        auto it = gs->TotalSings->TotalUserSingsPerLevel.find(level);
        if (it != gs->TotalSings->TotalUserSingsPerLevel.end())
            for (const auto& [kind, sings] : it->second) sum += sings;
        return sum;
    };

    if (gs->IsLevelUp) {
        // The level number has already moved on, so the finished level is one lower. At level
        // number 3 the score shown is that of level 2, whose goal is at index 1, hence the minus 2
        // below.
        SetUpScore(levelNumber - 1);
        SetSingsText(sumAt(levelNumber - 1), GoalOfLevelIndex(levelNumber - 2));
        PlayerHasLeveledUp(true);
        FadeConfigButton(false, 0.45f);
        if (dropArea_) dropArea_->MoveFrameUp();
        ShowNavigationMenu(false);
        // Cleared once the message is up, so that the next render, started by the continue button,
        // goes on to the hand instead of showing the message again.
        gs->IsLevelUp = false;
        return;
    }
    auto* hand = cardHand_.Get();
    const model::CardStateList cards = gs->HandState();
    if (hand) {
        // The hand is taken down before its cards are replaced and is activated again further
        // below, when the score is in place.
        hand->Deactivate();
        hand->LoadCards(cards);
    }
    ShowNavigationMenu(true);
    SetUpScore(levelNumber);
    SetSingsText(sumAt(levelNumber), GoalOfLevelIndex(levelNumber - 1));
    // Opens the fan at its middle card: index 2 of 5 cards, and also index 2 of 4. An empty hand
    // gives 0.
    if (hand) hand->Activate(static_cast<int>(cards.size()) / 2);
    FadeConfigButton(true, 0.9f);
    // Done after LoadCards, since the drop area has to listen to the cards now in the hand and not
    // to the former ones.
    if (dropArea_ && hand) dropArea_->SubscribeOnCards(hand->Cards());
    SetState(HandState::DEFAULT_VIEW);
}

// Shows a level number with its ring. The chart receives the game state before it is activated
// with the level and that level's goal; a level without a goal passes 0.
void HandView::SetUpScore(int levelNumber) {
    if (singsCirclePlaceholder) singsCirclePlaceholder->gameObject().SetActive(true);
    if (currentLevelText) currentLevelText->SetText(fmt::format("{}", levelNumber));
    if (auto* chart = circularChart ? circularChart->GetComponent<tiralo::CircularChart>() : nullptr) {
        chart->IsNotSelectable = true;
        if (model::GameStateModel* gs = Services().gameState) chart->SetModel(gs);
        chart->Activate(levelNumber, static_cast<float>(GoalOfLevelIndex(levelNumber - 1)));
    }
}

void HandView::OnActivated() {
    BaseView::OnActivated();
    model::GameStateModel* gs = Services().gameState;
    if (gs && gs->CardPlayedInfo) {
        if (gs->CardPlayedInfo->SuccessfullyPlayedCard) {
            if (localPopUp) localPopUp->Show();
            Services().PlaySound("cheer_short");
        }
        // Cleared after the praise was shown, so that coming back to the hand later does not
        // repeat it for the same card.
        gs->CardPlayedInfo->SuccessfullyPlayedCard = false;
    }
    if (cardHand_) cardHand_->SortChildren();
}

// While returning from the background this does nothing, which matches the base step that Activate
// leaves out in that case.
void HandView::Deactivate() {
    if (!activateAfterPause) BaseView::Deactivate();
}

void HandView::OnDeactivated() {
    if (!activateAfterPause) BaseView::OnDeactivated();
    // The fades and the confetti flight are ended here so that they do not go on changing objects
    // of a screen that is closed. Unlike the base call, this clean-up does not depend on the pause
    // flag.
    chartFade_.Kill();
    confettiMove_.Kill();
    if (cardHand_) cardHand_->Deactivate();
    if (dropArea_) dropArea_->gameObject().SetActive(false);
}

// Presents the end of a level, as a cheer with confetti or as a frustrated sound. The hand is
// brought back to its default view before its object is switched off, so that it does not come
// back later in the middle of the detail view.
void HandView::PlayerHasLeveledUp(bool won) {
    if (cardHand_) cardHand_->ReturnToDefaultView();
    UserLeveledUp.Invoke();
    if (cardHand_) cardHand_->gameObject().SetActive(false);
    if (dropArea_) dropArea_->gameObject().SetActive(false);
    const HandServices s = Services();
    if (won) {
        s.PlaySound("cheer_long");
        TweenConfetti();
    } else {
        s.PlaySound("frustration");
    }
    if (levelUpMessage) {
        if (engine::SceneObject* txt = levelUpMessage->Find("LevelUpTxt"))
            if (auto* label = txt->GetComponent<engine::Text>()) label->SetText(s.Localize("level_up_txt"));
        levelUpMessage->SetActive(true);
    }
    if (s.analytics && s.gameState)
        s.analytics->LogEvent(server::KelvaraAnalyticsEventType::LEVEL_UP,
                              {{"level", static_cast<std::int64_t>(s.gameState->LevelNumber)}});
}

// Starts the first container on its way from its present place to the target anchor. The second
// one is only switched off. Without a target anchor the first stays where it is, until the
// continue button or the next activation hides it.
void HandView::TweenConfetti() {
    SetActive(levelUpConfettiContainer2, false);
    if (!levelUpConfettiContainer1) return;
    levelUpConfettiContainer1->SetActive(true);
    if (levelUpConfettiCurtain) {
        levelUpConfettiCurtain->Activate(false);
        levelUpConfettiCurtain->FadeOut(5.4f);
    }
    if (!levelUpEffectTargetAnchor) return;
    engine::Handle<HandView> self(this);
    // An earlier flight is ended first, or two tweens would pull the same container.
    confettiMove_.Kill();
    confettiMove_ = engine::TweenPosition(levelUpConfettiContainer1->transform(),
                                          levelUpEffectTargetAnchor->transform().position(), 4.6f)
                        .SetEase(engine::TweenEase::Linear)
                        .OnComplete([self] {
                            if (self) self->OnTweenConfetti1Completed();
                        });
}

void HandView::OnTweenConfetti1Completed() {
    if (!levelUpConfettiContainer1) return;
    // Moved back to the start now, so that the next flight covers the whole way again.
    if (levelUpEffectDefaultAnchor)
        levelUpConfettiContainer1->transform().SetPosition(
            levelUpEffectDefaultAnchor->transform().position());
    levelUpConfettiContainer1->SetActive(false);
}

void HandView::OnLevelUpContinueBtnPressed() {
    SetActive(levelUpMessage, false);
    SetActive(levelUpConfettiContainer1, false);
    SetActive(levelUpConfettiContainer2, false);
    confettiMove_.Kill();
    if (cardHand_ && handDefaultAnchor_) cardHand_->transform().SetPosition(CardHandDefaultAnchor());
    // The level-up flag was cleared when the message was rendered, so this activation loads the
    // hand, unless another level-up has been recorded meanwhile.
    Activate();
}

void HandView::LevelWon(const std::string& val, const std::string& name, bool overDateTimeOfEvent) {
    model::GameStateModel* gs = Services().gameState;
    server::MetricParameters p{{"val", val}, {"name", name}};
    if (gs) {
        auto team = gs->GetUserTeam();
        // A player without a team is reported with team id 0. Without a game state the event
        // carries just the value and the name.
        const std::int64_t teamId = team ? team->Id : 0;
        p.emplace_back("team_id", teamId);
        p.emplace_back("UserID", static_cast<std::int64_t>(gs->UserId));
        p.emplace_back("TeamID", teamId);
    }
    server::MetricEvent::Instance()->Track("level_won", p);
    AddTimelineEvents.Invoke(val, name, overDateTimeOfEvent);
}

void HandView::SingsUpdatePlayer(const std::string& val, const std::string& name, bool overDateTimeOfEvent) {
    engine::Log::Info("SingsUpdatePlayer - val: " + val + " name: " + name);
    Services().PlaySound("confirmation_throwaway");
    AddTimelineEvents.Invoke(val, name, overDateTimeOfEvent);
    RenderData();
}

// Goes by the message object itself, so there is no separate flag to keep in step with it.
bool HandView::IsPresentingLevelUp() const {
    return levelUpMessage && levelUpMessage->activeSelf();
}

void HandView::ActivateView(const char* typeName) {
    if (auto* views = Services().views) {
        // Compared as a string_view, because == on two char pointers would compare addresses. The
        // hand passes itself to the typed call; other screens are looked up by name.
        if (std::string_view(typeName) == "HandView")
            views->Activate<HandView>(this);
        else
            views->ActivateByTypeName(typeName);
    }
}

void HandView::ShowNavigationMenu(bool show) {
    if (auto* menu = tiralo::NavigationMenu::Instance()) {
        if (show)
            menu->Show();
        else
            menu->Hide();
    }
}

void HandView::FadeConfigButton(bool in, float duration) {
    if (!configButton) return;
    if (in)
        tiralo::UITweensExtensions::FadeIn(*configButton, duration);
    else
        tiralo::UITweensExtensions::FadeOut(*configButton, duration);
}

// Looks at the sequence every 0.025 seconds, so a flight of 0.4 seconds takes about 16 rounds. It
// also ends when the sequence is stopped or paused, so returning does not prove that the flight
// was completed.
engine::Task<> HandView::WaitForSequence(engine::Sequence sequence) {
    while (sequence.IsActive() && sequence.IsPlaying()) co_await engine::Delay(0.025f);
}

// Takes over a played card: it starts the flight to the drop area, records the card as the one in
// play and picks the way on. A card with a quiz, a feedback question or a playing time opens that
// screen when the flight is over. Any other card is reported to the server at once, and the answer
// decides the screen. Handlers of CardPlayed are told in both cases.
engine::Task<> HandView::OnCardPlayed(CardHandItem* card) {
    if (!card) co_return;
    engine::Handle<HandView> self(this);
    engine::Handle<CardHandItem> played(card);
    const HandServices s = Services();
    // Held as a shared pointer, because the card's data is still needed after the card object
    // itself may be gone.
    std::shared_ptr<model::CardState> state = card->CardState();

    s.PlaySound("startplaycard");
    // Moving and shrinking to a fifth of the size are joined, so they run side by side for 0.4
    // seconds. Without a drop area the card only shrinks.
    auto sequence = engine::Sequence::Create();
    if (dropArea_)
        sequence.Join(engine::TweenPosition(card->transform(), dropArea_->transform().position(), 0.4f));
    sequence.Join(engine::TweenScale(card->transform(), card->transform().localScale() * 0.2f, 0.4f));
    sequence.SetLink(&card->gameObject());

    if (!s.gameState || !state) co_return;
    // The countdown flags belong to the card they were set for: another card starts its own.
    if (auto& info = s.gameState->CardPlayedInfo) {
        const auto& before = info->CardState;
        // The same id means the same card is being taken up again, so its running countdown is
        // kept. This has to be checked before PutCardIntoPlay below, while the former card can
        // still be read.
        if (before && before != state && before->Id != state->Id) {
            info->CardIsInPlay = false;
            info->CardTimerIsRunning = false;
            info->CardTimerHasBeenStarted = false;
        }
    }
    s.gameState->PutCardIntoPlay(state);
    std::shared_ptr<model::CardModel> model = state->Card;

    const auto feedback = ConfigOr<core::FeedbackConfigModel>([] { return core::Config::Feedback(); });
    if (model) {
        // The random choice wins over a fixed type. Either one is written into the card's model
        // itself, so the choice of screen below goes by the overridden type, and so does anyone
        // else who shares the model.
        if (feedback.ShowRandomOverride) {
            std::mt19937& rng = engine::Random::Engine();
            model->Feedback =
                static_cast<model::FeedbackTypes>(std::uniform_int_distribution<int>(1, 3)(rng));
        } else if (feedback.ShowTypeOverride != model::FeedbackTypes::NONE) {
            model->Feedback = feedback.ShowTypeOverride;
        }
    }
    const auto quiz = ConfigOr<core::QuizConfigModel>([] { return core::Config::Quiz(); });

    const char* next = nullptr;
    // The order is the order of precedence: a card with both a quiz and a feedback question starts
    // with the quiz, and a playing time counts only when neither applies. With showAlways set,
    // even a card without a model goes to the quiz.
    if ((model && model->QuizTranslation) || quiz.showAlways)
        next = "QuizView";
    else if (model && model->Feedback != model::FeedbackTypes::NONE)
        next = "FeedbackView";
    else if (model && model->Playtime())
        next = "CardPlayView";

    if (next) {
        auto flown = WaitForSequence(sequence);  // awaited as a named task, see OnDiscardConfirmed
        co_await flown;
        // The view may have been destroyed during the flight, and both calls below need it.
        if (!self) co_return;
        ActivateView(next);
        CardPlayed.Invoke(played.Get());
        co_return;
    }

    // An instant card goes to the server at once.
    if (auto* overlay = screens::UILoadingOverlay::Instance()) overlay->ShowLoadBar();
    // Read back from the game state, so that the card reported is the one recorded as being in
    // play.
    std::shared_ptr<model::CardState> inPlay = s.gameState->CardPlayedInfo->CardState;
    s.gameState
        ->ChangeCardState(
            inPlay, kPlayed, std::nullopt,
            [self, sequence, inPlay](std::shared_ptr<server::CardActionPayload> result) {
                // The coroutine gets its values as parameters, which are copied into its frame.
                // Captures would live in the lambda object, which is gone at the end of this
                // statement while the coroutine may still be waiting for the flight.
                [](engine::Handle<HandView> view, engine::Sequence seq,
                   std::shared_ptr<model::CardState> card,
                   std::shared_ptr<server::CardActionPayload> answer) -> engine::Task<> {
                    while (seq.IsActive() && seq.IsPlaying()) co_await engine::Delay(0.025f);
                    if (!view) co_return;
                    const HandServices services = view->Services();
                    // No answer has two meanings. After a refusal the player gets a notice and
                    // returns to the hand; when the server was not reached, the reconnect screen
                    // opens.
                    if (!answer) {
                        const bool refused = TellIfCardActionRefused(services.gameState, false);
                        view->ActivateView(refused ? "HandView" : "ReconnectView");
                    } else {
                        const auto photo = ConfigOr<core::PhotoEvidenceConfigModel>(
                            [] { return core::Config::PhotoEvidence(); });
                        // The card or the configuration alone is enough to ask for a photo.
                        const bool wantsPhoto = card && card->Card && card->Card->PhotoEvidence;
                        view->ActivateView(photo.ShowAlways || wantsPhoto ? "PhotoEvidenceView" : "HandView");
                    }
                    if (services.analytics)
                        services.analytics->LogEvent(server::KelvaraAnalyticsEventType::PLAY_CARD);
                    if (auto* overlay = screens::UILoadingOverlay::Instance()) overlay->HideLoadBar();
                }(self, sequence, inPlay, std::move(result))
                                                                             .Forget();
            })
        .Forget();
    // Sent without waiting for the server's answer, so a handler must not take it as proof that
    // the card was accepted.
    CardPlayed.Invoke(played.Get());
}

// Discards the top card. The server is asked first and the hand is changed in the callback,
// according to the answer. After the wait the discard is tracked, the pop-up hidden and a refusal
// explained. Without a game state or a top card it logs a warning and changes nothing.
engine::Task<> HandView::OnDiscardConfirmed() {
    engine::Handle<HandView> self(this);
    const HandServices s = Services();
    CardHandItem* top = cardHand_ ? cardHand_->CurrentTopCard() : nullptr;
    // Kept beyond the callback, which may take the card out of the hand, because TrackDiscard
    // still needs its data.
    std::shared_ptr<model::CardState> card = top ? top->CardState() : nullptr;
    if (!s.gameState || !card) {
        engine::Log::Warning("HandView: nothing to discard");
        co_return;
    }
    // One discard at a time: a second tap while the first is on its way would discard twice.
    if (discarding_) co_return;
    discarding_ = true;
    // Shared by the callback, which writes it, and this coroutine, which reads it after the wait.
    // The shared pointer keeps the value alive for whichever of them ends last.
    auto refused = std::make_shared<bool>(false);
    // The callback is a named local: a lambda temporary inside the awaited call would be
    // destroyed twice by the compiler (releasing its captured handle twice).
    std::function<void(std::shared_ptr<server::CardActionPayload>)> onResult =
        [self, s, refused](std::shared_ptr<server::CardActionPayload> result) {
            if (!self) return;
            // A refused discard keeps its card: the server still has it in the hand.
            *refused = !result && s.gameState->backendController().LastCardActionRefused();
            // The card leaves the hand on any outcome but a refusal, so also when the server was
            // not reached. The index is looked up now rather than before the call, since the top
            // card is known by its place.
            if (auto* hand = self->cardHand_.Get(); hand && !*refused)
                hand->DiscardCard(hand->GetTopCardIndex());
            model::StoredSettingsX::SetBool(core::PrefKeys::handViewFirstTimeDiscardPrefsKey, true);
            // A stored 0 becomes 1 and is then saved as -1. From there on -1 is left alone, so the
            // value changes no more.
            int counter = engine::StoredSettings::GetInt("cardsCountDiscarded", 0);
            if (counter != -1) {
                counter += 1;
                if (counter > 0) counter = -1;
                engine::StoredSettings::SetInt("cardsCountDiscarded", counter);
            }
            // Runs for every outcome, a refusal included. The finish of this movement is also
            // where a newly dealt card is drawn, see OnReturnToDefaultViewFinishedActivate.
            if (auto* hand = self->cardHand_.Get()) hand->ReturnToDefaultView();
            if (!result) {
                if (!*refused) self->ActivateView("ReconnectView");
                return;
            }
            s.PlaySound("confirmation_throwaway");
            if (s.analytics) s.analytics->LogEvent(server::KelvaraAnalyticsEventType::DISCARD_CARD);
            if (result->DealtCard && self->cardHand_) {
                // Only writes to the log: for each card the server holds in the hand it tells
                // whether this screen shows it. Nothing is added to the hand here.
                for (const auto& c : result->CardStates) {
                    if (!c || c->State != model::CardPlayState::InHand) continue;
                    bool inHand = false;
                    for (const auto& item : self->cardHand_->Cards())
                        if (item && item->CardState() && item->CardState()->Id == c->Id) inHand = true;
                    engine::Log::Info(std::to_string(c->Id) +
                                      " is in current Hand: " + (inHand ? "True" : "False"));
                }
            }
        };
    auto change = s.gameState->ChangeCardState(card, kDiscarded, std::nullopt, std::move(onResult));
    // The callback must have run by the time this wait ends, because the lines below rely on the
    // value of refused.
    co_await change;
    if (!self) co_return;
    discarding_ = false;
    TrackDiscard(card);
    if (auto* popUp = notifications::PopUp::Instance()) popUp->Hide();
    // Told after the pop-up was hidden, or the hide would take the notice away at once.
    if (*refused) TellIfCardActionRefused(s.gameState, true);
}

// The card must not be null; OnDiscardConfirmed has checked that. A part that is not known, such
// as the team or the superpower, is sent as empty text and a missing score as 0, so the event has
// the same set of keys whenever it is sent.
void HandView::TrackDiscard(const std::shared_ptr<model::CardState>& card) {
    const HandServices s = Services();
    model::GameStateModel* gs = s.gameState;
    if (!gs) return;
    server::MetricParameters p;
    p.emplace_back("UserID", static_cast<std::int64_t>(gs->UserId));
    auto team = gs->GetUserTeam();
    p.emplace_back("TeamTitle", team ? s.Localize(team->Title) : std::string());
    p.emplace_back("TeamColor", team ? team->Color : std::string());
    p.emplace_back("CardTitle", card->LocalizedCard ? card->LocalizedCard->Title : std::string());
    p.emplace_back("CardSings", static_cast<std::int64_t>(card->Card ? card->Card->Sings : 0));
    auto superpower = card->Card ? gs->SuperpowerFromIndex(card->Card->SuperpowerId) : nullptr;
    p.emplace_back("CardSuperpowerName", superpower ? s.Localize(superpower->Name) : std::string());
    p.emplace_back("CardColor", superpower ? superpower->PrimaryColor : std::string());
    server::MetricEvent::Instance()->Track("card_discarded", p);
}

void HandView::ResetDropArea() {
    if (dropArea_) dropArea_->AnimatedReset();
}

void HandView::OnDetailViewStartedActivate() {
    FadeConfigButton(false, 0.45f);
    if (auto* g = singsCirclePlaceholder.Get()) {
        engine::Handle<engine::CanvasGroup> group(g);
        chartFade_.Kill();
        chartFade_ = engine::TweenAlpha(*g, 0, 0.175f).SetEase(engine::TweenEase::Linear).OnComplete([group] {
            // The chart goes on catching touches until it has faded out completely. The callback
            // holds a handle to the group, as it may run after the group is gone.
            if (group) group->blocksRaycasts = false;
        });
    }
    if (dropArea_) dropArea_->MoveFrameDown();
    // Touches are blocked for the duration of the movement. OnDetailViewFinishedActivate lifts the
    // block, so the finish event has to follow or the screen stays without input.
    ScreenTransitionController().canvasGroup().blocksRaycasts = false;
    ShowNavigationMenu(false);
}

void HandView::OnDetailViewFinishedActivate() {
    ScreenTransitionController().canvasGroup().blocksRaycasts = true;
}

// Undoes at the start of the way back what the opening did: the configuration button, the frame
// and the menu return. The score ring follows only when the cards have come to rest.
void HandView::OnReturnToDefaultViewStartedActivate() {
    Services().PlaySound("minimize");
    FadeConfigButton(true, 0.9f);
    if (dropArea_) dropArea_->MoveFrameUp();
    ShowNavigationMenu(true);
    if (bottomButtonsController) bottomButtonsController->OnDefaultViewStartedActivate();
}

void HandView::OnReturnToDefaultViewFinishedActivate() {
    if (auto* g = singsCirclePlaceholder.Get()) {
        engine::Handle<engine::CanvasGroup> group(g);
        // Ends a fade-out that may still be running, or the two tweens would drive the same alpha
        // in opposite directions.
        chartFade_.Kill();
        chartFade_ = engine::TweenAlpha(*g, 1, 0.175f).SetEase(engine::TweenEase::Linear).OnComplete([group] {
            if (group) group->blocksRaycasts = true;
        });
    }
    // Announced at the end of the movement and not at its start, so listeners hear of the default
    // view when the hand has reached it.
    SetState(HandState::DEFAULT_VIEW);
    // A card dealt during the detail view waits for this moment. With a game state the buffer is
    // overwritten by what DealtCard gives, empty included; it is cleared after drawing so that the
    // same card is not drawn again from here.
    if (model::GameStateModel* gs = Services().gameState) cardToDealBuffer = gs->DealtCard();
    if (cardToDealBuffer) {
        if (cardHand_) cardHand_->DrawCard(cardToDealBuffer);
        cardToDealBuffer.reset();
    }
}

void HandView::OnApplicationPause(bool pause) {
    auto* views = Services().views;
    // A pause or resume during another screen is ignored. The resume leads to a refresh only if a
    // pause was noticed while the hand was on display.
    if (!views || views->CurrentlyActiveView() != this) return;
    if (pause) {
        wasEverPaused = true;
        return;
    }
    if (wasEverPaused) ReturnFromBackground().Forget();
}

// Fetches the game state anew behind the load bar and then shows the hand again in place. The view
// is tested after the wait, because it may have been closed meanwhile.
engine::Task<> HandView::ReturnFromBackground() {
    engine::Handle<HandView> self(this);
    model::GameStateModel* gs = Services().gameState;
    if (auto* overlay = screens::UILoadingOverlay::Instance()) overlay->ShowLoadBar();
    if (gs) {
        auto refresh = gs->Refresh(std::string());
        co_await refresh;
    }
    if (!self) co_return;
    if (auto* overlay = screens::UILoadingOverlay::Instance()) overlay->HideLoadBar();
    // A refresh that failed has opened the reconnect screen: the hand (and its bottom menu)
    // stays behind it until the retry brings the hand back.
    if (auto* views = Services().views; views && views->CurrentlyActiveView() != this) co_return;
    // With the flag set, Deactivate does nothing and Activate leaves out the base activation, so
    // the screen is reset and rendered without being opened anew. Activate clears the flag again.
    activateAfterPause = true;
    Deactivate();
    if (!model::StoredSettingsX::GetBool("isTutorialNotActive"))
        if (auto* context = core::KelvaraAppContext::Instance()) try {
                context->TutorialController().StopTutorial();
            } catch (const std::logic_error&) {
                // no tutorial in this context
            }
    Activate();
}

// Bottom buttons.

void BottomButtonsController::LoadFields(const engine::Fields& fields) {
    amountOfMaxDiscards = fields.GetInt("amountOfMaxDiscards", amountOfMaxDiscards);
}

void BottomButtonsController::Init() {
    // A second pass would add the handlers again, and one press would then act twice.
    if (initialised_) return;
    initialised_ = true;
    engine::SceneObject& self = CachedSceneObject();
    auto button = [](engine::SceneObject* root, const char* path) {
        engine::SceneObject* o = root ? root->Find(path) : nullptr;
        auto* b = o ? o->GetComponent<engine::Button>() : nullptr;
        return b ? engine::Handle<engine::Button>(b) : engine::Handle<engine::Button>();
    };
    discardButton = button(&self, "DiscardTopCardButton");
    playTopCardButton = button(&self, "PlayTopCardButton");
    // The hand and the back button are looked up from the parent, so this object has to sit in the
    // hand view's tree by the time Init runs.
    engine::SceneObject* parent = self.parent();
    if (parent) handContentContainer = parent->handle();
    if (engine::SceneObject* h = parent ? parent->Find("CardHand") : nullptr)
        if (auto* hand = h->GetComponent<CardHandWithDetailView>())
            cardHand = engine::Handle<CardHandWithDetailView>(hand);
    backToDefaultViewButton = button(parent, "BottomButtonsLayout/BackToDefaultViewButton");

    engine::Handle<BottomButtonsController> me(this);
    if (discardButton)
        discardButton->onClick.Add([me] {
            if (me) me->OnDiscardTopCardPressed();
        });
    if (playTopCardButton)
        playTopCardButton->onClick.Add([me] {
            if (me) me->OnPlayCardPressed();
        });
    if (backToDefaultViewButton)
        backToDefaultViewButton->onClick.Add([me] {
            if (me) me->OnBackToDefaultButtonPressed();
        });
    // This is the listener that lets HandStateHost::SetState take effect. It needs handView, which
    // HandView::Init sets before it calls this Init.
    if (auto* view = handView.Get())
        view->HandStateChanged.Add([me](HandState s) {
            if (me) me->OnHandStateChanged(s);
        });
}

void BottomButtonsController::HideAll() {
    for (auto* b : {&discardButton, &playTopCardButton, &backToDefaultViewButton})
        if (*b) (*b)->gameObject().SetActive(false);
}

// Only brings the buttons in. Taking them away is left to OnDefaultViewStartedActivate, which the
// view calls when the way back begins, earlier than the default view is announced.
void BottomButtonsController::OnHandStateChanged(HandState handState) {
    if (handState == HandState::DEFAULT_VIEW) return;
    CardHandItem* top = cardHand ? cardHand->CurrentTopCard() : nullptr;
    // A top card that cannot be flipped gets no play button, while the way back is offered
    // regardless.
    if (playTopCardButton && top && top->isFlippable())
        tiralo::UITweensExtensions::FadeIn(*playTopCardButton, 0.175f);
    if (backToDefaultViewButton) tiralo::UITweensExtensions::FadeIn(*backToDefaultViewButton, 0.175f);
    CheckDiscards();
}

void BottomButtonsController::CheckDiscards() {
    HandView* view = handView.Get();
    // Asks the view for the state, so it may be called at any time: in the default view the
    // discard button is left as it is. Without a game state today's discards count as 0.
    if (!view || view->State() == HandState::DEFAULT_VIEW || !discardButton) return;
    model::GameStateModel* gs = view->Services().gameState;
    const int today = gs ? gs->UserDiscardsToday : 0;
    if (today > amountOfMaxDiscards)
        tiralo::UITweensExtensions::FadeOut(*discardButton, 0.45f);
    else
        tiralo::UITweensExtensions::FadeIn(*discardButton, 0.9f);
}

void BottomButtonsController::OnDefaultViewStartedActivate() {
    for (auto* b : {&discardButton, &playTopCardButton, &backToDefaultViewButton})
        if (*b) tiralo::UITweensExtensions::FadeOut(**b, 0.175f);
}

void BottomButtonsController::OnPlayCardPressed() {
    // Faded with a duration of 0, so the button goes away at once and not while the card is
    // already flying. PlayCard is handed the current top card as it is, null included.
    if (playTopCardButton) tiralo::UITweensExtensions::FadeOut(*playTopCardButton, 0);
    if (auto* hand = cardHand.Get()) hand->PlayCard(hand->CurrentTopCard());
}

// Only passes the press on to whoever listens on the application context. The discard itself is
// done by HandView::OnDiscardConfirmed.
void BottomButtonsController::OnDiscardTopCardPressed() {
    screens::ExecuteOnAppContext<screens::IDiscardPressedMessageTarget>(
        [](screens::IDiscardPressedMessageTarget& target) { target.OnDiscardPressed(); });
}

void BottomButtonsController::OnBackToDefaultButtonPressed() {
    if (auto* hand = cardHand.Get()) hand->ReturnToDefaultView();
}

// Registers the types of the card hand along with its own, so one call covers both.
void RegisterHandViewTypes() {
    auto& r = engine::TypeRegistry::Instance();
    RegisterCardHandTypes();
    r.RegisterComponent<HandView>(HandView::kFullTypeName);
    r.RegisterComponent<BottomButtonsController>(BottomButtonsController::kFullTypeName);
    r.RegisterComponent<HandViewAnchorsController>(HandViewAnchorsController::kFullTypeName);
}

}  // namespace kelvara::card_play
