/*
 * Fills the process-wide type registry with four components and one service, each under a full
 * type name. The components bring theirs as a kFullTypeName constant; the service's name is
 * written out here and ties NewBackendDataProvider to the IDataProvider interface.
 */
#include "server/register_server_types.h"

#include "engine/scene/type_registry.h"
#include "server/connectivity.h"
#include "server/data_provider.h"
#include "server/metric_events.h"
#include "server/version_controller.h"

namespace kelvara::server {

void RegisterServerTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.RegisterComponent<CheckInternet>(CheckInternet::kFullTypeName);
    registry.RegisterComponent<OverlayController>(OverlayController::kFullTypeName);
    registry.RegisterComponent<VersionController>(VersionController::kFullTypeName);
    registry.RegisterComponent<MetricEvent>(MetricEvent::kFullTypeName);
    registry.RegisterService<NewBackendDataProvider, IDataProvider>(
        "Zemora.KelvaraApp.Core.Data.NewBackendDataProvider");
}

}  // namespace kelvara::server
