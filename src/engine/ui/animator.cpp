/*
 * Plays keyed clips on an object and its children and chains one state to the next. AddState, also
 * used by LoadFields, fills the list of states; Play picks one by name and shows it at once.
 * Update then moves the clock through Advance, which has Apply sample the tracks and write the
 * values. The current state is remembered by name and looked up on each step, so a state replaced
 * during play takes effect on the next Advance.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/render/graphic.h"
#include "engine/scene/fields.h"
#include "engine/scene/scene_object.h"
#include "engine/services/log.h"
#include "engine/time/time.h"
#include "engine/ui/image.h"

namespace engine {

namespace {
// Linear between neighbouring keys, which must be sorted by time, and flat outside them. With keys
// (0, 0) and (0.5, 1), t = 0.2 gives u = 0.4 and the value 0.4.
float Sample(const std::vector<Animator::Key>& keys, float t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            const auto& a = keys[i - 1];
            const auto& b = keys[i];
            float span = b.time - a.time;
            float u = span > 0 ? (t - a.time) / span : 1;
            return a.value + (b.value - a.value) * u;
        }
    return keys.back().value;
}
}  // namespace

float Animator::ClipLength(const Clip& c) {
    // A set length wins even when keys lie beyond it.
    if (c.length > 0) return c.length;
    float len = 0;
    for (const auto& t : c.tracks)
        if (!t.keys.empty()) len = std::max(len, t.keys.back().time);
    return len;
}

void Animator::AddState(State state) {
    // Sample and ClipLength both rely on keys in time order.
    for (auto& t : state.clip.tracks)
        std::sort(t.keys.begin(), t.keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    for (auto& s : states_)
        if (s.name == state.name) {
            s = std::move(state);
            return;
        }
    states_.push_back(std::move(state));
}

// The pointer leads into states_, so it must not be used after AddState, which can move or
// overwrite the elements.
const Animator::State* Animator::Find(std::string_view name) const {
    for (const auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animator::HasState(std::string_view name) const {
    return Find(name) != nullptr;
}

void Animator::Play(std::string_view name, float normalizedTime) {
    const State* s = Find(name);
    if (!s) {
        Log::Warning("Animator: no state \"" + std::string(name) + "\" on " + gameObject().Path());
        return;
    }
    current_ = s->name;
    time_ = std::clamp(normalizedTime, 0.0f, 1.0f) * ClipLength(s->clip);
    playing_ = true;
    Apply(*s, time_);
}

float Animator::normalizedTime() const {
    const State* s = Find(current_);
    if (!s) return 0;
    float len = ClipLength(s->clip);
    // A clip of zero length counts as fully played.
    return len > 0 ? time_ / len : 1;
}

void Animator::Advance(float dt) {
    if (!playing_) return;
    const State* s = Find(current_);
    if (!s) {
        playing_ = false;
        return;
    }
    float len = ClipLength(s->clip);
    time_ += dt * speed * s->speed;
    if (s->clip.loop && len > 0) {
        // With len 2, a time of 2.2 wraps to 0.2. Looping clips return here, so they raise no
        // onStateFinished and ignore next.
        time_ = std::fmod(time_, len);
        Apply(*s, time_);
        return;
    }
    // Time past the end is dropped, not carried into the next state. A looping clip of zero length
    // also ends here.
    if (time_ >= len) {
        time_ = len;
        Apply(*s, time_);
        playing_ = false;
        // Copied first, because a handler may call Play or AddState and so change current_ or the
        // state behind s. playing_ is already false, so the test below can tell whether a handler
        // started something; if it did, next is not played.
        std::string finished = current_;
        std::string next = s->next;
        onStateFinished.Invoke(finished);
        if (!next.empty() && current_ == finished && !playing_) Play(next);
        return;
    }
    Apply(*s, time_);
}

void Animator::Apply(const State& s, float t) {
    for (const auto& track : s.clip.tracks) {
        SceneObject* target = track.path.empty() ? &gameObject() : gameObject().Find(track.path);
        if (!target) continue;
        float v = Sample(track.keys, t);
        RectTransform& rt = target->transform();
        const std::string& p = track.property;
        if (p == "alpha") {
            // A CanvasGroup takes precedence over a Graphic on the same object.
            if (auto* g = target->GetComponent<CanvasGroup>())
                g->alpha = v;
            else if (auto* gr = target->GetComponent<Graphic>()) {
                Color c = gr->color();
                c.a = v;
                gr->SetColor(c);
            }
        } else if (p == "scale") {
            rt.SetLocalScale({v, v, rt.localScale().z});
        } else if (p == "scaleX") {
            Vector3 sc = rt.localScale();
            rt.SetLocalScale({v, sc.y, sc.z});
        } else if (p == "scaleY") {
            Vector3 sc = rt.localScale();
            rt.SetLocalScale({sc.x, v, sc.z});
        } else if (p == "rotation") {
            rt.SetLocalRotation(v);
        } else if (p == "posX") {
            rt.SetAnchoredPosition({v, rt.anchoredPosition().y});
        } else if (p == "posY") {
            rt.SetAnchoredPosition({rt.anchoredPosition().x, v});
        } else if (p == "active") {
            // Between keys of 0 and 1 the object is on only past the midpoint; exactly 0.5 is
            // still off.
            target->SetActive(v > 0.5f);
        } else if (p == "fillAmount") {
            if (auto* img = target->GetComponent<Image>()) img->SetFillAmount(v);
        }
    }
}

void Animator::Start() {
    // A state played before Start is kept.
    if (!defaultState.empty() && current_.empty()) Play(defaultState);
}

void Animator::Update() {
    Advance(Time::deltaTime());
}

void Animator::LoadFields(const Fields& f) {
    speed = f.GetFloat("speed", speed);
    defaultState = f.GetString("defaultState", defaultState);
    for (const Fields& sf : f.GetObjects("states")) {
        State s;
        s.name = sf.GetString("name");
        s.speed = sf.GetFloat("speed", 1);
        s.next = sf.GetString("next");
        Fields cf = sf.GetObject("clip");
        s.clip.length = cf.GetFloat("length", 0);
        s.clip.loop = cf.GetBool("loop", false);
        for (const Fields& tf : cf.GetObjects("tracks")) {
            Track t;
            t.path = tf.GetString("path");
            t.property = tf.GetString("property");
            // Keys as two lists: "times": [...], "values": [...].
            auto flat = tf.GetFloats("times");
            auto vals = tf.GetFloats("values");
            // The longer list is cut: three times with two values give two keys.
            for (size_t i = 0; i < flat.size() && i < vals.size(); ++i) t.keys.push_back({flat[i], vals[i]});
            s.clip.tracks.push_back(std::move(t));
        }
        // An empty current_ stands for nothing played yet, so a state needs a name.
        if (!s.name.empty()) AddState(std::move(s));
    }
}

}  // namespace engine
