#pragma once

namespace kelvara::server {
// The data provider by its configured name, and the connectivity and metric components.
void RegisterServerTypes();
}
