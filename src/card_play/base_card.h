#pragma once
// BaseCard: the face of one challenge card, drawn from its card state: title, description,
// superpower, sings, play time, author, the superpower's colours, a rarity decoration and the
// illustration from the object store. It also turns the card over to its back side and can
// swap its body for a feedback form. Every card on screen is one.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base_behaviour.h"
#include "engine/async/task.h"
#include "engine/media/image.h"
#include "engine/render/text_layout.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/tween/tween.h"
#include "model/card_state.h"
#include "model/record_types.h"

namespace engine {
class Image;
class Text;
class SceneObject;
}  // namespace engine
namespace kelvara::core {
struct CardRarityConfigModel;
}
namespace kelvara::model {
struct SuperpowerModel;
}

namespace kelvara::card_play {

// The services a face reads. FromAppContext reaches them through the application context and
// the configuration; a screen or test may hand in its own.
struct BaseCardServices {
    std::function<std::shared_ptr<model::SuperpowerModel>(int superPowerNumber)> superpowerFromIndex;
    std::function<std::string(const std::string& key)> localize;
    // An image or none for the illustration's name.
    std::function<engine::Task<std::shared_ptr<engine::Sprite>>(std::optional<std::string> name)>
        illustration;
    // None while the configuration is not loaded.
    std::function<const core::CardRarityConfigModel*()> rarityConfig;
    // Records the analytics event of a card turned to its back.
    std::function<void()> cardFlipped;

    static BaseCardServices FromAppContext();
};

class BaseCard : public core::BaseBehaviour {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.BaseCard";

    BaseCard();
    ~BaseCard() override;

    // Setting the card state refreshes the face (without waiting for the illustration).
    const std::shared_ptr<model::CardState>& CardState() const { return cardState; }
    void SetCardState(std::shared_ptr<model::CardState> value);
    std::shared_ptr<model::LocalizedCard> LocalizedCard() const;
    std::shared_ptr<model::CardModel> CardModel() const;

    // Refreshes every element; the illustration arrives last. Callers need not wait.
    engine::Task<> UpdateCard();
    // Label sizes follow the card rectangle's height against the one it was laid out with.
    void ResizeTexts();
    // Attaches the configured decorations of the card's rarity, tinted `color`.
    void SetRarity(engine::Color color);
    // The time label's text for the card's play time ("" for a card without one).
    std::string FormatDisplayedTimeValueOnCard() const;
    // "0,5 Min.", "1 Min.", "1,5 Min.", "65 Min.": minutes of the hours and minutes parts, plus a
    // half minute for any leftover seconds.
    static std::string FormatDisplayedTimeValue(model::TimeSpan playTime);
    // Turns the card over with a squash and stretch; ignored while a flip runs.
    void DoFlip();
    // Swaps the side shown, at once.
    void FlipSide();
    // Feedback screen: the body gives way to the form of the card's feedback type.
    void ShowFeedbackContent();
    // Quiz screen: only the title and the author remain.
    void HideBaseContent();

    void SetServices(BaseCardServices services) { services_ = std::move(services); }
    BaseCardServices& Services();

    // The feedback form's template for a feedback type; empty for NONE.
    static std::string FeedbackTemplatePath(model::FeedbackTypes feedback);

    // Bound under "Content" when the object is created.
    engine::Handle<engine::SceneObject> content;
    engine::Handle<engine::Text> titleLabel;
    engine::Handle<engine::Text> creatorLabel;
    engine::Handle<engine::Text> superpowerLabel;
    engine::Handle<engine::Text> singsLabel;
    engine::Handle<engine::Text> timeLabel;
    engine::Handle<engine::Text> descriptionLabel;
    engine::Handle<engine::Image> titleBackgroundRenderer;
    engine::Handle<engine::Image> authorBackgroundRenderer;
    engine::Handle<engine::Image> superpowerSingsRenderer;
    engine::Handle<engine::Image> timeImage;
    engine::Handle<engine::Image> timeSuperpowerSingsRenderer;
    engine::Handle<engine::Image> illustrationRenderer;

    float referenceHeight = 0;
    float referenceSingsFontSize = 0;
    float referenceSuperpowerFontSize = 0;
    float referenceCreatorFontSize = 0;
    float referenceDescriptionFontSize = 0;
    float referenceTimeFontSize = 0;

    // Rarity decorations attached now.
    engine::Handle<engine::SceneObject> frame;
    engine::Handle<engine::SceneObject> blink;
    engine::Handle<engine::SceneObject> particles;

    float flipDuration = 0.5f;  // seconds per half of the flip
    bool isFront = true;
    bool inFlip = false;
    float flipCardOffsetY = 300;  // how far the description grows upward on the back

protected:
    void Awake() override;
    void Start() override;

    std::shared_ptr<model::CardState> cardState;

private:
    void BindChildren();
    void ShowIllustration(const std::shared_ptr<engine::Sprite>& sprite);
    void PlaceBadgeTexts(bool timed);

    std::optional<BaseCardServices> services_;
    engine::Sequence flip_;
    // Sings label's right edge as laid out, so a timed card can make room for the clock.
    float singsRightOffset_ = 0;
    bool singsRightCaptured_ = false;
    engine::TextAnchor singsAlignment_{};
};

// Registers the card face's components under their full names.
void RegisterCardFaceTypes();

}  // namespace kelvara::card_play
