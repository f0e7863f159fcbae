/*
 * Switches an answer button between its chosen and unchosen look by changing sprite and text
 * colour. The sprites come from scene fields and the colours from the constructor, while Awake
 * finds the image and the label that SetState repaints.
 */
#include "card_play/feedback_button_choice_select.h"

#include "core/utility.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite_assets.h"
#include "engine/ui/text.h"

namespace kelvara::card_play {

FeedbackButtonChoiceSelect::FeedbackButtonChoiceSelect()
    : defaultTextColor(core::Utility::ConvertFromHex("646464")),
      activeTextColor(core::Utility::ConvertFromHex("FF5E24")) {}

void FeedbackButtonChoiceSelect::LoadFields(const engine::Fields& f) {
    auto border = [&](const char* key) {
        // A border is used only when the field holds exactly four numbers; any other count leaves
        // the border at its default.
        auto v = f.GetFloats(key);
        engine::SpriteBorder b;
        if (v.size() == 4) b = {v[0], v[1], v[2], v[3]};
        return b;
    };
    if (f.Has("Active"))
        Active = engine::SpriteAssets::LoadSprite(f.GetString("Active"), border("activeBorder"));
    if (f.Has("Inactive"))
        Inactive = engine::SpriteAssets::LoadSprite(f.GetString("Inactive"), border("inactiveBorder"));
}

void FeedbackButtonChoiceSelect::Awake() {
    image_ = engine::Handle<engine::Image>(gameObject().GetComponent<engine::Image>());
    text_ = engine::Handle<engine::Text>(gameObject().GetComponentInChildren<engine::Text>(true));
}

void FeedbackButtonChoiceSelect::SetState(ButtonChoiceState value) {
    state_ = value;
    bool active = value == ButtonChoiceState::ACTIVE;
    if (auto* image = image_.Get()) {
        auto& sprite = active ? Active : Inactive;
        // When no sprite was loaded for this state the image keeps its present one, and only the
        // text colour shows the change.
        if (sprite) image->SetSprite(sprite);
    }
    if (auto* text = text_.Get()) text->SetColor(active ? activeTextColor : defaultTextColor);
}

}  // namespace kelvara::card_play
