#pragma once

namespace tiralo {

// Registers the toolkit's components by their full names (scene files use them).
void RegisterUiToolkitTypes();

}  // namespace tiralo
