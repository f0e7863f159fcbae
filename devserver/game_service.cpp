/*
 * Answers the game client's requests from a content pack and an SQLite database. Handle sorts each
 * request by the connection it needs, builds an Impl for it and lets Route pick the endpoint;
 * failures travel as exceptions and become error answers in Handle. Reads run on borrowed readers,
 * while changes queue in Shared, where one of the waiting threads applies a whole batch in one
 * transaction. The large answers are written straight as text from serialised content, kept team
 * lists and a per-request memo of rows. The constructor seeds the tables and fills the serialised
 * content before the first request.
 */
#include "game_service.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/json.hpp>
#include <charconv>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database.h"
#include "demo_activity.h"
#include "json_text.h"

namespace json = boost::json;
using SysClock = std::chrono::system_clock;

namespace kelvara::devserver {

namespace {

constexpr int kApiVersion = 4;
// These numbers are stored in card_states.state, and 2 and 3 also arrive from the client as
// newCardState. Several SQL texts spell them out (state=0, state=2, state=3), so a change here has
// to be made there as well.
constexpr int kInPile = 0, kInHand = 1, kDiscarded = 2, kPlayed = 3;
// Stored in timeline.type, sent as EventType and used as the index into the name list of
// TimelineEventJson. The order is therefore fixed: a new kind goes at the end, with its name added
// there and the upper bound of 6 raised.
enum TimelineType { PROFILE_CREATED = 0, PROFILE_EDITED, CARD_PLAYED, LVL_UP, MISSION_COMPLETED, QUEST_COMPLETED,
                    OBJECTIVE_COMPLETED };
// Counted in bytes, so UTF-8 text outside ASCII reaches the limit with fewer characters. Exactly
// 500 still passes.
constexpr size_t kMaxText = 500;

// The refusal of a request, with the status it is answered with. It is not a std::exception, so
// Handle needs a catch of its own for it. Thrown inside a change, it takes that change back and
// still reaches the thread that asked, through Shared::Apply.
struct ApiError {
    int status;
    std::string message;
};

[[noreturn]] void Fail(int status, std::string message) { throw ApiError{status, std::move(message)}; }

// -1 marks a character that is no hex digit, so callers test the sign before using the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// UTC in whole seconds and with a fixed width, so comparing two such texts as strings also
// compares their times; TimelinePage sorts by the stored text and counts on that. gmtime_r fills a
// local struct, where gmtime would share one between threads.
std::string FormatTime(SysClock::time_point tp) {
    const std::time_t t = SysClock::to_time_t(tp);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The reverse of FormatTime: timegm reads the fields as UTC, where mktime would apply the
// machine's time zone. Text in another form gives the clock's zero point instead of an error.
SysClock::time_point ParseTime(const std::string& text) {
    std::tm tm{};
    if (!strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) return SysClock::time_point{};
    return SysClock::from_time_t(timegm(&tm));
}

// The first ten characters are the date. It is the UTC date, so the count of a day's discards
// starts over at midnight UTC, wherever the player is.
std::string Day(SysClock::time_point tp) { return FormatTime(tp).substr(0, 10); }

// A GUID in the hyphenated 8-4-4-4-12 form; upper-case digits are accepted and lowered.
std::string CheckGuid(const std::string& text) {
    // The loop ends at the first wrong character. As only hex digits and hyphens pass, the
    // "simulated-..." keys that Seed gives the team mates cannot be asked for. Lower-casing lets
    // both spellings find the same row, since players are also created with the lowered form.
    bool ok = text.size() == 36;
    for (size_t i = 0; ok && i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            ok = text[i] == '-';
        else
            ok = HexValue(text[i]) >= 0;
    }
    if (!ok) Fail(400, "malformed user GUID");
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// The whole text has to be the number: "12a", "", "+5" and values beyond 64 bits give nullopt.
// "-3" is accepted, so a caller that needs a range checks it itself.
std::optional<int64_t> ToInt(const std::string& text) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Decimal numbers arrive in the device's number format, so a decimal comma is accepted too.
std::optional<double> ToReal(std::string text) {
    // std::from_chars ignores the locale and wants a point. "1,5" becomes 1.5, while "1,234.5"
    // turns into "1.234.5", is not read to its end and is refused. It would also read "inf" and
    // "nan", which the isfinite test keeps out.
    std::replace(text.begin(), text.end(), ',', '.');
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The pointer leads into the map and holds as long as the entry does. A field that was sent empty
// is found, with an empty value; only an absent one gives nullptr.
const std::string* Field(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto it = fields.find(key);
    return it == fields.end() ? nullptr : &it->second;
}

// An empty value passes here; endpoints that cannot use one test for it themselves.
const std::string& Required(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto* v = Field(fields, key);
    if (!v) Fail(400, "missing field " + key);
    return *v;
}

// Answers 400 for a missing field and for one that is not a number. Negative numbers pass.
int64_t RequiredInt(const std::map<std::string, std::string>& fields, const std::string& key) {
    auto v = ToInt(Required(fields, key));
    if (!v) Fail(400, "field " + key + " is not a whole number");
    return *v;
}

std::string Bounded(const std::string& value, const std::string& key) {
    if (value.size() > kMaxText) Fail(400, "field " + key + " is too long");
    return value;
}

// The same three names as FixedJson::kLanguages. A language accepted here but absent there would
// have its cards serialised anew for each answer.
bool IsLanguage(const std::string& l) { return l == "En" || l == "De" || l == "Zh"; }

json::value OptString(const std::optional<std::string>& s) { return s ? json::value(*s) : json::value(nullptr); }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // pos jumps over the inserted text, so a replacement that itself contains `from` is not
    // replaced again. `from` must not be empty: an empty text is found at every place, and the
    // loop would not end.
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        // Without a further slash the count is huge, which substr cuts to the end of the text. At
        // least one part results, so callers use p[0] unchecked: "" gives one empty part, and
        // "a/b/" gives "a" and "b" once the trailing one is dropped.
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();  // a trailing slash
    return parts;
}

// A copy of a row of `users` as FindUser reads it; later updates of the table do not show in it,
// so callers read it again or adjust it. challengeId and teamId stay empty until Join. `announced`
// says whether the timeline already has the player's PROFILE_CREATED entry.
struct User {
    int64_t id = 0;
    std::string guid, name, motto, email, avatar, language;
    bool eula = false;
    double timeInApp = 0;
    std::optional<int> challengeId, teamId;
    std::string joinedAt;
    int level = 1;
    bool announced = false;
};

// FindUser reads these columns by number, and ReadCardRow does the same with the list below. A
// column added in the middle shifts all that follow, so new ones belong at the end.
constexpr const char* kUserCols =
    "id, guid, user_name, user_motto, email, avatar, language, accepted_eula, time_in_app, challenge_id, team_id, "
    "joined_at, level_number, profile_announced";
constexpr const char* kCardCols =
    "id, card_id, state, position_in_deck, position_in_hand, played_at_level, length_played, photo_url, quiz_answer, "
    "multi_choice, text_feedback, slider, quiz_correct, changed_day";

// quizCorrect is empty while the quiz is unanswered, then 0 for a wrong and 1 for a right answer.
// changedDay is the UTC date on which the card was played or discarded.
struct CardRow {
    int64_t id = 0;
    int cardId = 0, state = 0, positionInDeck = 0, positionInHand = 0, playedAtLevel = 0, lengthPlayed = 0;
    std::optional<std::string> photoUrl, quizAnswer, multiChoice, textFeedback;
    double slider = 0;
    std::optional<int> quizCorrect;
    std::optional<std::string> changedDay;
};

// Expects a statement that selects kCardCols and stands on a row. Null columns stay empty
// optionals instead of turning into 0 or "".
CardRow ReadCardRow(const Statement& q) {
    CardRow r;
    r.id = q.Int(0);
    r.cardId = static_cast<int>(q.Int(1));
    r.state = static_cast<int>(q.Int(2));
    r.positionInDeck = static_cast<int>(q.Int(3));
    r.positionInHand = static_cast<int>(q.Int(4));
    r.playedAtLevel = static_cast<int>(q.Int(5));
    r.lengthPlayed = static_cast<int>(q.Int(6));
    r.photoUrl = q.OptText(7);
    r.quizAnswer = q.OptText(8);
    r.multiChoice = q.OptText(9);
    r.textFeedback = q.OptText(10);
    r.slider = q.Real(11);
    if (!q.IsNull(12)) r.quizCorrect = static_cast<int>(q.Int(12));
    r.changedDay = q.OptText(13);
    return r;
}

}  // namespace

// Reads pairs such as "a=1&b=x%20y". False means a broken percent escape, and `out` may then
// already hold the pairs before it. A key sent twice keeps its last value, a key without '=' gets
// an empty one, and the empty pair in "a=1&&b=2" is passed over.
bool ParseUrlEncoded(const std::string& text, std::map<std::string, std::string>& out) {
    auto decode = [](std::string_view in, std::string& dst) {
        dst.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '+') {
                dst += ' ';
            } else if (in[i] == '%') {
                // Both digits have to be there: for a text that ends in "%4", i + 2 equals the
                // size and the escape is refused before anything past the end is read.
                if (i + 2 >= in.size()) return false;
                const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
                if (hi < 0 || lo < 0) return false;
                dst += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                dst += in[i];
            }
        }
        return true;
    };
    std::string_view rest(text);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        std::string key, value;
        if (!decode(pair.substr(0, eq), key)) return false;
        if (eq != std::string_view::npos && !decode(pair.substr(eq + 1), value)) return false;
        out[key] = value;
    }
    return true;
}

// A team's member list as answers show it, for one version of the team's roster.
struct RosterList {
    int64_t version = -1;
    std::shared_ptr<const std::string> text;
    int64_t lastId = 0;  // the highest member id in it
    // Whether the list of `version` is this one with members added after the last: no roster
    // change since this version was other than such an addition (base is the version of the
    // last that was).
    bool GrowsTo(int64_t v, int64_t base) const { return text && version >= base && version < v; }
};

// Answer pieces that depend on the content only, serialised once.
struct FixedJson {
    struct Card {
        std::string head, tail;  // the card's record, before and after its position in the deck
        std::string localized;   // its texts
    };
    // The place in this list is the index into each card's array: SerialiseFixedJson fills by it
    // and FindCard reads by it.
    static constexpr std::array<const char*, 3> kLanguages = {"En", "De", "Zh"};
    // Gives nullptr for a card or language that was not serialised; CardStateText then builds the
    // pieces itself.
    const Card* FindCard(int id, const std::string& lang) const {
        auto it = cards.find(id);
        if (it == cards.end()) return nullptr;
        for (size_t i = 0; i < kLanguages.size(); ++i)
            if (lang == kLanguages[i]) return &it->second[i];
        return nullptr;
    }
    std::unordered_map<int, std::array<Card, kLanguages.size()>> cards;
    std::map<int, std::string> challenges, teams;
    std::string superpowers;
};

// The connections and caches all requests share: the one writer, readers handed out one per
// request, the content's serialised pieces and the teams' member lists.
struct GameService::Shared {
    // The writer reports its row changes to RowChanged together with this object's address, so a
    // Shared has to stay where it is. GameService holds it through a pointer.
    explicit Shared(const std::string& path) : path(path), writer(path) {
        writer.OnRowChange(&Shared::RowChanged, this);
    }

    std::unique_ptr<Database> BorrowReader() {
        {
            // The lock covers only the list. A missing connection is opened after it is released,
            // so that opening one does not hold up other requests. Connections are not closed on
            // return, so the pool grows to the largest number in use at once.
            std::lock_guard lock(readersMutex);
            if (!idleReaders.empty()) {
                auto reader = std::move(idleReaders.back());
                idleReaders.pop_back();
                return reader;
            }
        }
        return std::make_unique<Database>(path, Database::Access::ReadOnly);
    }

    void ReturnReader(std::unique_ptr<Database> reader) {
        reader->FinishStatements();  // an idle reader holds no snapshot
        std::lock_guard lock(readersMutex);
        idleReaders.push_back(std::move(reader));
    }

    // A team's members as answers list them, for one roster version. One request builds a new
    // version while the others that need it wait for it, rather than all reading the same rows.
    // A version whose changes since a known list only added members after its last one is
    // built from that list and the new members (a join of a big team does not list it all).
    struct Roster {
        std::mutex building;  // held by the reader that lists the members
        std::mutex kept;      // held only to look at or replace the kept list
        RosterList list;
        // Gives a copy that shares the text: it stays valid after another thread has replaced the
        // kept list.
        RosterList Kept() {
            std::lock_guard lock(kept);
            return list;
        }
        void Keep(RosterList l) {
            std::lock_guard lock(kept);
            // A list from an older snapshot than the kept version does not replace it.
            if (l.version > list.version) list = std::move(l);
        }
    };
    Roster& RosterEntry(int teamId) {
        std::lock_guard lock(rostersMutex);
        return rosters[teamId];  // entries stay where they are while the map grows
    }
    // build(from) lists the members, starting from a list to add to, or from none.
    template <class Build>
    std::shared_ptr<const std::string> RosterOf(int teamId, int64_t version, int64_t base, Build&& build) {
        // Looks at the kept list before and after taking `building`: the first look needs no
        // waiting when the version is known, the second finds what another request built
        // meanwhile. A request whose snapshot is older than the kept version builds a list of its
        // own, which Keep then ignores.
        Roster& roster = RosterEntry(teamId);
        RosterList kept = roster.Kept();
        if (kept.version == version) return kept.text;
        std::lock_guard lock(roster.building);
        kept = roster.Kept();
        if (kept.version == version) return kept.text;  // built while this one waited
        // A kept list of version 7 is the start for version 9 as long as base is 7 or lower. With
        // base 8, something other than an addition happened after it, and all members are listed
        // anew.
        RosterList list = build(kept.GrowsTo(version, base) ? &kept : nullptr);
        roster.Keep(list);
        return list.text;
    }
    // On the writer, inside a batch: a kept list, or one an earlier change of the batch built,
    // or one built now. Only committed versions are kept, and a roster change always moves the
    // version, so the writer may use a kept one in the middle of a change; it never waits for
    // a reader that is listing the members.
    template <class Build>
    std::shared_ptr<const std::string> WriterRosterOf(int teamId, int64_t version, int64_t base, Build&& build) {
        const RosterList kept = RosterEntry(teamId).Kept();
        if (kept.version == version) return kept.text;
        RosterList& built = batchRosters[teamId];
        if (built.version == version) return built.text;
        const RosterList* from = nullptr;  // the newest list this version grows from
        for (const RosterList* l : {static_cast<const RosterList*>(&built), &kept})
            if (l->GrowsTo(version, base) && (!from || l->version > from->version)) from = l;
        // Built into a list of its own first: `from` may point at `built`, whose text is read
        // until the new one is complete.
        RosterList list = build(from);
        built = std::move(list);
        return built.text;
    }
    // The lists built in a batch are of committed versions once it commits; one that failed
    // may have moved a version that a later change gives to another list, so they go then.
    void EndBatchRosters(bool committed) {
        if (committed)
            for (auto& [teamId, built] : batchRosters) RosterEntry(teamId).Keep(std::move(built));
        batchRosters.clear();
    }
    std::map<int, RosterList> batchRosters;  // the writer's

    // The writer's copies of the decks it has read, so that a change reads again only the cards
    // it changed and not the player's whole deck for its answer. SQLite reports each card row a
    // statement on the writer changes, and that row is read again before its copy is used; the
    // copy of a player who was given a card is dropped (whose card it is, is read before the
    // next copy is used), and a card taken away drops them all. A batch that fails, or a change
    // in it that fails, drops the copies it read or changed: they may hold rows that were rolled
    // back. Only the thread applying a batch uses them.
    struct DeckCopy {
        std::vector<CardRow> rows;
        std::vector<int64_t> stale;  // card states changed since the rows were read
    };
    static constexpr size_t kDeckCopies = 2048;  // players (about 12 MB); more, and the copies start over
    std::unordered_map<int64_t, DeckCopy> decks;     // by user
    // Each row of a copy has its entry here, and dropping the copy removes them. RowChanged gets
    // only a card state's id and finds the copy to mark through this map.
    std::unordered_map<int64_t, int64_t> deckOwner;  // card state -> user, of the copies
    std::vector<int64_t> batchDecks;                 // users whose copy this batch read or changed
    std::vector<int64_t> addedCards;                 // card states added since a copy was last used

    // Called while a statement on the writer is still changing rows, so it only notes ids or drops
    // copies and runs no query; WriterDeck does the reading later. It runs on the thread that
    // executes the statement, which is the one using the copies, so it takes no lock.
    static void RowChanged(void* context, Database::RowChange change, const char* table, int64_t rowid) {
        auto& s = *static_cast<Shared*>(context);
        if (std::strcmp(table, "card_states") == 0) {
            if (change == Database::RowChange::Added) {
                // More cards than copies: dropping them all costs less than asking whose they are.
                if (s.addedCards.size() >= s.decks.size()) return s.ForgetDecks();
                // With ten copies held, ten added cards are noted and the eleventh drops all
                // copies. With no copies the test above is true at once, so nothing piles up.
                return s.addedCards.push_back(rowid);
            }
            if (change == Database::RowChange::Removed) return s.ForgetDecks();
            const auto owner = s.deckOwner.find(rowid);
            // No copy holds this card, so nothing can have gone out of date.
            if (owner == s.deckOwner.end()) return;
            const auto deck = s.decks.find(owner->second);
            if (deck == s.decks.end()) return;
            auto& stale = deck->second.stale;
            // A card changed twice before the copy is next used is read again only once. The user
            // is noted for the batch as well, because the change may still be taken back and the
            // copy would then be wrong.
            if (std::find(stale.begin(), stale.end(), rowid) == stale.end()) stale.push_back(rowid);
            s.batchDecks.push_back(owner->second);
        } else if (change == Database::RowChange::Removed && std::strcmp(table, "users") == 0) {
            s.ForgetDeck(rowid);
        }
    }
    void ForgetDeck(int64_t userId) {
        const auto it = decks.find(userId);
        if (it == decks.end()) return;
        // The owner entries go first, as the rows of the copy are the only list of them.
        for (const CardRow& r : it->second.rows) deckOwner.erase(r.id);
        decks.erase(it);
    }
    // addedCards is emptied too: with no copies left, there is none those cards could belong to.
    // batchDecks may go on naming users without a copy, which ForgetDeck passes over.
    void ForgetDecks() {
        decks.clear();
        deckOwner.clear();
        addedCards.clear();
    }
    void EndBatchDecks(bool kept) {
        if (!kept)
            for (int64_t userId : batchDecks) ForgetDeck(userId);
        batchDecks.clear();
    }
    // The user's deck as the writer sees it now: the copy with its changed rows read again, or
    // all of it read into a new copy (`rows`: the request's Card, Cards and CardOwner).
    template <class Rows>
    std::vector<CardRow> WriterDeck(int64_t userId, Rows& rows) {
        // The statement that added the cards is over, so their owners can be asked for now. A card
        // that no longer exists has no owner, and its id is just dropped.
        for (int64_t id : addedCards)
            if (const std::optional<int64_t> owner = rows.CardOwner(id)) ForgetDeck(*owner);
        addedCards.clear();
        // Noted before anything is read, because the copy may from now on hold rows of a change
        // that still fails.
        batchDecks.push_back(userId);
        if (const auto it = decks.find(userId); it != decks.end()) {
            DeckCopy& copy = it->second;
            bool whole = true;
            for (int64_t id : copy.stale) {
                const auto row = std::find_if(copy.rows.begin(), copy.rows.end(),
                                              [&](const CardRow& r) { return r.id == id; });
                std::optional<CardRow> fresh = rows.Card(userId, id);
                // A card moved in the deck would change the order: read it all then.
                if (row == copy.rows.end() || !fresh || fresh->positionInDeck != row->positionInDeck) {
                    whole = false;
                    break;
                }
                *row = std::move(*fresh);
            }
            if (whole) {
                copy.stale.clear();
                return copy.rows;
            }
            // Some rows may already have been replaced and others not, so the copy is dropped
            // whole and the deck read afresh.
            ForgetDeck(userId);
        }
        std::vector<CardRow> deck = rows.Cards(userId);
        // At the limit all copies go at once, which needs no record of which was used last. It
        // happens before the new one goes in, so no more than 2048 are held.
        if (decks.size() >= kDeckCopies) ForgetDecks();
        for (const CardRow& r : deck) deckOwner[r.id] = userId;
        // The copy and the caller each get a vector of their own: the caller's goes into a memo
        // that is still read after the commit, when the next batch may be altering the copy.
        decks[userId].rows = deck;
        return deck;
    }

    const std::string path;
    FixedJson fixed;  // filled once, before the first request
    // Guards the map, not the lists in it, which have their own locks.
    std::mutex rostersMutex;
    std::map<int, Roster> rosters;
    // Used by the thread that is applying a batch and, before there are requests, by the
    // constructor.
    Database writer;

    // Changes are applied one at a time on the writer, and the changes that arrive while one
    // batch is applied are applied together next, in one transaction: each is a savepoint of
    // it, and all are answered once it has committed. A commit costs about as much for a batch
    // as for one change (the log pages of the team's rows are written once).
    // Each waiting change is woken once its batch is answered, or when it is first in line
    // for the next batch, and not whenever any batch ends.
    struct Change {
        // A reference is enough: the caller stays in Apply, where this Change lives too, until the
        // change is finished.
        const std::function<void()>& work;
        std::exception_ptr error = nullptr;
        bool finished = false;
        std::condition_variable wake = {};
    };
    // A thread that finds nobody applying becomes the one that does, for itself and for all that
    // are waiting then; the others sleep. There is no worker thread, so a change may run on the
    // thread of another request. The call returns after the commit or throws the change's own
    // error.
    void Apply(const std::function<void()>& work) {
        Change change{work};
        std::unique_lock lock(changesMutex);
        waiting.push_back(&change);
        while (!change.finished) {
            // A woken thread may be finished, next in line, or neither, when a thread that came
            // later took the whole list first. The loop asks again in each case.
            if (applying) {
                change.wake.wait(lock);
                continue;
            }
            applying = true;
            std::vector<Change*> batch;
            batch.swap(waiting);
            // Unlocked while the batch runs, so that new changes can line up for the next one.
            lock.unlock();
            ApplyBatch(batch);
            lock.lock();
            for (Change* c : batch) {
                // Done with the lock held: each Change lies on its caller's stack, and a caller
                // that sees `finished` returns and destroys it, condition variable included.
                // Notifying after the unlock could touch one that is gone.
                c->finished = true;
                if (c != &change) c->wake.notify_one();
            }
            applying = false;
            // One wake-up is enough, since that thread takes the rest of the list along with its
            // own change.
            if (!waiting.empty()) waiting.front()->wake.notify_one();
        }
        // Errors were collected on the thread that applied the batch; here each comes out on the
        // thread that asked for the change.
        if (change.error) std::rethrow_exception(change.error);
    }
    void ApplyBatch(const std::vector<Change*>& batch) {
        try {
            writer.BeginBatch();
        } catch (...) {
            // Without a transaction no change was run, so all of them get the same error.
            for (Change* c : batch) c->error = std::current_exception();
            return;
        }
        bool lost = false;  // SQLite gave up the transaction: nothing of the batch is kept
        for (Change* c : batch) {
            if (lost) {
                c->error = std::make_exception_ptr(std::runtime_error("the change was not applied"));
                continue;
            }
            try {
                // The work opens its own transaction within the batch, so a change that throws is
                // undone alone while the others go on.
                c->work();
            } catch (...) {
                c->error = std::current_exception();
                EndBatchDecks(false);  // before a later change of the batch reads them
            }
            // After some errors SQLite rolls back the whole transaction by itself. The remaining
            // changes must not run then, as their writes would no longer belong to the batch.
            lost = !writer.InTransaction();
        }
        bool failures = lost;
        for (Change* c : batch) failures |= c->error != nullptr;
        if (failures) EndBatchRosters(false);  // a change taken back may have moved a version
        try {
            // Thrown so that a lost transaction takes the same clean-up as a failed commit.
            if (lost) throw std::runtime_error("the transaction of the change was rolled back");
            // The commit comes before the lists are handed to the readers; the other way round a
            // reader could keep a list of a version that never came to be.
            writer.CommitBatch();
            EndBatchRosters(true);
            EndBatchDecks(true);
        } catch (...) {
            EndBatchRosters(false);
            EndBatchDecks(false);
            writer.RollbackBatch();
            const auto failed = std::current_exception();
            // A change that failed by itself keeps its own error; the others learn that the commit
            // failed, although their work had gone through.
            for (Change* c : batch)
                if (!c->error) c->error = failed;
        }
    }
    // Guards `waiting`, `applying` and the `finished` flag of each Change.
    std::mutex changesMutex;
    std::vector<Change*> waiting;
    bool applying = false;
    std::mutex readersMutex;
    std::vector<std::unique_ptr<Database>> idleReaders;
    // The largest game-state answer so far: the next one is written into a buffer that size, not
    // grown (and copied) a dozen times on the way.
    std::atomic<size_t> answerSize{16 * 1024};
    void NoteAnswerSize(size_t size) {
        // Raises the value to `size` unless it is that high already. A failed exchange puts the
        // current value into `seen`, so the loop ends once another thread has stored a larger one.
        // Relaxed order will do, as the number is only a hint for how much to reserve.
        size_t seen = answerSize.load(std::memory_order_relaxed);
        while (size > seen && !answerSize.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    std::mutex startsMutex;
    std::vector<std::pair<int, SysClock::time_point>> starts;  // challenges' starts read so far
};

namespace {

// A team's progress on its quests and missions, read in one go for an answer that asks about
// each objective of several quests.
struct TeamProgress {
    std::vector<int> completedObjectives, completedQuests;
    std::vector<std::pair<int, int64_t>> contributors;  // objective and user, in that order
    // False means that the contributors have not been read yet, not that there are none.
    bool withContributors = false;
    bool ObjectiveDone(int id) const {
        return std::find(completedObjectives.begin(), completedObjectives.end(), id) != completedObjectives.end();
    }
    bool QuestDone(int id) const {
        return std::find(completedQuests.begin(), completedQuests.end(), id) != completedQuests.end();
    }
};

// A team's own row with its highest level and its sings per level.
struct TeamRow {
    int64_t base = 0;
    std::optional<int64_t> version;  // of its roster
    int64_t rosterBase = 0;          // the roster's version at its last change other than an addition
    int maxLevel = 1;
    std::vector<std::pair<int64_t, int64_t>> sings;  // level and amount
};

// Rows an answer reads more than once, kept while the connection sees the same state: dropped
// when a transaction begins or ends and when the request moves to another connection. A
// change that reads its answer's rows on the writer carries them over to write the answer.
struct Memo {
    std::vector<std::pair<int, TeamProgress>> progress;                         // by team
    std::optional<std::pair<int64_t, std::vector<std::array<int64_t, 3>>>> sings;  // a user's
    std::vector<std::pair<int, TeamRow>> teams;
    std::vector<std::pair<int, std::shared_ptr<const std::string>>> rosters;  // by team
    std::optional<std::pair<int64_t, std::vector<CardRow>>> deck;               // a user's
    void Clear() {
        progress.clear();
        sings.reset();
        deck.reset();
        teams.clear();
        rosters.clear();
    }
};

// The connection a request works on: its reader, or the writer while it holds the writer's lock.
struct Connection {
    Statement& Query(std::string_view sql) {
        // An answer written after its change reads nothing more; a row it missed is a fault here.
        if (!current) throw std::logic_error("no connection for " + std::string(sql));
        return current->Query(sql);
    }
    // Empties the memo before and after the work, also when it throws: rows read earlier must not
    // serve inside the transaction, and rows of a change that is taken back must not outlive it.
    // Work that needs its rows later moves the memo out before it returns.
    template <typename Fn>
    auto Transaction(Fn&& work) {
        memo.Clear();
        struct After {
            Memo& memo;
            ~After() { memo.Clear(); }
        } after{memo};
        return current->Transaction(std::forward<Fn>(work));
    }
    int64_t LastInsertId() const { return current->LastInsertId(); }
    Database* current = nullptr;
    Memo memo = {};
};

// Which connection a request needs. Most requests only read and run on a reader beside the
// writer; a card state change or a join holds the writer only while it checks, writes and reads
// rows, and writes its answer from those after, on no connection; the game state read without a
// join may still join on the writer; the other changes hold the writer throughout.
enum class Access { Read, Split, Change, Write };

// Has to agree with Route: an endpoint that writes but is listed as Read would meet a read-only
// connection. What is not listed counts as Write, so a new endpoint works before it is sorted in
// here, though it queues with the changes, and an unknown path gets its 404 from the writer's
// side.
Access AccessOf(const ApiRequest& req) {
    const auto p = Split(req.path);
    const std::string& head = p[0];
    const bool gamestate = head == "gamestate" && p.size() >= 2;
    if (req.method == "GET") {
        if (head == "version" || head == "teams" || head == "localizedstrings" || head == "languages" ||
            head == "timelineevents")
            return Access::Read;
        if (gamestate && (p[1] == "code_validation" || p[1] == "user_exists" || p[1] == "profile_info"))
            return Access::Read;
        if (gamestate && p.size() == 2) {
            const auto code = req.query.find("challengeCode");  // the client sends one to join
            // An empty code counts as none, the same test that FetchInitialState makes. The two
            // have to match, because a request sorted as Change has no reader to fall back on.
            return code != req.query.end() && !code->second.empty() ? Access::Change : Access::Split;
        }
    } else if (req.method == "POST" && gamestate) {
        // Both arrive as POST but change nothing.
        if (p.size() == 3 && (p[1] == "update_cards" || p[1] == "update_teams")) return Access::Read;
        if (p.size() == 2) return Access::Change;
    }
    return Access::Write;
}

}  // namespace

// One per request. `now` is taken once, so that the times and the expiry flags within an answer
// agree. `db.current` says where queries go: to the reader, to the writer during Write, or nowhere
// while a change's answer is written.
struct GameService::Impl {
    Connection db;
    const ContentPack& content;
    const Options& options;
    SysClock::time_point now;
    Shared& shared;
    Database* reader = nullptr;  // this request's reading connection, when it has one

    // Runs work on the writer, with no other change between its checks and its writes, and
    // returns once its change is committed. Inline when the request is on the writer already.
    void Write(const std::function<void()>& work) {
        // The thread would otherwise queue a change from inside the batch it is applying and wait
        // for itself.
        if (db.current == &shared.writer) return work();
        // No snapshot is held while waiting: a checkpoint that restarts the log waits for
        // every reader to leave it, and holds back the writer meanwhile.
        if (reader) reader->FinishStatements();
        // This may run on another request's thread while the caller waits, so `work` is meant to
        // touch only this Impl and the caller's own variables.
        shared.Apply([&] {
            // Runs however the work ends. The writer's statements are finished before the next
            // change of the batch begins, and the request is back on its reader, or on no
            // connection if it has none.
            struct Back {
                Impl& impl;
                ~Back() {
                    impl.shared.writer.FinishStatements();
                    impl.db.current = impl.reader;
                    impl.db.memo.Clear();
                }
            } back{*this};
            db.current = &shared.writer;
            db.memo.Clear();
            work();
        });
    }

    // One read transaction on the reader, so an answer is built from one committed state.
    class ReadSnapshot {
    public:
        // Begins a transaction only when the request has a reader and is on it. Otherwise the memo
        // is emptied and nothing more, so rows kept from a change have to be put into the memo
        // after this object is made.
        explicit ReadSnapshot(Impl& impl) : db_(impl.db.current == impl.reader ? impl.reader : nullptr) {
            impl.db.memo.Clear();
            if (db_) db_->Begin();
        }
        ~ReadSnapshot() {
            try {
                if (db_) db_->End("COMMIT");
            } catch (const std::exception&) {
                // Ending a read changes nothing; a failure leaves nothing to undo.
            }
        }
        ReadSnapshot(const ReadSnapshot&) = delete;
        ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    private:
        Database* db_;
    };

    // ---- look-ups ----

    std::optional<User> FindUser(const std::string& guid) {
        // simulated=0 keeps the seeded team mates from being addressed as players. The numbers
        // below are places in kUserCols.
        auto& q = db.Query(std::string("SELECT ") + kUserCols + " FROM users WHERE guid=?1 AND simulated=0");
        q.Bind(1, guid);
        if (!q.Step()) return std::nullopt;
        User u;
        u.id = q.Int(0);
        u.guid = q.Text(1);
        u.name = q.Text(2);
        u.motto = q.Text(3);
        u.email = q.Text(4);
        u.avatar = q.Text(5);
        u.language = q.Text(6);
        u.eula = q.Int(7) != 0;
        u.timeInApp = q.Real(8);
        if (!q.IsNull(9)) u.challengeId = static_cast<int>(q.Int(9));
        if (!q.IsNull(10)) u.teamId = static_cast<int>(q.Int(10));
        u.joinedAt = q.Text(11);
        u.level = static_cast<int>(q.Int(12));
        u.announced = q.Int(13) != 0;
        return u;
    }

    // Answers 400 for a malformed GUID and 404 for an unknown one, so callers hold a stored user
    // afterwards.
    User RequireUser(const std::string& rawGuid) {
        auto u = FindUser(CheckGuid(rawGuid));
        if (!u) Fail(404, "unknown user");
        return *u;
    }

    // A user that has joined a challenge, with the challenge's content.
    std::pair<User, const ChallengeDef*> RequirePlayer(const std::string& rawGuid) {
        // Afterwards the team id is set and the challenge is in the pack, so callers dereference
        // both unchecked. A challenge that has left the pack counts as not joined.
        User u = RequireUser(rawGuid);
        const ChallengeDef* ch = u.challengeId ? content.FindChallenge(*u.challengeId) : nullptr;
        if (!ch || !u.teamId) Fail(409, "the user has not joined a challenge");
        return {u, ch};
    }

    const TeamDef* FindTeam(const ChallengeDef& ch, int teamId) {
        for (const auto& t : ch.Teams)
            if (t.Id == teamId) return &t;
        return nullptr;
    }

    SysClock::time_point ChallengeStart(int challengeId) {
        // Asked for several times a request (each quest's end); set once when the challenge is
        // added, so it is read once for all requests.
        {
            // The lock is not held during the query. Two requests may both read the start and add
            // it; the pairs are equal, and the first is the one found.
            std::lock_guard lock(shared.startsMutex);
            for (const auto& [id, start] : shared.starts)
                if (id == challengeId) return start;
        }
        auto& q = db.Query("SELECT started_at FROM challenges WHERE id=?1");
        q.Bind(1, challengeId);
        // A challenge without a row counts as starting now. That value is not kept, since it
        // differs from request to request.
        if (!q.Step()) return now;
        const auto start = ParseTime(q.Text(0));
        std::lock_guard lock(shared.startsMutex);
        shared.starts.emplace_back(challengeId, start);
        return start;
    }

    // In deck order, which the answers show and the copies of WriterDeck keep.
    std::vector<CardRow> Cards(int64_t userId) {
        std::vector<CardRow> rows;
        auto& q = db.Query(std::string("SELECT ") + kCardCols +
                           " FROM card_states WHERE user_id=?1 ORDER BY position_in_deck");
        q.Bind(1, userId);
        while (q.Step()) rows.push_back(ReadCardRow(q));
        return rows;
    }

    // The deck as an answer shows it: read with its other rows, or now.
    const std::vector<CardRow>& DeckOf(int64_t userId) {
        // The reference leads into the memo and holds until the memo is emptied, moved away or
        // asked for another user's deck.
        auto& memo = db.memo.deck;
        if (memo && memo->first == userId) return memo->second;
        // On the writer the shared deck copies are used, of which only changed rows are read
        // again. A reader reads everything from its own snapshot: the copies belong to the thread
        // applying a batch and may hold uncommitted rows.
        memo.emplace(userId, db.current == &shared.writer ? shared.WriterDeck(userId, *this) : Cards(userId));
        return memo->second;
    }

    // Empty when the card state has been removed in the meantime.
    std::optional<int64_t> CardOwner(int64_t cardStateId) {
        auto& q = db.Query("SELECT user_id FROM card_states WHERE id=?1");
        q.Bind(1, cardStateId);
        if (!q.Step()) return std::nullopt;
        return q.Int(0);
    }

    std::optional<CardRow> Card(int64_t userId, int64_t cardStateId) {
        // With the user in the condition, another player's card looks like one that does not
        // exist.
        auto& q = db.Query(std::string("SELECT ") + kCardCols + " FROM card_states WHERE id=?1 AND user_id=?2");
        q.Bind(1, cardStateId).Bind(2, userId);
        if (!q.Step()) return std::nullopt;
        return ReadCardRow(q);
    }

    int SingsAt(int64_t userId, int level) {
        // Asked of the table and not of the memo, because ChangeCardState needs the sum right
        // after its own insert. A SUM over no rows is null, hence the COALESCE.
        auto& q = db.Query("SELECT COALESCE(SUM(amount),0) FROM sings WHERE user_id=?1 AND level_number=?2");
        q.Bind(1, userId).Bind(2, level);
        q.Step();
        return static_cast<int>(q.Int(0));
    }

    // The user's sings: level, superpower and amount of each row.
    const std::vector<std::array<int64_t, 3>>& SingsRows(int64_t userId) {
        // Holds one user's rows. TotalSings and TotalSingsText both work from them, so an answer
        // reads the table once.
        auto& memo = db.memo.sings;
        if (memo && memo->first == userId) return memo->second;
        std::vector<std::array<int64_t, 3>> rows;
        auto& q = db.Query("SELECT level_number, superpower, amount FROM sings WHERE user_id=?1");
        q.Bind(1, userId);
        while (q.Step()) rows.push_back({q.Int(0), q.Int(1), q.Int(2)});
        memo.emplace(userId, std::move(rows));
        return memo->second;
    }

    int TotalSings(int64_t userId) {
        int64_t sum = 0;
        for (const auto& r : SingsRows(userId)) sum += r[2];
        return static_cast<int>(sum);
    }

    // Discards used today; a quiz answered wrongly is given up, not thrown away, so it is free.
    int DiscardsToday(int64_t userId) {
        auto& q = db.Query(
            "SELECT COUNT(*) FROM card_states WHERE user_id=?1 AND state=2 AND changed_day=?2 "
            "AND (quiz_correct IS NULL OR quiz_correct<>0)");
        q.Bind(1, userId).Bind(2, Day(now));
        q.Step();
        return static_cast<int>(q.Int(0));
    }
    // The same, counted in the player's deck as read for the answer.
    int DiscardsToday(const std::vector<CardRow>& deck) {
        // Has to follow the same rule as the SQL above: that one decides whether a discard is
        // allowed, this one is the number the client sees. Of three discards today whose
        // quizCorrect is empty, 1 and 0, two count.
        const std::string today = Day(now);
        int n = 0;
        for (const auto& r : deck)
            n += r.state == kDiscarded && r.changedDay == today && r.quizCorrect.value_or(1) != 0;
        return n;
    }

    // ---- answer records ----

    json::object CardModelJson(const CardDef& c, int positionInDeck, const std::string& lang) {
        json::object o;
        o["Id"] = c.Id;
        o["SystemName"] = c.SystemName;
        o["SuperpowerId"] = c.SuperpowerId;
        o["GoalId"] = c.GoalId ? json::value(*c.GoalId) : json::value(nullptr);
        o["IsGeneric"] = c.IsGeneric;
        o["Sings"] = c.Sings;
        o["Rarity"] = c.Rarity ? json::value(*c.Rarity) : json::value(nullptr);
        o["Time"] = c.Time;
        o["PositionInDeck"] = positionInDeck;
        o["CreatedBy"] = c.CreatedBy;
        o["IllustrationPath"] = c.IllustrationPath;
        o["Frequency"] = c.Frequency;
        o["PhotoEvidence"] = c.PhotoEvidence;
        o["Feedback"] = c.Feedback;
        if (c.quiz) {
            // A quiz without texts in `lang` goes out in English, and Language names the one used.
            // The English texts have to exist, as at() throws without them.
            auto it = c.quiz->texts.find(lang);
            const std::string quizLang = it == c.quiz->texts.end() ? "En" : lang;
            const QuizTexts& t = c.quiz->texts.at(quizLang);
            o["QuizTranslation"] = json::object{{"Id", c.quiz->Id}, {"CardId", c.Id}, {"Language", quizLang},
                                                {"A", t.A}, {"B", t.B}, {"C", t.C}, {"D", t.D},
                                                {"Question", t.Question}};
        } else {
            o["QuizTranslation"] = nullptr;
        }
        return o;
    }

    json::object LocalizedCardJson(const CardDef& c, const std::string& lang) {
        const CardTexts& t = c.TextsIn(lang);
        return json::object{{"Title", t.Title},
                            {"Description", t.Description},
                            {"BackSideContent", OptString(t.BackSideContent)},
                            {"Question", OptString(t.Question)},
                            {"Label1", OptString(t.Label1)},
                            {"Label2", OptString(t.Label2)},
                            {"Label3", OptString(t.Label3)},
                            {"Label4", OptString(t.Label4)}};
    }

    // A card's own record and texts in one language, serialised once; the position in the deck
    // is written between head and tail.
    FixedJson::Card CardPieces(const CardDef& c, const std::string& lang) {
        // The record is serialised with position 0 and cut at that digit: the head ends with the
        // colon and the tail starts after the 0. The text here has to match how the serialiser
        // writes the key.
        static const std::string kPosition = "\"PositionInDeck\":0";
        const std::string model = json::serialize(CardModelJson(c, 0, lang));
        const size_t at = model.find(kPosition);  // a key: quotes inside string values are escaped
        return {model.substr(0, at + kPosition.size() - 1), model.substr(at + kPosition.size()),
                json::serialize(LocalizedCardJson(c, lang))};
    }

    void CardStateText(std::string& out, const CardRow& r, const std::string& lang) {
        const CardDef* c = content.FindCard(r.cardId);
        if (!c) {  // a card removed from the pack since it was dealt
            out += "null";
            return;
        }
        // Filled only when the prepared pieces lack this card or language; `pieces` then points
        // here, so it has to live to the end of the function.
        FixedJson::Card own;
        const FixedJson::Card* pieces = shared.fixed.FindCard(c->Id, lang);
        if (!pieces) pieces = &(own = CardPieces(*c, lang));
        // The deck is most of an answer, so its keys go out as whole runs of text.
        using namespace std::string_view_literals;
        out += R"({"CustomTitle":null,"CustomDescription":null,"Id":)"sv;
        json_text::Int(out, r.id);
        out += R"(,"Card":)"sv;
        out += pieces->head;
        json_text::Int(out, r.positionInDeck);
        out += pieces->tail;
        out += R"(,"LocalizedCard":)"sv;
        out += pieces->localized;
        out += R"(,"State":)"sv;
        json_text::Int(out, r.state);
        out += R"(,"PositionInHand":)"sv;
        json_text::Int(out, r.positionInHand);
        out += R"(,"PlayedAtLevelNumber":)"sv;
        json_text::Int(out, r.playedAtLevel);
        out += R"(,"LengthOfTimePlayed":)"sv;
        json_text::Int(out, r.lengthPlayed);
        out += R"(,"PhotoEvidencePermissionToShare":null,"PhotoUrl":)"sv;
        json_text::OptString(out, r.photoUrl);
        out += R"(,"QuizAnswer":)"sv;
        json_text::OptString(out, r.quizAnswer);
        out += R"(,"MultiChoiceFeedback":)"sv;
        json_text::OptString(out, r.multiChoice);
        out += R"(,"TextFeedback":)"sv;
        json_text::OptString(out, r.textFeedback);
        out += R"(,"SilderFeedback":)"sv;
        json_text::Double(out, r.slider);
        out += '}';
    }

    // The deck, without the cards no longer in the content.
    void CardStatesText(std::string& out, const std::vector<CardRow>& deck, const std::string& lang) {
        out += '[';
        // Whether a comma is due depends on what has been written, not on the place in the deck,
        // as cards may be skipped.
        bool first = true;
        for (const auto& r : deck) {
            if (!content.FindCard(r.cardId)) continue;
            if (!first) out += ',';
            first = false;
            CardStateText(out, r, lang);
        }
        out += ']';
    }

    // Name goes out as stored: it is a key, which TimelineEventJson looks up in the texts of the
    // player's language.
    json::array SuperpowersJson() {
        json::array a;
        for (const auto& s : content.Superpowers)
            a.push_back(json::object{{"Id", s.Id}, {"SuperPowerNumber", s.SuperPowerNumber},
                                     {"SystemName", s.SystemName}, {"PrimaryColor", s.PrimaryColor},
                                     {"SecondaryColor", s.SecondaryColor}, {"Name", s.Name},
                                     {"Description", s.Description}, {"Points", s.Points}});
        return a;
    }

    json::object LevelJson(const LevelDef& l) {
        return json::object{{"Id", l.Id},
                            {"SystemName", l.SystemName},
                            {"Title", l.Title},
                            {"Description", l.Description},
                            {"SingsGoal", l.SingsGoal},
                            {"LevelNumber", l.LevelNumber},
                            {"SingLimit", l.SingLimit},
                            {"IdOfAssociatedPack", l.IdOfAssociatedPack},
                            {"SingMultiplicator", l.SingMultiplicator},
                            {"PercentSpecificCards", l.PercentSpecificCards},
                            {"PercentGenericCards", l.PercentGenericCards},
                            {"IncludeExpertPacks", l.IncludeExpertPacks}};
    }

    json::object ChallengeJson(const ChallengeDef& ch) {
        json::array levels;
        for (const auto* l : ch.LevelsInOrder()) levels.push_back(LevelJson(*l));
        return json::object{{"Id", ch.Id},
                            {"SystemName", ch.SystemName},
                            {"Title", ch.Title},
                            {"DiscardsPerDay", ch.DiscardsPerDay},
                            {"Levels", std::move(levels)},
                            {"DB", ch.DB},
                            {"Multiplayer", ch.Multiplayer},
                            {"StartupLogoFilename", ch.StartupLogoFilename}};
    }

    json::object TeamModelJson(const TeamDef& t) {
        return json::object{{"Id", t.Id},           {"SystemName", t.SystemName},   {"Code", t.Code},
                            {"LogoPath", t.LogoPath}, {"Title", t.Title},           {"Description", t.Description},
                            {"Color", t.Color},     {"Startmsg", t.Startmsg}};
    }

    // Fraction of the team's mission objectives that are met.
    double MissionsProgress(const ChallengeDef& ch, int teamId) {
        // Objectives weigh the same whichever mission they belong to: of two missions with three
        // and one objectives, two met give 0.5. Without objectives the result is 0.0 and nothing
        // is divided.
        int total = 0, done = 0;
        for (const auto& m : ch.Missions)
            for (const auto& o : m.Objectives) {
                ++total;
                done += ObjectiveCompleted(teamId, o.Id) ? 1 : 0;
            }
        return total ? static_cast<double>(done) / total : 0.0;
    }

    // The team's members as the answers list them; kept while the team's roster version stays.
    std::shared_ptr<const std::string> RosterText(int teamId, const TeamRow& row) {
        // One answer may ask for the same team more than once; the memo also carries the list from
        // a change to the answer written after it.
        for (const auto& [id, text] : db.memo.rosters)
            if (id == teamId) return text;
        // The members after `from`'s last, added to it; all of them without one.
        auto build = [&](const RosterList* from) {
            RosterList list;
            list.version = row.version.value_or(-1);
            auto text = std::make_shared<std::string>();
            bool first = true;
            // A length of 2 is "[]": such a list has no record that a comma could follow, so the
            // text starts anew.
            if (from && from->text->size() > 2) {
                text->reserve(from->text->size() + 256);
                text->append(*from->text, 0, from->text->size() - 1);  // without its closing bracket
                first = false;
            } else {
                *text += '[';
            }
            list.lastId = from ? from->lastId : 0;
            // The rows come by rising id, so the last one read becomes lastId, the mark from which
            // a later version can go on. Without a list to start from, the mark lies below every
            // id and all members come.
            auto& q = db.Query(
                "SELECT id, user_name, user_motto, avatar FROM users WHERE team_id=?1 AND id>?2 ORDER BY id");
            q.Bind(1, teamId).Bind(2, from ? from->lastId : INT64_MIN);
            for (; q.Step(); first = false) {
                if (!first) *text += ',';
                json_text::Object o(*text);
                list.lastId = q.Int(0);
                json_text::Int(o["Id"], list.lastId);
                json_text::String(o["UserName"], q.TextView(1));
                json_text::String(o["UserMotto"], q.TextView(2));
                json_text::String(o["PlayerAvatarPath"], q.TextView(3));
                o.Close();
            }
            *text += ']';
            list.text = std::move(text);
            return list;
        };
        // A team without a row has no version to tell its lists apart by, so its members are
        // listed afresh and nothing is kept beyond the request.
        std::shared_ptr<const std::string> text;
        // Only a reader's snapshot is committed; the writer may be in the middle of a change.
        if (row.version && reader && db.current == reader)
            text = shared.RosterOf(teamId, *row.version, row.rosterBase, build);
        else if (row.version && db.current == &shared.writer)
            text = shared.WriterRosterOf(teamId, *row.version, row.rosterBase, build);
        else
            text = build(nullptr).text;
        db.memo.rosters.emplace_back(teamId, text);
        return text;
    }

    const TeamRow& TeamRowOf(int teamId) {
        for (const auto& [id, row] : db.memo.teams)
            if (id == teamId) return row;
        // The team's row, its highest level and its sings, in one statement (a team without a row
        // reads as nulls).
        auto& q = db.Query(
            "SELECT t.base_points, t.roster_version, (SELECT MAX(level_number) FROM users WHERE team_id=?1), "
            "s.level_number, s.amount, t.roster_base "
            "FROM (SELECT 1) LEFT JOIN teams t ON t.id=?1 LEFT JOIN team_sings s ON s.team_id=?1");
        q.Bind(1, teamId);
        TeamRow row;
        // The join gives a row for each level with sings and at least one in any case. The team's
        // own columns repeat in each, so they are taken from the first. A null level means that
        // the team has no sings. Without members the highest level is null and stays at 1.
        for (bool first = true; q.Step(); first = false) {
            if (first) {
                if (!q.IsNull(0)) row.base = q.Int(0);
                if (!q.IsNull(1)) row.version = q.Int(1);
                if (!q.IsNull(2)) row.maxLevel = std::max(row.maxLevel, static_cast<int>(q.Int(2)));
                if (!q.IsNull(5)) row.rosterBase = q.Int(5);
            }
            if (!q.IsNull(3)) row.sings.emplace_back(q.Int(3), q.Int(4));
        }
        return db.memo.teams.emplace_back(teamId, std::move(row)).second;
    }

    // Reads every row the answer of a change shows, while the change's writes are still
    // underway: the writer has them at hand, where a reader would start from an empty cache.
    // The answer is then written from these after the change is committed.
    void ReadAnswerRows(const User& u, const ChallengeDef& ch) {
        ChallengeStart(ch.Id);  // read once for all requests
        DeckOf(u.id);
        SingsRows(u.id);
        for (const auto& t : ch.Teams) {
            // Contributors are read for the player's own team alone, the only one whose quests the
            // answer lists. A row that the answer needs and this function leaves out ends in the
            // logic_error of Connection::Query.
            Progress(t.Id, t.Id == *u.teamId);
            const TeamRow row = TeamRowOf(t.Id);  // a copy: the memo grows as the list is read
            RosterText(t.Id, row);
        }
    }

    void TeamStateText(std::string& out, const ChallengeDef& ch, const TeamDef& t, const User* viewer) {
        const TeamRow row = TeamRowOf(t.Id);  // a copy: the memo grows while the text is written
        int maxLevel = row.maxLevel;
        const int64_t base = row.base;
        const auto& sings = row.sings;
        const auto levels = ch.LevelsInOrder();
        // Levels count from 1, and a team stands where its furthest member does. A pack with fewer
        // levels than the stored number caps it. The challenge needs at least one level, as
        // levels[maxLevel - 1] is read below.
        maxLevel = std::min<int>(maxLevel, static_cast<int>(levels.size()));
        int levelSings = 0;
        int64_t sum = 0;
        for (const auto& [level, amount] : sings) {
            if (level == maxLevel) levelSings = static_cast<int>(amount);
            sum += amount;
        }
        // A base of 300 with 40 and 60 sings at two levels makes 400 points. Seed puts the
        // simulated mates' sings into the base, so they count here without rows of their own.
        const int points = static_cast<int>(base) + static_cast<int>(sum);
        double contribution = 0;
        // The share is worked out for the viewer's own team; the others show 0. A player with 100
        // of the team's 400 points gets 0.25. Testing points first avoids a division by zero.
        if (viewer && viewer->teamId == t.Id && points > 0)
            contribution = std::min(1.0, static_cast<double>(TotalSings(viewer->id)) / points);
        json_text::Object o(out);
        json_text::Int(o["Id"], t.Id);
        // o[key] writes the key and returns the answer's own buffer, so a finished piece of JSON
        // can be appended as it is. Nested objects and `out` are that same buffer too, which is
        // why values have to be written in order and each object closed before its parent goes on.
        o["Users"] += *RosterText(t.Id, row);
        json_text::Int(o["TeamSingsCurrentLevel"], levelSings);
        json_text::Int(o["TeamLevelId"], levels[maxLevel - 1]->Id);
        json_text::Int(o["LevelCount"], maxLevel);
        o["Team"] += shared.fixed.teams.at(t.Id);
        json_text::Double(o["MissionsProgress"], MissionsProgress(ch, t.Id));
        json_text::Double(o["UserContributionProgress"], contribution);
        json_text::Int(o["Points"], points);
        o.Close();
    }

    void TeamStatesText(std::string& out, const ChallengeDef& ch, const User* viewer) {
        out += '[';
        for (const auto& t : ch.Teams) {
            if (&t != &ch.Teams.front()) out += ',';
            TeamStateText(out, ch, t, viewer);
        }
        out += ']';
    }

    // The user's sings per level and superpower: every level reached with each superpower at
    // zero, then the rows; keys stay in the order they were first set.
    void TotalSingsText(std::string& out, const User& u, const ChallengeDef& ch) {
        using Amounts = std::vector<std::pair<int64_t, int64_t>>;  // superpower number, amount
        std::vector<std::pair<int64_t, Amounts>> perLevel;
        // Finds the entry of a key or adds an empty one at the end, which keeps the order of first
        // use. The reference it returns holds only until that list grows again.
        auto set = [](auto& list, int64_t key) -> auto& {
            for (auto& e : list)
                if (e.first == key) return e.second;
            return list.emplace_back(key, typename std::decay_t<decltype(list)>::value_type::second_type{}).second;
        };
        // A player at level 2 with two superpowers and one row, 30 for superpower 2 at level 1,
        // gives {"1":{"1":0,"2":30},"2":{"1":0,"2":0}}.
        for (int level = 1; level <= u.level; ++level) {
            auto& inner = set(perLevel, level);
            for (const auto& s : content.Superpowers) set(inner, s.SuperPowerNumber) = 0;
        }
        for (const auto& [level, superpower, amount] : SingsRows(u.id)) set(set(perLevel, level), superpower) = amount;
        const auto levels = ch.LevelsInOrder();
        json_text::Object o(out);
        json_text::Object all(o["TotalUserSingsPerLevel"]);
        // Long enough for any 64-bit number with its sign, which takes 20 characters. The inner
        // keys reuse it once the outer key has been written.
        char key[24];
        for (const auto& [level, amounts] : perLevel) {
            json_text::Object inner(all[std::string_view(key, std::to_chars(key, key + sizeof key, level).ptr - key)]);
            for (const auto& [superpower, amount] : amounts)
                json_text::Int(inner[std::string_view(key, std::to_chars(key, key + sizeof key, superpower).ptr - key)],
                               amount);
            inner.Close();
        }
        all.Close();
        json_text::Int(o["LevelNumber"], u.level);
        // Kept within the list, so a stored level beyond the pack's last one shows the goal of the
        // last.
        json_text::Int(o["SingsGoalCurrentLevel"], levels[std::clamp(u.level, 1, int(levels.size())) - 1]->SingsGoal);
        o.Close();
    }

    // The reference leads into the memo's vector and holds until another team is added to it.
    // AdvanceObjectives adds what it completes to the lists, so later questions in the same change
    // get the new state without a query.
    TeamProgress& Progress(int teamId, bool withContributors = false) {
        auto it = std::find_if(db.memo.progress.begin(), db.memo.progress.end(),
                               [&](const auto& e) { return e.first == teamId; });
        if (it == db.memo.progress.end()) {
            TeamProgress p;
            auto& o = db.Query("SELECT objective_id FROM objective_progress WHERE team_id=?1 AND completed_at IS NOT NULL");
            o.Bind(1, teamId);
            while (o.Step()) p.completedObjectives.push_back(static_cast<int>(o.Int(0)));
            auto& q = db.Query("SELECT quest_id FROM quest_completions WHERE team_id=?1");
            q.Bind(1, teamId);
            while (q.Step()) p.completedQuests.push_back(static_cast<int>(q.Int(0)));
            db.memo.progress.emplace_back(teamId, std::move(p));
            it = db.memo.progress.end() - 1;
        }
        TeamProgress& p = it->second;
        // Read on first demand, as only the quest lists show contributors. A team whose progress
        // is already in the memo gets them added then.
        if (withContributors && !p.withContributors) {
            auto& q = db.Query(
                "SELECT objective_id, user_id FROM objective_contributors WHERE team_id=?1 "
                "ORDER BY objective_id, user_id");
            q.Bind(1, teamId);
            while (q.Step()) p.contributors.emplace_back(static_cast<int>(q.Int(0)), q.Int(1));
            p.withContributors = true;
        }
        return p;
    }

    bool ObjectiveCompleted(int teamId, int objectiveId) { return Progress(teamId).ObjectiveDone(objectiveId); }
    bool QuestCompleted(int teamId, int questId) { return Progress(teamId).QuestDone(questId); }

    // Days are 24 hours from the challenge's start, not from when the player joined, so a quest
    // ends at the same moment for everyone.
    SysClock::time_point QuestEnd(const ChallengeDef& ch, const QuestDef& quest) {
        return ChallengeStart(ch.Id) + std::chrono::hours(24) * quest.DurationDays;
    }

    void QuestText(std::string& out, const ChallengeDef& ch, const QuestDef& quest, int teamId,
                   const std::string& lang) {
        const TeamProgress& progress = Progress(teamId, true);
        const bool completed = progress.QuestDone(quest.Id);
        const auto end = QuestEnd(ch, quest);
        json_text::Object q(out);
        json_text::Int(q["Id"], quest.Id);
        json_text::String(q["Title"], quest.Title.In(lang));
        json_text::String(q["Description"], quest.Description.In(lang));
        json_text::Bool(q["Completed"], completed);
        json_text::String(q["EndDate"], FormatTime(end));
        // A completed quest is not shown as expired, however long ago it ended.
        json_text::Bool(q["Expired"], !completed && now > end);
        std::string& objectives = q["Objectives"];
        objectives += '[';
        for (const auto& o : quest.Objectives) {
            if (&o != &quest.Objectives.front()) out += ',';
            json_text::Object j(out);
            json_text::Int(j["Id"], o.Id);
            json_text::Int(j["Type"], static_cast<int>(o.Type));
            json_text::String(j["SuperPowerSystemName"], o.SuperPowerSystemName);
            json_text::Bool(j["Completed"], progress.ObjectiveDone(o.Id));
            json_text::Int(j["QuestId"], quest.Id);
            // With a target of 5, a text such as "Play {0} cards" goes out as "Play 5 cards".
            json_text::String(j["Description"], ReplaceAll(o.Description.In(lang), "{0}", std::to_string(o.Target)));
            std::string& users = j["UsersContributed"];
            users += '[';
            // The list is sorted by objective, then by user, so a search with the smallest
            // possible user id lands on the objective's first entry. The loop ends at the next
            // objective or the end of the list.
            auto from = std::lower_bound(progress.contributors.begin(), progress.contributors.end(),
                                         std::pair<int, int64_t>(o.Id, INT64_MIN));
            for (bool first = true; from != progress.contributors.end() && from->first == o.Id; ++from) {
                if (!std::exchange(first, false)) out += ',';
                json_text::Int(out, from->second);
            }
            out += ']';
            j.Close();
        }
        out += ']';
        q.Close();
    }

    void QuestsText(std::string& out, const ChallengeDef& ch, const std::vector<QuestDef>& list, const User& u) {
        out += '[';
        for (const auto& q : list) {
            if (&q != &list.front()) out += ',';
            QuestText(out, ch, q, *u.teamId, u.language);
        }
        out += ']';
    }

    void UserText(std::string& out, const User& u, const ChallengeDef& ch) {
        json_text::Object o(out);
        json_text::Object cs(o["ChallengeState"]);
        cs["Challenge"] += shared.fixed.challenges.at(ch.Id);
        json_text::Int(cs["TeamStateId"], *u.teamId);
        // The same deck gives the cards and the discard count, so the two cannot disagree within
        // an answer.
        const auto& deck = DeckOf(u.id);
        CardStatesText(cs["CardStates"], deck, u.language);
        json_text::String(cs["JoinedChallengeAtDateTime"], u.joinedAt);
        cs.Close();
        json_text::String(o["UserName"], u.name);
        json_text::String(o["Email"], u.email);
        json_text::String(o["UserMotto"], u.motto);
        json_text::Int(o["Id"], u.id);
        json_text::Bool(o["AcceptedEULA"], u.eula);
        json_text::String(o["PlayerAvatarPath"], u.avatar);
        json_text::String(o["Language"], u.language);
        json_text::Double(o["TimeInApp"], u.timeInApp);
        json_text::Int(o["CurrentDiscards"], DiscardsToday(deck));
        o.Close();
    }

    void GameStateText(std::string& out, const User& u, const ChallengeDef& ch) {
        const auto start = ChallengeStart(ch.Id);
        // The end is a whole number of 24-hour days after the start. Both flags compare with the
        // request's own time, so they match the dates sent beside them.
        const auto end = start + std::chrono::hours(24) * ch.DurationDays;
        json_text::Object o(out);
        UserText(o["User"], u, ch);
        o["Superpowers"] += shared.fixed.superpowers;
        TotalSingsText(o["TotalSings"], u, ch);
        TeamStatesText(o["TeamStates"], ch, &u);
        QuestsText(o["QuestStates"], ch, ch.Quests, u);
        QuestsText(o["MissionStates"], ch, ch.Missions, u);
        json_text::String(o["OrganizationCode"], content.Organization);
        json_text::Int(o["Version"], kApiVersion);
        json_text::Value(o["ChallengeStateData"], json::object{{"HasEnded", now > end},
                                                               {"HasStarted", now >= start},
                                                               {"StartDate", FormatTime(start)},
                                                               {"EndDate", FormatTime(end)}});
        o.Close();
    }

    // The answer pieces that depend on the content only.
    void SerialiseFixedJson(FixedJson& fixed) {
        // Later requests read these pieces without a lock, which holds only because nothing writes
        // to them after the constructor. They must therefore depend on the pack alone, never on
        // rows or on the time.
        for (const auto& [id, c] : content.Cards)
            for (size_t i = 0; i < FixedJson::kLanguages.size(); ++i)
                fixed.cards[c.Id][i] = CardPieces(c, FixedJson::kLanguages[i]);
        for (const auto& ch : content.Challenges) {
            fixed.challenges[ch.Id] = json::serialize(ChallengeJson(ch));
            for (const auto& t : ch.Teams) fixed.teams[t.Id] = json::serialize(TeamModelJson(t));
        }
        fixed.superpowers = json::serialize(SuperpowersJson());
    }

    // ---- changes ----

    void AddEvent(int challengeId, int teamId, std::optional<int64_t> userId, int type, int sings = 0,
                  int superpower = 0, int cardId = 0, int level = 0, int refId = 0,
                  std::optional<SysClock::time_point> at = std::nullopt) {
        // Numbers that a kind of event does not use stay 0. refId is the id of a quest, mission or
        // objective, depending on the type. `at` lets Seed put an event in the past; without it
        // the request's time is used.
        auto& q = db.Query(
            "INSERT INTO timeline(challenge_id, team_id, user_id, type, at, sings, superpower, card_id, level, ref_id) "
            "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
        q.Bind(1, challengeId).Bind(2, teamId);
        if (userId)
            q.Bind(3, *userId);
        else
            q.Bind(3, std::nullopt);
        q.Bind(4, type).Bind(5, FormatTime(at.value_or(now))).Bind(6, sings).Bind(7, superpower).Bind(8, cardId);
        q.Bind(9, level).Bind(10, refId);
        q.Run();
    }

    std::optional<int64_t> DealOne(int64_t userId, int positionInHand) {
        // state=0 is the pile, and the lowest position is its top. With an empty pile the result
        // is nullopt and the place in the hand stays empty.
        auto& q = db.Query("SELECT id FROM card_states WHERE user_id=?1 AND state=0 ORDER BY position_in_deck LIMIT 1");
        q.Bind(1, userId);
        if (!q.Step()) return std::nullopt;
        const int64_t id = q.Int(0);
        auto& u = db.Query("UPDATE card_states SET state=1, position_in_hand=?2 WHERE id=?1");
        u.Bind(1, id).Bind(2, positionInHand);
        u.Run();
        return id;
    }

    User CreateUser(const std::string& guid, const std::string& language) {
        // An unknown or empty language becomes En. The row is read back so that the User also has
        // the values the table fills in by itself.
        auto& q = db.Query("INSERT INTO users(guid, language) VALUES(?1, ?2)");
        q.Bind(1, guid).Bind(2, IsLanguage(language) ? language : "En");
        q.Run();
        return *FindUser(guid);
    }

    int PickTeam(const ChallengeDef& ch, const CodeDef& code) {
        // A code tied to a team decides. Otherwise the team with the fewest real players is taken,
        // and on a tie the first in the pack: counts of 3, 2 and 2 give the second team. Simulated
        // mates do not count, or a team with many of them would stay without players.
        if (code.TeamId) return *code.TeamId;
        int best = ch.Teams.front().Id, bestCount = -1;
        for (const auto& t : ch.Teams) {
            auto& q = db.Query("SELECT COUNT(*) FROM users WHERE team_id=?1 AND simulated=0");
            q.Bind(1, t.Id);
            q.Step();
            const int count = static_cast<int>(q.Int(0));
            if (bestCount < 0 || count < bestCount) best = t.Id, bestCount = count;
        }
        return best;
    }

    void Join(User& u, const CodeDef& code, const std::string& language) {
        // The caller runs this in a transaction, so no player is left with a team but half a deck.
        // The code's challenge has to be in the pack.
        const ChallengeDef& ch = *content.FindChallenge(code.ChallengeId);
        const int team = PickTeam(ch, code);
        auto& q = db.Query(
            "UPDATE users SET challenge_id=?2, team_id=?3, joined_at=?4, level_number=1, language=?5 WHERE id=?1");
        q.Bind(1, u.id).Bind(2, ch.Id).Bind(3, team).Bind(4, FormatTime(now));
        q.Bind(5, IsLanguage(language) ? language : u.language);
        q.Run();
        // The deck is not shuffled: the pack's order is the order of the pile, and DealOne takes
        // the cards by the position stored here.
        for (size_t i = 0; i < ch.Deck.size(); ++i) {
            auto& ins = db.Query("INSERT INTO card_states(user_id, card_id, state, position_in_deck) VALUES(?1,?2,0,?3)");
            ins.Bind(1, u.id).Bind(2, ch.Deck[i]).Bind(3, static_cast<int>(i));
            ins.Run();
        }
        // Dealt once the whole deck is stored, as DealOne takes from the table. A deck smaller
        // than the hand leaves the last places empty.
        for (int slot = 0; slot < ch.HandSize; ++slot) DealOne(u.id, slot);
        // A player who gave a name before joining is announced now; for the others SetUserDetails
        // does it when the name comes. The flag keeps it to one entry.
        if (!u.name.empty()) {
            AddEvent(ch.Id, team, u.id, PROFILE_CREATED);
            auto& a = db.Query("UPDATE users SET profile_announced=1 WHERE id=?1");
            a.Bind(1, u.id);
            a.Run();
        }
        // Puts the team, the level and the join time into the caller's copy, which the answer is
        // written from.
        u = *FindUser(u.guid);
    }

    // Counts a played card into the team's open objectives; returns the events it caused.
    void AdvanceObjectives(const ChallengeDef& ch, const User& u, const CardDef& card, json::array& events) {
        const SuperpowerDef* sp = content.FindSuperpower(card.SuperpowerId);
        const int team = *u.teamId;
        // Missions advance by the same rules as quests; only the kind of event and its text
        // differ.
        for (const auto* list : {&ch.Quests, &ch.Missions}) {
            const bool mission = list == &ch.Missions;
            for (const auto& quest : *list) {
                // A finished quest takes no more progress, nor does one past its end. A card
                // played exactly at the end still counts.
                if (QuestCompleted(team, quest.Id) || now > QuestEnd(ch, quest)) continue;
                // Stays true only if each objective was met earlier or is met by this card; one
                // that is still open after its step clears it.
                bool allDone = true;
                for (const auto& o : quest.Objectives) {
                    if (ObjectiveCompleted(team, o.Id)) continue;
                    const bool matches = sp && o.SuperPowerSystemName == sp->SystemName;
                    // What this card adds: 1 if cards are counted and this one fits, its sings if
                    // sings of its superpower are wanted, and 0 if the objective is not concerned,
                    // in which case no row is touched.
                    int step = 0;
                    if (o.Type == ObjectiveKind::PlayAnyCards) step = 1;
                    if (o.Type == ObjectiveKind::PlaySuperpowerCards && matches) step = 1;
                    if (o.Type == ObjectiveKind::EarnSuperpowerSings && matches) step = card.Sings;
                    if (step > 0) {
                        // The first card inserts the row and later ones add to it. The new total
                        // comes back from the same statement, which saves a second query.
                        auto& up = db.Query(
                            "INSERT INTO objective_progress(team_id, objective_id, amount) VALUES(?1,?2,?3) "
                            "ON CONFLICT(team_id, objective_id) DO UPDATE SET amount=amount+excluded.amount "
                            "RETURNING amount");
                        up.Bind(1, team).Bind(2, o.Id).Bind(3, step);
                        up.Step();
                        const int64_t amount = up.Int(0);
                        up.Run();  // a returning statement writes its change as it finishes
                        // A player is listed once per objective, however many cards they play for
                        // it.
                        auto& c = db.Query("INSERT OR IGNORE INTO objective_contributors VALUES(?1,?2,?3)");
                        c.Bind(1, team).Bind(2, o.Id).Bind(3, u.id);
                        c.Run();
                        // Reached or passed: with a target of 50, an amount of 45 and a step of 10
                        // make 55 and meet it. The surplus is not carried anywhere.
                        if (amount >= o.Target) {
                            auto& done = db.Query(
                                "UPDATE objective_progress SET completed_at=?3 WHERE team_id=?1 AND objective_id=?2");
                            done.Bind(1, team).Bind(2, o.Id).Bind(3, FormatTime(now));
                            done.Run();
                            // The memo was read before this update. Without the entry, the rest of
                            // the change and its answer would still take the objective as open.
                            Progress(team).completedObjectives.push_back(o.Id);
                            AddEvent(ch.Id, team, u.id, OBJECTIVE_COMPLETED, 0, 0, 0, 0, o.Id);
                            events.push_back(json::value("objective_completed:" + std::to_string(o.Id)));
                            // Skips the line below that marks the quest as unfinished.
                            continue;
                        }
                    }
                    allDone = false;
                }
                if (allDone) {
                    auto& qc = db.Query("INSERT INTO quest_completions VALUES(?1,?2,?3)");
                    qc.Bind(1, team).Bind(2, quest.Id).Bind(3, FormatTime(now));
                    qc.Run();
                    Progress(team).completedQuests.push_back(quest.Id);
                    AddEvent(ch.Id, team, u.id, mission ? MISSION_COMPLETED : QUEST_COMPLETED, 0, 0, 0, 0, quest.Id);
                    events.push_back(json::value(std::string(mission ? "mission_completed:" : "quest_completed:") +
                                                 std::to_string(quest.Id)));
                }
            }
        }
    }

    // ---- endpoints ----

    ApiReply Ok(const json::value& v) { return ApiReply{200, json::serialize(v)}; }
    ApiReply OkText(std::string text) { return ApiReply{200, std::move(text)}; }
    // 0 means done and 1 that there is no such code or no joined challenge. Both go out with
    // status 200, unlike the refusals made by Fail.
    json::object Status(int s) { return json::object{{"status", s}}; }

    ApiReply FetchInitialState(const std::string& rawGuid, const ApiRequest& req) {
        const std::string guid = CheckGuid(rawGuid);
        const std::string code = Field(req.query, "challengeCode") ? *Field(req.query, "challengeCode") : "";
        const std::string language = Field(req.query, "language") ? *Field(req.query, "language") : "";
        std::optional<User> user;
        Memo rows;  // of a join, read as a change reads its answer's rows
        if (!code.empty()) {
            const CodeDef* def = content.FindCode(code);
            // Tested before the write, so an unknown code neither creates a user nor queues for
            // the writer.
            if (!def) return Ok(json::object{{"Item1", Status(1)}, {"Item2", nullptr}});
            // The client sends a code to join; a player who has joined already is answered
            // from the writer all the same.
            Write([&] {
                user = FindUser(guid);
                // The new user, the join and the rows of the answer succeed or fail together.
                db.Transaction([&] {
                    if (!user) user = CreateUser(guid, language);
                    // A code from a player who has joined already is ignored, also when it belongs
                    // to another challenge.
                    if (!user->challengeId) Join(*user, *def, language);
                    const ChallengeDef* joined = content.FindChallenge(*user->challengeId);
                    if (joined && user->teamId) {
                        ReadAnswerRows(*user, *joined);
                        // Moved out here, because the memo is emptied as the transaction ends.
                        rows = std::move(db.memo);
                    }
                });
            });
        } else {
            user = FindUser(guid);
            if (!user) Fail(404, "unknown user");
        }
        ReadSnapshot snapshot(*this);  // without a join; a join's answer is written from its rows
        // Has to follow the snapshot, whose constructor empties the memo. Without a code `rows` is
        // empty, and the answer reads what it needs within the snapshot.
        db.memo = std::move(rows);
        const ChallengeDef* ch = user->challengeId ? content.FindChallenge(*user->challengeId) : nullptr;
        // Covers a player who has not joined yet and one whose challenge is no longer in the pack.
        if (!ch) return Ok(json::object{{"Item1", Status(1)}, {"Item2", nullptr}});
        std::string text;
        text.reserve(shared.answerSize.load(std::memory_order_relaxed));
        // The wrapper is written by hand around the state. Its closing brace comes last, and the
        // noted size counts it so that the next buffer has room for it.
        text += R"({"Item1":{"status":0},"Item2":)";
        GameStateText(text, *user, *ch);
        shared.NoteAnswerSize(text.size() + 1);
        return OkText(std::move(text) + '}');
    }

    ApiReply ChangeCardState(const std::string& rawGuid, const ApiRequest& req) {
        // Declared outside the change, because the answer is written after the commit, when the
        // request has no connection; the change fills in what the answer needs.
        User u;
        const ChallengeDef* ch = nullptr;
        int64_t newState = 0;
        std::optional<CardRow> row;
        json::array events;
        bool levelUp = false;
        std::optional<int64_t> dealt;
        Memo rows;  // what the answer shows, as the change left it
        Write([&] {  // the checks and the change see no other change between them
            // Read inside the change and not before it, since another request of the same player
            // could have altered the level or the card in between.
            std::tie(u, ch) = RequirePlayer(rawGuid);
            const int64_t cardStateId = RequiredInt(req.form, "cardStateId");
            newState = RequiredInt(req.form, "newCardState");
            // These are the only moves a client can ask for; cards come into the hand through
            // DealOne.
            if (newState != kPlayed && newState != kDiscarded)
                Fail(400, "newCardState must be 2 (discarded) or 3 (played)");
            double slider = 0;
            if (const auto* s = Field(req.form, "sliderFeedback")) {
                auto v = ToReal(*s);
                if (!v) Fail(400, "field sliderFeedback is not a number");
                slider = *v;
            }
            std::optional<double> length;
            if (const auto* s = Field(req.form, "lengthOfTimePlayed")) {
                length = ToReal(*s);
                if (!length || *length < 0) Fail(400, "field lengthOfTimePlayed is not a duration in seconds");
            }
            std::optional<std::string> multiChoice, textFeedback, imageUrl, quizAnswer;
            if (const auto* s = Field(req.form, "multiChoiceFeedback")) {
                if (*s != "0" && *s != "1" && *s != "2" && *s != "3") Fail(400, "multiChoiceFeedback must be 0 to 3");
                multiChoice = *s;
            }
            if (const auto* s = Field(req.form, "textFeedback")) textFeedback = Bounded(*s, "textFeedback");
            if (const auto* s = Field(req.form, "imageUrl")) imageUrl = Bounded(*s, "imageUrl");
            if (const auto* s = Field(req.form, "quizAnswer")) {
                if (*s != "A" && *s != "B" && *s != "C" && *s != "D") Fail(400, "quizAnswer must be A, B, C or D");
                quizAnswer = *s;
            }

            row = Card(u.id, cardStateId);
            if (!row) Fail(404, "card state " + std::to_string(cardStateId) + " is not one of the player's cards");
            // Keeps a request that is sent twice from counting a card twice: after the first one,
            // the card is no longer in the hand.
            if (row->state != kInHand) Fail(409, "card state " + std::to_string(cardStateId) + " is not in the hand");
            const CardDef* card = content.FindCard(row->cardId);
            if (!card) Fail(409, "the card of card state " + std::to_string(cardStateId) + " is no longer in the content");

            // An answer in this form replaces the result that QuizValidate stored; without one the
            // stored result counts.
            std::optional<int> quizCorrect = row->quizCorrect;
            if (card->quiz && quizAnswer) quizCorrect = *quizAnswer == card->quiz->Correct ? 1 : 0;
            // An empty result differs from 1 too, so an unanswered quiz blocks the play just as a
            // wrong answer does; the message tells the two apart.
            if (newState == kPlayed && card->quiz && quizCorrect != 1)
                Fail(409, quizCorrect ? "the quiz was answered wrongly; the card cannot count as played"
                                      : "the card's quiz has not been answered");
            // Giving up a card after a wrong answer uses up no discard, the same rule by which
            // DiscardsToday counts. For other cards, with DiscardsPerDay at 3, the fourth discard
            // still passes, as three are counted by then, and the fifth is refused.
            const bool freeDiscard = newState == kDiscarded && quizCorrect == 0;
            // The client offers the discard while today's count is not above the limit; allow what it offers.
            if (newState == kDiscarded && !freeDiscard && DiscardsToday(u.id) > ch->DiscardsPerDay)
                Fail(409, "no discards left today (" + std::to_string(ch->DiscardsPerDay) + " a day)");

            // levels[u.level - 1] is read below, so the stored level has to lie within the pack's
            // levels.
            const auto levels = ch->LevelsInOrder();
            db.Transaction([&] {
                // When the form has no photo or quiz answer, COALESCE keeps what SavePhotoUrl or
                // QuizValidate stored. The feedback columns are overwritten instead, with null, or
                // 0 for the slider, if nothing was sent.
                auto& up = db.Query(
                    "UPDATE card_states SET state=?2, played_at_level=?3, length_played=?4, photo_url=COALESCE(?5, photo_url), "
                    "quiz_answer=COALESCE(?6, quiz_answer), quiz_correct=?7, multi_choice=?8, text_feedback=?9, slider=?10, "
                    "changed_day=?11 WHERE id=?1");
                up.Bind(1, row->id).Bind(2, static_cast<int>(newState)).Bind(3, levels[u.level - 1]->LevelNumber);
                up.Bind(4, static_cast<int>(std::lround(length.value_or(0))));
                up.Bind(5, imageUrl).Bind(6, quizAnswer);
                if (quizCorrect)
                    up.Bind(7, *quizCorrect);
                else
                    up.Bind(7, std::nullopt);
                up.Bind(8, multiChoice).Bind(9, textFeedback).Bind(10, slider).Bind(11, Day(now));
                up.Run();
                if (newState == kPlayed) {
                    // Booked under the level at which the card was played, before any rise. One
                    // row per player, level and superpower collects the sum.
                    auto& s = db.Query(
                        "INSERT INTO sings(user_id, level_number, superpower, amount) VALUES(?1,?2,?3,?4) "
                        "ON CONFLICT(user_id, level_number, superpower) DO UPDATE SET amount=amount+excluded.amount");
                    s.Bind(1, u.id).Bind(2, u.level).Bind(3, card->SuperpowerId).Bind(4, card->Sings);
                    s.Run();
                    AddEvent(ch->Id, *u.teamId, u.id, CARD_PLAYED, card->Sings, card->SuperpowerId, card->Id, u.level);
                    events.push_back("card_played");
                    // SingsAt already sees the row just written. With a goal of 100, 95 sings and
                    // a card of 10 make 105 and raise the level; all 105 stay booked under the old
                    // one, so the new level starts at 0. A card raises the level by one at most,
                    // and the last level has no next.
                    if (u.level < static_cast<int>(levels.size()) && SingsAt(u.id, u.level) >= levels[u.level - 1]->SingsGoal) {
                        levelUp = true;
                        // The copy is raised along with the row, because the event and the answer
                        // are written from it.
                        ++u.level;
                        auto& l = db.Query("UPDATE users SET level_number=?2 WHERE id=?1");
                        l.Bind(1, u.id).Bind(2, u.level);
                        l.Run();
                        AddEvent(ch->Id, *u.teamId, u.id, LVL_UP, 0, 0, 0, u.level);
                        events.push_back("level_up");
                    }
                    AdvanceObjectives(*ch, u, *card, events);
                } else {
                    events.push_back("card_discarded");
                }
                // The new card takes the place in the hand that has just come free. Nothing is
                // dealt once the pile is empty, and the answer then shows DealtCard as null.
                dealt = DealOne(u.id, row->positionInHand);
                // Inside the change, so a failed read takes the change back with it.
                ReadAnswerRows(u, *ch);
                rows = std::move(db.memo);
            });
        });
        // Written from the rows the change read: a change has no reading connection.
        db.memo = std::move(rows);
        const auto& deck = DeckOf(u.id);  // read once: the changed and the dealt card are in it
        auto cardText = [&](std::string& out, int64_t id) {
            auto it = std::find_if(deck.begin(), deck.end(), [&](const CardRow& r) { return r.id == id; });
            if (it == deck.end())
                out += "null";
            else
                CardStateText(out, *it, u.language);
        };
        std::string text;
        text.reserve(shared.answerSize.load(std::memory_order_relaxed));
        json_text::Object o(text);
        cardText(o["NewCardState"], row->id);
        if (dealt)
            cardText(o["DealtCard"], *dealt);
        else
            o["DealtCard"] += "null";
        CardStatesText(o["CardStates"], deck, u.language);
        json_text::String(o["Response"], newState == kPlayed ? "Card played" : "Card discarded");
        TotalSingsText(o["TotalSings"], u, *ch);
        TeamStatesText(o["TeamStates"], *ch, &u);
        json_text::Value(o["Events"], events);
        json_text::Int(o["CurrentDiscards"], DiscardsToday(deck));
        QuestsText(o["quests"], *ch, ch->Quests, u);
        QuestsText(o["missions"], *ch, ch->Missions, u);
        json_text::Int(o["CurrentLevelNumber"], u.level);
        json_text::Bool(o["IsLevelUp"], levelUp);
        o.Close();
        shared.NoteAnswerSize(text.size());
        return OkText(std::move(text));
    }

    ApiReply QuizValidate(const std::string& rawGuid, const ApiRequest& req) {
        auto [u, ch] = RequirePlayer(rawGuid);
        // The field is called cardId but holds the id of a card state, the player's own copy of a
        // card.
        const int64_t cardStateId = RequiredInt(req.query, "cardId");
        const std::string& answer = Required(req.query, "answer");
        if (answer != "A" && answer != "B" && answer != "C" && answer != "D") Fail(400, "answer must be A, B, C or D");
        auto row = Card(u.id, cardStateId);
        if (!row) Fail(404, "card state " + std::to_string(cardStateId) + " is not one of the player's cards");
        const CardDef* card = content.FindCard(row->cardId);
        if (!card || !card->quiz) Fail(400, "the card has no quiz");
        if (row->state != kInHand) Fail(409, "card state " + std::to_string(cardStateId) + " is not in the hand");
        const bool correct = answer == card->quiz->Correct;
        // Stored so that ChangeCardState can judge the play by it when its form brings no answer.
        // The check of the hand above keeps the result of a card already played from being
        // altered.
        db.Transaction([&] {
            auto& q = db.Query("UPDATE card_states SET quiz_answer=?2, quiz_correct=?3 WHERE id=?1");
            q.Bind(1, row->id).Bind(2, answer).Bind(3, correct ? 1 : 0);
            q.Run();
        });
        // Item2 gives the right letter whether or not the answer was correct.
        return Ok(json::object{{"Item1", correct}, {"Item2", card->quiz->Correct}});
    }

    ApiReply SavePhotoUrl(const std::string& rawGuid, const ApiRequest& req) {
        auto [u, ch] = RequirePlayer(rawGuid);
        const int64_t cardStateId = RequiredInt(req.query, "cardId");
        const std::string url = Bounded(Required(req.query, "photoUrl"), "photoUrl");
        if (url.empty()) Fail(400, "photoUrl is empty");
        // The card's state is not looked at, so a photo may also arrive after the card was played.
        auto row = Card(u.id, cardStateId);
        if (!row) Fail(404, "card state " + std::to_string(cardStateId) + " is not one of the player's cards");
        db.Transaction([&] {
            auto& q = db.Query("UPDATE card_states SET photo_url=?2 WHERE id=?1");
            q.Bind(1, row->id).Bind(2, url);
            q.Run();
        });
        return Ok(Status(0));
    }

    ApiReply UpdateTimeInApp(const std::string& rawGuid, const ApiRequest& req) {
        User u = RequireUser(rawGuid);
        auto seconds = ToReal(Required(req.form, "TimeInApp"));
        // The number is a span to add to the stored time, not a total. The upper bound is 604800
        // seconds.
        if (!seconds || *seconds < 0 || *seconds > 7 * 24 * 3600.0)
            Fail(400, "TimeInApp must be a number of seconds between 0 and one week");
        db.Transaction([&] {
            auto& q = db.Query("UPDATE users SET time_in_app=time_in_app+?2 WHERE id=?1");
            q.Bind(1, u.id).Bind(2, *seconds);
            q.Run();
        });
        // The user is read again, so the reply shows the new total and not the value from before
        // the update.
        return Ok(json::object{{"Response", "OK"}, {"TimeInApp", FindUser(u.guid)->timeInApp}});
    }

    ApiReply SetUserDetails(const ApiRequest& req) {
        const std::string guid = CheckGuid(Required(req.form, "userIdentityKey"));
        struct Change {
            const char* field;
            const char* column;
        };
        // Pairs the form's fields with columns. The column name is pasted into the SQL text, so it
        // may come only from this list; the values themselves are bound.
        static const Change kChanges[] = {{"userName", "user_name"}, {"userMotto", "user_motto"},
                                          {"playerAvatarPath", "avatar"}, {"email", "email"},
                                          {"language", "language"},    {"pushId", "push_id"}};
        // Collects only the fields that were sent, and all of them are checked before the
        // transaction starts. Columns of fields that were left out keep their values.
        std::vector<std::pair<const Change*, std::string>> changes;
        for (const auto& c : kChanges)
            if (const auto* v = Field(req.form, c.field)) changes.emplace_back(&c, Bounded(*v, c.field));
        std::optional<bool> eula;
        if (const auto* v = Field(req.form, "userAcceptedEULA")) {
            if (*v != "True" && *v != "False") Fail(400, "userAcceptedEULA must be True or False");
            eula = *v == "True";
        }
        for (const auto& [c, v] : changes) {
            if (std::string(c->field) == "language" && !IsLanguage(v)) Fail(400, "language must be En, De or Zh");
            if (std::string(c->field) == "userName" && v.empty()) Fail(400, "userName is empty");
        }
        db.Transaction([&] {
            auto user = FindUser(guid);
            // The details may come before the first game state, so an unknown GUID creates the
            // user, in En unless a language is among the changes.
            if (!user) user = CreateUser(guid, "");
            bool profileChanged = false;
            for (const auto& [c, v] : changes) {
                const std::string field = c->field;
                // Only name, motto and avatar count as the visible profile, and only if the value
                // differs: sending the same name again adds nothing to the timeline.
                const std::string& old = field == "userName" ? user->name
                                         : field == "userMotto" ? user->motto
                                         : field == "playerAvatarPath" ? user->avatar
                                                                        : std::string();
                if ((field == "userName" || field == "userMotto" || field == "playerAvatarPath") && old != v)
                    profileChanged = true;
                auto& q = db.Query(std::string("UPDATE users SET ") + c->column + "=?2 WHERE id=?1");
                q.Bind(1, user->id).Bind(2, v);
                q.Run();
            }
            if (eula) {
                auto& q = db.Query("UPDATE users SET accepted_eula=?2 WHERE id=?1");
                q.Bind(1, user->id).Bind(2, *eula ? 1 : 0);
                q.Run();
            }
            // The user as the updates left it. In this block the name hides the request's time of
            // the same name, while AddEvent still uses that time.
            User now = *FindUser(guid);
            // The profile appears on the timeline once the joined player has a name; later
            // changes of name, motto or avatar appear as edits.
            if (now.challengeId && now.teamId && !now.name.empty()) {
                if (!now.announced) {
                    AddEvent(*now.challengeId, *now.teamId, now.id, PROFILE_CREATED);
                    auto& a = db.Query("UPDATE users SET profile_announced=1 WHERE id=?1");
                    a.Bind(1, now.id);
                    a.Run();
                } else if (profileChanged) {
                    AddEvent(*now.challengeId, *now.teamId, now.id, PROFILE_EDITED);
                }
            }
        });
        return Ok(Status(0));
    }

    ApiReply RemoveUserData(const std::string& userIdText, const ApiRequest& req) {
        auto userId = ToInt(userIdText);
        if (!userId) Fail(400, "the user id is not a number");
        const std::string guid = CheckGuid(Required(req.form, "guid"));
        auto u = FindUser(guid);
        // Id and GUID have to belong to the same user. An unknown GUID gets the same answer as a
        // wrong id.
        if (!u || u->id != *userId) Fail(403, "the GUID does not belong to user " + userIdText);
        db.Transaction([&] {
            auto& q = db.Query("DELETE FROM users WHERE id=?1");
            q.Bind(1, u->id);
            q.Run();
        });
        return Ok(Status(0));
    }

    ApiReply ProfileInfo(const std::string& rawGuid) {
        auto [u, ch] = RequirePlayer(rawGuid);
        auto& q = db.Query("SELECT COUNT(*) FROM card_states WHERE user_id=?1 AND state=3");
        q.Bind(1, u.id);
        q.Step();
        return Ok(json::object{{"TotalSings", TotalSings(u.id)}, {"PlayedCards", q.Int(0)},
                               {"Superpowers", SuperpowersJson()}});
    }

    ApiReply PushToken(const std::string& rawGuid, const ApiRequest& req) {
        User u = RequireUser(rawGuid);
        const std::string token = Bounded(Required(req.form, "token"), "token");
        db.Transaction([&] {
            auto& q = db.Query("UPDATE users SET push_token=?2 WHERE id=?1");
            q.Bind(1, u.id).Bind(2, token);
            q.Run();
        });
        return Ok(Status(0));
    }

    // dbSegment is the organisation code the client stored; empty when it has none yet.
    void CheckOrganization(const std::string& dbSegment) {
        if (!dbSegment.empty() && dbSegment != content.Organization) Fail(404, "unknown organisation " + dbSegment);
    }

    json::object TimelineEventJson(const Statement& q, const std::string& lang, const ChallengeDef& ch) {
        // The numbers are places in the select list of TimelinePage, so the two have to change
        // together.
        const int type = static_cast<int>(q.Int(0));
        const int sings = static_cast<int>(q.Int(2));
        const CardDef* card = content.FindCard(static_cast<int>(q.Int(4)));
        const SuperpowerDef* sp = content.FindSuperpower(static_cast<int>(q.Int(3)));
        const int level = static_cast<int>(q.Int(5));
        const int ref = static_cast<int>(q.Int(6));
        const TeamDef* team = FindTeam(ch, static_cast<int>(q.Int(7)));
        const std::string userName = q.Text(8);
        std::string subject;
        static const char* kNames[] = {"profile_created", "profile_edited",  "card_played",        "level_up",
                                       "mission_completed", "quest_completed", "objective_completed"};
        // `subject` is what the entry is about: a card's title, a level, a quest's title or an
        // objective's text. It stays empty for profile entries and for things that are no longer
        // in the pack.
        if (type == CARD_PLAYED && card) subject = card->TextsIn(lang).Title;
        if (type == LVL_UP) subject = std::to_string(level);
        for (const auto* list : {&ch.Quests, &ch.Missions})
            for (const auto& quest : *list) {
                if ((type == QUEST_COMPLETED || type == MISSION_COMPLETED) && quest.Id == ref)
                    subject = quest.Title.In(lang);
                if (type == OBJECTIVE_COMPLETED)
                    for (const auto& o : quest.Objectives)
                        if (o.Id == ref) subject = ReplaceAll(o.Description.In(lang), "{0}", std::to_string(o.Target));
            }
        // A stored type outside the list is called "event", so the array is not read past its end.
        const std::string name = type >= 0 && type <= 6 ? kNames[type] : "event";
        auto fill = [&](std::string text) {
            // {0} is the player's name, {1} the subject and {2} the sings: "{0} played {1} (+{2})"
            // becomes "Player1 played Walk (+10)" for a card called Walk that is worth 10.
            text = ReplaceAll(std::move(text), "{0}", userName);
            text = ReplaceAll(std::move(text), "{1}", subject);
            return ReplaceAll(std::move(text), "{2}", std::to_string(sings));
        };
        return json::object{
            {"EventType", type},
            {"UserName", userName},
            {"AvatarPath", q.Text(9)},
            {"TeamName", team ? content.Text(team->Title, lang) : std::string()},
            {"TimeStamp", q.Text(1)},
            {"Sings", sings},
            {"SuperpowerName", type == CARD_PLAYED && sp ? content.Text(sp->Name, lang) : std::string()},
            {"CardTitle", type == CARD_PLAYED && card ? card->TextsIn(lang).Title : std::string()},
            {"LevelUser", type == LVL_UP ? std::to_string(level) : std::string()},
            {"Description", fill(content.Text("timeline_" + name + "_description", lang))},
            {"Title", fill(content.Text("timeline_" + name + "_title", lang))},
            {"Content", type == LVL_UP ? content.Text("timeline_level_label", lang) : subject}};
    }

    // The numbers are the keys "0", "1" and "2" in the answer that sends all three lists.
    enum class Group { User = 0, Team = 1, OtherTeams = 2 };

    json::array TimelinePage(const User& u, const ChallengeDef& ch, Group group, int64_t page) {
        static const std::string kSelect =
            "SELECT t.type, t.at, t.sings, t.superpower, t.card_id, t.level, t.ref_id, t.team_id, "
            "COALESCE(u.user_name,''), COALESCE(u.avatar,'') FROM timeline t LEFT JOIN users u ON u.id=t.user_id ";
        // Newest first. Events of one change carry the same second, so the id settles their order;
        // without it, equal times could change places between one page and the next.
        static const std::string kOrder = " ORDER BY t.at DESC, t.id DESC LIMIT ?3 OFFSET ?4";
        // ?1=?1 and ?2=?2 hold for any value bound here. They keep both parameters in each
        // variant, so that the binds below fit all three, although ?1 is the user for the first
        // and the challenge for the others.
        const std::string where = group == Group::User   ? "WHERE t.user_id=?1 AND ?2=?2"
                                  : group == Group::Team ? "WHERE t.team_id=?2 AND ?1=?1"
                                                         : "WHERE t.challenge_id=?1 AND t.team_id<>?2";
        auto& q = db.Query(kSelect + where + kOrder);
        q.Bind(1, group == Group::User ? u.id : static_cast<int64_t>(ch.Id)).Bind(2, *u.teamId);
        q.Bind(3, options.timelinePageSize).Bind(4, page * options.timelinePageSize);
        json::array a;
        while (q.Step()) a.push_back(TimelineEventJson(q, u.language, ch));
        return a;
    }

    ApiReply Timeline(const std::string& dbSegment, bool all, const ApiRequest& req) {
        CheckOrganization(dbSegment);
        auto [u, ch] = RequirePlayer(Required(req.query, "userGuid"));
        const int64_t page = RequiredInt(req.query, "pageIndex");
        // The upper bound also keeps the page number times the page size from overflowing.
        if (page < 0 || page > 1000000) Fail(400, "pageIndex out of range");
        if (all)
            return Ok(json::object{{"Data", json::object{{"0", TimelinePage(u, *ch, Group::User, page)},
                                                         {"1", TimelinePage(u, *ch, Group::Team, page)},
                                                         {"2", TimelinePage(u, *ch, Group::OtherTeams, page)}}}});
        auto flag = [&](const char* key) {
            const std::string& v = Required(req.query, key);
            if (v != "True" && v != "False" && v != "true" && v != "false") Fail(400, std::string(key) + " must be True or False");
            return v == "True" || v == "true";
        };
        // userOnly wins when both are set; with neither, the events of the other teams are sent.
        const bool userOnly = flag("userOnly"), teamOnly = flag("teamOnly");
        const Group g = userOnly ? Group::User : teamOnly ? Group::Team : Group::OtherTeams;
        return Ok(TimelinePage(u, *ch, g, page));
    }

    ApiReply Metric(const std::string& dbSegment, const ApiRequest& req) {
        auto session = ToInt(Required(req.form, "session"));
        if (!session || *session < 0) Fail(400, "session is not a whole number");
        const std::string type = Bounded(Required(req.form, "type"), "type");
        if (type.empty()) Fail(400, "type is empty");
        std::optional<std::string> parameters;
        if (const auto* p = Field(req.form, "parameters")) {
            boost::system::error_code ec;
            // Parsed only to check that it is an object; the text is stored as it came. With an
            // error code passed in, a malformed text is reported through it and answered with 400.
            auto v = json::parse(*p, ec);
            if (ec || !v.is_object()) Fail(400, "parameters is not a JSON object");
            parameters = *p;
        }
        db.Transaction([&] {
            auto& q = db.Query("INSERT INTO metric_events(db, session, type, parameters, received_at) VALUES(?1,?2,?3,?4,?5)");
            q.Bind(1, dbSegment).Bind(2, *session).Bind(3, type).Bind(4, parameters).Bind(5, FormatTime(now));
            q.Run();
        });
        return Ok(Status(0));
    }

    json::array StringsJson(const std::vector<StringDef>& list, bool withChinese) {
        json::array a;
        int index = 0;
        for (const auto& s : list) {
            // Counted from 1 and used as the Id of a string that has none of its own, that is,
            // whose Id is 0.
            ++index;
            json::object o{{"Id", s.Id ? s.Id : index}, {"Key", s.Key}, {"De", s.De}, {"En", s.En}};
            if (withChinese) o["Zh"] = s.Zh;
            a.push_back(std::move(o));
        }
        return a;
    }

    ApiReply LocalizedStrings(const std::vector<std::string>& parts) {
        // Without an organisation the general strings are sent. The pack's own organisation gets
        // an empty list if it has no strings, and an unknown one gets 404.
        if (parts.size() == 1 || parts[1].empty()) return Ok(StringsJson(content.Strings, true));
        if (parts.size() > 2) Fail(404, "no such resource");
        auto it = content.OrganizationStrings.find(parts[1]);
        if (it == content.OrganizationStrings.end()) {
            if (parts[1] != content.Organization) Fail(404, "unknown organisation " + parts[1]);
            return Ok(json::array());
        }
        return Ok(StringsJson(it->second, true));
    }

    // The older texts request: the general set with the organisation's overrides applied.
    ApiReply Languages(const std::vector<std::string>& parts) {
        std::vector<StringDef> merged = content.Strings;
        if (parts.size() > 1)
            if (auto it = content.OrganizationStrings.find(parts[1]); it != content.OrganizationStrings.end())
                for (const auto& o : it->second) {
                    // An override takes the place of the general text with the same key, and a new
                    // key goes to the end. An organisation without overrides, known or not, gets
                    // the general set.
                    auto m = std::find_if(merged.begin(), merged.end(), [&](const StringDef& s) { return s.Key == o.Key; });
                    if (m == merged.end())
                        merged.push_back(o);
                    else
                        *m = o;
                }
        return Ok(StringsJson(merged, false));
    }

    ApiReply AllTeams() {
        json::array a;
        for (const auto& ch : content.Challenges)
            for (const auto& t : ch.Teams) a.push_back(TeamModelJson(t));
        return Ok(a);
    }

    ApiReply Push(const std::string& message) {
        if (message.empty()) Fail(400, "empty push message");
        db.Transaction([&] {
            auto& q = db.Query("INSERT INTO push_messages(message, received_at) VALUES(?1,?2)");
            q.Bind(1, Bounded(message, "message")).Bind(2, FormatTime(now));
            q.Run();
        });
        return Ok(Status(0));
    }

    ApiReply Route(const ApiRequest& req) {
        const auto p = Split(req.path);
        const bool get = req.method == "GET", post = req.method == "POST";
        const std::string& head = p[0];
        if (head == "version" && p.size() == 1 && get) return Ok(json::value(options.appVersion));
        if (head == "teams" && p.size() == 1 && get) return AllTeams();
        if (head == "localizedstrings" && get) return LocalizedStrings(p);
        if (head == "languages" && get) return Languages(p);
        // 5 is the length of "push/". The message is cut from the path and not taken from the
        // parts, so slashes within it survive. This is a GET that writes; AccessOf does not list
        // it and so gives it the writer.
        if (head == "push" && p.size() >= 2 && get) return Push(req.path.substr(5));
        if (head == "timelineevents" && get) {
            if (p.size() == 1) return Timeline("", false, req);
            if (p.size() == 2) return Timeline(p[1], false, req);
            if (p.size() == 3 && p[2] == "all") return Timeline(p[1], true, req);
        }
        if (head == "metricevents" && post && p.size() <= 2) return Metric(p.size() == 2 ? p[1] : "", req);
        if (head == "users" && post) {
            if (p.size() == 1) return SetUserDetails(req);
            if (p.size() == 3 && p[1] == "removeuserdata") return RemoveUserData(p[2], req);
        }
        if (head == "gamestate" && p.size() >= 2) {
            // The second part is either the name of an operation or the player's GUID, so the
            // named operations are tested before the forms that read it as a GUID.
            const std::string& op = p[1];
            if (get && p.size() == 2 && op == "code_validation") {
                const auto* code = Field(req.query, "challengeCode");
                return Ok(Status(code && content.FindCode(*code) ? 0 : 1));
            }
            if (get && p.size() == 3 && op == "user_exists") {
                auto u = FindUser(CheckGuid(p[2]));
                return Ok(json::object{{"IsLoggedIn", u && u->challengeId.has_value()}});
            }
            if (get && p.size() == 3 && op == "profile_info") return ProfileInfo(p[2]);
            if (get && p.size() == 3 && op == "save_photo_url") return SavePhotoUrl(p[2], req);
            if (get && p.size() == 4 && op == "quiz" && p[2] == "validate") return QuizValidate(p[3], req);
            if (post && p.size() == 3 && op == "pushtoken") return PushToken(p[2], req);
            if (post && p.size() == 3 && op == "update_cards") {
                auto [u, ch] = RequirePlayer(p[2]);
                std::string text;
                CardStatesText(text, Cards(u.id), u.language);
                return OkText(std::move(text));
            }
            if (post && p.size() == 3 && op == "update_teams") {
                auto [u, ch] = RequirePlayer(p[2]);
                std::string text;
                TeamStatesText(text, *ch, &u);
                return OkText(std::move(text));
            }
            if (post && p.size() == 3 && p[2] == "time") return UpdateTimeInApp(op, req);
            if (get && p.size() == 2) return FetchInitialState(op, req);
            if (post && p.size() == 2) return ChangeCardState(op, req);
        }
        Fail(404, "no such endpoint: " + req.method + " api/" + req.path);
    }

    // First start: the challenges, their teams and the simulated team mates with a little history.
    void Seed() {
        db.Transaction([&] {
            for (const auto& ch : content.Challenges) {
                auto& exists = db.Query("SELECT 1 FROM challenges WHERE id=?1");
                exists.Bind(1, ch.Id);
                // A challenge already in the database is left alone: a restart keeps the players'
                // state, and later changes to its teams or mates in the pack are not taken over.
                if (exists.Step()) continue;
                // Two days back, which leaves room for the history written below.
                const auto start = now - std::chrono::hours(48);
                auto& c = db.Query("INSERT INTO challenges(id, started_at) VALUES(?1,?2)");
                c.Bind(1, ch.Id).Bind(2, FormatTime(start));
                c.Run();
                int mateIndex = 0;
                for (const auto& t : ch.Teams) {
                    // The mates are given no sings rows here, so theirs go into the base: 100 team
                    // points and mates with 40 and 60 sings give 200.
                    int base = t.Points;
                    for (const auto& m : t.Mates) base += m.Sings;
                    auto& tq = db.Query("INSERT OR REPLACE INTO teams(id, challenge_id, base_points) VALUES(?1,?2,?3)");
                    tq.Bind(1, t.Id).Bind(2, ch.Id).Bind(3, base);
                    tq.Run();
                    for (size_t i = 0; i < t.Mates.size(); ++i, ++mateIndex) {
                        const auto& m = t.Mates[i];
                        // mateIndex runs on across the teams, so the mates of a challenge join 37
                        // minutes apart: the first 37 minutes after the start, the second after
                        // 74.
                        const auto joined = start + std::chrono::minutes(37 * (mateIndex + 1));
                        auto& u = db.Query(
                            "INSERT INTO users(guid, user_name, user_motto, avatar, challenge_id, team_id, joined_at, "
                            "simulated, profile_announced, accepted_eula) VALUES(?1,?2,?3,?4,?5,?6,?7,1,1,1)");
                        u.Bind(1, "simulated-" + std::to_string(t.Id) + "-" + std::to_string(i)).Bind(2, m.UserName);
                        u.Bind(3, m.UserMotto).Bind(4, m.PlayerAvatarPath).Bind(5, ch.Id).Bind(6, t.Id);
                        u.Bind(7, FormatTime(joined));
                        u.Run();
                        const int64_t id = db.LastInsertId();
                        AddEvent(ch.Id, t.Id, id, PROFILE_CREATED, 0, 0, 0, 0, 0, joined);
                        // A couple of played cards each, so the timeline has a past.
                        for (int k = 0; k < 2 && !ch.Deck.empty(); ++k) {
                            // Goes through the deck in steps of three and starts over at its end:
                            // in a deck of ten, mate 3 gets places 9 and 0. Only timeline entries
                            // are written, 3 and 8 hours after joining, and no card states. The
                            // deck's cards have to be in the pack.
                            const CardDef* card = content.FindCard(ch.Deck[(mateIndex * 3 + k) % ch.Deck.size()]);
                            AddEvent(ch.Id, t.Id, id, CARD_PLAYED, card->Sings, card->SuperpowerId, card->Id, 1, 0,
                                     joined + std::chrono::hours(3 + 5 * k));
                        }
                    }
                }
                SeedDemoActivity(*db.current, content, ch, start, now);
            }
        });
    }
};

GameService::GameService(ContentPack content, Options options)
    : content_(std::move(content)), options_(std::move(options)) {
    // A clock given in the options stands in for the system's, which lets a caller set the time
    // that all requests see.
    if (!options_.clock) options_.clock = [] { return SysClock::now(); };
    shared_ = std::make_unique<Shared>(options_.databasePath);
    // This Impl works on the writer directly, with no reader and outside any batch. That is
    // possible because no request can arrive before the constructor has ended.
    Impl impl{{&shared_->writer}, content_, options_, options_.clock(), *shared_};
    impl.Seed();
    impl.SerialiseFixedJson(shared_->fixed);
}

GameService::~GameService() = default;

ApiReply GameService::Handle(const ApiRequest& request) {
    auto error = [](int status, const std::string& message) {
        return ApiReply{status, json::serialize(json::object{{"Error", message}})};
    };
    // Gives the reader back on every way out, also after an exception. It stands outside the try
    // block, so the Impl and its snapshot are gone before the reader is returned.
    struct ReaderLoan {
        Shared& shared;
        std::unique_ptr<Database> reader;
        ~ReaderLoan() {
            if (reader) shared.ReturnReader(std::move(reader));
        }
    } loan{*shared_, nullptr};
    try {
        const Access access = AccessOf(request);
        if (access == Access::Read || access == Access::Split) loan.reader = shared_->BorrowReader();
        Impl impl{{loan.reader.get()}, content_, options_, options_.clock(), *shared_, loan.reader.get()};
        if (access == Access::Write) {
            ApiReply reply;
            // The whole endpoint is one change, so the transactions it opens run inside the batch.
            // The reply leaves only after the commit: if that fails, Write throws and the prepared
            // reply is dropped.
            impl.Write([&] { reply = impl.Route(request); });
            return reply;
        }
        if (access == Access::Read) {
            Impl::ReadSnapshot snapshot(impl);
            return impl.Route(request);
        }
        // Split and Change: the endpoint itself calls Write for the part that needs the writer.
        return impl.Route(request);
    } catch (const ApiError& e) {
        return error(e.status, e.message);
    } catch (const std::exception& e) {
        return error(500, std::string("internal error: ") + e.what());
    }
}

}  // namespace kelvara::devserver
