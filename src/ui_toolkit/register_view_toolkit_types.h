#pragma once

namespace tiralo {

// The screen-level toolkit pieces: master canvas, transitions, bottom menu, tabs, galleries,
// charts and indicators.
void RegisterViewToolkitTypes();

}  // namespace tiralo
