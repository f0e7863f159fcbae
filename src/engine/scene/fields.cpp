/*
 * Reads typed settings out of one JSON object. The scalar, colour and vector getters return the
 * caller's default when a key is absent or null, and also log a warning when the value has the
 * wrong type; the list getters return an empty list instead. GetObject and GetObjects hand out
 * further readers over nested objects, which share the context and the owning object and extend
 * the location text used in warnings. GetRef and GetRefs turn paths into object handles through
 * Resolve at the moment of the call, so the objects named must already exist. Readers point into
 * the parsed JSON without owning it, so it has to outlive them.
 */
#include "engine/scene/fields.h"

#include <boost/json.hpp>

#include "engine/scene/loader_internal.h"
#include "engine/scene/scene.h"
#include "engine/services/log.h"

namespace json = boost::json;

namespace engine {

namespace {
// The cast is unchecked: the pointer must really come from a json::object, and callers test for
// null before dereferencing the result.
const json::object* Obj(const void* node) {
    return static_cast<const json::object*>(node);
}

// JSON numbers arrive in three storage kinds, so 3, 3.5 and a value above the int64 range each
// need their own branch. Texts and booleans are refused, not converted. Integers beyond 2^53 may
// be rounded by the double.
std::optional<double> Number(const json::value& v) {
    if (v.is_double()) return v.get_double();
    if (v.is_int64()) return static_cast<double>(v.get_int64());
    if (v.is_uint64()) return static_cast<double>(v.get_uint64());
    return std::nullopt;
}

// Components past minCount may be left out and become 0. With minCount 2, [5, 6] gives (5, 6, 0),
// [5] is refused, and {"x": 1, "z": 2} is refused because y is required. Other keys in the object
// form are ignored.
std::optional<Vector3> Vec(const json::value& v, size_t minCount) {
    float c[3] = {0, 0, 0};
    if (v.is_array()) {
        const auto& a = v.get_array();
        // The upper limit also keeps the loop below inside the three slots of c.
        if (a.size() < minCount || a.size() > 3) return std::nullopt;
        for (size_t i = 0; i < a.size(); ++i) {
            auto n = Number(a[i]);
            if (!n) return std::nullopt;
            c[i] = static_cast<float>(*n);
        }
        return Vector3(c[0], c[1], c[2]);
    }
    if (v.is_object()) {
        const auto& o = v.get_object();
        const char* names[3] = {"x", "y", "z"};
        for (size_t i = 0; i < 3; ++i) {
            if (auto* e = o.if_contains(names[i])) {
                auto n = Number(*e);
                if (!n) return std::nullopt;
                c[i] = static_cast<float>(*n);
            } else if (i < minCount) {
                return std::nullopt;
            }
        }
        return Vector3(c[0], c[1], c[2]);
    }
    return std::nullopt;
}

// Array components are used as they stand, with no scaling or clamping here. Alpha starts at 1, so
// [1, 0, 0] gives an opaque (1, 0, 0, 1).
std::optional<Color> ColorOf(const json::value& v) {
    if (v.is_string()) return ParseHtmlColor(std::string_view(v.get_string()));
    if (v.is_array()) {
        const auto& a = v.get_array();
        if (a.size() < 3 || a.size() > 4) return std::nullopt;
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < a.size(); ++i) {
            auto n = Number(a[i]);
            if (!n) return std::nullopt;
            c[i] = static_cast<float>(*n);
        }
        return Color(c[0], c[1], c[2], c[3]);
    }
    return std::nullopt;
}
}  // namespace

Fields::Fields(const void* node, const detail::LoadContext* context, SceneObject* self, std::string where)
    : node_(node), context_(context), self_(self), where_(std::move(where)) {}

// Declares v in the enclosing function and may return from it, so it needs a parameter called key
// and fits only once per scope. After it, v is a present, non-null value.
#define FIELD_OR(def)                                                      \
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr; \
    if (!v || v->is_null()) return def

// A key holding null counts as present here, yet IsNull is true for it as well; IsNull alone
// cannot tell an absent key from a null one.
bool Fields::Has(std::string_view key) const {
    return node_ && Obj(node_)->contains(key);
}
bool Fields::IsNull(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    return !v || v->is_null();
}

std::vector<std::string> Fields::Keys() const {
    std::vector<std::string> out;
    if (node_)
        for (auto& kv : *Obj(node_)) out.emplace_back(kv.key());
    return out;
}

void Fields::WrongType(std::string_view key, std::string_view expected) const {
    Log::Warning(where_ + ": field \"" + std::string(key) + "\" should be " + std::string(expected) +
                 "; using the default");
}

bool Fields::GetBool(std::string_view key, bool def) const {
    FIELD_OR(def);
    if (v->is_bool()) return v->get_bool();
    WrongType(key, "true or false");
    return def;
}

// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int Fields::GetInt(std::string_view key, int def) const {
    FIELD_OR(def);
    if (v->is_int64()) return static_cast<int>(v->get_int64());
    if (v->is_uint64()) return static_cast<int>(v->get_uint64());
    if (v->is_double()) return static_cast<int>(v->get_double());
    WrongType(key, "a number");
    return def;
}

double Fields::GetDouble(std::string_view key, double def) const {
    FIELD_OR(def);
    if (auto n = Number(*v)) return *n;
    WrongType(key, "a number");
    return def;
}

float Fields::GetFloat(std::string_view key, float def) const {
    return static_cast<float>(GetDouble(key, def));
}

std::string Fields::GetString(std::string_view key, std::string_view def) const {
    FIELD_OR(std::string(def));
    if (v->is_string()) return std::string(v->get_string());
    WrongType(key, "a text");
    return std::string(def);
}

Color Fields::GetColor(std::string_view key, Color def) const {
    FIELD_OR(def);
    if (auto c = ColorOf(*v)) return *c;
    WrongType(key, "a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a])");
    return def;
}

// A third component is accepted and dropped: [1, 2, 3] gives (1, 2).
Vector2 Fields::GetVector2(std::string_view key, Vector2 def) const {
    FIELD_OR(def);
    if (auto p = Vec(*v, 2)) return p->xy();
    WrongType(key, "[x, y]");
    return def;
}

// Two components are enough, and the missing z becomes 0, not the z of def.
Vector3 Fields::GetVector3(std::string_view key, Vector3 def) const {
    FIELD_OR(def);
    if (auto p = Vec(*v, 2)) return *p;
    WrongType(key, "[x, y, z]");
    return def;
}

namespace {
// Shared body of the plain list getters. The result is all or nothing: [1, "a", 3] read as numbers
// gives an empty list and one warning. Callers therefore cannot tell an absent key, an empty array
// and a bad element apart by the result.
template <class T, class F>
std::vector<T> ArrayOf(const Fields& self, const json::value* v, std::string_view key, std::string_view what,
                       F convert, void (Fields::*wrong)(std::string_view, std::string_view) const) {
    std::vector<T> out;
    if (!v || v->is_null()) return out;
    if (!v->is_array()) {
        (self.*wrong)(key, what);
        return out;
    }
    for (auto& e : v->get_array()) {
        std::optional<T> t = convert(e);
        if (!t) {
            (self.*wrong)(key, what);
            return {};
        }
        out.push_back(std::move(*t));
    }
    return out;
}
}  // namespace

std::vector<std::string> Fields::GetStrings(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    return ArrayOf<std::string>(
        *this, v, key, "a list of texts",
        [](const json::value& e) -> std::optional<std::string> {
            if (!e.is_string()) return std::nullopt;
            return std::string(e.get_string());
        },
        &Fields::WrongType);
}

std::vector<float> Fields::GetFloats(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    return ArrayOf<float>(
        *this, v, key, "a list of numbers",
        [](const json::value& e) -> std::optional<float> {
            auto n = Number(e);
            if (!n) return std::nullopt;
            return static_cast<float>(*n);
        },
        &Fields::WrongType);
}

std::vector<int> Fields::GetInts(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    return ArrayOf<int>(
        *this, v, key, "a list of numbers",
        [](const json::value& e) -> std::optional<int> {
            // Goes through double and cuts toward zero, so 1.9 becomes 1.
            auto n = Number(e);
            if (!n) return std::nullopt;
            return static_cast<int>(*n);
        },
        &Fields::WrongType);
}

// Elements are converted one by one, so a list may mix the text and array forms.
std::vector<Color> Fields::GetColors(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    return ArrayOf<Color>(
        *this, v, key, "a list of colours", [](const json::value& e) { return ColorOf(e); },
        &Fields::WrongType);
}

// Absent, null or mistyped objects yield a reader without a node, whose getters return their
// defaults, so callers can chain reads without checking first.
Fields Fields::GetObject(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    if (!v || v->is_null()) return Fields(nullptr, context_, self_, where_);
    if (!v->is_object()) {
        WrongType(key, "an object");
        return Fields(nullptr, context_, self_, where_);
    }
    return Fields(&v->get_object(), context_, self_, where_ + "." + std::string(key));
}

// Each reader carries its index in the location text, such as "A.items[0]" below "A". One element
// that is not an object, null included, empties the whole list.
std::vector<Fields> Fields::GetObjects(std::string_view key) const {
    std::vector<Fields> out;
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    if (!v || v->is_null()) return out;
    if (!v->is_array()) {
        WrongType(key, "a list of objects");
        return out;
    }
    size_t i = 0;
    for (auto& e : v->get_array()) {
        if (!e.is_object()) {
            WrongType(key, "a list of objects");
            return {};
        }
        out.emplace_back(&e.get_object(), context_, self_,
                         where_ + "." + std::string(key) + "[" + std::to_string(i++) + "]");
    }
    return out;
}

// An absent key gives an empty text, while a null value gives "null". Text values keep their JSON
// quotes.
std::string Fields::GetJson(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    return v ? json::serialize(*v) : std::string();
}

// Paths made of or starting with "." or ".." as a whole step are relative to the owning object and
// never fall back to the roots or the scene. A name like ".a" is not relative.
SceneObject* Fields::Resolve(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path == "." || path.starts_with("./") || path == ".." || path.starts_with("../"))
        return self_ ? self_->Find(path) : nullptr;
    if (!context_) return nullptr;
    // "Menu/Play" splits into "Menu" and "Play"; without a slash, first is the whole path and rest
    // is empty. A root with the right name but no match below it does not end the search, so a
    // later root of the same name still gets its turn.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // A path names a root of the file first, else starts below one, else searches the scene.
    for (SceneObject* r : context_->roots)
        if (r && r->name() == first)
            if (SceneObject* f = r->Find(rest)) return f;
    for (SceneObject* r : context_->roots)
        if (r)
            if (SceneObject* f = r->Find(path)) return f;
    // The scene comes last, so an object of the file wins over one elsewhere with the same path.
    return context_->scene ? context_->scene->Find(path, true) : nullptr;
}

// An absent key, null or an empty path means no reference and stays silent; only a path that finds
// nothing, or a value that is not text, is warned about.
Handle<SceneObject> Fields::GetRef(std::string_view key) const {
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    if (!v || v->is_null()) return {};
    if (!v->is_string()) {
        WrongType(key, "an object path");
        return {};
    }
    std::string_view path(v->get_string());
    if (path.empty()) return {};
    SceneObject* o = Resolve(path);
    if (!o)
        Log::Warning(where_ + ": field \"" + std::string(key) + "\" names \"" + std::string(path) +
                     "\", which does not exist");
    return o ? o->handle() : Handle<SceneObject>();
}

// Unlike the other lists, a bad element does not empty the result: it leaves an empty handle, so
// positions match the array. If only "A" and "B" exist, ["A", 5, "B"] gives three handles with the
// middle one empty.
std::vector<Handle<SceneObject>> Fields::GetRefs(std::string_view key) const {
    std::vector<Handle<SceneObject>> out;
    const json::value* v = node_ ? Obj(node_)->if_contains(key) : nullptr;
    if (!v || v->is_null()) return out;
    if (!v->is_array()) {
        WrongType(key, "a list of object paths");
        return out;
    }
    for (auto& e : v->get_array()) {
        SceneObject* o = e.is_string() ? Resolve(std::string_view(e.get_string())) : nullptr;
        // Null, non-text and empty elements all land here too, so an empty path warns in a list
        // although GetRef accepts it silently.
        if (!o)
            Log::Warning(where_ + ": field \"" + std::string(key) + "\" names " + json::serialize(e) +
                         ", which does not exist");
        out.push_back(o ? o->handle() : Handle<SceneObject>());
    }
    return out;
}

}  // namespace engine
