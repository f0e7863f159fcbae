/*
 * Checks how objects in a scene are arranged and found: path and name searches, component lookups,
 * sibling order, reparenting, active flags and the destruction of a branch. The tests share one
 * small tree built by the fixture, where Viewport is switched off so that Content is inactive
 * through its parent. Several lookups run with and without the argument that admits inactive
 * objects, and the two answers are compared with the known tree. Destroy only queues its work, so
 * tests that expect dead handles call EndOfFrame themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "recorder.h"

using namespace engine;

namespace {

struct IGreeter {
    virtual ~IGreeter() = default;
    virtual std::string Greet() = 0;
};
class Greeter : public Component, public IGreeter {
public:
    std::string Greet() override { return "hi from " + gameObject().name(); }
};
class Other : public Component {};
// Hides its object as it goes, when the object is no longer among its parent's children.
class HidesOnTheWayOut : public Component {
public:
    ~HidesOnTheWayOut() override { gameObject().SetActive(false); }
};

// Root
//   Scroll View
//     Viewport (inactive)
//       Content   [Greeter]
//   Side          [Greeter, Other]
struct SceneTree : ::testing::Test {
    // Must stay first: members are initialised in order, and the pointers below are made through
    // the scene. googletest builds a new fixture for each test, so one test's moves and
    // destructions never reach the next.
    Scene scene;
    SceneObject* root = scene.CreateObject("Root");
    SceneObject* scroll = scene.CreateObject("Scroll View", root);
    SceneObject* viewport = scene.CreateObject("Viewport", scroll);
    SceneObject* content = scene.CreateObject("Content", viewport);
    SceneObject* side = scene.CreateObject("Side", root);
    Greeter* contentGreeter = content->AddComponent<Greeter>();
    Greeter* sideGreeter = side->AddComponent<Greeter>();
    Other* other = side->AddComponent<Other>();
    void SetUp() override { viewport->SetActive(false); }
};

TEST_F(SceneTree, ChildPathsReachInactiveObjects) {
    EXPECT_EQ(root->Find("Scroll View/Viewport/Content"), content);
    // Each ".." climbs one level, from Content through Viewport and Scroll View to Root, and Side
    // is then looked up there.
    EXPECT_EQ(content->Find("../../../Side"), side);
    EXPECT_EQ(root->Find("Scroll View/Nope/Content"), nullptr);
    EXPECT_EQ(root->Find(""), root);
    EXPECT_EQ(content->Path(), "Root/Scroll View/Viewport/Content");
    EXPECT_EQ(root->transform().Find("Side"), &side->transform());
}

TEST_F(SceneTree, SceneFindHonoursInactiveUnlessAsked) {
    EXPECT_EQ(scene.Find("Content"), nullptr);
    EXPECT_EQ(scene.Find("Content", true), content);
    EXPECT_EQ(scene.Find("Root/Scroll View/Viewport/Content"), nullptr);
    EXPECT_EQ(scene.Find("Root/Scroll View/Viewport/Content", true), content);
    EXPECT_EQ(scene.Find("Side"), side);

    EXPECT_EQ(scene.FindFirst<Greeter>(), sideGreeter);
    // Content lies before Side in depth-first order, so admitting inactive objects changes the
    // first match, not just the number of matches.
    EXPECT_EQ(scene.FindFirst<Greeter>(true), contentGreeter);
    // IGreeter does not derive from Component, so the lookup has to work for a plain interface
    // too.
    EXPECT_EQ(scene.FindFirst<IGreeter>(true), contentGreeter);
    EXPECT_EQ(scene.FindAll<IGreeter>(true).size(), 2u);
    EXPECT_EQ(scene.FindAll<IGreeter>().size(), 1u);
}

TEST_F(SceneTree, ComponentLookupsByTypeAndInterface) {
    EXPECT_EQ(side->GetComponent<Other>(), other);
    EXPECT_EQ(side->GetComponent<IGreeter>()->Greet(), "hi from Side");
    EXPECT_EQ(side->GetComponents<Component>().size(), 2u);
    EXPECT_EQ(root->GetComponentInChildren<Greeter>(), sideGreeter);
    EXPECT_EQ(root->GetComponentInChildren<Greeter>(true), contentGreeter);
    // The order of the result counts as well: the whole Scroll View branch comes before Side.
    EXPECT_EQ(root->GetComponentsInChildren<Greeter>(true),
              (std::vector<Greeter*>{contentGreeter, sideGreeter}));
    EXPECT_EQ(content->GetComponentInParent<Greeter>(true), contentGreeter);
    EXPECT_EQ(viewport->GetComponentInParent<Greeter>(), nullptr);

    // A handle seen through an interface dies with the component.
    Handle<IGreeter> h = sideGreeter->HandleAs<IGreeter>(sideGreeter);
    EXPECT_EQ(h->Greet(), "hi from Side");
    Destroy(sideGreeter);
    scene.EndOfFrame();
    EXPECT_FALSE(h);
}

TEST_F(SceneTree, SiblingOrder) {
    SceneObject* third = scene.CreateObject("Third", root);
    EXPECT_EQ(third->GetSiblingIndex(), 2);
    third->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), third);
    EXPECT_EQ(root->GetChild(1), scroll);
    third->SetSiblingIndex(99);  // clamped to the end
    EXPECT_EQ(root->GetChild(2), third);
    // The index is the object's final place: Scroll View, Side, Third becomes Side, Scroll View,
    // Third.
    scroll->SetSiblingIndex(1);
    EXPECT_EQ(root->GetChild(0), side);
    EXPECT_EQ(root->GetChild(1), scroll);
    EXPECT_EQ(root->GetChild(5), nullptr);

    // Reparenting appends at the end of the new parent.
    side->SetParent(viewport);
    EXPECT_EQ(viewport->GetChild(1), side);
    EXPECT_EQ(side->parent(), viewport);
    EXPECT_FALSE(side->activeInHierarchy());
}

// Walks skip hidden children from the parent's flags, so every change of the children or of
// their active flags must leave the flags matching the children.
TEST_F(SceneTree, ParentsKnowTheirChildrenActiveFlagsThroughEveryChange) {
    // Compares the parent's copy of each child's flag with the child's own flag; a parent without
    // children matches trivially.
    auto flagsMatch = [&](SceneObject* parent) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->childActiveSelf(static_cast<size_t>(i)) != parent->GetChild(i)->activeSelf()) return false;
        return true;
    };
    SceneObject* a = scene.CreateObject("A", root);
    SceneObject* b = scene.CreateObject("B", root);
    // The steps run in order on the same tree, each starting from what the last one left. For
    // example, A is hidden and first when B moves to index 0, so A's cleared flag must shift to
    // index 1 with it.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"created", [] {}},
        {"hidden", [&] { a->SetActive(false); }},
        {"moved first", [&] { a->SetAsFirstSibling(); }},
        {"moved last", [&] { b->SetSiblingIndex(0); }},
        {"shown", [&] { a->SetActive(true); }},
        {"hidden again", [&] { scroll->SetActive(false); }},
        {"reparented", [&] { scroll->SetParent(side); }},
        {"made a root", [&] { a->SetParent(nullptr); }},
        {"back from the roots", [&] { a->SetParent(root); }},
        {"destroyed", [&] {
             Destroy(b);
             scene.EndOfFrame();
         }},
        {"hidden while destroyed", [&] {
             SceneObject* c = scene.CreateObject("C", root);
             c->AddComponent<HidesOnTheWayOut>();
             // The component's destructor calls SetActive when C has already left Root's list, so
             // that call must not alter the flag of a remaining sibling.
             scene.DestroyImmediate(c);
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        // Side has no children until the "reparented" step puts the hidden Scroll View under it;
        // from then on its flags are really tested.
        for (SceneObject* o : {root, side, viewport}) EXPECT_TRUE(flagsMatch(o)) << what << ", under " << o->name();
    }
}

TEST_F(SceneTree, ParentingIntoOwnSubtreeIsRefused) {
    LogCapture log;
    // Content lies below Scroll View, so accepting this would close a loop in the tree. The
    // refusal leaves the old parent in place and logs one error.
    scroll->SetParent(content);
    EXPECT_EQ(scroll->parent(), root);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    scroll->SetParent(scroll);
    EXPECT_EQ(scroll->parent(), root);
}

TEST_F(SceneTree, DestroyCancelsTokensOfTheWholeSubtree) {
    CancellationToken token = content->destroyCancellationToken();
    Handle<SceneObject> h = content;
    Destroy(scroll);
    // The destruction is only queued so far; the token of Content, two levels below the destroyed
    // object, is cancelled at the end of the frame.
    EXPECT_FALSE(token.IsCancellationRequested());
    scene.EndOfFrame();
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_FALSE(h);
    EXPECT_EQ(root->childCount(), 1);
}

}  // namespace
