#pragma once
// KelvaraAppContext: the component on the scene object "AppContext" that creates or finds
// every service once, in a fixed order, and is the one way screens reach them.
#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace kelvara::model {
class FileSystemUserDataStorage;
}

namespace kelvara::core {

class Config;

class KelvaraAppContext : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Core.KelvaraAppContext";

    KelvaraAppContext();
    ~KelvaraAppContext() override;

    // The context, from the start of its Init; null before that (or once it is destroyed).
    static KelvaraAppContext* Instance() { return s_instance.Get(); }

    // Creates and finds the services in order; throws when one cannot be made.
    void Init();

    // Valid after Init.
    core::Config& Config() const;
    model::FileSystemUserDataStorage& FileSystemUserDataStorage() const;

private:
    static inline engine::Handle<KelvaraAppContext> s_instance;

    engine::Handle<core::Config> config_;
    std::unique_ptr<model::FileSystemUserDataStorage> userDataStorage_;
};

}  // namespace kelvara::core
