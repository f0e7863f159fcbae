#pragma once
// CardPlayView: the screen of the one card being carried out, with the countdown of a timed
// card (start, pause, resume, done, run out) and a close button that abandons the card.
// CardScreenServices and CardScreen are shared by the card-play, feedback, quiz and photo
// screens: what they reach besides the scene, and the steps they all take.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/config_models.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "model/record_types.h"
#include "screens/base_view.h"

namespace engine {
class Button;
class SceneObject;
class Text;
}  // namespace engine
namespace kelvara::model {
class GameStateModel;
class GameData;
struct CardPlayedInfoModel;
struct CardState;
}  // namespace kelvara::model
namespace kelvara::audio {
class IAudioProvider;
}
namespace kelvara::server {
class KelvaraAnalytics;
}
namespace kelvara::screens {
class ViewsController;
}
namespace kelvara::notifications {
class Curtain;
}
namespace dravel {
class ObjectStorageHelper;
}

namespace kelvara::card_play {

class BaseCard;
class CardPlayTimer;

struct CardScreenServices {
    model::GameStateModel* gameState = nullptr;
    std::shared_ptr<model::GameData> gameData;
    dravel::ObjectStorageHelper* objectStorage = nullptr;
    audio::IAudioProvider* audio = nullptr;
    server::KelvaraAnalytics* analytics = nullptr;
    screens::ViewsController* views = nullptr;
    std::function<std::string(const std::string&)> localize;
    // Configuration read by the screens (defaults when the configuration is not loaded).
    std::function<core::PhotoEvidenceConfigModel()> photoEvidenceConfig;
    std::function<core::QuizConfigModel()> quizConfig;
    std::function<std::string()> photosPath;

    static CardScreenServices FromAppContext();
};

class CardScreen : public screens::BaseView {
public:
    void SetServices(CardScreenServices services) { services_ = std::move(services); }
    CardScreenServices Services() const {
        return services_ ? *services_ : CardScreenServices::FromAppContext();
    }

    // The card-in-play record (none without a game state).
    std::shared_ptr<model::CardPlayedInfoModel> CardPlayedInfo() const;
    std::shared_ptr<model::CardState> CardInPlay() const;

protected:
    void PlaySound(const std::string& name, bool looping = false) const;
    void StopSound(const std::string& name) const;
    std::string Localize(const std::string& key) const;
    void ActivateHandView() const;
    // A card action without result: a refusal is told as a notice over the hand, a lost
    // connection opens the reconnect screen.
    void AfterFailedCardAction() const;
    void ActivateByName(const char* typeName) const;

private:
    std::optional<CardScreenServices> services_;
};

// How the screen sets itself up on activation, from the record's flags.
enum class CardPlayLayout {
    GENERIC,      // done button only
    TIMED_READY,  // start button, the full play time shown
    PAUSED,       // start and done buttons, the paused curtain
    RUNNING,      // pause button, the countdown going on
};
CardPlayLayout ChooseCardPlayLayout(bool timed, bool cardIsInPlay, bool timerIsRunning,
                                    bool timerHasBeenStarted);

class CardPlayView : public CardScreen {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.CardPlayView";

    engine::Handle<notifications::Curtain> backgroundPaused;
    engine::Handle<notifications::Curtain> closeScreenConfirmationCurtain;
    engine::Handle<engine::SceneObject> closeScreenConfirmationWindow;
    engine::Handle<engine::SceneObject> timerTxt;
    engine::Handle<engine::Button> startButton;
    engine::Handle<engine::Button> pauseButton;
    engine::Handle<engine::Button> doneButton;
    engine::Handle<BaseCard> cardPlay;
    engine::Vector3 cardInPlayDefaultPosition{};
    engine::Vector3 cardInPlayDefaultScale{1, 1, 1};
    // How much larger the card is in the close look than at rest (a scene setting).
    float detailScale = 1.3f;
    engine::Handle<engine::Button> closeDetailViewButtonClickableArea;
    engine::Handle<engine::Button> openDetailViewButtonClickableArea;
    bool isInDetailView = false;
    engine::Handle<engine::Button> closeButton;
    engine::Handle<engine::Button> closeButtonConfirm;
    engine::Handle<engine::Button> closeButtonCancel;
    engine::Handle<CardPlayTimer> cardPlayTimer;
    bool timerHasStarted = false;
    bool timerIsPaused = false;
    bool cardHasBeenCompleted = false;
    engine::Handle<engine::SceneObject> closeScreenConfirmationWindowPositionActive;
    engine::Handle<engine::SceneObject> closeScreenConfirmationWindowPositionInactive;
    model::TimeSpan currentCardPlayedTime{};
    float transitionDuration = 0.5f;

    void Init() override;
    void Activate() override;
    void LoadFields(const engine::Fields& fields) override;
    // Leaving a running card by other ways than its buttons (the back key) must not take the
    // looping sound and the awake screen along; the countdown itself goes on.
    void OnDeactivated() override;

    void StartButtonPressed();
    void PauseButtonPressed();
    void CardDoneButtonPressed();
    void CloseButtonPressed();
    void CloseButtonConfirmPressed();
    void CloseButtonCancelPressed();
    void MoveCardToDetailView();
    void MoveCardToDefaultView();
    void OnCardSwiped(float dir);
    void TimerCountdownFinished();
    engine::Task<> OnCardFinished();
    void ResetCardPlayedData();

    // The layout the last activation chose.
    CardPlayLayout layout() const { return layout_; }
    // Where the card goes for a close look (world position).
    engine::Vector3 DetailViewPosition() const;
    // The pause button's label (its first text).
    engine::Text* PauseButtonText() const;

private:
    void GenericLayout();
    void TimedLayout();
    void SetTimerToPlayTime();
    void StopRunningEffects() const;

    CardPlayLayout layout_ = CardPlayLayout::GENERIC;
};

// Registers the card-play, feedback, quiz and photo screens and their parts by full names.
void RegisterCardPlayScreenTypes();

}  // namespace kelvara::card_play
