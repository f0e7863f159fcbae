/*
 * Finds files under one resource folder and turns JSON scenes and templates into live object
 * trees. LoadScene, Instantiate and InstantiateJson each parse a document, then run a Builder in
 * two steps: BuildTop creates objects and queues their components, and Finish loads the fields and
 * activates the tops. Parsed templates are cached by path, and nested ones are fetched through the
 * same LoadPrefab. Queued components point into the parsed JSON, so the document must outlive
 * Finish. Bad input is logged and skipped, and building goes on wherever it can.
 */
#include "engine/scene/resources.h"

#include <unistd.h>

#include <boost/json.hpp>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/scene/fields.h"
#include "engine/scene/loader_internal.h"
#include "engine/scene/scene.h"
#include "engine/scene/type_registry.h"
#include "engine/services/log.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace engine {

// The parsed template. Instances are built from it afresh each time and it is not changed after
// loading.
struct Prefab::Impl {
    json::value doc;
};

Prefab::Prefab(std::string path, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), impl_(std::move(impl)) {}
// Defined after Impl, because destroying the unique_ptr needs the complete type.
Prefab::~Prefab() = default;

namespace detail {
struct PrefabAccess {
    static const json::value& Doc(const Prefab& p) { return p.impl_->doc; }
};
}  // namespace detail

namespace {

// Shared by all Resources calls: the folder, unset until first needed, and the templates parsed so
// far. std::less<> lets the map be searched with a string_view without building a string.
struct State {
    std::optional<fs::path> root;
    std::map<std::string, std::shared_ptr<const Prefab>, std::less<>> prefabs;
};
State& S() {
    static State s;
    return s;
}

// Follows the Linux link to the running program, so resources are found whatever the working
// directory is; only if that fails is the working directory used.
fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : exe.parent_path();
}

std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a real read error counts as failure; an empty file gives an empty string, not nullopt.
    if (in.bad()) return std::nullopt;
    return ss.str();
}

// The order matters: if both "menu.json" and "menu.txt" exist, "menu" finds the first.
const std::vector<std::string> kTextExt = {".json", ".txt"};
const std::vector<std::string> kImageExt = {".png", ".jpg", ".jpeg"};
const std::vector<std::string> kSoundExt = {".wav", ".ogg"};

std::optional<json::value> ParseJson(std::string_view text, std::string_view where) {
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    if (ec) {
        Log::Error("Resources: " + std::string(where) + " is not valid JSON: " + ec.message());
        return std::nullopt;
    }
    return v;
}

// A missing key, a wrong type or fewer than two numbers gives nothing, without a log line, and the
// caller then leaves its setting alone. Entries after the second are ignored.
std::optional<Vector2> Vec2(const json::object& o, std::string_view key) {
    const json::value* v = o.if_contains(key);
    if (!v || !v->is_array() || v->get_array().size() < 2) return std::nullopt;
    const auto& a = v->get_array();
    if (!a[0].is_number() || !a[1].is_number()) return std::nullopt;
    return Vector2(static_cast<float>(a[0].to_number<double>()),
                   static_cast<float>(a[1].to_number<double>()));
}

// ---------------------------------------------------------------------------------------------
// Building trees: every object and component first, then LoadFields (so references resolve
// anywhere in the file), then activation, so Awake sees loaded fields.

class Builder {
public:
    // One Builder serves one load: NewContext, BuildTop for each top node, then a single Finish.
    Builder(Scene& scene, std::string file) : scene_(scene), file_(std::move(file)) {}

    // The returned reference stays valid while more contexts are added, since a deque does not
    // move its elements on push_back. Pending entries rely on that, because they keep pointers to
    // contexts.
    detail::LoadContext& NewContext(std::string file) {
        contexts_.push_back({&scene_, std::move(file), {}});
        return contexts_.back();
    }

    SceneObject* BuildTop(const json::value& node, SceneObject* parent, detail::LoadContext& ctx) {
        if (!node.is_object()) {
            Log::Error("Resources: " + ctx.file + ": an object node must be a JSON object");
            return nullptr;
        }
        SceneObject* o = Build(node.get_object(), parent, ctx, 0, true);
        // Roots are recorded only after the tree is built, which is early enough: paths are
        // resolved in Finish.
        if (o) ctx.roots.push_back(o);
        return o;
    }

    // Loads fields and activates the tops. Returns the first top (if it survived).
    void Finish() {
        for (auto& p : pending_) {
            Component* c = p.component.Get();
            // The handle reads null if an earlier component's LoadFields destroyed this one.
            if (!c) continue;
            // p.fields may be null when the component had no usable "fields"; LoadFields still
            // runs and gets the defaults.
            Fields f(p.fields, p.context, &c->gameObject(), p.where);
            try {
                c->LoadFields(f);
            } catch (const std::exception& e) {
                // One failing component is logged and the rest still load.
                Log::Error(p.where + ": LoadFields failed: " + e.what());
            }
        }
        // Done only after all fields are loaded, in file order. Going through handles skips tops
        // destroyed in the meantime.
        for (auto& t : tops_)
            if (SceneObject* o = t.object.Get()) o->SetActive(t.active);
    }

private:
    // A component waiting for its fields. It owns neither the JSON nor the context: the caller's
    // document, keepAlive_ and contexts_ hold those until Finish is done.
    struct Pending {
        Handle<Component> component;
        const json::object* fields;
        const detail::LoadContext* context;
        std::string where;
    };
    // A top object with the active state its file asks for, applied at the end of Finish.
    struct Top {
        Handle<SceneObject> object;
        bool active;
    };

    // Builds one node and, recursively, its children; null means that node was dropped, while its
    // siblings are still built. A node either names a template or describes an object itself.
    SceneObject* Build(const json::object& node, SceneObject* parent, detail::LoadContext& ctx, int depth,
                       bool top) {
        // The top node has depth 0, so 65 levels are accepted. Entering a template also counts as
        // one level.
        if (depth > 64) {
            Log::Error("Resources: " + ctx.file + ": objects nested too deeply");
            return nullptr;
        }
        SceneObject* o = nullptr;
        const json::value* active = node.if_contains("active");
        // Only an explicit false makes the object inactive; a missing or non-boolean value counts
        // as active.
        bool isActive = !(active && active->is_bool() && !active->get_bool());

        if (const json::value* pf = node.if_contains("prefab"); pf && pf->is_string()) {
            std::string path(pf->get_string());
            // Only templates currently being expanded are on the stack. A holding B holding A is
            // refused, while two copies of B side by side are fine because the first has been
            // popped by then.
            for (auto& open : prefabStack_)
                if (open == path) {
                    Log::Error("Resources: " + ctx.file + ": template \"" + path + "\" contains itself");
                    return nullptr;
                }
            auto prefab = Resources::LoadPrefab(path);
            if (!prefab) return nullptr;  // logged
            // Pending entries point into this document, so it must survive even if a LoadFields
            // call clears the cache.
            keepAlive_.push_back(prefab);
            prefabStack_.push_back(path);
            // The template gets its own context, so root paths in its fields start at the
            // template's top object and not at the outer file's.
            detail::LoadContext& inner = NewContext(path);
            const json::value& doc = detail::PrefabAccess::Doc(*prefab);
            // Passing top on lets the innermost plain object register itself in tops_, exactly
            // once.
            o = doc.is_object() ? Build(doc.get_object(), parent, inner, depth + 1, top) : nullptr;
            prefabStack_.pop_back();
            if (!o) return nullptr;
            inner.roots.push_back(o);
            if (const json::value* n = node.if_contains("name"); n && n->is_string())
                o->SetName(std::string(n->get_string()));
            // The outer node overrides the template's own state. For a top this changes the
            // recorded value, since activating the object here would come before its fields are
            // loaded; back() is its entry because children never add to tops_.
            if (active && active->is_bool()) {
                if (top)
                    tops_.back().active = active->get_bool();
                else
                    o->SetActive(active->get_bool());
            }
        } else {
            std::string name = "Object";
            if (const json::value* n = node.if_contains("name"); n && n->is_string())
                name = std::string(n->get_string());
            o = scene_.CreateObject(std::move(name), parent);
            if (!o) return nullptr;
            if (top) {
                // Held inactive while building: no Awake before the fields are in.
                o->SetActive(false);
                tops_.push_back({o->handle(), isActive});
            } else if (!isActive) {
                // A child can be switched off at once: its top is still held inactive.
                o->SetActive(false);
            }
        }

        // For a template node, what follows is applied over the finished template: only the rect
        // keys given are replaced, and components and children are added. Their references resolve
        // in the outer file's context.
        if (const json::value* r = node.if_contains("rect"); r && r->is_object())
            ApplyRect(*o, r->get_object());

        if (const json::value* comps = node.if_contains("components")) {
            if (!comps->is_array()) {
                Log::Error("Resources: " + ctx.file + ": " + o->Path() + ": \"components\" must be a list");
            } else {
                for (auto& cv : comps->get_array()) AddComponent(*o, cv, ctx);
            }
        }
        if (const json::value* kids = node.if_contains("children")) {
            if (!kids->is_array()) {
                Log::Error("Resources: " + ctx.file + ": " + o->Path() + ": \"children\" must be a list");
            } else {
                for (auto& kv : kids->get_array()) {
                    if (!kv.is_object()) {
                        Log::Error("Resources: " + ctx.file + ": " + o->Path() +
                                   ": a child must be a JSON object");
                        continue;
                    }
                    // A null result is ignored: the child is missing, but the parent and later
                    // children stay.
                    Build(kv.get_object(), o, ctx, depth + 1, false);
                }
            }
        }
        return o;
    }

    void AddComponent(SceneObject& o, const json::value& cv, detail::LoadContext& ctx) {
        const json::value* type = cv.is_object() ? cv.get_object().if_contains("type") : nullptr;
        if (!type || !type->is_string()) {
            Log::Error("Resources: " + ctx.file + ": " + o.Path() + ": a component needs a \"type\"");
            return;
        }
        std::string typeName(type->get_string());
        // Checked first so that an unknown type is reported with its file and object; the object
        // itself is kept without that component.
        if (!TypeRegistry::Instance().HasComponent(typeName)) {
            Log::Error("Resources: " + ctx.file + ": " + o.Path() + ": unknown component type \"" + typeName +
                       "\"");
            return;
        }
        Component* c = o.AddComponentByName(typeName);
        if (!c) return;
        const auto& co = cv.get_object();
        // Set while the object is still held inactive, before its fields load.
        if (const json::value* en = co.if_contains("enabled"); en && en->is_bool())
            c->SetEnabled(en->get_bool());
        const json::value* f = co.if_contains("fields");
        const json::object* fields = f && f->is_object() ? &f->get_object() : nullptr;
        if (f && !f->is_object() && !f->is_null())
            Log::Error("Resources: " + ctx.file + ": " + o.Path() + " (" + typeName +
                       "): \"fields\" must be an object");
        // Queued, not loaded, because the objects its paths refer to may not exist yet. The path
        // text is taken now, so a component from a template is logged under the template's own
        // object name even if the outer node renames it.
        pending_.push_back({c->handle(), fields, &ctx, ctx.file + ": " + o.Path() + " (" + typeName + ")"});
    }

    static void ApplyRect(SceneObject& o, const json::object& r) {
        RectTransform& t = o.transform();
        // The order counts, because the offsets are computed from the pivot, size and position set
        // before them. From the default size 100 at position 0, offsetMin 10 gives size 40 at 30;
        // offsetMax -10 then gives size -20 at 0, which with anchors 0 to 1 is an inset of 10 on
        // each side.
        if (auto v = Vec2(r, "anchorMin")) t.SetAnchorMin(*v);
        if (auto v = Vec2(r, "anchorMax")) t.SetAnchorMax(*v);
        if (auto v = Vec2(r, "pivot")) t.SetPivot(*v);
        if (auto v = Vec2(r, "sizeDelta")) t.SetSizeDelta(*v);
        if (auto v = Vec2(r, "anchoredPosition")) t.SetAnchoredPosition(*v);
        if (auto v = Vec2(r, "offsetMin")) t.SetOffsetMin(*v);
        if (auto v = Vec2(r, "offsetMax")) t.SetOffsetMax(*v);
        if (const json::value* z = r.if_contains("z"); z && z->is_number()) {
            // Passes the current x and y back so that only the depth changes.
            Vector3 a = t.anchoredPosition3D();
            t.SetAnchoredPosition3D({a.x, a.y, static_cast<float>(z->to_number<double>())});
        }
        if (const json::value* rot = r.if_contains("rotation"); rot && rot->is_number())
            t.SetLocalRotation(static_cast<float>(rot->to_number<double>()));
        // On a root object, true replaces the placement set so far with one covering the screen; a
        // "scale" key is applied after it.
        if (const json::value* sc = r.if_contains("screenCanvas"); sc && sc->is_bool())
            t.SetScreenCanvas(sc->get_bool());
        if (const json::value* s = r.if_contains("scale")) {
            // A single number scales x and y and leaves z at 1. In a list, entries that are not
            // numbers count as 1, as does a missing third one.
            if (s->is_number()) {
                float f = static_cast<float>(s->to_number<double>());
                t.SetLocalScale({f, f, 1});
            } else if (s->is_array() && s->get_array().size() >= 2) {
                const auto& a = s->get_array();
                auto num = [](const json::value& e) {
                    return e.is_number() ? static_cast<float>(e.to_number<double>()) : 1.0f;
                };
                t.SetLocalScale({num(a[0]), num(a[1]), a.size() > 2 ? num(a[2]) : 1.0f});
            }
        }
    }

    Scene& scene_;
    std::string file_;
    std::deque<detail::LoadContext> contexts_;
    // Nested templates only; the outermost document belongs to the caller.
    std::vector<std::shared_ptr<const Prefab>> keepAlive_;
    std::vector<Pending> pending_;
    std::vector<Top> tops_;
    std::vector<std::string> prefabStack_;

    friend class engine::Resources;
};

// The given scene wins, then the active one; with neither, the failure is logged here and callers
// just return.
Scene* SceneOr(Scene* s, std::string_view what) {
    if (s) return s;
    if (Scene* a = Scene::Active()) return a;
    Log::Error("Resources: cannot build " + std::string(what) + ": there is no active scene");
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void Resources::SetRoot(fs::path root) {
    S().root = std::move(root);
    // Cached templates are keyed by paths relative to the old folder, so they would be wrong under
    // the new one.
    S().prefabs.clear();
}

fs::path Resources::Root() {
    // Decided on first use and then kept until SetRoot is called.
    if (!S().root) S().root = ExecutableFolder() / "resources";
    return *S().root;
}

std::optional<fs::path> Resources::Find(std::string_view path, const std::vector<std::string>& extensions) {
    if (path.empty()) return std::nullopt;
    fs::path base = Root() / fs::path(std::string(path));
    std::error_code ec;
    // The path as written wins over added extensions, so "ui/menu.json" and "ui/menu" can both
    // name the same file. The error_code overloads treat an inaccessible path as not found and do
    // not throw.
    if (fs::is_regular_file(base, ec)) return base;
    for (auto& ext : extensions) {
        fs::path p = base;
        p += ext;
        if (fs::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

bool Resources::Exists(std::string_view path) {
    // Covers every kind of resource, so a true result does not mean LoadText finds the path: it
    // may exist only as an image.
    static const std::vector<std::string> all = {".json", ".txt", ".png", ".jpg",
                                                 ".jpeg", ".wav", ".ogg", ".ttf"};
    return Find(path, all).has_value();
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto p = Find(path, kTextExt);
    // A missing file is left to the caller to report; only a file that exists but cannot be read
    // is logged here.
    if (!p) return std::nullopt;
    auto text = ReadFile(*p);
    if (!text) Log::Error("Resources: cannot read " + p->string());
    return text;
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path,
                                                         const std::vector<std::string>& extensions) {
    auto p = Find(path, extensions);
    if (!p) return std::nullopt;
    auto text = ReadFile(*p);
    if (!text) {
        Log::Error("Resources: cannot read " + p->string());
        return std::nullopt;
    }
    return std::vector<uint8_t>(text->begin(), text->end());
}

std::optional<std::vector<uint8_t>> Resources::LoadImageBytes(std::string_view path) {
    return LoadBytes(path, kImageExt);
}
std::optional<std::vector<uint8_t>> Resources::LoadSoundBytes(std::string_view path) {
    return LoadBytes(path, kSoundExt);
}

// Adds the file's objects to the scene without removing those already there. The result is true
// once the document has a valid shape, even if single nodes were logged and dropped.
bool Resources::LoadScene(std::string_view path, Scene* scene) {
    scene = SceneOr(scene, path);
    if (!scene) return false;
    // Only a scene without a path takes this one; loading further files into it keeps the first.
    if (scene->path().empty()) scene->SetPath(std::string(path));
    auto text = LoadText(path);
    if (!text) {
        Log::Error("Resources: scene \"" + std::string(path) + "\" not found under " + Root().string());
        return false;
    }
    auto doc = ParseJson(*text, path);
    if (!doc) return false;
    const json::array* roots = nullptr;
    // Holds the only root when the file is one bare object, so that all shapes are read as a list.
    // Like doc, it must live until Finish, as pending entries point into it.
    json::array single;
    if (doc->is_array()) {
        roots = &doc->get_array();
    } else if (doc->is_object() && doc->get_object().contains("roots")) {
        const json::value& r = doc->get_object().at("roots");
        if (!r.is_array()) {
            Log::Error("Resources: " + std::string(path) + ": \"roots\" must be a list");
            return false;
        }
        roots = &r.get_array();
    } else if (doc->is_object()) {
        single.push_back(*doc);
        roots = &single;
    } else {
        Log::Error("Resources: " + std::string(path) + " is not a scene");
        return false;
    }
    Builder b(*scene, std::string(path));
    // One context for all the roots, so a path in one tree can lead into another.
    auto& ctx = b.NewContext(std::string(path));
    for (auto& r : *roots) b.BuildTop(r, nullptr, ctx);
    b.Finish();
    return true;
}

std::shared_ptr<const Prefab> Resources::LoadPrefab(std::string_view path) {
    auto& cache = S().prefabs;
    // Callers share one parsed document. Failures are not stored, so a missing or broken template
    // is looked up and logged again on the next call.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto text = LoadText(path);
    if (!text) {
        Log::Error("Resources: template \"" + std::string(path) + "\" not found under " + Root().string());
        return nullptr;
    }
    auto doc = ParseJson(*text, path);
    if (!doc) return nullptr;
    if (!doc->is_object()) {
        Log::Error("Resources: " + std::string(path) + " is not an object template");
        return nullptr;
    }
    auto impl = std::make_unique<Prefab::Impl>();
    impl->doc = std::move(*doc);
    std::shared_ptr<const Prefab> prefab(new Prefab(std::string(path), std::move(impl)));
    cache.emplace(std::string(path), prefab);
    return prefab;
}

SceneObject* Resources::Instantiate(std::string_view path, SceneObject* parent) {
    // This shared pointer keeps the document alive during the build, even if the cache is cleared
    // meanwhile.
    auto prefab = LoadPrefab(path);
    return prefab ? Instantiate(*prefab, parent) : nullptr;
}

// The caller must keep the prefab alive for the whole call, since the Builder holds on to nested
// templates only.
SceneObject* Resources::Instantiate(const Prefab& prefab, SceneObject* parent) {
    Scene* scene = parent ? &parent->scene() : SceneOr(nullptr, prefab.path());
    if (!scene) return nullptr;
    Builder b(*scene, prefab.path());
    auto& ctx = b.NewContext(prefab.path());
    // Puts the template itself on the stack, so a node inside it that names the same path is
    // refused at the first nesting.
    b.prefabStack_.push_back(prefab.path());
    SceneObject* o = b.BuildTop(detail::PrefabAccess::Doc(prefab), parent, ctx);
    b.Finish();
    return o;
}

SceneObject* Resources::InstantiateJson(std::string_view text, SceneObject* parent, std::string_view where) {
    Scene* scene = parent ? &parent->scene() : SceneOr(nullptr, where);
    if (!scene) return nullptr;
    // Parsed on each call and not cached; doc is a local that lasts until Finish has returned.
    auto doc = ParseJson(text, where);
    if (!doc) return nullptr;
    Builder b(*scene, std::string(where));
    auto& ctx = b.NewContext(std::string(where));
    SceneObject* o = b.BuildTop(*doc, parent, ctx);
    b.Finish();
    return o;
}

void Resources::ClearCache() {
    // Templates still held through a shared pointer stay usable; the next LoadPrefab reads the
    // file again.
    S().prefabs.clear();
}

}  // namespace engine
