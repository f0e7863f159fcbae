/*
 * Plays a ripple on a pressed control: Play moves this object under the target, grows and fades it
 * from the touch point, then deactivates it. One object can serve many targets in turn, since Play
 * sets parent, colour and position anew. Awake must run first, because it records the size the
 * growth starts from.
 */
#include "ui_toolkit/press_effect.h"

#include "engine/input/input.h"
#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "ui_toolkit/animation_functions.h"
#include "ui_toolkit/animation_runner.h"
#include "ui_toolkit/timings.h"

namespace tiralo {

void PressEffect::Awake() {
  if (!effectImage) effectImage = engine::Handle<engine::Image>(gameObject().GetComponent<engine::Image>());
  // Taken before any growth, so each Play starts from this size and not from where the last one
  // ended.
  startSize = transform().sizeDelta();
  gameObject().SetActive(false);
}

void PressEffect::LoadFields(const engine::Fields& fields) {
  if (fields.Has("effectImage")) effectImage = fields.GetRef<engine::Image>("effectImage");
}

engine::Task<> PressEffect::Play(engine::RectTransform& targetRect, engine::Color color) {
  engine::Handle<engine::SceneObject> target = targetRect.gameObject().handle();
  engine::Handle<PressEffect> self(this);

  // Clip the ripple to the target. A mask the target already had stays; ours is removed after.
  engine::Mask* mask = targetRect.gameObject().GetComponent<engine::Mask>();
  engine::Handle<engine::Mask> addedMask;
  if (!mask) {
    mask = targetRect.gameObject().AddComponent<engine::Mask>();
    addedMask = engine::Handle<engine::Mask>(mask);
  }
  mask->showMaskGraphic = true;

  gameObject().SetParent(&targetRect.gameObject(), true);
  gameObject().SetAsFirstSibling();
  gameObject().SetActive(true);
  if (effectImage) effectImage->SetColor(color);

  // World space is screen pixels, so the touch needs no camera conversion.
  if (engine::Input::touchCount() > 0) {
    // With no touch this is skipped and pos keeps its earlier value.
    const auto p = engine::Input::mousePosition();
    pos = {p.x, p.y, 0};
  }
  transform().SetPosition({pos.x, pos.y, 0});

  // A 300 x 100 target gives 600 x 200, so a ripple centred on one corner still reaches the
  // opposite one.
  const engine::Vector2 endSize = targetRect.rect().size() * 2.0f;
  const engine::Vector2 fromSize = startSize;
  auto image = effectImage;
  engine::Handle<engine::SceneObject> effectObject = gameObject().handle();
  const auto token = gameObject().destroyCancellationToken();

  auto fade = AnimationRunner::Run(
      [image, color](float t) {
        if (!image) return;
        engine::Color c = color;
        // The factor applies to the image's current alpha, so steps compound: from 1, t = 0.1 and
        // then 0.2 leave 0.9 * 0.8 = 0.72.
        c.a = image->color().a * (1 - t);
        image->SetColor(c);
      },
      Timings::ButtonPressEffect, 0.25f, {}, token);
  auto grow = AnimationRunner::Run(
      [effectObject, fromSize, endSize](float t) {
        if (effectObject)
          AnimationFunctions::LerpSizeDelta(effectObject->transform(), fromSize, endSize, Ease::IN_OUT_SINE, t);
      },
      Timings::ButtonPressEffect, 0, {}, token);
  co_await engine::WhenAll(std::move(fade), std::move(grow));

  // Either object can be gone after the wait, so both handles are tested.
  if (self) self->gameObject().SetActive(false);
  if (addedMask) engine::Destroy(addedMask.Get());
}

}  // namespace tiralo
