#include "core/app_context.h"

#include <stdexcept>

#include "core/config.h"
#include "engine/scene/scene_object.h"
#include "model/file_system_user_data_storage.h"

namespace kelvara::core {

KelvaraAppContext::KelvaraAppContext() = default;
KelvaraAppContext::~KelvaraAppContext() = default;

void KelvaraAppContext::Init() {
    // Later constructors read what earlier steps set, so the order is fixed:
    //  1. Instance             2. Config (same object)      3. Views (same object)
    //  4. AudioProvider (by type name from the backend connection settings)
    //  5. FileSystemUserDataStorage (loads the user's GUID)
    //  6. GameStateModel (needs 2 and 5: GUID, base URL, language)
    //  7. ObjectStorageHelper (same object)    8. GameDataStorage
    //  9. LocalizationManager (by type name)   10. CloudPush
    // 11. DataProvider (by type name)          12. TutorialController ("MasterCanvas/Tutorial")
    // 13. TutorialHintsController (same object) 14. Analytics
    // Steps whose services are not part of the program yet take their place here when they are.
    s_instance = engine::Handle<KelvaraAppContext>(this);

    auto* config = gameObject().GetComponent<core::Config>();
    if (!config) throw std::runtime_error("No Config component on " + gameObject().Path());
    config_ = engine::Handle<core::Config>(config);

    userDataStorage_ = std::make_unique<model::FileSystemUserDataStorage>();
}

core::Config& KelvaraAppContext::Config() const {
    if (!config_) throw std::logic_error("KelvaraAppContext.Config read before Init");
    return *config_;
}

model::FileSystemUserDataStorage& KelvaraAppContext::FileSystemUserDataStorage() const {
    if (!userDataStorage_) throw std::logic_error("KelvaraAppContext.FileSystemUserDataStorage read before Init");
    return *userDataStorage_;
}

}  // namespace kelvara::core
