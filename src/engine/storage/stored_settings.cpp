/*
 * Keeps int, float and text values in one in-memory map and mirrors the map to a JSON file. The
 * first access reads the file; later reads use the map alone. Setting or deleting changes only the
 * map and marks it dirty, and the whole file is then rewritten by an end-of-frame hook, by an
 * explicit save or at exit. All the static methods share one Store, built on first use.
 */
#include "engine/storage/stored_settings.h"

#include <boost/json.hpp>
#include <limits>
#include <map>
#include <variant>

#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/time/frame_loop.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace engine {

namespace {

using Value = std::variant<int, float, std::string>;

struct Store {
    bool loaded = false;
    // Set only by Touch, whose callers run Load first, so a dirty map already includes what the
    // file held.
    bool dirty = false;
    bool hooked = false;
    fs::path file;  // empty: the default file
    std::map<std::string, Value, std::less<>> values;

    ~Store() {
        // At exit: keep unsaved changes. No logging here, the log may be gone already.
        if (dirty) {
            // An exception leaving a destructor would end the process.
            try {
                files::WriteAllAtomic(Path(), Serialize());
            } catch (...) {
            }
        }
    }

    fs::path Path() const { return file.empty() ? PersistentFolder::Path() / "settings.json" : file; }

    std::string Serialize() const {
        json::object o;
        for (auto& [k, v] : values) {
            // The number type carries the value type: int 3 is written as 3 and float 3 as 3E0,
            // which parses back as a double and so as a float.
            if (auto* i = std::get_if<int>(&v))
                o[k] = static_cast<std::int64_t>(*i);
            else if (auto* f = std::get_if<float>(&v))
                o[k] = static_cast<double>(*f);
            else
                o[k] = std::get<std::string>(v);
        }
        return json::serialize(o);
    }

    void SetAside(const fs::path& p, const std::string& why) {
        fs::path aside = p;
        aside += ".corrupt";
        std::error_code ec;
        fs::rename(p, aside, ec);
        Log::Error("StoredSettings: " + p.string() + " is corrupt (" + why +
                   "); starting with empty settings" +
                   (ec ? std::string() : ", the old file is kept as " + aside.string()));
    }

    void Load() {
        if (loaded) return;
        // Set before reading, so a missing or broken file is handled once and not again on every
        // access.
        loaded = true;
        values.clear();
        fs::path p = Path();
        files::RemoveStaleTemporaries(p);
        if (!files::Exists(p)) return;
        auto text = files::ReadAllText(p);
        if (!text) {
            Log::Error("StoredSettings: cannot read " + p.string() + "; starting with empty settings");
            return;
        }
        boost::system::error_code ec;
        json::value doc = json::parse(*text, ec);
        if (ec) return SetAside(p, ec.message());
        if (!doc.is_object()) return SetAside(p, "not a JSON object");
        for (auto& kv : doc.get_object()) {
            const json::value& v = kv.value();
            std::string key(kv.key());
            // A larger integer is not narrowed: 2147483648 falls through to the warning and its
            // key is left out.
            if (v.is_int64() && v.get_int64() >= std::numeric_limits<int>::min() &&
                v.get_int64() <= std::numeric_limits<int>::max())
                values[key] = static_cast<int>(v.get_int64());
            else if (v.is_double())
                values[key] = static_cast<float>(v.get_double());
            else if (v.is_string())
                values[key] = std::string(v.get_string());
            else
                Log::Warning("StoredSettings: ignoring the key \"" + key + "\" of " + p.string() +
                             ": not an int, float or text");
        }
    }

    // The first change also registers the flush. RunFrame lists its hooks before running them, so
    // a hook added during a frame first runs in the next one. Order 100 puts the flush after
    // end-of-frame hooks of lower order, whose changes it then includes.
    void Touch() {
        dirty = true;
        if (!hooked) {
            hooked = true;
            FrameLoop::Instance().AddHook(
                FramePhase::EndOfFrame, [] { StoredSettings::FlushIfDirty(); }, 100);
        }
    }

    template <class T>
    const T* Get(std::string_view key) {
        Load();
        auto it = values.find(key);
        return it == values.end() ? nullptr : std::get_if<T>(&it->second);
    }

    // Storing an equal value leaves the store clean, so repeating it each frame causes no write.
    // The comparison includes the type: float 1 over int 1 is a change and replaces the type too.
    void Set(std::string_view key, Value v) {
        Load();
        auto it = values.find(key);
        if (it != values.end() && it->second == v) return;
        if (it != values.end())
            it->second = std::move(v);
        else
            values.emplace(std::string(key), std::move(v));
        Touch();
    }
};

Store& S() {
    static Store store;
    return store;
}

}  // namespace

int StoredSettings::GetInt(std::string_view key, int def) {
    auto* v = S().Get<int>(key);
    return v ? *v : def;
}
float StoredSettings::GetFloat(std::string_view key, float def) {
    auto* v = S().Get<float>(key);
    return v ? *v : def;
}
std::string StoredSettings::GetString(std::string_view key, std::string_view def) {
    auto* v = S().Get<std::string>(key);
    return v ? *v : std::string(def);
}
void StoredSettings::SetInt(std::string_view key, int value) {
    S().Set(key, value);
}
void StoredSettings::SetFloat(std::string_view key, float value) {
    S().Set(key, value);
}
void StoredSettings::SetString(std::string_view key, std::string_view value) {
    S().Set(key, std::string(value));
}

bool StoredSettings::HasKey(std::string_view key) {
    S().Load();
    return S().values.find(key) != S().values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
    S().Load();
    auto it = S().values.find(key);
    if (it == S().values.end()) return;
    S().values.erase(it);
    S().Touch();
}

void StoredSettings::DeleteAll() {
    // Without loading first, the map would look empty here and the next access would bring the old
    // values back from the file.
    S().Load();
    if (S().values.empty()) return;
    S().values.clear();
    S().Touch();
}

bool StoredSettings::Save() {
    Store& s = S();
    s.Load();
    if (!files::WriteAllAtomic(s.Path(), s.Serialize())) return false;
    // Cleared only after a successful write, so pending changes stay dirty and the next flush
    // tries again.
    s.dirty = false;
    return true;
}

void StoredSettings::FlushIfDirty() {
    if (S().dirty) Save();
}

std::vector<std::string> StoredSettings::Keys() {
    S().Load();
    std::vector<std::string> out;
    for (auto& [k, v] : S().values) out.push_back(k);
    return out;
}

void StoredSettings::SetFile(fs::path file) {
    S().file = std::move(file);
    Reload();
}

fs::path StoredSettings::File() {
    return S().Path();
}

// Reads nothing itself. The hooked flag stays set because the hook remains in the frame loop.
void StoredSettings::Reload() {
    S().loaded = false;
    S().dirty = false;
    S().values.clear();
}

// Shares the flag with Touch, so whichever comes first registers the one hook.
void StoredSettings::HookFrameLoop() {
    if (!S().hooked) {
        S().hooked = true;
        FrameLoop::Instance().AddHook(
            FramePhase::EndOfFrame, [] { StoredSettings::FlushIfDirty(); }, 100);
    }
}

}  // namespace engine
