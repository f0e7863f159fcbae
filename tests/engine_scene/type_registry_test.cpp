/*
 * Creates services and components from registered names. A service is asked for by name and by the
 * type wanted, and comes back as a pointer adjusted to that type or with the reason for failing. A
 * component is added to a scene object by name alone, through the shared registry, and a failed
 * add leaves the object as it was.
 */
#include "engine/scene/type_registry.h"

#include <gtest/gtest.h>

#include "engine/scene/scene.h"
#include "engine/services/log.h"

using namespace engine;

namespace {

struct IProvider {
    virtual ~IProvider() = default;
    virtual std::string Name() const = 0;
};
struct IOther {
    virtual ~IOther() = default;
    int tag = 7;
};
// Two bases, so the IProvider part does not sit at the start of the object.
struct Provider : IOther, IProvider {
    std::string Name() const override { return "provider"; }
};
class Marker : public Component {};

TEST(SceneTypeRegistry, ServicesByFullNameAndBase) {
    TypeRegistry reg;
    reg.RegisterService<Provider, IProvider, IOther>("Zemora.Test.Provider");

    auto p = reg.CreateService<IProvider>("Zemora.Test.Provider");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Name(), "provider");
    EXPECT_EQ(reg.CreateService<IOther>("Zemora.Test.Provider")->tag, 7);
    // Both results are alive during the comparison, so different addresses prove that each call
    // makes a new object.
    EXPECT_NE(reg.CreateService<Provider>("Zemora.Test.Provider"),
              reg.CreateService<Provider>("Zemora.Test.Provider"));

    TypeRegistry::CreateError err = TypeRegistry::CreateError::None;
    EXPECT_FALSE(reg.CreateService<IProvider>("Zemora.Test.Missing", &err));
    EXPECT_EQ(err, TypeRegistry::CreateError::UnknownType);
    // The name is known, but Marker is not among the types it was registered with.
    EXPECT_FALSE(reg.CreateService<Marker>("Zemora.Test.Provider", &err));
    EXPECT_EQ(err, TypeRegistry::CreateError::InvalidCast);
    EXPECT_FALSE(reg.CreateService<IProvider>("zemora.test.provider", &err));  // names are exact
}

TEST(SceneTypeRegistry, ComponentsByName) {
    auto& reg = TypeRegistry::Instance();
    reg.RegisterComponent<Marker>("Zemora.Test.Marker");
    Scene scene;
    SceneObject* o = scene.CreateObject("A");
    Component* c = o->AddComponentByName("Zemora.Test.Marker");
    ASSERT_NE(dynamic_cast<Marker*>(c), nullptr);
    EXPECT_EQ(c->typeName(), "Zemora.Test.Marker");

    LogCapture log;
    EXPECT_EQ(o->AddComponentByName("Zemora.Test.Nothing"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("\"Zemora.Test.Nothing\""));
    EXPECT_EQ(o->components().size(), 1u);
}

}  // namespace
