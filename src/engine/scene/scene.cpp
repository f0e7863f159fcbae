/*
 * Keeps a scene running from creation to teardown: it owns the root objects, calls the live
 * components each frame and carries out the destroys put off until the frame ends. Update and
 * LateUpdate walk one list of enabled components, which ComponentLifecycle fills and empties.
 * EndOfFrame drains the destroy queues, compacts that list and then handles a requested reload.
 * The canvas setters store their value and then lay out the screen canvases again.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/lifecycle_internal.h"
#include "engine/scene/resources.h"
#include "engine/services/app_info.h"
#include "engine/services/log.h"
#include "engine/time/frame_loop.h"

namespace engine {

namespace {
// Live scenes, the active one last (main thread only).
std::vector<Scene*>& Scenes() {
    static std::vector<Scene*> scenes;
    return scenes;
}
}  // namespace

Scene::Scene() {
    Scenes().push_back(this);
}

Scene::~Scene() {
    // The hooks and the reloader hold this scene's address, so they go before the teardown starts.
    Unhook();
    // Everything goes, persistent roots too: OnDisable on all, then OnDestroy, then memory.
    for (size_t i = 0; i < roots_.size(); ++i) ComponentLifecycle::CancelTree(roots_[i].get());
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i]->activeInHierarchy_) ComponentLifecycle::DeactivateTree(roots_[i].get());
    for (size_t i = 0; i < roots_.size(); ++i) ComponentLifecycle::FinishTree(roots_[i].get());
    while (!roots_.empty()) {
        auto last = std::move(roots_.back());
        roots_.pop_back();
        last.reset();
    }
    auto& all = Scenes();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

Scene* Scene::Active() {
    return Scenes().empty() ? nullptr : Scenes().back();
}
void Scene::MakeActive() {
    auto& all = Scenes();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    all.push_back(this);
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    if (parent && parent->scene_ != this) {
        Log::Error("CreateObject(\"" + name + "\"): the parent " + parent->Path() + " is in another scene");
        return nullptr;
    }
    std::unique_ptr<SceneObject> obj(new SceneObject(*this, std::move(name)));
    SceneObject* raw = obj.get();
    raw->parent_ = parent;
    raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    (parent ? parent->children_ : roots_).push_back(std::move(obj));
    // childActive_ mirrors children_ index by index, so a change to one list needs the same change
    // to the other.
    if (parent) parent->childActive_.push_back(raw->activeSelf_);
    return raw;
}

namespace {
SceneObject* FindByName(SceneObject* o, std::string_view name, bool includeInactive) {
    if (!includeInactive && !o->activeInHierarchy()) return nullptr;
    if (o->name() == name) return o;
    for (auto& ch : o->children())
        if (auto* f = FindByName(ch.get(), name, includeInactive)) return f;
    return nullptr;
}
}  // namespace

SceneObject* Scene::Find(std::string_view nameOrPath, bool includeInactive) const {
    size_t slash = nameOrPath.find('/');
    if (slash != std::string_view::npos) {
        std::string_view first = nameOrPath.substr(0, slash);
        for (auto& r : roots_) {
            if (r->name() != first) continue;
            // For "UI/Panel/Title" the root must be named "UI", and "Panel/Title" is looked up
            // below it. Roots may share a name: when one gives no usable result, the loop tries
            // the next.
            SceneObject* f = r->Find(nameOrPath.substr(slash + 1));
            if (f && (includeInactive || f->activeInHierarchy())) return f;
        }
        return nullptr;
    }
    for (auto& r : roots_)
        if (auto* f = FindByName(r.get(), nameOrPath, includeInactive)) return f;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The list of enabled components, in the order they were enabled. Disabled ones leave a
// hole that is compacted away when no pass is running.

void Scene::AddEnabled(Component* c) {
    c->listIndex_ = static_cast<long>(enabled_.size());
    enabled_.push_back(c);
}

// listIndex_ finds the slot without a search. The slot is set to null and not erased, so the
// indexes held by other components and by a running pass stay valid.
void Scene::RemoveEnabled(Component* c) {
    if (c->listIndex_ < 0) return;
    enabled_[static_cast<size_t>(c->listIndex_)] = nullptr;
    c->listIndex_ = -1;
    ++enabledNulls_;
}

// Keeps the order: [A, null, C] becomes [A, C], and C's listIndex_ drops from 2 to 1. Moving
// entries during a pass would make its loop skip components, hence the iterating_ test.
void Scene::Compact() {
    if (iterating_ || enabledNulls_ == 0) return;
    size_t w = 0;
    for (size_t r = 0; r < enabled_.size(); ++r) {
        Component* c = enabled_[r];
        if (!c) continue;
        c->listIndex_ = static_cast<long>(w);
        enabled_[w++] = c;
    }
    enabled_.resize(w);
    enabledNulls_ = 0;
}

size_t Scene::enabledComponentCount() const {
    return enabled_.size() - enabledNulls_;
}

// Pending Start calls come before the first Update of the pass. The list can grow but not shrink
// while iterating_ is above zero, so indexes below n stay valid. The null test catches components
// that an earlier callback disabled.
void Scene::Update() {
    ++iterating_;
    // Components enabled during this pass wait for the next frame.
    size_t n = enabled_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = enabled_[i];
        if (c && !c->started_ && !c->destroying_ && !c->object_->destroying_) ComponentLifecycle::Start(c);
    }
    for (size_t i = 0; i < n; ++i) {
        Component* c = enabled_[i];
        if (c && c->started_ && !c->destroying_ && !c->object_->destroying_) ComponentLifecycle::Update(c);
    }
    --iterating_;
}

void Scene::LateUpdate() {
    ++iterating_;
    // Counted anew, so this includes components enabled during Update; the started_ test holds
    // those back until their Start has run.
    size_t n = enabled_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = enabled_[i];
        if (c && c->started_ && !c->destroying_ && !c->object_->destroying_)
            ComponentLifecycle::LateUpdate(c);
    }
    --iterating_;
}

void Scene::EndOfFrame() {
    // OnDestroy handlers may destroy more; bounded so a handler that always destroys again
    // cannot hang the frame.
    for (int round = 0; round < 16 && (!pendingObjects_.empty() || !pendingComponents_.empty()); ++round) {
        // The queue is emptied first, so destroys asked for by handlers collect in it for the next
        // round. What is left after 16 rounds stays queued for the next frame.
        auto objects = std::move(pendingObjects_);
        pendingObjects_.clear();
        for (auto& h : objects)
            if (SceneObject* o = h.Get()) DestroyImmediate(o);
        auto comps = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (auto& h : comps) {
            Component* c = h.Get();
            if (!c) continue;
            ComponentLifecycle::Finish(c);
            auto& list = c->object_->components_;
            auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
    }
    Compact();
    // The flag is cleared first, so a request made during the reload is kept for the end of the
    // next frame.
    if (reloadRequested_) {
        reloadRequested_ = false;
        if (path_.empty())
            Log::Warning("Scene reload asked for, but the scene was not loaded from a file");
        else if (!Reload(std::string(path_)))
            Log::Error("Scene reload of \"" + path_ + "\" failed");
    }
}

// Marking the tree first makes a Destroy call from a handler do nothing. The handle is tested
// between the steps because a callback may destroy the same object through a nested call, after
// which o must not be touched.
void Scene::DestroyImmediate(SceneObject* o) {
    if (!o) return;
    Handle<SceneObject> h = o->handle();
    ComponentLifecycle::MarkTree(o);
    ComponentLifecycle::CancelTree(o);
    if (h && o->activeInHierarchy_) ComponentLifecycle::DeactivateTree(o);
    if (h) ComponentLifecycle::FinishTree(o);
    if (!h) return;  // a handler already took it away
    auto& list = o->parent_ ? o->parent_->children_ : roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == o; });
    if (it == list.end()) return;
    std::unique_ptr<SceneObject> holder = std::move(*it);
    if (o->parent_) o->parent_->childActive_.erase(o->parent_->childActive_.begin() + (it - list.begin()));
    list.erase(it);
    holder.reset();
}

// Handles are gathered before the first destroy, since destroying shortens roots_ and a handler
// may remove other roots too.
void Scene::Unload() {
    std::vector<Handle<SceneObject>> doomed;
    for (auto& r : roots_)
        if (!r->persistent_) doomed.push_back(r->handle());
    for (auto& h : doomed)
        if (h) DestroyImmediate(h.Get());
    Compact();
}

bool Scene::Reload(std::string_view scenePath) {
    Unload();
    return Resources::LoadScene(scenePath, this);
}

void Scene::Hook() {
    if (!hooks_.empty()) return;
    auto& loop = FrameLoop::Instance();
    hooks_.push_back(loop.AddHook(FramePhase::Update, [this] { Update(); }));
    hooks_.push_back(loop.AddHook(FramePhase::LateUpdate, [this] { LateUpdate(); }));
    hooks_.push_back(loop.AddHook(FramePhase::EndOfFrame, [this] { EndOfFrame(); }));
    Application::SetSceneReloader([this] { RequestReload(); });
}

void Scene::Unhook() {
    // Tested so that a scene that was never hooked does not clear the reloader set by another
    // scene.
    if (!hooks_.empty()) Application::SetSceneReloader(nullptr);
    for (int id : hooks_) FrameLoop::Instance().RemoveHook(id);
    hooks_.clear();
}

// ---------------------------------------------------------------------------------------------
// Canvas scaling

float Scene::canvasScaleFactor() const {
    if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0 || screenSize_.x <= 0 ||
        screenSize_.y <= 0)
        return 1;
    // Blend in log space so that halving one side and doubling the other cancel out.
    float lw = std::log2(screenSize_.x / referenceResolution_.x);
    float lh = std::log2(screenSize_.y / referenceResolution_.y);
    // With a reference of 1080x1920 and a screen of 2160x1920, lw is 1 and lh is 0: match 0 gives
    // 2, match 1 gives 1, and match 0.5 gives about 1.41.
    return std::exp2(lw + (lh - lw) * match_);
}

void Scene::SetScreenSize(Vector2 pixels) {
    screenSize_ = pixels;
    ApplyScreenCanvases();
}
void Scene::SetReferenceResolution(Vector2 size) {
    referenceResolution_ = size;
    ApplyScreenCanvases();
}
void Scene::SetMatchWidthOrHeight(float match) {
    match_ = std::clamp(match, 0.0f, 1.0f);
    ApplyScreenCanvases();
}

void Scene::ApplyScreenCanvases() {
    for (auto& r : roots_)
        if (r->transform_.screenCanvas_) r->transform_.ApplyScreenCanvas();
}

}  // namespace engine
