/*
 * Animates the frame above the hand and turns a drop on it into a played card. Bind looks up the
 * hand and the frame's parts, and the animations skip any part that was not found. Cards passed to
 * SubscribeOnCards light the frame up while they are dragged and reset it when the drag ends, with
 * the highlighted flag telling which of the two is due. Colours run in one sequence and the slide
 * in a tween of its own, so a recolouring does not stop a slide.
 */
#include "card_play/drop_area.h"

#include "card_play/card_hand_item.h"
#include "card_play/card_hand_with_detail_view.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "localization/text_binding.h"

namespace kelvara::card_play {

void DropArea::LoadFields(const engine::Fields& fields) {
    defaultColor = fields.GetColor("defaultColor", defaultColor);
    highlightColor = fields.GetColor("highlightColor", highlightColor);
    duration = fields.GetFloat("duration", duration);
}

void DropArea::Bind() {
    // Each reference is looked up only while it is empty, so handles set beforehand are kept and
    // calling Bind again does no harm.
    if (!cardHandWithDetail)
        if (auto* hand = scene().FindFirst<CardHandWithDetailView>(true))
            cardHandWithDetail = engine::Handle<CardHandWithDetailView>(hand);
    auto* self = &gameObject();
    if (!frame)
        if (auto* o = self->Find("PlayFrame"))
            frame = engine::Handle<engine::Image>(o->GetComponent<engine::Image>());
    if (!background)
        if (auto* o = self->Find("PlayFrame/Background"))
            background = engine::Handle<engine::Image>(o->GetComponent<engine::Image>());
    if (!text)
        if (auto* o = self->Find("PlayFrame/PlayText")) {
            text = engine::Handle<engine::Text>(o->GetComponent<engine::Text>());
            textLocalization = engine::Handle<localization::TextLocalization>(
                o->GetComponent<localization::TextLocalization>());
        }
    if (!sequence.IsValid()) sequence = engine::Sequence::Create();
}

void DropArea::SubscribeOnCards(const std::vector<engine::Handle<CardHandItem>>& cards) {
    // The callbacks capture a handle instead of this, so a card that outlives the area finds the
    // handle empty and does nothing.
    engine::Handle<DropArea> self(this);
    for (auto& h : cards) {
        CardHandItem* card = h.Get();
        if (!card) continue;
        card->MovingCardFreeAction.Add([self](CardHandItem*, float) {
            // The flag test matters when the action fires repeatedly during one drag: without it
            // each firing would kill the colour change and start it over.
            if (self && !self->highlighted) self->Highlight();
        });
        card->CardEndDragAction.Add([self] {
            if (self && self->highlighted) self->ResetColors();
        });
    }
}

void DropArea::SetKey(const char* key) {
    if (textLocalization) textLocalization->SetLocalizationKey(key);
}

void DropArea::Highlight() {
    // The old sequence has to end first, or a reset still under way would go on writing to the
    // same three colours.
    sequence.Kill();
    sequence = engine::Sequence::Create();
    if (frame) sequence.Join(engine::TweenColor(*frame, highlightColor, duration));
    if (background) sequence.Join(engine::TweenColor(*background, highlightColor, duration));
    if (text) sequence.Join(engine::TweenColor(*text, highlightColor, duration));
    SetKey(kHighlightedKey);
    highlighted = true;
}

void DropArea::ResetColors() {
    sequence.Kill();
    sequence = engine::Sequence::Create();
    // The frame takes the stored colour as it is; the background's and the text's alphas are
    // written into it on the way, so from the second reset on the frame goes to alpha 1 too.
    const engine::Color frameTarget = defaultColor;
    // The order of these writes matters: backgroundTarget is copied while the alpha is 0, and the
    // text tween reads defaultColor after the alpha is back at 1. With the initial alpha of 0.6,
    // the first call aims the frame at 0.6, the background at 0 and the text at 1.
    defaultColor.a = 0;
    const engine::Color backgroundTarget = defaultColor;
    defaultColor.a = 1;
    if (frame) sequence.Join(engine::TweenColor(*frame, frameTarget, duration));
    if (background) sequence.Join(engine::TweenColor(*background, backgroundTarget, duration));
    if (text) sequence.Join(engine::TweenColor(*text, defaultColor, duration));
    SetKey(kDefaultKey);
    highlighted = false;
}

void DropArea::OnDrop(engine::PointerEventData& eventData) {
    engine::SceneObject* dropped = eventData.pointerDrag.Get();
    CardHandItem* card = dropped ? dropped->GetComponent<CardHandItem>() : nullptr;
    // Dropped objects that are not cards are ignored, and so is a card already marked DROPPED,
    // which keeps one card from being played twice.
    if (!card || card->State == CardItemState::DROPPED) return;
    if (CardHandWithDetailView* hand = cardHandWithDetail.Get()) hand->PlayCard(card);
    engine::Application::Vibrate();
    card->State = CardItemState::DROPPED;
}

void DropArea::MoveFrameDown() {
    gameObject().SetActive(true);
    if (!frame) return;
    auto& t = frame->transform();
    const float h = t.rect().height;
    // Ends an upward slide still under way, so that two tweens do not pull the frame in opposite
    // directions.
    frameMove_.Kill();
    engine::Vector3 target = t.localPosition();
    // The two resting heights follow from the frame's own height: at 200 units it rests at y 100
    // when down and at y 200 when up.
    target.y = h / 2;
    frameMove_ = engine::TweenLocalPosition(t, target, 0.25f).SetEase(engine::TweenEase::InOutSine);
}

void DropArea::MoveFrameUp() {
    engine::Handle<DropArea> self(this);
    // With no frame to slide there is no completion to wait for, so the object is hidden at once.
    if (!frame) {
        gameObject().SetActive(false);
        return;
    }
    auto& t = frame->transform();
    const float h = t.rect().height;
    frameMove_.Kill();
    engine::Vector3 target = t.localPosition();
    target.y = h;
    frameMove_ = engine::TweenLocalPosition(t, target, 0.2f).SetEase(engine::TweenEase::InOutSine);
    // The object is switched off only when the slide has ended, since hiding it earlier would cut
    // the movement short.
    frameMove_.OnComplete([self] {
        if (self) self->gameObject().SetActive(false);
    });
}

void DropArea::AnimatedReset() {
    if (!frame) return;
    // Both animations start together and do not disturb each other, because each kills only its
    // own tween.
    MoveFrameUp();
    ResetColors();
}

}  // namespace kelvara::card_play
