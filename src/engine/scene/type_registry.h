#pragma once
// Factories by full dotted type name ("Zemora.KelvaraApp.Core.Audio.AudioProvider"), for
// components (scene files, AddComponentByName) and for plain services created by name from
// configuration. Types are registered by explicit calls, never by static initialisers.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace engine {

class Component;

class TypeRegistry {
public:
    static TypeRegistry& Instance();

    // A component type. Registering a name again replaces its factory.
    template <class T>
    void RegisterComponent(std::string fullName) {
        components_[std::move(fullName)] = [] { return std::unique_ptr<Component>(new T()); };
    }
    // A service type T that callers may ask for as T or as any of Bases.
    template <class T, class... Bases>
    void RegisterService(std::string fullName) {
        ServiceEntry e;
        e.typeName = typeid(T).name();
        e.make = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
        AddCaster<T, T>(e);
        (AddCaster<T, Bases>(e), ...);
        services_[std::move(fullName)] = std::move(e);
    }

    bool HasComponent(std::string_view fullName) const;
    bool HasService(std::string_view fullName) const;
    std::unique_ptr<Component> CreateComponent(std::string_view fullName) const;

    enum class CreateError { None, UnknownType, InvalidCast };
    // A new instance of the service registered as fullName, seen as Base. Null with the reason
    // in `error` when no type has that name or it is not a Base.
    template <class Base>
    std::shared_ptr<Base> CreateService(std::string_view fullName, CreateError* error = nullptr) const {
        auto fail = [&](CreateError e) {
            if (error) *error = e;
            return std::shared_ptr<Base>();
        };
        auto it = services_.find(fullName);
        if (it == services_.end()) return fail(CreateError::UnknownType);
        auto cast = it->second.casters.find(std::type_index(typeid(Base)));
        if (cast == it->second.casters.end()) return fail(CreateError::InvalidCast);
        if (error) *error = CreateError::None;
        return std::static_pointer_cast<Base>(cast->second(it->second.make()));
    }

    std::vector<std::string> ComponentNames() const;
    std::vector<std::string> ServiceNames() const;
    void Clear();

private:
    using Caster = std::function<std::shared_ptr<void>(std::shared_ptr<void>)>;
    struct ServiceEntry {
        std::string typeName;
        std::function<std::shared_ptr<void>()> make;
        std::map<std::type_index, Caster> casters;
    };
    template <class T, class B>
    static void AddCaster(ServiceEntry& e) {
        static_assert(std::is_convertible_v<T*, B*>,
                      "a service must derive from the bases it is registered as");
        e.casters[std::type_index(typeid(B))] = [](std::shared_ptr<void> p) {
            // Adjust the pointer for B's place inside T (multiple inheritance).
            std::shared_ptr<B> b = std::static_pointer_cast<T>(p);
            return std::static_pointer_cast<void>(b);
        };
    }

    std::map<std::string, std::function<std::unique_ptr<Component>()>, std::less<>> components_;
    std::map<std::string, ServiceEntry, std::less<>> services_;
};

}  // namespace engine
