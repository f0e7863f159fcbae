#pragma once
// A press ripple: grows from the touch point inside a target element and fades out.
#include "core/sole_instance.h"
#include "engine/async/task.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

namespace tiralo {

class PressEffect : public kelvara::core::SoleInstance<PressEffect> {
 public:
  static constexpr const char* kFullTypeName = "TiraloUI.Tweens.PressEffect";

  engine::Handle<engine::Image> effectImage;  // its own image when not set
  engine::Vector2 startSize;
  engine::Vector3 pos;  // the last touch, world space

  engine::Task<> Play(engine::RectTransform& targetRect, engine::Color color);

  void LoadFields(const engine::Fields& fields) override;

 protected:
  void Awake() override;
};

}  // namespace tiralo
