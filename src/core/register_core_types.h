#pragma once

namespace kelvara::core {

// Registers the core's components under their full names (scene files use them).
void RegisterCoreTypes();
// Every type of the program, engine and system: what the main scene and its templates name.
void RegisterAllTypes();

}  // namespace kelvara::core
