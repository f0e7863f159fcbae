#pragma once
// A scene with one screen canvas at the reference size (1 canvas unit = 1 pixel) and a frame
// step that runs input, components, layout and deferred destroys on virtual time.
#include <gtest/gtest.h>

#include "engine/input/event_system.h"
#include "engine/render/graphic.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"

namespace engine {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        es.Reset();
        scene.SetScreenSize({1080, 1920});
        canvas = SceneObject::Create("Canvas");
        canvas->transform().SetScreenCanvas(true);
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { es.Reset(); }

    // A child centred at (x, y) in screen pixels (for children of the canvas) or at a local
    // position inside another parent.
    SceneObject* Make(const char* name, Vector2 pos, Vector2 size, SceneObject* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent ? parent : canvas);
        o->transform().SetAnchoredPosition(parent ? pos : pos - Vector2{540, 960});
        o->transform().SetSizeDelta(size);
        return o;
    }
    static Vector2 Centre(SceneObject* o) {
        return o->transform().LocalToWorld(o->transform().rect().center());
    }
    void Tap(SceneObject* o) {
        es.PointerDown(Centre(o));
        es.PointerUp(Centre(o));
    }
    void Frame(float dt = 1.0f / 60) {
        Time::Advance(dt);
        es.Process();
        scene.Update();
        scene.LateUpdate();
        LayoutSystem::Run(scene);
        scene.EndOfFrame();
    }

    Scene scene;
    EventSystem& es = EventSystem::Instance();
    SceneObject* canvas = nullptr;
};

}  // namespace engine
