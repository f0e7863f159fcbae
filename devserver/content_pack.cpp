/*
 * Turns JSON text into a checked ContentPack and answers lookups on it. One Reader goes through
 * the whole parse; its typed getters throw as soon as a value does not fit, so a caller gets a
 * complete pack or an exception. Section order matters: superpowers are stored before cards, cards
 * before challenges and challenges before codes, because each of these is checked against what is
 * already in the pack. The Find functions serve those checks too, and they return pointers into
 * the pack's own containers, which hold only while those containers are not changed.
 */
#include "content_pack.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <boost/json.hpp>

namespace json = boost::json;

namespace kelvara::devserver {

// Falls back from the wanted language to English, then to the first key in map order: with only De
// and Zh stored, asking for "Fr" gives De. No texts at all gives an empty string.
std::string LocalizedText::In(const std::string& language) const {
    if (auto it = byLanguage.find(language); it != byLanguage.end()) return it->second;
    if (auto it = byLanguage.find("En"); it != byLanguage.end()) return it->second;
    return byLanguage.empty() ? std::string() : byLanguage.begin()->second;
}

// The fallback throws std::out_of_range if the card has no English entry; ReadCard refuses such
// cards, so this concerns only cards built by hand. The reference points into the card.
const CardTexts& CardDef::TextsIn(const std::string& language) const {
    if (auto it = texts.find(language); it != texts.end()) return it->second;
    return texts.at("En");
}

// The result points into Levels, so it is valid only until that vector is changed or destroyed.
// ReadChallenge also relies on this order for its numbering checks.
std::vector<const LevelDef*> ChallengeDef::LevelsInOrder() const {
    std::vector<const LevelDef*> out;
    for (const auto& l : Levels) out.push_back(&l);
    std::stable_sort(out.begin(), out.end(), [](const LevelDef* a, const LevelDef* b) {
        const bool aBonus = a->LevelNumber == -1, bBonus = b->LevelNumber == -1;
        // If exactly one of the two is the bonus level, the other goes first, so numbers -1, 2, 1
        // come out as 1, 2, -1. Two equal numbers compare as neither first, and the stable sort
        // keeps their content order.
        if (aBonus != bBonus) return bBonus;
        return !aBonus && a->LevelNumber < b->LevelNumber;
    });
    return out;
}

// Returns null for an unknown id. The pointer goes into a vector, so adding a challenge can
// invalidate it.
const ChallengeDef* ContentPack::FindChallenge(int id) const {
    for (const auto& c : Challenges)
        if (c.Id == id) return &c;
    return nullptr;
}

const CardDef* ContentPack::FindCard(int id) const {
    auto it = Cards.find(id);
    return it == Cards.end() ? nullptr : &it->second;
}

// The match is exact, including upper and lower case. ParseContentPack refuses duplicates, so a
// parsed pack has at most one hit.
const CodeDef* ContentPack::FindCode(const std::string& code) const {
    for (const auto& c : Codes)
        if (c.Code == code) return &c;
    return nullptr;
}

const SuperpowerDef* ContentPack::FindSuperpower(int superPowerNumber) const {
    for (const auto& s : Superpowers)
        if (s.SuperPowerNumber == superPowerNumber) return &s;
    return nullptr;
}

namespace {
// Any language other than "De" and "Zh" means English. The pointer is never null and refers to the
// field inside s, so s must outlive it.
const std::string* Pick(const StringDef& s, const std::string& language) {
    if (language == "De") return &s.De;
    if (language == "Zh") return &s.Zh;
    return &s.En;
}
}  // namespace

// An override counts only if it has text in the wanted language. If the organization overrides a
// key in En alone, a request for "De" skips the override and takes the general De text from
// Strings.
std::string ContentPack::Text(const std::string& key, const std::string& language) const {
    if (auto org = OrganizationStrings.find(Organization); org != OrganizationStrings.end())
        for (const auto& s : org->second)
            if (s.Key == key && !Pick(s, language)->empty()) return *Pick(s, language);
    for (const auto& s : Strings)
        if (s.Key == key) {
            const std::string& t = *Pick(s, language);
            // Only the general list falls back to English for an empty translation; doing so for
            // overrides as well would hide a general translation behind an English override.
            return t.empty() ? s.En : t;
        }
    return key;
}

namespace {

// Wraps JSON access with uniform error messages. The getters treat an absent key and an explicit
// null alike, and a value of the wrong type fails even where the key is optional. The where field
// names the place being read; ReadCard and ReadChallenge update it, which is why they take the
// Reader by non-const reference.
struct Reader {
    std::string where;

    // Does not return, so code after a failed check may rely on the condition. With where set to
    // "card 12" the message reads "content pack: card 12: no English texts".
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("content pack: " + where + ": " + what);
    }
    const json::object& Obj(const json::value& v, const char* name) const {
        if (!v.is_object()) Fail(std::string(name) + " is not an object");
        return v.get_object();
    }
    // An absent optional list yields a shared static empty array, so callers can loop without a
    // null check and the returned reference stays valid. Required means present and not null; an
    // empty list still passes, hence the separate checks for levels and teams.
    const json::array& Arr(const json::object& o, const char* key, bool required = false) const {
        static const json::array empty;
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) {
            if (required) Fail(std::string("missing list ") + key);
            return empty;
        }
        if (!v->is_array()) Fail(std::string(key) + " is not a list");
        return v->get_array();
    }
    // Required demands a present text, not a non-empty one: "" passes.
    std::string Str(const json::object& o, const char* key, bool required = false) const {
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) {
            if (required) Fail(std::string("missing text ") + key);
            return {};
        }
        if (!v->is_string()) Fail(std::string(key) + " is not a text");
        return std::string(v->get_string());
    }
    // Keeps an absent text apart from an empty one, which Str alone would both return as "".
    std::optional<std::string> OptStr(const json::object& o, const char* key) const {
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) return std::nullopt;
        return Str(o, key);
    }
    // The default stands in only for an absent or null value. The parser stores 5 as an integer
    // but 5.0 as a double, so 5.0 is refused.
    int Int(const json::object& o, const char* key, int def = 0, bool required = false) const {
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) {
            if (required) Fail(std::string("missing number ") + key);
            return def;
        }
        if (!v->is_int64()) Fail(std::string(key) + " is not a whole number");
        return static_cast<int>(v->get_int64());
    }
    std::optional<int> OptInt(const json::object& o, const char* key) const {
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) return std::nullopt;
        return Int(o, key);
    }
    bool Bool(const json::object& o, const char* key, bool def = false) const {
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) return def;
        if (!v->is_bool()) Fail(std::string(key) + " is not true or false");
        return v->get_bool();
    }
    // Accepts either a plain string, taken as the English text, or an object of language to text.
    // An absent key gives an empty LocalizedText without an error, but an object must contain
    // "En", so {} fails.
    LocalizedText Texts(const json::object& o, const char* key) const {
        LocalizedText t;
        auto* v = o.if_contains(key);
        if (!v || v->is_null()) return t;
        if (v->is_string()) {
            t.byLanguage["En"] = std::string(v->get_string());
            return t;
        }
        for (const auto& [lang, text] : Obj(*v, key)) {
            if (!text.is_string()) Fail(std::string(key) + "." + std::string(lang) + " is not a text");
            t.byLanguage[std::string(lang)] = std::string(text.get_string());
        }
        if (!t.byLanguage.count("En")) Fail(std::string(key) + " has no English text");
        return t;
    }
};

// Only Key is required. Languages left out become empty strings, which is what ContentPack::Text
// tests for when it falls back.
StringDef ReadString(const Reader& r, const json::value& v) {
    const auto& o = r.Obj(v, "string");
    StringDef s;
    s.Id = r.Int(o, "Id");
    s.Key = r.Str(o, "Key", true);
    s.En = r.Str(o, "En");
    s.De = r.Str(o, "De");
    s.Zh = r.Str(o, "Zh");
    return s;
}

CardDef ReadCard(Reader& r, const json::value& v) {
    const auto& o = r.Obj(v, "card");
    CardDef c;
    c.Id = r.Int(o, "Id", 0, true);
    // The id is read first so that later failures name this card. The value stays set after the
    // return, and ParseContentPack's own checks on the card depend on it.
    r.where = "card " + std::to_string(c.Id);
    c.SystemName = r.Str(o, "SystemName", true);
    c.SuperpowerId = r.Int(o, "SuperpowerId", 0, true);
    c.GoalId = r.OptInt(o, "GoalId");
    c.IsGeneric = r.Bool(o, "IsGeneric");
    c.Sings = r.Int(o, "Sings");
    c.Rarity = r.OptInt(o, "Rarity");
    // The range applies only when a rarity is given; an absent one stays empty and is not turned
    // into 0.
    if (c.Rarity && (*c.Rarity < 0 || *c.Rarity > 255)) r.Fail("Rarity out of 0..255");
    c.Time = r.Int(o, "Time");
    c.CreatedBy = r.Str(o, "CreatedBy");
    c.IllustrationPath = r.Str(o, "IllustrationPath");
    c.Frequency = r.Int(o, "Frequency");
    c.PhotoEvidence = r.Bool(o, "PhotoEvidence");
    c.Feedback = r.Int(o, "Feedback");
    if (c.Feedback < 0 || c.Feedback > 3) r.Fail("Feedback out of 0..3");
    if (c.Sings < 0 || c.Time < 0) r.Fail("Sings and Time must not be negative");
    auto* texts = o.if_contains("Texts");
    if (!texts) r.Fail("missing Texts");
    for (const auto& [lang, tv] : r.Obj(*texts, "Texts")) {
        const auto& t = r.Obj(tv, "Texts entry");
        CardTexts ct;
        ct.Title = r.Str(t, "Title", true);
        ct.Description = r.Str(t, "Description", true);
        ct.BackSideContent = r.OptStr(t, "BackSideContent");
        ct.Question = r.OptStr(t, "Question");
        ct.Label1 = r.OptStr(t, "Label1");
        ct.Label2 = r.OptStr(t, "Label2");
        ct.Label3 = r.OptStr(t, "Label3");
        ct.Label4 = r.OptStr(t, "Label4");
        c.texts[std::string(lang)] = std::move(ct);
    }
    // Upholds the precondition of CardDef::TextsIn, whose fallback needs this entry.
    if (!c.texts.count("En")) r.Fail("no English texts");
    if (auto* q = o.if_contains("Quiz"); q && !q->is_null()) {
        const auto& qo = r.Obj(*q, "Quiz");
        QuizDef quiz;
        // A quiz without its own Id takes the id of its card.
        quiz.Id = r.Int(qo, "Id", c.Id);
        quiz.Correct = r.Str(qo, "Correct", true);
        if (quiz.Correct != "A" && quiz.Correct != "B" && quiz.Correct != "C" && quiz.Correct != "D")
            r.Fail("Quiz.Correct must be A, B, C or D");
        for (const auto& [lang, tv] : r.Obj(qo.at("Texts"), "Quiz.Texts")) {
            const auto& t = r.Obj(tv, "Quiz.Texts entry");
            // The braces fill QuizTexts by position, so this order must match the member order
            // Question, A, B, C, D. All are strings, so a swap would still compile.
            quiz.texts[std::string(lang)] = {r.Str(t, "Question", true), r.Str(t, "A", true),
                                             r.Str(t, "B", true), r.Str(t, "C", true),
                                             r.Str(t, "D", true)};
        }
        if (!quiz.texts.count("En")) r.Fail("quiz without English texts");
        c.quiz = std::move(quiz);
    }
    return c;
}

// Leaves where at the enclosing challenge, so messages here add the objective id to narrow the
// place down. Whether a named superpower exists is checked later, in ParseContentPack, which has
// the list.
QuestDef ReadQuest(Reader& r, const json::value& v) {
    const auto& o = r.Obj(v, "quest");
    QuestDef q;
    q.Id = r.Int(o, "Id", 0, true);
    q.Title = r.Texts(o, "Title");
    q.Description = r.Texts(o, "Description");
    q.DurationDays = r.Int(o, "DurationDays", 7);
    for (const auto& ov : r.Arr(o, "Objectives", true)) {
        const auto& oo = r.Obj(ov, "objective");
        ObjectiveDef d;
        d.Id = r.Int(oo, "Id", 0, true);
        // An absent Type reads as 0, PlaySuperpowerCards, and so needs a known superpower name
        // later. The range test comes before the cast so that only declared ObjectiveKind values
        // are stored.
        const int type = r.Int(oo, "Type");
        if (type < 0 || type > 2) r.Fail("objective " + std::to_string(d.Id) + " has an unknown Type");
        d.Type = static_cast<ObjectiveKind>(type);
        d.SuperPowerSystemName = r.Str(oo, "SuperPowerSystemName");
        d.Target = r.Int(oo, "Target", 1);
        if (d.Target < 1) r.Fail("objective " + std::to_string(d.Id) + " needs a Target of at least 1");
        d.Description = r.Texts(oo, "Description");
        q.Objectives.push_back(std::move(d));
    }
    return q;
}

// Checks what the challenge alone can show: hand size, level numbering, and that levels and teams
// exist. Checks that need cards, superpowers or other challenges are left to ParseContentPack.
ChallengeDef ReadChallenge(Reader& r, const json::value& v) {
    const auto& o = r.Obj(v, "challenge");
    ChallengeDef c;
    c.Id = r.Int(o, "Id", 0, true);
    r.where = "challenge " + std::to_string(c.Id);
    c.SystemName = r.Str(o, "SystemName", true);
    c.Title = r.Str(o, "Title", true);
    c.DB = r.Str(o, "DB");
    c.StartupLogoFilename = r.Str(o, "StartupLogoFilename");
    c.DiscardsPerDay = r.Int(o, "DiscardsPerDay", 3);
    c.Multiplayer = r.Bool(o, "Multiplayer", true);
    c.HandSize = r.Int(o, "HandSize", 5);
    c.DurationDays = r.Int(o, "DurationDays", 28);
    if (c.HandSize < 1) r.Fail("HandSize must be at least 1");
    for (const auto& lv : r.Arr(o, "Levels", true)) {
        const auto& lo = r.Obj(lv, "level");
        LevelDef l;
        l.Id = r.Int(lo, "Id", 0, true);
        l.SystemName = r.Str(lo, "SystemName");
        l.Title = r.Str(lo, "Title");
        l.Description = r.Str(lo, "Description");
        l.SingsGoal = r.Int(lo, "SingsGoal", 0, true);
        l.LevelNumber = r.Int(lo, "LevelNumber", 0, true);
        l.SingLimit = r.Int(lo, "SingLimit");
        l.IdOfAssociatedPack = r.Int(lo, "IdOfAssociatedPack");
        // An absent multiplier becomes 1, unlike the 0 that a default-constructed LevelDef holds.
        l.SingMultiplicator = r.Int(lo, "SingMultiplicator", 1);
        l.PercentSpecificCards = r.Int(lo, "PercentSpecificCards");
        l.PercentGenericCards = r.Int(lo, "PercentGenericCards");
        l.IncludeExpertPacks = r.Bool(lo, "IncludeExpertPacks");
        if (l.SingsGoal < 1) r.Fail("level " + std::to_string(l.Id) + " needs a SingsGoal of at least 1");
        c.Levels.push_back(std::move(l));
    }
    if (c.Levels.empty()) r.Fail("no levels");
    // The set catches repeated numbers, including a second -1, so a challenge has at most one
    // bonus level.
    std::set<int> numbers;
    for (const auto* l : c.LevelsInOrder()) {
        if (!numbers.insert(l->LevelNumber).second) r.Fail("two levels share a LevelNumber");
        if (l->LevelNumber != -1 && l->LevelNumber < 1) r.Fail("level numbers count from 1 (-1 for the bonus)");
    }
    // Finds gaps, given ascending order: for 1, 3, -1 the second level meets expected 2 and fails.
    // The bonus test short-circuits, so expected advances only on numbered levels.
    int expected = 1;
    for (const auto* l : c.LevelsInOrder())
        if (l->LevelNumber != -1 && l->LevelNumber != expected++) r.Fail("level numbers must be 1, 2, 3, ...");
    for (const auto& tv : r.Arr(o, "Teams", true)) {
        const auto& to = r.Obj(tv, "team");
        TeamDef t;
        t.Id = r.Int(to, "Id", 0, true);
        if (t.Id < 1) r.Fail("team ids count from 1");
        t.SystemName = r.Str(to, "SystemName");
        t.Code = r.Str(to, "Code");
        t.LogoPath = r.Str(to, "LogoPath");
        t.Title = r.Str(to, "Title", true);
        t.Description = r.Str(to, "Description");
        t.Color = r.Str(to, "Color");
        t.Startmsg = r.Str(to, "Startmsg");
        t.Points = r.Int(to, "Points");
        for (const auto& mv : r.Arr(to, "Mates")) {
            const auto& mo = r.Obj(mv, "mate");
            // Filled by position in MateDef's member order.
            t.Mates.push_back({r.Str(mo, "UserName", true), r.Str(mo, "UserMotto"), r.Str(mo, "PlayerAvatarPath"),
                               r.Int(mo, "Sings")});
        }
        c.Teams.push_back(std::move(t));
    }
    if (c.Teams.empty()) r.Fail("no teams");
    // Order is kept and an id may appear more than once. Whether each id is a real card is tested
    // in ParseContentPack.
    for (const auto& d : r.Arr(o, "Deck", true)) {
        if (!d.is_int64()) r.Fail("Deck holds a value that is not a card id");
        c.Deck.push_back(static_cast<int>(d.get_int64()));
    }
    for (const auto& qv : r.Arr(o, "Quests")) c.Quests.push_back(ReadQuest(r, qv));
    for (const auto& qv : r.Arr(o, "Missions")) c.Missions.push_back(ReadQuest(r, qv));
    return c;
}

}  // namespace

// References from Obj and Arr point into root, so root must live, unmodified, until the pack is
// built; the pack itself holds copies.
ContentPack ParseContentPack(const std::string& jsonText) {
    Reader r{"top level"};
    json::value root;
    try {
        root = json::parse(jsonText);
    } catch (const std::exception& e) {
        // Parser errors are rethrown as the same std::runtime_error that other failed checks give.
        r.Fail(std::string("not JSON: ") + e.what());
    }
    const auto& o = r.Obj(root, "pack");
    ContentPack p;
    p.Organization = r.Str(o, "Organization", true);
    for (const auto& sv : r.Arr(o, "Superpowers", true)) {
        const auto& so = r.Obj(sv, "superpower");
        SuperpowerDef s;
        s.Id = r.Int(so, "Id", 0, true);
        s.SuperPowerNumber = r.Int(so, "SuperPowerNumber", 0, true);
        s.SystemName = r.Str(so, "SystemName", true);
        s.PrimaryColor = r.Str(so, "PrimaryColor");
        s.SecondaryColor = r.Str(so, "SecondaryColor");
        s.Name = r.Str(so, "Name", true);
        s.Description = r.Str(so, "Description");
        s.Points = r.Int(so, "Points");
        p.Superpowers.push_back(std::move(s));
    }
    // The client counts superpowers by their position in the list plus 1.
    for (size_t i = 0; i < p.Superpowers.size(); ++i)
        if (p.Superpowers[i].SuperPowerNumber != static_cast<int>(i) + 1)
            r.Fail("superpower numbers must be 1, 2, 3, ... in list order");
    for (const auto& cv : r.Arr(o, "Cards", true)) {
        CardDef c = ReadCard(r, cv);
        // SuperpowerId is matched against SuperPowerNumber, not against the superpower's Id.
        if (!p.FindSuperpower(c.SuperpowerId)) r.Fail("names an unknown superpower");
        // emplace leaves an existing entry in place and reports false, which reveals the duplicate
        // id.
        if (!p.Cards.emplace(c.Id, std::move(c)).second) r.Fail("card id used twice");
    }
    // Otherwise a missing Challenges list would be blamed on the last card read.
    r.where = "top level";
    for (const auto& cv : r.Arr(o, "Challenges", true)) {
        ChallengeDef c = ReadChallenge(r, cv);
        // Runs before the challenge is stored, so it cannot find itself.
        if (p.FindChallenge(c.Id)) r.Fail("challenge id used twice");
        for (int id : c.Deck)
            if (!p.FindCard(id)) r.Fail("the deck names unknown card " + std::to_string(id));
        // The deck must fill at least one hand: with HandSize 5, four entries are refused.
        // Repeated cards count each time.
        if (static_cast<int>(c.Deck.size()) < c.HandSize) r.Fail("the deck is smaller than the hand");
        for (const auto* list : {&c.Quests, &c.Missions})
            for (const auto& q : *list)
                for (const auto& obj : q.Objectives)
                    if (obj.Type != ObjectiveKind::PlayAnyCards) {
                        bool known = false;
                        // Objectives refer to superpowers by SystemName, while cards refer to them
                        // by number, so renaming one affects only objectives.
                        for (const auto& s : p.Superpowers) known |= s.SystemName == obj.SuperPowerSystemName;
                        if (!known) r.Fail("objective " + std::to_string(obj.Id) + " names an unknown superpower");
                    }
        p.Challenges.push_back(std::move(c));
    }
    r.where = "Codes";
    // One set spans all challenges, so a team id must be unique in the whole pack and not just
    // within its challenge.
    std::set<int> teamIds;
    for (const auto& c : p.Challenges)
        for (const auto& t : c.Teams)
            if (!teamIds.insert(t.Id).second) r.Fail("team id " + std::to_string(t.Id) + " used twice");
    for (const auto& cv : r.Arr(o, "Codes", true)) {
        const auto& co = r.Obj(cv, "code");
        CodeDef c;
        c.Code = r.Str(co, "Code", true);
        c.ChallengeId = r.Int(co, "Challenge", 0, true);
        c.TeamId = r.OptInt(co, "Team");
        c.Description = r.Str(co, "Description");
        const auto* ch = p.FindChallenge(c.ChallengeId);
        if (!ch) r.Fail("code " + c.Code + " names an unknown challenge");
        // A code without a team passes; one with a team must name a team of the challenge it
        // points to. The null check above makes ch usable here.
        if (c.TeamId && std::none_of(ch->Teams.begin(), ch->Teams.end(), [&](const TeamDef& t) { return t.Id == *c.TeamId; }))
            r.Fail("code " + c.Code + " names a team outside its challenge");
        // Looks only at codes stored so far, so the second use of a code is the one reported.
        if (c.Code.empty() || p.FindCode(c.Code)) r.Fail("code " + c.Code + " is empty or used twice");
        p.Codes.push_back(std::move(c));
    }
    r.where = "Strings";
    for (const auto& sv : r.Arr(o, "Strings", true)) p.Strings.push_back(ReadString(r, sv));
    if (auto* orgs = o.if_contains("OrganizationStrings"); orgs && !orgs->is_null())
        for (const auto& [org, list] : r.Obj(*orgs, "OrganizationStrings")) {
            if (!list.is_array()) r.Fail("OrganizationStrings." + std::string(org) + " is not a list");
            // Creates the organization's entry even for an empty list. Text reads only the entry
            // whose name equals Organization.
            auto& out = p.OrganizationStrings[std::string(org)];
            for (const auto& sv : list.get_array()) out.push_back(ReadString(r, sv));
        }
    r.where = "Images";
    for (const auto& av : r.Arr(o, "Avatars")) {
        const auto& ao = r.Obj(av, "avatar");
        // Filled by position in AvatarDef's member order; the list itself is optional, as is Logos
        // below.
        p.Avatars.push_back({r.Str(ao, "Name", true), r.Str(ao, "Initials"), r.Str(ao, "ColorA"),
                             r.Str(ao, "ColorB"), r.Int(ao, "Shape")});
    }
    for (const auto& lv : r.Arr(o, "Logos")) {
        const auto& lo = r.Obj(lv, "logo");
        p.Logos.push_back({r.Str(lo, "FileName", true), r.Str(lo, "Text"), r.Str(lo, "ColorA"), r.Str(lo, "ColorB")});
    }
    return p;
}

// Reads the whole file in binary mode, so the parser sees its bytes without newline translation.
// An empty file opens normally and then fails in ParseContentPack as not being JSON.
ContentPack LoadContentPack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("content pack: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseContentPack(text.str());
}

}  // namespace kelvara::devserver
