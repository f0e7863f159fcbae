#pragma once

namespace kelvara::core {

// Registers the core's components under their full names (scene files use them).
void RegisterCoreTypes();

}  // namespace kelvara::core
