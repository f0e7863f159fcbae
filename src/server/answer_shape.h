#pragma once
// What an answer of the game server must hold before the client takes it. The record readers
// let missing keys keep their defaults, so an answer without "CardStates" would read as an
// empty hand; a well-formed answer that lacks a list the client replaces its state with is a
// failed request instead, and the state the client had stays.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::server {

class AnswerShape {
public:
    enum class Kind { Object, Array, Bool };

    // An answer whose root is of this kind.
    explicit AnswerShape(Kind root = Kind::Object) : root_{"", root, false, {}} {}

    // Requires the value at the dotted path ("User.ChallengeState.CardStates") to be of `kind`;
    // the objects on the way are required too. Keys match ignoring letter case, as the readers do.
    AnswerShape& Require(std::string_view path, Kind kind);
    // The object at `path` may be null or absent; when it is an object, what is required below
    // it must be there.
    AnswerShape& Optional(std::string_view path);

    // What the answer lacks, as the end of a sentence ("has no \"CardStates\"", "is not a
    // list"); none when it has the shape. Meant for answers the record reader took: text that
    // is not JSON is left to it. May grow `answer`'s capacity (the parser reads a padded
    // buffer) but never changes its text.
    std::optional<std::string> FirstMissing(std::string& answer) const;

    struct Node {
        std::string key;
        Kind kind = Kind::Object;
        bool nullable = false;
        std::vector<Node> children;
    };

private:
    Node& At(std::string_view path, Kind kind);
    Node root_;
};

// The shapes of the answers the game state depends on.
const AnswerShape& GameStateAnswerShape();   // {"Item1": ..., "Item2": null or the whole state}
const AnswerShape& CardActionAnswerShape();  // the deck, teams, quests and missions after a change
const AnswerShape& ListAnswerShape();        // a bare list (card states, team states)
const AnswerShape& LoginAnswerShape();       // {"IsLoggedIn": true or false}

}  // namespace kelvara::server
