#pragma once
// Animator: named states, each playing a clip of keyed values on the object or its children
// (opacity, scale, rotation, position, activation, fill). Play("State") starts a state; a
// state may name the state that follows when its clip ends.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/services/event.h"

namespace engine {

class Animator : public Component {
public:
    struct Key {
        float time = 0;
        float value = 0;
    };
    // property: "alpha", "scale", "scaleX", "scaleY", "rotation", "posX", "posY", "active",
    // "fillAmount". path: child path from the animator's object ("" = the object itself).
    struct Track {
        std::string path;
        std::string property;
        std::vector<Key> keys;
    };
    struct Clip {
        float length = 0;  // 0: the last key's time
        bool loop = false;
        std::vector<Track> tracks;
    };
    struct State {
        std::string name;
        Clip clip;
        float speed = 1;
        std::string next;  // played when a non-looping clip ends
    };

    float speed = 1;
    std::string defaultState;
    Event<const std::string&> onStateFinished;

    void AddState(State state);
    bool HasState(std::string_view name) const;
    // Unknown names are logged and ignored.
    void Play(std::string_view name, float normalizedTime = 0);
    const std::string& currentState() const { return current_; }
    float normalizedTime() const;
    bool isPlaying() const { return playing_; }
    // Advances and applies the current state (Update does this with the frame's delta).
    void Advance(float dt);

    void LoadFields(const Fields& fields) override;

protected:
    void Start() override;
    void Update() override;

private:
    const State* Find(std::string_view name) const;
    void Apply(const State& s, float t);
    static float ClipLength(const Clip& c);
    std::vector<State> states_;
    std::string current_;
    float time_ = 0;
    bool playing_ = false;
};

}  // namespace engine
