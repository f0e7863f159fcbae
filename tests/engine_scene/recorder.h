/*
 * Lets tests check the order of lifecycle calls across objects, by having their components append
 * to one list.
 */
#pragma once
// A component that writes every lifecycle call to a shared journal as "<object>.<call>".
#include <string>
#include <vector>

#include "engine/scene/scene.h"

namespace scene_test {

struct Journal {
    std::vector<std::string> lines;
    void Clear() { lines.clear(); }
};

class Recorder : public engine::Component {
public:
    explicit Recorder(Journal* j = nullptr) : journal(j) {}
    // Borrowed, so the journal has to outlive the component: OnDestroy writes to it too. With null
    // nothing is written, yet updates still counts.
    Journal* journal;
    int updates = 0;

protected:
    void Note(const char* what) {
        if (journal) journal->lines.push_back(gameObject().name() + "." + what);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        ++updates;
        Note("Update");
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

}  // namespace scene_test
