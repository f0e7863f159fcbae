/*
 * Keeps the object tree and decides when component callbacks run. Changes to an object's active
 * flag, its parent or its components end in ComponentLifecycle, which walks the tree and calls
 * Awake, OnEnable, OnDisable and OnDestroy as the flags allow. Those flags are set before the
 * matching callback, because a callback may call back into this code and change the tree being
 * walked. Destroy only marks and queues; the scene does the real work at the end of the frame.
 */
#include "engine/scene/scene_object.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/scene/lifecycle_internal.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Lifecycle

void ComponentLifecycle::Call(Component* c, void (Component::*fn)(), const char* what) {
    // One failing component must not stop the frame or leave the hierarchy half-updated.
    try {
        (c->*fn)();
    } catch (const std::exception& e) {
        Log::Error(std::string("Unhandled error in ") + what + " of " + c->gameObject().Path() + ": " +
                   e.what());
    } catch (...) {
        Log::Error(std::string("Unhandled error in ") + what + " of " + c->gameObject().Path());
    }
}

// Awake runs at most once per component. The flag is set before the call, so an Awake that toggles
// its own component does not enter itself again.
void ComponentLifecycle::EnsureAwake(Component* c) {
    if (c->awoken_ || c->destroyed_) return;
    c->awoken_ = true;
    Call(c, &Component::Awake, "Awake");
}

// enabled_ holds what was asked for, while enabledState_ records whether the component is in the
// scene's list. Both that state and the list are updated before OnEnable, so a handler that
// disables its own component finds something consistent to undo.
void ComponentLifecycle::Enable(Component* c) {
    if (c->enabledState_ || c->destroyed_) return;
    c->enabledState_ = true;
    c->object_->scene_->AddEnabled(c);
    Call(c, &Component::OnEnable, "OnEnable");
}

void ComponentLifecycle::Disable(Component* c) {
    if (!c->enabledState_) return;
    c->enabledState_ = false;
    c->object_->scene_->RemoveEnabled(c);
    Call(c, &Component::OnDisable, "OnDisable");
}

// OnDisable comes before OnDestroy, and a component that never woke gets no OnDestroy. Setting
// destroyed_ before the call stops a handler from enabling the component again.
void ComponentLifecycle::Finish(Component* c) {
    if (c->destroyed_) return;
    Disable(c);
    c->destroyed_ = true;
    if (c->awoken_) Call(c, &Component::OnDestroy, "OnDestroy");
}

void ComponentLifecycle::Start(Component* c) {
    if (c->started_) return;
    c->started_ = true;
    Call(c, &Component::Start, "Start");
}

namespace {
std::vector<Handle<SceneObject>> ChildHandles(SceneObject* o) {
    std::vector<Handle<SceneObject>> out;
    out.reserve(o->children().size());
    for (auto& ch : o->children()) out.push_back(ch->handle());
    return out;
}
}  // namespace

void ComponentLifecycle::ActivateTree(SceneObject* o) {
    o->activeInHierarchy_ = true;
    // By index: callbacks may add components or children while we walk.
    for (size_t i = 0; i < o->components_.size(); ++i) {
        // A callback of the previous component may have deactivated this object; the rest must
        // then stay off.
        if (!o->activeInHierarchy_) return;
        Component* c = o->components_[i].get();
        if (c->destroyed_) continue;
        EnsureAwake(c);
        // Tested again because Awake itself may have deactivated the object or cleared enabled_.
        if (o->activeInHierarchy_ && c->enabled_) Enable(c);
    }
    // Children by snapshot: a callback may move or destroy siblings, which must not make
    // the walk skip one and leave it inactive under an active parent.
    for (auto& h : ChildHandles(o)) {
        if (!o->activeInHierarchy_) return;
        SceneObject* ch = h.Get();
        // Skips children that are gone, were moved elsewhere, are switched off themselves, or were
        // already activated by a callback.
        if (ch && ch->parent_ == o && ch->activeSelf_ && !ch->activeInHierarchy_) ActivateTree(ch);
    }
}

// The flag drops before the first OnDisable, so handlers already see the object as inactive. The
// components' enabled_ is left alone, which lets a later ActivateTree bring back the same ones.
void ComponentLifecycle::DeactivateTree(SceneObject* o) {
    o->activeInHierarchy_ = false;
    for (size_t i = 0; i < o->components_.size(); ++i) Disable(o->components_[i].get());
    for (auto& h : ChildHandles(o)) {
        SceneObject* ch = h.Get();
        if (ch && ch->parent_ == o && ch->activeInHierarchy_) DeactivateTree(ch);
    }
}

void ComponentLifecycle::MarkTree(SceneObject* o) {
    o->destroying_ = true;
    for (auto& ch : o->children_) MarkTree(ch.get());
}

void ComponentLifecycle::CancelTree(SceneObject* o) {
    // The source exists only if someone asked for a token, so most of the walk may have nothing to
    // cancel.
    if (o->destroySource_) o->destroySource_->Cancel();
    for (size_t i = 0; i < o->children_.size(); ++i) CancelTree(o->children_[i].get());
}

void ComponentLifecycle::FinishTree(SceneObject* o) {
    for (size_t i = 0; i < o->components_.size(); ++i) Finish(o->components_[i].get());
    for (size_t i = 0; i < o->children_.size(); ++i) FinishTree(o->children_[i].get());
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() {
    // The scene's list holds plain pointers, so a component freed while still enabled has to clear
    // its slot here.
    if (listIndex_ >= 0 && object_) object_->scene_->RemoveEnabled(this);
}

RectTransform& Component::transform() const {
    return object_->transform();
}
Scene& Component::scene() const {
    return *object_->scene_;
}

// Under an inactive object only the flag is stored; ActivateTree reads it when the object becomes
// active. A component that starts out disabled may already be awake, and EnsureAwake then does
// nothing.
void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (!object_ || !object_->activeInHierarchy_ || destroyed_) return;
    if (value) {
        ComponentLifecycle::EnsureAwake(this);
        ComponentLifecycle::Enable(this);
    } else {
        ComponentLifecycle::Disable(this);
    }
}

bool Component::isActiveAndEnabled() const {
    return enabledState_ && object_ && object_->activeInHierarchy_;
}

void Component::LoadFields(const Fields&) {}

// ---------------------------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children first, then components, each still able to see its object.
    children_.clear();
    components_.clear();
}

SceneObject* SceneObject::Create(std::string name, SceneObject* parent) {
    Scene* scene = parent ? parent->scene_ : Scene::Active();
    if (!scene) {
        Log::Error("SceneObject::Create(\"" + name + "\"): there is no active scene");
        return nullptr;
    }
    return scene->CreateObject(std::move(name), parent);
}

// An object is active in the hierarchy when its own flag and its parent's state are both true.
// Switching on a child of an inactive parent therefore changes its flag but runs no callbacks;
// they follow when the parent is activated.
void SceneObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    // Not found only while the object is being taken out of its parent (a destructor's call).
    if (const int i = parent_ ? GetSiblingIndex() : -1; i >= 0) parent_->childActive_[static_cast<size_t>(i)] = value;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = value && parentActive;
    if (now && !activeInHierarchy_)
        ComponentLifecycle::ActivateTree(this);
    else if (!now && activeInHierarchy_)
        ComponentLifecycle::DeactivateTree(this);
}

CancellationToken SceneObject::destroyCancellationToken() {
    if (!destroySource_) destroySource_ = std::make_unique<CancellationSource>();
    return destroySource_->Token();
}

void SceneObject::DontDestroyOnLoad() {
    // The mark goes on the root because Scene::Unload tests roots only, so the whole tree survives
    // together.
    root()->persistent_ = true;
}
bool SceneObject::dontDestroyOnLoad() const {
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->persistent_;
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

SceneObject* SceneObject::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

// From an object A, "../B//C" goes up to the parent, down to B, skips the empty step and ends at
// C. An empty path gives the object itself, and ".." above a root gives null. Each step takes the
// first child of that name without going back to try a second one, and inactive objects count.
SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            cur = cur->parent_;
            if (!cur) return nullptr;
            continue;
        }
        const SceneObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == step) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<SceneObject*>(cur);
}

bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

int SceneObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

// The index is the final position, counted after removal: in [A, B, C, D], moving A to 2 first
// leaves [B, C, D] and then gives [B, C, A, D]. Values out of range are clamped to the first or
// last place.
void SceneObject::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    int from = GetSiblingIndex();
    if (from < 0) return;
    int last = static_cast<int>(list.size()) - 1;
    index = std::clamp(index, 0, last);
    if (index == from) return;
    auto holder = std::move(list[static_cast<size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + index, std::move(holder));
    if (parent_) {
        auto& flags = parent_->childActive_;
        flags.erase(flags.begin() + from);
        flags.insert(flags.begin() + index, activeSelf_);
    }
}

void SceneObject::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

std::string SceneObject::Path() const {
    std::string p = name_;
    for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Becoming a child of its own descendant would form a loop, and the walks up through parent_
    // would not end.
    if (parent == this || (parent && parent->IsChildOf(this))) {
        Log::Error("SetParent: " + Path() + " cannot become a child of its own descendant " + parent->Path());
        return;
    }
    if (parent && parent->scene_ != scene_) {
        Log::Error("SetParent: " + Path() + " and " + parent->Path() + " are in different scenes");
        return;
    }
    // World values depend on the present parent, so they are read before the move.
    Vector3 worldPos = transform_.position();
    float worldRot = transform_.rotation();
    Vector3 worldScale = transform_.lossyScale();
    Vector3 localPos = transform_.localPosition();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<SceneObject> holder = std::move(*it);
    // The flag's index comes from the iterator, which the erase on the next line makes invalid.
    if (parent_) parent_->childActive_.erase(parent_->childActive_.begin() + (it - from.begin()));
    from.erase(it);
    auto& to = parent ? parent->children_ : scene_->roots_;
    to.push_back(std::move(holder));
    if (parent) parent->childActive_.push_back(activeSelf_);
    parent_ = parent;
    RectTransform::Changed();
    // Only a root's mark counts, so a root placed under another object takes on the fate of its
    // new root.
    if (parent) persistent_ = false;

    if (worldPositionStays) {
        Vector3 ps = parent ? parent->transform_.lossyScale() : Vector3::one();
        // A world scale of 2 under a parent scale of 4 gives a local scale of 0.5. A parent scale
        // of 0 has no inverse, so the world value is used as it is.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        transform_.SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
        transform_.SetRotation(worldRot);
        transform_.SetPosition(worldPos);
    } else {
        transform_.SetLocalPosition(localPos);
    }

    // Compared only after the move is complete, so callbacks see the new parent and sibling order.
    bool now = activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
    if (now && !activeInHierarchy_)
        ComponentLifecycle::ActivateTree(this);
    else if (!now && activeInHierarchy_)
        ComponentLifecycle::DeactivateTree(this);
}

// The owner is set before any callback, since Awake and OnEnable may use it. On an inactive object
// neither runs now; ActivateTree makes up for it later.
void SceneObject::Attach(std::unique_ptr<Component> c, std::string typeName) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->typeName_ = std::move(typeName);
    components_.push_back(std::move(c));
    if (activeInHierarchy_) {
        ComponentLifecycle::EnsureAwake(raw);
        if (activeInHierarchy_ && raw->enabled_ && !raw->destroyed_) ComponentLifecycle::Enable(raw);
    }
}

Component* SceneObject::AddComponentByName(std::string_view typeName) {
    auto c = TypeRegistry::Instance().CreateComponent(typeName);
    if (!c) {
        Log::Error("AddComponentByName: no component type is registered as \"" + std::string(typeName) +
                   "\" (on " + Path() + ")");
        return nullptr;
    }
    Component* raw = c.get();
    Attach(std::move(c), std::string(typeName));
    return raw;
}

// ---------------------------------------------------------------------------------------------
// Deferred destruction

void ComponentLifecycle::DestroyLater(SceneObject* object) {
    // The whole tree is marked at once, so Scene::Update and LateUpdate skip it for the rest of
    // the frame, though its memory lives until EndOfFrame. A second Destroy on the object or on a
    // marked descendant is ignored.
    if (!object || object->destroying_) return;
    MarkTree(object);
    object->scene_->pendingObjects_.push_back(object->handle());
}

// Only this component is marked; its object and the other components go on. It stays in the
// enabled list, skipped by the passes, until EndOfFrame calls Finish.
void ComponentLifecycle::DestroyLater(Component* component) {
    if (!component || component->destroying_ || component->destroyed_) return;
    component->destroying_ = true;
    component->object_->scene_->pendingComponents_.push_back(component->handle());
}

void Destroy(SceneObject* object) {
    ComponentLifecycle::DestroyLater(object);
}
void Destroy(Component* component) {
    ComponentLifecycle::DestroyLater(component);
}

}  // namespace engine
