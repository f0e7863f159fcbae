/*
 * Looks up and lists the factories that the header's Register templates store by name, one map for
 * components and one for services. Both maps compare with std::less<>, so a string_view is
 * searched without building a std::string.
 */
#include "engine/scene/type_registry.h"

#include "engine/scene/component.h"

namespace engine {

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

bool TypeRegistry::HasComponent(std::string_view fullName) const {
    return components_.find(fullName) != components_.end();
}
bool TypeRegistry::HasService(std::string_view fullName) const {
    return services_.find(fullName) != services_.end();
}

// Runs the stored factory, so each call makes a new component owned by the caller; an unknown name
// gives null.
std::unique_ptr<Component> TypeRegistry::CreateComponent(std::string_view fullName) const {
    auto it = components_.find(fullName);
    if (it == components_.end()) return nullptr;
    return it->second();
}

// The map keeps its keys ordered, so names come out sorted, not in registration order.
std::vector<std::string> TypeRegistry::ComponentNames() const {
    std::vector<std::string> out;
    for (auto& [name, f] : components_) out.push_back(name);
    return out;
}

std::vector<std::string> TypeRegistry::ServiceNames() const {
    std::vector<std::string> out;
    for (auto& [name, e] : services_) out.push_back(name);
    return out;
}

void TypeRegistry::Clear() {
    components_.clear();
    services_.clear();
}

}  // namespace engine
