#pragma once
// DropArea: the frame above the hand into which a card is played. It slides down while the
// detail view opens, lights up while a card is dragged freely and plays the card dropped on it.
#include <vector>

#include "engine/input/event_system.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/tween/tween.h"

namespace engine {
class Image;
class Text;
}  // namespace engine
namespace kelvara::localization {
class TextLocalization;
}

namespace kelvara::card_play {

class CardHandItem;
class CardHandWithDetailView;

class DropArea : public engine::Component, public engine::IDropHandler {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.CardPlay.DropArea";
    static constexpr const char* kDefaultKey = "hand_screen_play_area";
    static constexpr const char* kHighlightedKey = "hand_drop_area_highlighted";

    engine::Handle<CardHandWithDetailView> cardHandWithDetail;
    engine::Color defaultColor{1, 1, 1, 0.6f};
    engine::Color highlightColor{1, 0.3686f, 0.1412f, 1};
    float duration = 1;
    engine::Handle<engine::Image> frame;
    engine::Handle<engine::Image> background;
    engine::Handle<engine::Text> text;
    engine::Handle<localization::TextLocalization> textLocalization;
    bool highlighted = false;
    engine::Sequence sequence;

    void SubscribeOnCards(const std::vector<engine::Handle<CardHandItem>>& cards);
    void MoveFrameDown();
    void MoveFrameUp();
    void AnimatedReset();
    void Highlight();
    void ResetColors();

    void OnDrop(engine::PointerEventData& eventData) override;
    void LoadFields(const engine::Fields& fields) override;
    // Binds the frame and finds the hand (also done when the component starts).
    void Bind();

protected:
    void Start() override { Bind(); }

private:
    void SetKey(const char* key);
    engine::Tween frameMove_;
};

}  // namespace kelvara::card_play
