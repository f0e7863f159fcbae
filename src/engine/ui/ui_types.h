#pragma once
// Registers every widget with the type registry under "Engine.UI.<Name>", so scene and
// template files can name them, and hooks the layout pass into the frame loop (after
// LateUpdate). Call once at start-up (and in tests that load UI files).
namespace engine {
void RegisterUiTypes();
}
