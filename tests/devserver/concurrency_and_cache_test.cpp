// The server runs requests side by side and keeps team totals and member lists from earlier
// answers: changes must still count once, and every answer must show the latest members.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/json.hpp>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "database.h"
#include "devserver_fixture.h"

namespace kelvara::devserver::testing {
namespace {

namespace json = boost::json;

class ServerState : public DevServerTest {
protected:
    json::value Ok(const Answer& a) {
        EXPECT_EQ(a.status, 200) << a.body;
        return a.status == 200 ? json::parse(a.body) : json::value();
    }
    json::value Join(const std::string& guid, const std::string& code) {
        return Ok(Get("gamestate/" + guid + "?challengeCode=" + code + "&language=En")).at("Item2");
    }
    // The first card in the hand that has no quiz.
    int64_t PlainCardInHand(const json::value& state) {
        for (const auto& c : state.at("User").at("ChallengeState").at("CardStates").as_array())
            if (c.at("State").as_int64() == 1 && c.at("Card").at("QuizTranslation").is_null())
                return c.at("Id").as_int64();
        ADD_FAILURE() << "no plain card in the hand";
        return 0;
    }
    static const json::object& Team(const json::value& teams, int id) {
        for (const auto& t : teams.as_array())
            if (t.at("Id").as_int64() == id) return t.as_object();
        throw std::runtime_error("no team " + std::to_string(id));
    }
    std::vector<std::string> MemberNames(const std::string& guid, int team) {
        auto teams = Ok(Post("gamestate/update_teams/" + guid, {}));
        std::vector<std::string> names;
        for (const auto& u : Team(teams, team).at("Users").as_array())
            names.emplace_back(u.at("UserName").as_string());
        return names;
    }
};

TEST_F(ServerState, PlaysOfOneCardAtOnceCountOnce) {
    const auto guid = Guid(1);
    auto state = Join(guid, "luna");
    const int64_t before = Team(state.at("TeamStates"), 31).at("Points").as_int64();
    const int64_t card = PlainCardInHand(state);
    constexpr int kTries = 8;
    std::atomic<int> played{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kTries; ++i)
        threads.emplace_back([&] {
            auto a =
                Post("gamestate/" + guid, {{"cardStateId", std::to_string(card)}, {"newCardState", "3"}});
            if (a.status == 200) ++played;
            if (a.status == 409) ++refused;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(played.load(), 1);
    EXPECT_EQ(refused.load(), kTries - 1);
    auto after = Ok(Get("gamestate/" + guid)).at("Item2");
    int64_t sings = 0;
    for (const auto& [level, perSuperpower] : after.at("TotalSings").at("TotalUserSingsPerLevel").as_object())
        for (const auto& [superpower, amount] : perSuperpower.as_object()) sings += amount.as_int64();
    EXPECT_GT(sings, 0);
    EXPECT_EQ(Team(after.at("TeamStates"), 31).at("Points").as_int64(), before + sings);
}

TEST_F(ServerState, EveryAnswerShowsTheLatestMembers) {
    const auto ana = Guid(2), ben = Guid(3);
    Join(ana, "sol");
    Join(ben, "sol");
    EXPECT_EQ(Post("users", {{"userIdentityKey", ben}, {"userName", "Ben"}}).status, 200);
    auto names = MemberNames(ana, 32);
    EXPECT_NE(std::find(names.begin(), names.end(), "Ben"), names.end());
    // Asked again with nothing changed, then after a change of name and after a removal.
    EXPECT_EQ(MemberNames(ana, 32), names);
    EXPECT_EQ(Post("users", {{"userIdentityKey", ben}, {"userName", "Benno"}}).status, 200);
    names = MemberNames(ana, 32);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Ben"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Benno"), names.end());
    const auto benId = Ok(Get("gamestate/" + ben)).at("Item2").at("User").at("Id").as_int64();
    EXPECT_EQ(Post("users/removeuserdata/" + std::to_string(benId), {{"guid", ben}}).status, 200);
    names = MemberNames(ana, 32);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Benno"), names.end());
}

// A card state change reads its answer's rows on the writer and keeps the member lists it
// builds there: its answer, and the next ones, follow joins, renames and removals too.
TEST_F(ServerState, AChangeAnswerShowsTheLatestMembers) {
    const auto ana = Guid(20), ben = Guid(21), cleo = Guid(22);
    // Ana's hand goes from answer to answer, so no other request lists the members first.
    json::array cards = Join(ana, "sol").at("User").at("ChallengeState").at("CardStates").as_array();
    Join(ben, "sol");
    EXPECT_EQ(Post("users", {{"userIdentityKey", ben}, {"userName", "Ben"}}).status, 200);
    auto play = [&] {
        int64_t card = 0;
        for (const auto& c : cards)
            if (!card && c.at("State").as_int64() == 1 && c.at("Card").at("QuizTranslation").is_null())
                card = c.at("Id").as_int64();
        auto answer = Ok(Post("gamestate/" + ana, {{"cardStateId", std::to_string(card)}, {"newCardState", "3"}}));
        cards = answer.at("CardStates").as_array();
        std::vector<std::string> names;
        for (const auto& u : Team(answer.at("TeamStates"), 32).at("Users").as_array())
            names.emplace_back(u.at("UserName").as_string());
        return names;
    };
    auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    auto names = play();
    EXPECT_TRUE(has(names, "Ben"));
    EXPECT_EQ(play(), names);  // nothing changed: the list kept from the last answer
    EXPECT_EQ(MemberNames(ana, 32), names);
    EXPECT_EQ(Post("users", {{"userIdentityKey", ben}, {"userName", "Benno"}}).status, 200);
    names = play();
    EXPECT_FALSE(has(names, "Ben"));
    EXPECT_TRUE(has(names, "Benno"));
    EXPECT_EQ(play(), names);
    Join(cleo, "sol");
    EXPECT_EQ(Post("users", {{"userIdentityKey", cleo}, {"userName", "Cleo"}}).status, 200);
    EXPECT_TRUE(has(play(), "Cleo"));
    const auto benId = Ok(Get("gamestate/" + ben)).at("Item2").at("User").at("Id").as_int64();
    EXPECT_EQ(Post("users/removeuserdata/" + std::to_string(benId), {{"guid", ben}}).status, 200);
    names = play();
    EXPECT_FALSE(has(names, "Benno"));
    EXPECT_TRUE(has(names, "Cleo"));
    EXPECT_EQ(MemberNames(ana, 32), names);
}

// A change's answer shows the player's deck from a copy the writer keeps from change to change,
// with the rows changed since read again: it must equal the deck as stored after the player's
// cards were changed by other requests too (a photo saved, a card dealt, another player joining).
TEST_F(ServerState, AChangeAnswerShowsTheDeckAsStored) {
    const auto ana = Guid(30), ben = Guid(31);
    const json::value state = Join(ana, "sol");
    auto stored = [&] { return Ok(Get("gamestate/" + ana)).at("Item2"); };
    auto storedDeck = [&] { return stored().at("User").at("ChallengeState").at("CardStates"); };
    auto play = [&](const json::value& from) {
        const std::string card = std::to_string(PlainCardInHand(from));
        return Ok(Post("gamestate/" + ana, {{"cardStateId", card}, {"newCardState", "3"}}));
    };
    json::value answer = play(state);
    EXPECT_EQ(answer.at("CardStates"), storedDeck());
    const std::string photoCard = std::to_string(PlainCardInHand(stored()));
    EXPECT_EQ(
        Get("gamestate/save_photo_url/" + ana + "?cardId=" + photoCard + "&photoUrl=Photos%2Fana.jpg").status,
        200);
    Join(ben, "sol");
    for (int round = 0; round < 2; ++round) {
        answer = play(stored());
        const json::value deck = storedDeck();
        EXPECT_EQ(answer.at("CardStates"), deck) << "round " << round;
        bool photo = false;
        for (const auto& c : deck.as_array())
            photo |=
                std::to_string(c.at("Id").as_int64()) == photoCard && c.at("PhotoUrl") == "Photos/ana.jpg";
        EXPECT_TRUE(photo);
    }
}

// What the writer's copies rely on: each row a statement adds, changes or removes is reported
// with its table and row id.
TEST_F(ServerState, TheConnectionReportsEachRowItsStatementsChange) {
    Database db((dir_ / "rows.db").string());
    db.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, v INTEGER)");
    std::vector<std::tuple<Database::RowChange, std::string, int64_t>> seen;
    db.OnRowChange(
        [](void* context, Database::RowChange change, const char* table, int64_t rowid) {
            static_cast<decltype(seen)*>(context)->emplace_back(change, table, rowid);
        },
        &seen);
    db.Exec("INSERT INTO t(id, v) VALUES(7, 1), (9, 1)");
    db.Exec("UPDATE t SET v=2 WHERE v=1");
    db.Exec("DELETE FROM t WHERE id=7");
    using C = Database::RowChange;
    const decltype(seen) expected = {{C::Added, "t", 7},
                                     {C::Added, "t", 9},
                                     {C::Changed, "t", 7},
                                     {C::Changed, "t", 9},
                                     {C::Removed, "t", 7}};
    EXPECT_EQ(seen, expected);
    db.OnRowChange(nullptr, nullptr);
    db.Exec("DELETE FROM t");
    EXPECT_EQ(seen.size(), expected.size());
}

// A list is grown from an older one when the members since were only added after the last; a
// member with a lower id joining, a rename and a removal make it listed anew. Each answer's
// list must be the team's members in the database, in order.
TEST_F(ServerState, GrownMemberListsEqualTheTeamInTheDatabase) {
    Database db((dir_ / "devserver.db").string());
    auto members = [&] {
        std::vector<std::pair<int64_t, std::string>> rows;
        auto& q = db.Query("SELECT id, user_name FROM users WHERE team_id=32 ORDER BY id");
        while (q.Step()) rows.emplace_back(q.Int(0), q.Text(1));
        return rows;
    };
    auto listed = [](const json::value& teams) {
        std::vector<std::pair<int64_t, std::string>> rows;
        for (const auto& u : Team(teams, 32).at("Users").as_array())
            rows.emplace_back(u.at("Id").as_int64(), std::string(u.at("UserName").as_string()));
        return rows;
    };
    auto join = [&](int n) {
        const auto answer = listed(Join(Guid(n), "sol").at("TeamStates"));
        EXPECT_EQ(answer, members()) << "join " << n;
    };
    auto teams = [&](int n) {
        const auto answer = listed(Ok(Post("gamestate/update_teams/" + Guid(n), {})));
        EXPECT_EQ(answer, members());
    };
    auto name = [&](int n, const char* to) {
        EXPECT_EQ(Post("users", {{"userIdentityKey", Guid(n)}, {"userName", to}}).status, 200);
    };
    join(30);
    join(31);
    name(31, "Ben");
    name(39, "Early");  // a user before the next joins, who joins after them
    join(32);
    join(33);
    teams(30);
    join(39);
    join(34);
    const auto first = Ok(Get("gamestate/" + Guid(30))).at("Item2").at("User").at("Id").as_int64();
    EXPECT_EQ(Post("users/removeuserdata/" + std::to_string(first), {{"guid", Guid(30)}}).status, 200);
    join(35);
    teams(31);
    EXPECT_GE(members().size(), 6u);
}

// The per-team totals are kept by triggers; whatever happens to members and their sings, they
// must equal the sum over the members.
TEST_F(ServerState, TeamTotalsEqualTheSumOverTheMembers) {
    for (int i = 0; i < 4; ++i) {
        const auto guid = Guid(10 + i);
        auto state = Join(guid, i % 2 ? "luna" : "sol");
        for (int k = 0; k < 3; ++k) {
            Ok(Post("gamestate/" + guid,
                    {{"cardStateId", std::to_string(PlainCardInHand(state))}, {"newCardState", "3"}}));
            state = Ok(Get("gamestate/" + guid)).at("Item2");
        }
    }
    const auto removedId = Ok(Get("gamestate/" + Guid(11))).at("Item2").at("User").at("Id").as_int64();
    EXPECT_EQ(Post("users/removeuserdata/" + std::to_string(removedId), {{"guid", Guid(11)}}).status, 200);

    Database db((dir_ / "devserver.db").string());
    auto totals = [&] {
        std::vector<std::tuple<int64_t, int64_t, int64_t>> kept, summed;
        auto& k =
            db.Query("SELECT team_id, level_number, amount FROM team_sings WHERE amount<>0 ORDER BY 1, 2");
        while (k.Step()) kept.emplace_back(k.Int(0), k.Int(1), k.Int(2));
        auto& s = db.Query(
            "SELECT u.team_id, s.level_number, SUM(s.amount) FROM sings s JOIN users u ON u.id=s.user_id "
            "WHERE u.team_id IS NOT NULL GROUP BY 1, 2 HAVING SUM(s.amount)<>0 ORDER BY 1, 2");
        while (s.Step()) summed.emplace_back(s.Int(0), s.Int(1), s.Int(2));
        EXPECT_FALSE(summed.empty());
        return kept == summed;
    };
    EXPECT_TRUE(totals());
    // A member moving to another team, or out of every team, takes the sings along.
    const auto movedId = Ok(Get("gamestate/" + Guid(10))).at("Item2").at("User").at("Id").as_int64();
    db.Query("UPDATE users SET team_id=31 WHERE id=?1").Bind(1, movedId).Run();
    EXPECT_TRUE(totals());
    db.Query("UPDATE users SET team_id=NULL WHERE id=?1").Bind(1, movedId).Run();
    EXPECT_TRUE(totals());
    db.Query("DELETE FROM sings WHERE user_id=(SELECT MAX(id) FROM users)").Run();
    EXPECT_TRUE(totals());
}

// Changes that arrive together share one transaction, each a savepoint of it: one that fails
// takes back only its own writes, and what the others wrote is there after the commit.
TEST_F(ServerState, AFailedChangeInABatchTakesBackOnlyItsOwnWrites) {
    const std::string path = (dir_ / "batch.db").string();
    Database db(path);
    db.Exec("CREATE TABLE t(v INTEGER)");
    auto insert = [&](int v) { db.Query("INSERT INTO t(v) VALUES(?1)").Bind(1, v).Run(); };
    db.BeginBatch();
    db.Transaction([&] { insert(1); });
    EXPECT_THROW(db.Transaction([&] {
        insert(2);
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    db.Transaction([&] { insert(3); });
    db.CommitBatch();
    Database reader(path, Database::Access::ReadOnly);
    std::vector<int64_t> kept;
    for (auto& q = reader.Query("SELECT v FROM t ORDER BY v"); q.Step();) kept.push_back(q.Int(0));
    EXPECT_EQ(kept, (std::vector<int64_t>{1, 3}));
    // A dropped batch keeps nothing, and the connection writes on its own again after it.
    db.BeginBatch();
    db.Transaction([&] { insert(4); });
    db.RollbackBatch();
    db.Transaction([&] { insert(5); });
    kept.clear();
    for (auto& q = reader.Query("SELECT v FROM t ORDER BY v"); q.Step();) kept.push_back(q.Int(0));
    EXPECT_EQ(kept, (std::vector<int64_t>{1, 3, 5}));
}

}  // namespace
}  // namespace kelvara::devserver::testing
