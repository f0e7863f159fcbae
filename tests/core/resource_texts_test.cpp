// Every fixed text of the scene and the templates names a key the reference server's texts have:
// a key that is missing or not read (a misspelt field) leaves the design-time English on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/register_core_types.h"
#include "engine/async/task.h"
#include "engine/scene/resources.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/time/timing.h"
#include "localization/text_binding.h"

namespace kelvara::core {
namespace {
namespace fs = std::filesystem;

std::set<std::string> ServerTextKeys() {
    std::ifstream in(fs::path(KELVARA_SOURCE_DIR) / "devserver" / "content" / "demo.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto pack = boost::json::parse(text.str()).as_object();
    std::set<std::string> keys;
    for (const auto& s : pack.at("Strings").as_array()) keys.insert(std::string(s.at("Key").as_string()));
    for (const auto& [org, strings] : pack.at("OrganizationStrings").as_object())
        for (const auto& s : strings.as_array()) keys.insert(std::string(s.at("Key").as_string()));
    return keys;
}

// The fields a text binding reads; any other name in a file is a slip that leaves it unbound.
bool OnlyKnownFields(const boost::json::value& v, std::string* bad) {
    if (v.is_array()) {
        for (const auto& e : v.as_array())
            if (!OnlyKnownFields(e, bad)) return false;
    } else if (v.is_object()) {
        const auto& o = v.as_object();
        if (const auto* type = o.if_contains("type");
            type && type->is_string() && *type == localization::TextLocalization::kFullTypeName)
            if (const auto* fields = o.if_contains("fields"))
                for (const auto& [name, value] : fields->as_object())
                    if (name != "LocalizationKey" && name != "override") return *bad = name, false;
        for (const auto& [name, value] : o)
            if (!OnlyKnownFields(value, bad)) return false;
    }
    return true;
}

TEST(ResourceTexts, EveryBoundTextHasAKeyTheServerKnows) {
    const fs::path root = fs::path(KELVARA_SOURCE_DIR) / "resources";
    engine::Resources::SetRoot(root);
    RegisterAllTypes();
    const std::set<std::string> known = ServerTextKeys();
    ASSERT_GT(known.size(), 100u);

    std::vector<std::string> sources = {"Scenes/Main"};
    for (const auto& entry : fs::recursive_directory_iterator(root / "Prefabs"))
        if (entry.path().extension() == ".json")
            sources.push_back(fs::relative(entry.path(), root).replace_extension().generic_string());
    size_t keyed = 0;
    for (const std::string& source : sources) {
        std::string bad;
        EXPECT_TRUE(OnlyKnownFields(boost::json::parse(*engine::Resources::LoadText(source + ".json")), &bad))
            << source << ": a text binding with the field " << bad;
        engine::Scene scene;
        scene.MakeActive();
        if (source.rfind("Scenes/", 0) == 0) {
            ASSERT_TRUE(engine::Resources::LoadScene(source, &scene)) << source;
        } else {
            ASSERT_TRUE(engine::Resources::Instantiate(source)) << source;
        }
        // An empty key is a text the code sets; every other key must be one the server has.
        for (auto* label : scene.FindAll<localization::TextLocalization>(true)) {
            if (label->LocalizationKey().empty()) continue;
            ++keyed;
            EXPECT_TRUE(known.count(label->LocalizationKey()))
                << source << ": " << label->gameObject().name() << " " << label->LocalizationKey();
        }
    }
    EXPECT_GT(keyed, 30u);
    engine::Scheduler::Instance().Reset();
    engine::Timing::Instance().Reset();
    engine::Resources::SetRoot({});
}

// The string literals of a piece of code, without their quotes (escapes kept as written).
std::vector<std::string> StringLiterals(const std::string& code) {
    std::vector<std::string> out;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '"') continue;
        std::string text;
        for (++i; i < code.size() && code[i] != '"'; ++i) {
            if (code[i] == '\\' && i + 1 < code.size()) text.push_back(code[i++]);
            text.push_back(code[i]);
        }
        out.push_back(text);
    }
    return out;
}

// Lower-case words joined by "_" (a trailing "_" too, as in "hand_"); a sentence is no key.
bool KeyShaped(const std::string& s) {
    if (s.empty() || !std::islower(static_cast<unsigned char>(s[0])) || s.find('_') == std::string::npos)
        return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// The keys the code hands to the pop-up, the notices and its own labels: a key the server lacks
// reaches the player as "key***". Collects the key-shaped string literals inside those calls.
TEST(ResourceTexts, EveryKeyTheCodePassesIsOneTheServerKnows) {
    const std::set<std::string> known = ServerTextKeys();
    const std::vector<std::string> calls = {"Localize(",           "GetLocalizedText(",
                                            "ShowOkayOnly(",       "PopUpNotificationInfo(",
                                            "SetLocalizationKey(", "SetLocalizedKey("};
    size_t seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELVARA_SOURCE_DIR) / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream in(entry.path());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string code = buffer.str();
        for (const std::string& call : calls) {
            for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
                // The call's arguments, up to its closing parenthesis.
                size_t end = at + call.size();
                for (int depth = 1; end < code.size() && depth > 0; ++end) {
                    if (code[end] == '(') ++depth;
                    if (code[end] == ')') --depth;
                }
                const std::string args = code.substr(at + call.size(), end - at - call.size());
                for (const std::string& key : StringLiterals(args)) {
                    if (!KeyShaped(key)) continue;
                    ++seen;
                    EXPECT_TRUE(known.count(key)) << entry.path().filename().string() << ": " << key;
                }
            }
        }
    }
    EXPECT_GT(seen, 25u);
}

}  // namespace
}  // namespace kelvara::core
