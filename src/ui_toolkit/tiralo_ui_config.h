#pragma once
// The defaults of screen transitions as a configuration record (read by nothing yet).
#include "ui_toolkit/screen_transition_controller.h"

namespace tiralo {

struct TiraloUIConfig {
  ScreenTransitionController::Side StartSide = ScreenTransitionController::Side::RIGHT;
  ScreenTransitionController::Side EndSide = ScreenTransitionController::Side::LEFT;
  ScreenTransitionController::TransitionType transitionType =
      ScreenTransitionController::TransitionType::FADE_THROUGH;
};

}  // namespace tiralo
