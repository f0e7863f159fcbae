#pragma once
// An on/off switch: a knob that slides across a coloured background on tap.
#include "engine/async/task.h"
#include "engine/input/event_system.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/math.h"
#include "engine/services/event.h"

namespace engine {
class Graphic;
class SceneObject;
}  // namespace engine

namespace tiralo {

class Switch : public engine::Component, public engine::IPointerClickHandler {
 public:
  static constexpr const char* kFullTypeName = "TiraloUI.UIElements.Switch";
  static constexpr float kAnimationDuration = 0.1f;

  bool isOn = false;
  engine::Handle<engine::Graphic> m_background;  // the switch's own graphic when not set
  engine::Handle<engine::SceneObject> m_handle;  // the knob
  engine::Color m_onColor{0.2f, 0.7f, 0.4f, 1};
  engine::Color m_offColor{0.75f, 0.75f, 0.75f, 1};
  engine::Event<> OnValueChanged;

  void SetOn();
  void SetOff();
  // A tap: ignored while the knob moves.
  void Tap();
  bool IsAnimating() const { return animation_.IsValid() && !animation_.IsCompleted(); }

  void OnPointerClick(engine::PointerEventData& eventData) override;
  void LoadFields(const engine::Fields& fields) override;

 protected:
  void Start() override;

 private:
  float KnobX(bool on) const;
  void AnimateTo(bool on);
  engine::Task<> animation_;
};

}  // namespace tiralo
