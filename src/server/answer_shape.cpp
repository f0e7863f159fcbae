/*
 * Checks that a server answer has the objects, lists and flags its reader needs. Require and
 * Optional build a tree of nodes from dotted paths; FirstMissing walks the JSON against that tree
 * and returns a phrase for the first gap, or nothing. Nothing also comes back for text that cannot
 * be parsed, so it is no proof of valid JSON. The functions at the end each build one shape on
 * first use and share it.
 */
#include "server/answer_shape.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>

namespace kelvara::server {
namespace {

namespace od = simdjson::ondemand;
using Kind = AnswerShape::Kind;
using Node = AnswerShape::Node;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Matches(od::json_type type, Kind kind) {
    switch (kind) {
        case Kind::Object:
            return type == od::json_type::object;
        case Kind::Array:
            return type == od::json_type::array;
        case Kind::Bool:
            return type == od::json_type::boolean;
    }
    return false;
}

std::string Join(const std::string& prefix, const std::string& key) {
    return prefix.empty() ? key : prefix + "." + key;
}

// What the walk found: the answer has the shape, lacks `missing`, or is not JSON (left to the reader).
struct Verdict {
    bool unreadable = false;
    std::optional<std::string> missing;
};

// Walks the object in one forward pass, as simdjson's on-demand values are read in document order,
// and descends into a nested object on meeting it. A gap inside is therefore reported before one
// at this level.
Verdict CheckObject(od::object object, const Node& node, const std::string& prefix) {
    // 0: not seen, 1: of the kind required, -1: of another kind. A repeated key: the last counts,
    // as with the readers.
    std::vector<int> seen(node.children.size(), 0);
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key)) return {true, {}};
        auto it = std::find_if(node.children.begin(), node.children.end(),
                               [&](const Node& child) { return EqualsIgnoreCase(child.key, key); });
        if (it == node.children.end()) continue;  // skipped by the iteration
        const auto index = static_cast<size_t>(it - node.children.begin());
        od::value value;
        if (field.value().get(value)) return {true, {}};
        od::json_type type;
        if (value.type().get(type)) return {true, {}};
        // An accepted null ends this branch: its children are not asked for.
        if (it->kind == Kind::Object && type == od::json_type::null && it->nullable) {
            seen[index] = 1;
        } else if (!Matches(type, it->kind)) {
            // Being nullable does not excuse a wrong kind: "Item2": 5 gets -1 and is reported
            // below as has no "Item2".
            seen[index] = -1;
        } else if (it->kind == Kind::Object && !it->children.empty()) {
            od::object inner;
            if (value.get_object().get(inner)) return {true, {}};
            Verdict below = CheckObject(inner, *it, Join(prefix, it->key));
            if (below.unreadable || below.missing) return below;
            seen[index] = 1;
        } else {
            seen[index] = 1;
        }
    }
    // Follows the order in which the shape was built, not the answer's: for a card action with
    // just missions and CardStates, TeamStates is named, not quests.
    for (size_t i = 0; i < node.children.size(); ++i) {
        const Node& child = node.children[i];
        if (seen[i] == 1 || (seen[i] == 0 && child.nullable)) continue;
        return {false, "has no \"" + Join(prefix, child.key) + "\""};
    }
    return {};
}

}  // namespace

// Finds or creates the node at a dotted path. Steps created on the way are required objects;
// existing ones keep their settings, so Optional("Item2") survives a later
// Require("Item2.Superpowers").
AnswerShape::Node& AnswerShape::At(std::string_view path, Kind kind) {
    Node* node = &root_;
    while (!path.empty()) {
        const size_t dot = path.find('.');
        const std::string_view key = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        auto it = std::find_if(node->children.begin(), node->children.end(),
                               [&](const Node& child) { return EqualsIgnoreCase(child.key, key); });
        if (it == node->children.end()) {
            node->children.push_back({std::string(key), Kind::Object, false, {}});
            // The push may have moved the children, so the iterator is taken anew.
            it = node->children.end() - 1;
        }
        node = &*it;
    }
    node->kind = kind;
    return *node;
}

AnswerShape& AnswerShape::Require(std::string_view path, Kind kind) {
    At(path, kind);
    return *this;
}

// Absent or null passes, but an object that is present still has its children checked.
AnswerShape& AnswerShape::Optional(std::string_view path) {
    At(path, Kind::Object).nullable = true;
    return *this;
}

// The reserve may reallocate, so views into the answer taken earlier do not survive this call; the
// text itself stays the same.
std::optional<std::string> AnswerShape::FirstMissing(std::string& answer) const {
    // The parser reads past the end of its input; the padding goes into spare capacity.
    answer.reserve(answer.size() + simdjson::SIMDJSON_PADDING);
    // A parser of its own, freed at once: its buffers grow with the answer.
    od::parser parser;
    od::document doc;
    if (parser.iterate(simdjson::padded_string_view(answer)).get(doc)) return std::nullopt;
    od::json_type type;
    if (doc.type().get(type)) return std::nullopt;
    if (!Matches(type, root_.kind))
        return std::string(root_.kind == Kind::Array  ? "is not a list"
                           : root_.kind == Kind::Bool ? "is not a flag"
                                                      : "is not an object");
    // For a list the check ends here: its elements are not looked at.
    if (root_.kind != Kind::Object || root_.children.empty()) return std::nullopt;
    od::object object;
    if (doc.get_object().get(object)) return std::nullopt;
    Verdict verdict = CheckObject(object, root_, "");
    if (verdict.unreadable) return std::nullopt;
    return verdict.missing;
}

// Without Item2 the answer passes; with it, all five lists are needed. An Item2 holding just
// CardStates at its full path and Superpowers gives has no "Item2.TeamStates".
const AnswerShape& GameStateAnswerShape() {
    // The model copies all of these (deck, teams, superpowers, quests, missions) into its state.
    static const AnswerShape shape = AnswerShape()
                                         .Optional("Item2")
                                         .Require("Item2.User.ChallengeState.CardStates", Kind::Array)
                                         .Require("Item2.Superpowers", Kind::Array)
                                         .Require("Item2.TeamStates", Kind::Array)
                                         .Require("Item2.QuestStates", Kind::Array)
                                         .Require("Item2.MissionStates", Kind::Array);
    return shape;
}

const AnswerShape& CardActionAnswerShape() {
    static const AnswerShape shape = AnswerShape()
                                         .Require("CardStates", Kind::Array)
                                         .Require("TeamStates", Kind::Array)
                                         .Require("quests", Kind::Array)
                                         .Require("missions", Kind::Array);
    return shape;
}

const AnswerShape& ListAnswerShape() {
    static const AnswerShape shape(Kind::Array);
    return shape;
}

// The flag's value does not matter here: false passes, while the string "true" gives has no
// "IsLoggedIn".
const AnswerShape& LoginAnswerShape() {
    static const AnswerShape shape = AnswerShape().Require("IsLoggedIn", Kind::Bool);
    return shape;
}

}  // namespace kelvara::server
