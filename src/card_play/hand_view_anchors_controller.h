#pragma once
// HandViewAnchorsController: a scene component of the hand screen's anchors.
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace kelvara::card_play {

// Makes itself the sole instance when it starts; nothing reads it.
class HandViewAnchorsController : public engine::Component {
public:
    static constexpr const char* kFullTypeName = "Zemora.KelvaraApp.Views.HandViewAnchorsController";
    static HandViewAnchorsController* Instance() { return s_instance.Get(); }

protected:
    void Start() override { s_instance = engine::Handle<HandViewAnchorsController>(this); }

private:
    static inline engine::Handle<HandViewAnchorsController> s_instance;
};

}  // namespace kelvara::card_play
