#pragma once
// QuizView: a multiple-choice question (answers A to D) on the card. The game server (or the
// configuration's test mode) says whether the answer is right; the result is animated and the
// card reported played (right) or discarded (wrong), a timed card going on to the card-play
// screen instead.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "card_play/card_play_view.h"
#include "engine/render/graphic.h"
#include "engine/tween/tween.h"

namespace engine {
class ParticleSystem;
class RectTransform;
}  // namespace engine
namespace kelvara::notifications {
class PopUpLocal;
}

namespace kelvara::card_play {

class QuizButtonsChoiceController;

class QuizView : public CardScreen {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.QuizView";

    enum class QuizAnswers : std::int32_t { A = 0, B = 1, C = 2, D = 3 };
    static std::string Letter(QuizAnswers answer);
    // "A" 0 ... "D" 3, anything else 0.
    static int RightButtonIndex(const std::string& letter);

    engine::Handle<BaseCard> card;
    engine::Handle<engine::SceneObject> quizContent;
    engine::Handle<engine::SceneObject> acceptButtonAnchor;
    engine::Handle<engine::Button> returnButton;
    engine::Handle<QuizButtonsChoiceController> quizButtonsChoiceController;
    engine::Handle<engine::Text> question;
    engine::Color negativePopUpImageColor{0.84f, 0.27f, 0.27f, 1};
    engine::Color negativePopUpTextColor = engine::Color::white();
    engine::Color positivePopUpImageColor{0.18f, 0.62f, 0.42f, 1};
    engine::Color positivePopUpTextColor = engine::Color::white();
    std::string negativeKeyText = "quiz_popup_negative_text";
    std::string positiveKeyText = "quiz_popup_positive_text";
    engine::Handle<notifications::PopUpLocal> localPopUp;
    std::vector<engine::Handle<engine::ParticleSystem>> positiveParticles;
    engine::Handle<engine::SceneObject> cheerBoy;

    void Init() override;
    void Activate() override;
    void OnActivated() override;
    void Deactivate() override;
    void OnDeactivated() override;
    engine::Task<> OnAnswerSubmitted(int btnIndex);
    // Fills an answer with the verdict's colour (white label on it).
    static void MarkAnswer(engine::Button& button, engine::Color fill,
                           engine::Color text = engine::Color::white());
    std::optional<std::pair<engine::Color, engine::Color>> answerLook_;  // fill and label as designed
    engine::Tween SetOutlineActive(engine::Button& button, engine::Color color);
    void SetOutlineInactive(engine::Button& button);

    void LoadFields(const engine::Fields& fields) override;

    // The result animation of the last answer (tests wait for it).
    const engine::Sequence& resultSequence() const { return sequence_; }
    bool SequenceRunning() const { return sequenceRunning_; }

private:
    enum class Next { HAND, RECONNECT, CARD_PLAY };
    void SetCatchTouches(bool value);
    engine::Task<> WaitForSequence();
    // Polls until the result animation has ended, then opens the next screen.
    engine::Task<> ActivateAfterSequence(Next next);

    engine::Sequence sequence_;
    bool sequenceRunning_ = false;
};

}  // namespace kelvara::card_play
