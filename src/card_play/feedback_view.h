#pragma once
// FeedbackView: asks the card's feedback question in the form of its feedback type (buttons,
// free text or slider) on the card itself, stores the answer in the card in play and reports
// the card, or hands a timed card on to the card-play screen.
#include <string>

#include "card_play/card_play_view.h"
#include "model/card_model.h"

namespace engine {
class Slider;
}

namespace kelvara::card_play {

class FeedbackView : public CardScreen {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.FeedbackView";

    using FeedbackTypes = model::FeedbackTypes;

    engine::Handle<BaseCard> card;
    engine::Handle<engine::SceneObject> feedbackContent;
    engine::Handle<engine::Text> question;
    engine::Handle<engine::Button> buttonBack;

    void Init() override;
    void Activate() override;
    void OnDeactivated() override;
    engine::Task<> OnSliderButtonPressed(engine::Slider* slider);
    void OnButtonBackPressed();
    // The forms' confirmation sound.
    void PlayClick() const { PlaySound("click"); }

    // The end every form shares once its answer is stored: a timed card goes on to the
    // card-play screen, any other is reported played; then the analytics event.
    engine::Task<> CompleteFeedback(std::string feedbackType);
    // True for the first answer of a visit only. A second press would report the card again,
    // and the server's refusal of that would open the reconnect screen over the hand.
    bool BeginSubmission();

private:
    bool submitted_ = false;
};

}  // namespace kelvara::card_play
