/*
 * Compile-time constants for the toolkit's animations: durations as float seconds, plus a canvas
 * width and start scales, kept as static members so that no instance is needed.
 */
#pragma once

#include "engine/scene/math.h"

namespace tiralo {

// The toolkit's durations, in seconds.
struct Timings {
  static constexpr float FadeInDuration = 0.175f;
  static constexpr float FadeInScaleDuration = 0.15f;
  static constexpr float FadeOutDuration = 0.135f;
  // Equal to FadeThroughOutDuration, so a fade-in delayed by it begins just as a fade-out started
  // at the same moment ends; the pair takes 0.09 + 0.21 = 0.3 s.
  static constexpr float FadeThroughInDelay = 0.09f;
  static constexpr float FadeThroughInDuration = 0.21f;
  static constexpr float FadeThroughOutDuration = 0.09f;
  static constexpr float NavigationPanelOpen = 0.25f;
  static constexpr float NavigationPanelClose = 0.2f;
  static constexpr float SmallElementMove = 0.1f;
  static constexpr float ExpandObject = 0.3f;
  static constexpr float ButtonsFadeOut = 0.45f;
  static constexpr float PopUpShow = 1.0f;
  static constexpr float CollapseObject = 0.25f;
  static constexpr float LargeExpand = 0.3f;
  static constexpr float LargeCollapse = 0.25f;
  static constexpr float MediumExpand = 0.25f;
  static constexpr float MediumCollapse = 0.2f;
  static constexpr float ExpandPersistentSheet = 0.3f;
  static constexpr float CollapsePersistentSheet = 0.25f;
  static constexpr float TextStroking = 0.75f;
  static constexpr float ButtonPressEffect = 0.5f;
  static constexpr float ButtonsFadeIn = 0.9f;
  static constexpr float LerpColorEffect = 0.25f;
  static constexpr float PopUpHide = 0.5f;
};

struct TransformsValues {
  // TabsController holds the same 375 in a field of its own, so changing one does not change the
  // other.
  static constexpr float m_referenceCanvasWidth = 375;
  // The scales a screen grows from while it fades in.
  static constexpr engine::Vector3 FadeThroughInComeScale{0.92f, 0.92f, 0.92f};
  // A deeper start than the fade-through: 100 units wide begins at 80 here, at 92 there.
  static constexpr engine::Vector3 FadeInComeScale{0.8f, 0.8f, 0.8f};
};

}  // namespace tiralo
