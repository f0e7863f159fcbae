#pragma once
// Start-up's set-up of what lives under the master canvas: the pop-up ("PopUpCanvas/PopUp"),
// the bottom menu ("BottomNavigationMenu") and the loading overlay ("LoadBarCanvas"), in this
// order; then the loading bar is shown.
namespace kelvara::screens {

// False (nothing done) when the scene has no master canvas. A missing part under it throws.
bool InitMasterCanvas();

}  // namespace kelvara::screens
