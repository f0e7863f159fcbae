/*
 * Checks two ways to reach a single component through a static Instance(). SoleInstanceBase looks
 * for one in the scene and otherwise creates an object for it, even when several threads ask at
 * once; SoleInstance creates nothing and gives null when the scene has none. Each test has its own
 * component type, so an instance left by one cannot satisfy another.
 */
#include "core/sole_instance.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kelvara::core {
namespace {

struct Lazy : SoleInstanceBase<Lazy> {
    // Becomes the name of the created object, followed by " (Kelvara)".
    static constexpr const char* kFullTypeName = "Tests.Core.Lazy";
};
struct Placed : SoleInstanceBase<Placed> {
    static constexpr const char* kFullTypeName = "Tests.Core.Placed";
};
struct PerScene : SoleInstance<PerScene> {};

int CountNamed(const engine::Scene& scene, const std::string& name) {
    int n = 0;
    for (auto& root : scene.rootObjects()) n += root->name() == name;
    return n;
}

TEST(SoleInstanceBase, CreatesExactlyOneNamedObjectThatSurvivesAReload) {
    engine::Scene scene;
    // Sized before the threads start, so each writes its own element without a lock.
    std::vector<Lazy*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = Lazy::Instance(); });
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (Lazy* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(CountNamed(scene, "Tests.Core.Lazy (Kelvara)"), 1);
    EXPECT_EQ(scene.rootObjects().size(), 1u);

    scene.Unload();
    EXPECT_EQ(Lazy::Instance(), seen[0]);
    EXPECT_EQ(CountNamed(scene, "Tests.Core.Lazy (Kelvara)"), 1);
}

TEST(SoleInstanceBase, FindsTheOneAlreadyInTheScene) {
    engine::Scene scene;
    auto* placed = scene.CreateObject("AppContext")->AddComponent<Placed>();
    EXPECT_EQ(Placed::Instance(), placed);
    EXPECT_EQ(scene.rootObjects().size(), 1u);
}

TEST(SoleInstance, FollowsTheSceneItLivesIn) {
    {
        // The inner block destroys this scene before the second one is made.
        engine::Scene first;
        auto* a = first.CreateObject("A")->AddComponent<PerScene>();
        EXPECT_EQ(PerScene::Instance(), a);
        EXPECT_EQ(a->GetInstance(), a);
    }
    engine::Scene second;
    EXPECT_EQ(PerScene::Instance(), nullptr);  // the old one is gone, none in this scene
    auto* holder = second.CreateObject("B");
    holder->SetActive(false);
    auto* b = holder->AddComponent<PerScene>();
    EXPECT_EQ(PerScene::Instance(), b);  // stored when created, even before it is found
}

}  // namespace
}  // namespace kelvara::core
