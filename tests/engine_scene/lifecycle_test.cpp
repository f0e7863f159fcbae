#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/scene.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"
#include "recorder.h"

using namespace engine;
using scene_test::Journal;
using scene_test::Recorder;
using Lines = std::vector<std::string>;

namespace {

void Frame(Scene& s) {
    s.Update();
    s.LateUpdate();
    s.EndOfFrame();
}

TEST(SceneLifecycle, ActiveObjectRunsTheFullOrder) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* o = scene.CreateObject("A");
    o->AddComponent<Recorder>(&j);
    EXPECT_EQ(j.lines, (Lines{"A.Awake", "A.OnEnable"}));  // at once, not at the next frame

    j.Clear();
    Frame(scene);
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"A.Start", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}));

    j.Clear();
    o->SetActive(false);
    Frame(scene);  // no Update while inactive
    o->SetActive(true);
    Frame(scene);  // Start is not repeated
    Destroy(o);
    EXPECT_EQ(j.lines, (Lines{"A.OnDisable", "A.OnEnable", "A.Update", "A.LateUpdate"}));
    j.Clear();
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"A.OnDisable", "A.OnDestroy"}));
}

TEST(SceneLifecycle, InactiveParentDefersAwakeUntilFirstActivation) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* parent = scene.CreateObject("P");
    parent->SetActive(false);
    SceneObject* child = scene.CreateObject("C", parent);
    auto* rec = child->AddComponent<Recorder>(&j);
    SceneObject* off = scene.CreateObject("Off", parent);
    off->SetActive(false);
    off->AddComponent<Recorder>(&j);
    Frame(scene);
    EXPECT_TRUE(j.lines.empty());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(rec->isActiveAndEnabled());

    parent->SetActive(true);  // "Off" stays asleep: its own flag is still off
    EXPECT_EQ(j.lines, (Lines{"C.Awake", "C.OnEnable"}));
    EXPECT_TRUE(child->activeInHierarchy());

    j.Clear();
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(j.lines, (Lines{"C.OnDisable", "C.OnEnable"}));

    // Destroying something that never woke up runs no callbacks at all.
    j.Clear();
    Destroy(off);
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"C.Start", "C.Update", "C.LateUpdate"}));
}

TEST(SceneLifecycle, DisabledComponentWakesButWaitsForEnableBeforeStart) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* o = scene.CreateObject("A");
    o->SetActive(false);
    auto* rec = o->AddComponent<Recorder>(&j);
    rec->SetEnabled(false);
    o->SetActive(true);
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"A.Awake"}));

    j.Clear();
    rec->SetEnabled(true);
    Frame(scene);
    rec->SetEnabled(false);
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"A.OnEnable", "A.Start", "A.Update", "A.LateUpdate", "A.OnDisable"}));
    EXPECT_EQ(scene.enabledComponentCount(), 0u);
}

TEST(SceneLifecycle, ReparentingUnderAnInactiveObjectDisables) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* hidden = scene.CreateObject("Hidden");
    hidden->SetActive(false);
    SceneObject* o = scene.CreateObject("A");
    o->AddComponent<Recorder>(&j);
    j.Clear();
    o->SetParent(hidden);
    EXPECT_FALSE(o->activeInHierarchy());
    o->SetParent(nullptr);
    EXPECT_EQ(j.lines, (Lines{"A.OnDisable", "A.OnEnable"}));
}

// Adds a sibling component and a child from inside Awake: each must get its calls once.
class Spawner : public Recorder {
public:
    using Recorder::Recorder;

protected:
    void Awake() override {
        Recorder::Awake();
        gameObject().AddComponent<Recorder>(journal);
        SceneObject::Create("Kid", &gameObject())->AddComponent<Recorder>(journal);
    }
};

TEST(SceneLifecycle, ComponentsAddedDuringActivationGetTheirCallsOnce) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* o = scene.CreateObject("A");
    o->SetActive(false);
    o->AddComponent<Spawner>(&j);
    o->SetActive(true);
    EXPECT_EQ(j.lines,
              (Lines{"A.Awake", "A.Awake", "A.OnEnable", "Kid.Awake", "Kid.OnEnable", "A.OnEnable"}));
}

TEST(SceneLifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* root = scene.CreateObject("Root");
    SceneObject* child = scene.CreateObject("Child", root);
    auto* rootRec = root->AddComponent<Recorder>(&j);
    auto* childRec = child->AddComponent<Recorder>(&j);
    Handle<SceneObject> hRoot = root, hChild = child;
    Handle<Recorder> hRec = childRec;
    CancellationToken token = child->destroyCancellationToken();
    Frame(scene);
    j.Clear();

    Destroy(root);
    // Still in place for the rest of the frame, but no longer "live" and no longer updated.
    EXPECT_TRUE(hRoot && hChild && hRec);
    EXPECT_EQ(scene.Find("Root/Child"), child);
    EXPECT_TRUE(child->IsDestroying());
    EXPECT_EQ(scene.FindFirst<Recorder>(), nullptr);
    EXPECT_FALSE(token.IsCancellationRequested());
    scene.Update();
    EXPECT_EQ(rootRec->updates, 1);
    EXPECT_TRUE(j.lines.empty());

    scene.EndOfFrame();
    EXPECT_EQ(j.lines, (Lines{"Root.OnDisable", "Child.OnDisable", "Root.OnDestroy", "Child.OnDestroy"}));
    EXPECT_FALSE(hRoot);
    EXPECT_FALSE(hChild);
    EXPECT_EQ(hRec.Get(), nullptr);
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_TRUE(scene.rootObjects().empty());
    EXPECT_EQ(scene.enabledComponentCount(), 0u);
}

TEST(SceneLifecycle, DestroyingOneComponentKeepsTheObject) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* o = scene.CreateObject("A");
    auto* rec = o->AddComponent<Recorder>(&j);
    Handle<Recorder> h = rec;
    j.Clear();
    Destroy(rec);
    Destroy(rec);  // twice is harmless
    EXPECT_EQ(o->GetComponent<Recorder>(), rec);
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"A.OnDisable", "A.OnDestroy"}));
    EXPECT_FALSE(h);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(o->components().empty());
}

// Destroys another object from OnDestroy: handled in the same end of frame.
class Chain : public engine::Component {
public:
    Handle<SceneObject> next;

protected:
    void OnDestroy() override {
        if (next) Destroy(next.Get());
    }
};

TEST(SceneLifecycle, DestroyFromOnDestroyCompletesInTheSameFrame) {
    Scene scene;
    SceneObject* a = scene.CreateObject("A");
    SceneObject* b = scene.CreateObject("B");
    a->AddComponent<Chain>()->next = b;
    Handle<SceneObject> hb = b;
    Destroy(a);
    scene.EndOfFrame();
    EXPECT_FALSE(hb);
    EXPECT_TRUE(scene.rootObjects().empty());
}

// Disables another component and destroys itself during Update: the pass must not touch
// either afterwards, and must not crash on the list changing under it.
class Saboteur : public engine::Component {
public:
    Component* victim = nullptr;

protected:
    void Update() override {
        victim->SetEnabled(false);
        SceneObject::Create("Newcomer")->AddComponent<Recorder>();
        Destroy(&gameObject());
    }
};

TEST(SceneLifecycle, ChangesDuringUpdateAreSafe) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* a = scene.CreateObject("A");
    auto* s = a->AddComponent<Saboteur>();
    SceneObject* b = scene.CreateObject("B");
    auto* victim = b->AddComponent<Recorder>(&j);
    s->victim = victim;
    j.Clear();
    Frame(scene);
    EXPECT_EQ(j.lines, (Lines{"B.Start", "B.OnDisable"}));
    EXPECT_EQ(victim->updates, 0);
    EXPECT_EQ(scene.Find("A"), nullptr);
    Frame(scene);
    auto* newcomer = scene.Find("Newcomer")->GetComponent<Recorder>();
    EXPECT_EQ(newcomer->updates, 1);  // enabled during a pass: updated from the next frame on
}

class Thrower : public engine::Component {
protected:
    void Update() override { throw std::runtime_error("boom"); }
};

TEST(SceneLifecycle, AnErrorInOneComponentIsLoggedAndTheFrameGoesOn) {
    Scene scene;
    LogCapture log;
    SceneObject* a = scene.CreateObject("A");
    a->AddComponent<Thrower>();
    auto* rec = scene.CreateObject("B")->AddComponent<Recorder>();
    Frame(scene);
    EXPECT_EQ(rec->updates, 1);
    EXPECT_TRUE(log.Contains("Unhandled error in Update of A: boom"));
}

TEST(SceneLifecycle, UnloadKeepsObjectsMarkedToSurvive) {
    Journal j;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    SceneObject* keep = scene.CreateObject("Keep");
    SceneObject* keepChild = scene.CreateObject("KeepChild", keep);
    keepChild->DontDestroyOnLoad();  // marks its root
    SceneObject* gone = scene.CreateObject("Gone");
    gone->AddComponent<Recorder>(&j);
    Handle<SceneObject> hGone = gone;
    j.Clear();
    scene.Unload();
    EXPECT_EQ(j.lines, (Lines{"Gone.OnDisable", "Gone.OnDestroy"}));
    EXPECT_FALSE(hGone);
    ASSERT_EQ(scene.rootObjects().size(), 1u);
    EXPECT_EQ(scene.rootObjects()[0].get(), keep);
}

TEST(SceneLifecycle, SceneTeardownRunsOnDestroyForEverything) {
    Journal j;
    Handle<SceneObject> h;
    {
        Scene scene;
        SceneObject* o = scene.CreateObject("A");
        o->AddComponent<Recorder>(&j);
        o->DontDestroyOnLoad();
        h = o;
        j.Clear();
    }
    EXPECT_EQ(j.lines, (Lines{"A.OnDisable", "A.OnDestroy"}));
    EXPECT_FALSE(h);
}

TEST(SceneLifecycle, FrameLoopPhasesDriveTheScene) {
    Journal j;
    Scene scene;
    scene.Hook();
    SceneObject* o = scene.CreateObject("A");
    o->AddComponent<Recorder>(&j);
    j.Clear();
    FrameLoop::Instance().RunFrame(0.02f);
    Destroy(o);
    FrameLoop::Instance().RunFrame(0.02f);
    EXPECT_EQ(j.lines, (Lines{"A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
    EXPECT_TRUE(scene.rootObjects().empty());
    scene.Unhook();
    scene.CreateObject("B")->AddComponent<Recorder>(&j);
    j.Clear();
    FrameLoop::Instance().RunFrame(0.02f);
    EXPECT_TRUE(j.lines.empty());
}

}  // namespace

namespace {

// Moves itself to the end of its parent when enabled, shifting the siblings after it.
class MoveToBack : public engine::Component {
protected:
    void OnEnable() override { gameObject().SetAsLastSibling(); }
};

TEST(SceneLifecycle, SiblingsMovingDuringActivationAreNotSkipped) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("P");
    parent->SetActive(false);
    scene.CreateObject("First", parent)->AddComponent<MoveToBack>();
    SceneObject* second = scene.CreateObject("Second", parent);
    auto* rec = second->AddComponent<Recorder>();
    parent->SetActive(true);
    EXPECT_TRUE(second->activeInHierarchy());
    EXPECT_TRUE(rec->isActiveAndEnabled());
}

}  // namespace
