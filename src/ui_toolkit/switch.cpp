/*
 * Slides a knob and blends the background colour between two states. Tap flips isOn, starts the
 * animation and then notifies listeners; animation_ holds the latest run, which IsAnimating reads
 * to refuse taps meanwhile. Start places the knob and colour to match isOn, without animation.
 */
#include "ui_toolkit/switch.h"

#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/rect_transform.h"
#include "engine/scene/scene_object.h"
#include "engine/services/app_info.h"
#include "ui_toolkit/animation_functions.h"
#include "ui_toolkit/animation_runner.h"

namespace tiralo {

float Switch::KnobX(bool on) const {
  if (!m_handle) return 0;
  // The knob rests half its own width from the centre: a knob 60 wide sits at 30 when on and at
  // -30 when off.
  const float half = m_handle->transform().rect().width / 2;
  return on ? half : -half;
}

void Switch::Start() {
  if (!m_background) m_background = engine::Handle<engine::Graphic>(gameObject().GetComponent<engine::Graphic>());
  if (m_handle) {
    auto p = m_handle->transform().localPosition();
    p.x = KnobX(isOn);
    m_handle->transform().SetLocalPosition(p);
  }
  if (m_background) m_background->SetColor(isOn ? m_onColor : m_offColor);
}

void Switch::AnimateTo(bool on) {
  // Starts from where the knob and colour are now, so a call made in mid-slide does not begin with
  // a jump.
  const float startX = m_handle ? m_handle->transform().localPosition().x : 0;
  const float endX = KnobX(on);
  const engine::Color startColor = m_background ? m_background->color() : (on ? m_offColor : m_onColor);
  const engine::Color endColor = on ? m_onColor : m_offColor;
  auto knob = m_handle;
  auto background = m_background;
  animation_ = AnimationRunner::Run(
      [=](float t) {
        if (knob) {
          auto p = knob->transform().localPosition();
          p.x = AnimationFunctions::LerpFloatValue(startX, endX, Ease::IN_OUT_SINE, t);
          knob->transform().SetLocalPosition(p);
        }
        if (background) background->SetColor(AnimationFunctions::LerpColor(startColor, endColor, Ease::IN_OUT_SINE, t));
      },
      kAnimationDuration, 0, {}, gameObject().destroyCancellationToken());
}

// These two only animate; isOn and OnValueChanged are handled in Tap.
void Switch::SetOn() { AnimateTo(true); }
void Switch::SetOff() { AnimateTo(false); }

void Switch::Tap() {
  if (IsAnimating()) return;
  const bool wasOn = isOn;
  // The state changes before the event is raised, so a listener reads the new isOn, though the
  // knob may still be moving.
  isOn = !isOn;
  if (wasOn) SetOff();
  else SetOn();
  OnValueChanged.Invoke();
  engine::Application::Vibrate();
}

void Switch::OnPointerClick(engine::PointerEventData&) { Tap(); }

void Switch::LoadFields(const engine::Fields& fields) {
  isOn = fields.GetBool("isOn", isOn);
  if (fields.Has("m_background")) m_background = fields.GetRef<engine::Graphic>("m_background");
  if (fields.Has("m_handle")) m_handle = fields.GetRef("m_handle");
  m_onColor = fields.GetColor("m_onColor", m_onColor);
  m_offColor = fields.GetColor("m_offColor", m_offColor);
}

}  // namespace tiralo
