// Whole games against the reference server over HTTP, read back through the client's records.
#include <algorithm>
#include <set>
#include <thread>

#include <boost/json.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devserver_fixture.h"
#include "engine/json/json.h"
#include "model/timeline_event.h"
#include "server/backend_records.h"
#include "server/timeline_controller.h"

namespace kelvara::devserver::testing {
namespace {

using model::CardPlayState;
using model::CardState;
using server::CardActionPayload;
using server::GameStateAnswer;
using server::GameStateAPIResults;
using ::testing::HasSubstr;

// Both checks are non-fatal, so a bad answer is recorded and a default T comes back. For the
// payloads that hold pointers this means null members, which is why tests assert on them before
// they look inside. The body is parsed whatever the status was, so one bad answer can report two
// failures.
template <class T>
T ReadOk(const Answer& a) {
    EXPECT_EQ(a.status, 200) << a.body;
    auto r = engine::json::Read<T>(a.body);
    if (!r) ADD_FAILURE() << r.error().message << "\n" << a.body.substr(0, 400);
    return r ? std::move(r).value() : T{};
}

class GameFlow : public DevServerTest {
protected:
    // A refused code still arrives as HTTP 200; the refusal is in the first half of the answer,
    // and the second half is then null. The guid, code and language go into the query unescaped,
    // so they must hold only characters that are legal there.
    std::shared_ptr<GameStateAPIResults> Join(const std::string& guid, const std::string& code,
                                              const std::string& language = "En") {
        auto answer = ReadOk<GameStateAnswer>(Get("gamestate/" + guid + "?challengeCode=" + code + "&language=" + language));
        EXPECT_EQ(answer.first.status, server::ResponseStatus::OK);
        return answer.second;
    }
    // The same endpoint as Join but without a code, so it only works for a player who has joined.
    // For an unknown guid the server answers 404, which ReadOk records as a failure, and the
    // result is null.
    std::shared_ptr<GameStateAPIResults> State(const std::string& guid) {
        return ReadOk<GameStateAnswer>(Get("gamestate/" + guid)).second;
    }
    // Keeps the deck's own order, so front() is the first held card in the list and need not be
    // the one with the lowest PositionInHand.
    static std::vector<std::shared_ptr<CardState>> Hand(const model::CardStateList& deck) {
        std::vector<std::shared_ptr<CardState>> hand;
        for (const auto& c : deck)
            if (c->State == CardPlayState::InHand) hand.push_back(c);
        return hand;
    }
    // Submits "A" whatever the card is. The verdict's second half names the right letter even when
    // the submitted one was wrong, so one call is enough to learn it. The card must carry a quiz,
    // or the server answers 400.
    std::string CorrectAnswer(const std::string& guid, int cardStateId) {
        auto v = ReadOk<server::QuizValidateAnswer>(
            Get("gamestate/quiz/validate/" + guid + "?cardId=" + std::to_string(cardStateId) + "&answer=A"));
        return v.second;
    }
    // Plays a card the way the client's screens finish it: the quiz judged first, the
    // feedback and the time of a timed card sent along.
    Answer PlayAsClient(const std::string& guid, const CardState& c) {
        // State 3 asks for the card to be played, 2 for it to be discarded. The slider value is
        // sent as 0 for every card and replaced further down when the card really asks for one.
        std::map<std::string, std::string> form{{"cardStateId", std::to_string(c.Id)}, {"newCardState", "3"},
                                                {"sliderFeedback", "0"}};
        if (c.Card->QuizTranslation) {
            const std::string right = CorrectAnswer(guid, c.Id);
            if (right != "A") CorrectAnswer(guid, c.Id);  // a second try overwrites the first
            form["quizAnswer"] = right;
        }
        // The feedback kind decides which single field is filled: 1 is a choice, 2 a text, 3 the
        // slider. A card of kind 0 asks for none.
        if (static_cast<int>(c.Card->Feedback) == 1) form["multiChoiceFeedback"] = "1";
        if (static_cast<int>(c.Card->Feedback) == 2) form["textFeedback"] = "it felt good";
        if (static_cast<int>(c.Card->Feedback) == 3) form["sliderFeedback"] = "7,5";  // a device with a decimal comma
        // A fraction on purpose: the server stores whole seconds and rounds up here, so 42.5 is
        // read back as 43.
        if (c.Card->Time > 0) form["lengthOfTimePlayed"] = "42.5";
        return Post("gamestate/" + guid, form);
    }
    // Hands back the raw body because callers need either the payload of an accepted discard or
    // the error text of a refused one. No quizAnswer is sent, so an accepted discard counts
    // towards the day's limit.
    std::string Discard(const std::string& guid, int cardStateId, int expectStatus) {
        auto a = Post("gamestate/" + guid, {{"cardStateId", std::to_string(cardStateId)}, {"newCardState", "2"},
                                            {"sliderFeedback", "0"}});
        EXPECT_EQ(a.status, expectStatus) << a.body;
        return a.body;
    }
    // Returns 0 for a missing team after recording the failure, so the caller's comparison still
    // runs and may fail a second time.
    int TeamPoints(const model::TeamStateList& teams, int id) {
        for (const auto& t : teams)
            if (t->Id == id) return t->Points;
        ADD_FAILURE() << "no team " << id;
        return 0;
    }
};

// The code "aurora" belongs to a single team, so the ids are known beforehand: team 11 in
// challenge 1. The login check runs before and after the join, because joining is what makes the
// user exist for the server.
TEST_F(GameFlow, JoiningDealsTheHandIntoTheNamedTeam) {
    const auto guid = Guid(1);
    EXPECT_FALSE(ReadOk<server::UserAuthPayload>(Get("gamestate/user_exists/" + guid)).IsLoggedIn);
    auto state = Join(guid, "aurora");
    ASSERT_TRUE(state && state->User && state->User->ChallengeState);
    const auto& cs = *state->User->ChallengeState;
    EXPECT_EQ(cs.TeamStateId, 11);
    EXPECT_EQ(cs.Challenge->Id, 1);
    EXPECT_EQ(state->Version, 4);
    EXPECT_EQ(state->OrganizationCode, "kelvara-demo");
    EXPECT_EQ(Hand(cs.CardStates).size(), 5u);
    // The list is the player's whole deck: the five cards in the hand and the 39 others.
    EXPECT_EQ(cs.CardStates.size(), 44u);
    ASSERT_EQ(cs.Challenge->Levels.size(), 4u);
    EXPECT_EQ(cs.Challenge->Levels.back()->LevelNumber, -1);  // the bonus level comes last
    EXPECT_EQ(state->TotalSings->LevelNumber, 1);
    // The first level has its five entries from the join on, before a card is played.
    EXPECT_EQ(state->TotalSings->TotalUserSingsPerLevel.at(1).size(), 5u);
    EXPECT_EQ(state->TeamStates.size(), 4u);
    EXPECT_EQ(state->ChallengeStateData->HasStarted, true);
    EXPECT_EQ(state->ChallengeStateData->HasEnded, false);
    EXPECT_TRUE(ReadOk<server::UserAuthPayload>(Get("gamestate/user_exists/" + guid)).IsLoggedIn);

    // A second join with another code keeps the player where they are.
    EXPECT_EQ(Join(guid, "delta")->User->ChallengeState->TeamStateId, 11);
}

// Each code is tried twice, once on the validation endpoint and once in a join, and both must
// agree. "sunrise" names a challenge and "cirrus" one of its teams. "Sunrise" is refused, so case
// matters.
TEST_F(GameFlow, ChallengeCodesNameTeamsOrChallenges) {
    struct Case {
        const char* code;
        int status;
        int challenge;
        bool multiplayer;
    } cases[] = {{"sunrise", 0, 1, true}, {"24680", 0, 2, false}, {"moon", 0, 3, true}, {"cirrus", 0, 1, true},
                 {"Sunrise", 1, 0, false}, {"nope", 1, 0, false}};
    // Every case joins with its own guid, 101 to 106. A shared one would keep the player where the
    // first code had put them and hide what the later codes do.
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReadOk<server::StatusPayload>(Get(std::string("gamestate/code_validation?challengeCode=") + c.code))
                      .status,
                  static_cast<server::ResponseStatus>(c.status));
        auto answer = ReadOk<GameStateAnswer>(Get("gamestate/" + Guid(++n) + "?challengeCode=" + c.code + "&language=En"));
        EXPECT_EQ(static_cast<int>(answer.first.status), c.status);
        EXPECT_EQ(answer.second != nullptr, c.status == 0);
        if (answer.second) {
            EXPECT_EQ(answer.second->User->ChallengeState->Challenge->Id, c.challenge);
            EXPECT_EQ(answer.second->User->ChallengeState->Challenge->Multiplayer, c.multiplayer);
        }
    }
    // A challenge code puts each player into a team with the fewest players.
    std::shared_ptr<GameStateAPIResults> last;
    // Only the last answer is kept, since it shows the teams after all seven joins.
    for (int i = 0; i < 7; ++i) last = Join(Guid(200 + i), "sunrise");
    const ContentPack content = LoadContentPack(DemoContentPath());
    std::vector<size_t> players;
    // Users counts the simulated mates too, so their number from the content is taken off. What is
    // left are the players who joined over HTTP.
    for (const auto& t : last->TeamStates)
        for (const auto& def : content.FindChallenge(1)->Teams)
            if (def.Id == t->Id) players.push_back(t->Users.size() - def.Mates.size());
    ASSERT_EQ(players.size(), 4u);
    // The seven joins above plus the two table cases that landed in challenge 1, "sunrise" and
    // "cirrus".
    EXPECT_EQ(players[0] + players[1] + players[2] + players[3], 9u);
    // Nine players in four teams with a spread of at most one can only be 3, 2, 2 and 2 in some
    // order.
    EXPECT_LE(*std::max_element(players.begin(), players.end()) - *std::min_element(players.begin(), players.end()), 1u);
    // An unknown player without a code is refused.
    EXPECT_EQ(Get("gamestate/" + Guid(999)).status, 404);
}

// Keeps its own ledger of level, sings and team points and compares it with the server's answer
// after each of 30 plays. The set of kinds proves at the end that the demo deck really led through
// each sort of card; if the content changes, that check fails rather than letting a kind go
// untested.
TEST_F(GameFlow, PlayingEveryKindOfCardAwardsSingsAndRaisesLevels) {
    const auto guid = Guid(2);
    auto state = Join(guid, "aurora");
    auto deck = state->User->ChallengeState->CardStates;
    const auto levels = state->User->ChallengeState->Challenge->Levels;
    // The team already has points from its simulated mates, so the ledger starts from the figure
    // at the join and not from 0.
    int points = TeamPoints(state->TeamStates, 11);
    // level is a position counted from 1, so levels[level - 1] is the current one. Position 4 is
    // the bonus level, whose LevelNumber is -1.
    int level = 1, levelSings = 0, total = 0, levelUps = 0;
    std::set<std::string> kinds;
    std::vector<int> photoCards;
    for (int round = 0; round < 30; ++round) {
        const auto hand = Hand(deck);
        ASSERT_EQ(hand.size(), 5u);
        const CardState card = *hand.front();
        SCOPED_TRACE("round " + std::to_string(round) + ", card " + card.Card->SystemName);
        kinds.insert(card.Card->Time > 0 ? "timed" : "untimed");
        if (card.Card->QuizTranslation) kinds.insert("quiz");
        if (static_cast<int>(card.Card->Feedback)) kinds.insert("feedback" + std::to_string(static_cast<int>(card.Card->Feedback)));
        if (card.Card->PhotoEvidence) kinds.insert("photo");
        if (card.Card->Rarity) kinds.insert("rarity" + std::to_string(static_cast<int>(*card.Card->Rarity)));

        auto p = ReadOk<CardActionPayload>(PlayAsClient(guid, card));
        ASSERT_TRUE(p.NewCardState && p.TotalSings);
        EXPECT_EQ(p.NewCardState->Id, card.Id);
        EXPECT_EQ(p.NewCardState->State, CardPlayState::Played);
        // Compared before the ledger moves up, because the card that completes a level still
        // belongs to that level. On the bonus level this expects -1, while CurrentLevelNumber
        // below is expected to be 4.
        EXPECT_EQ(p.NewCardState->PlayedAtLevelNumber, levels[level - 1]->LevelNumber);
        if (static_cast<int>(card.Card->Feedback) == 3) {
            EXPECT_FLOAT_EQ(p.NewCardState->SilderFeedback, 7.5f);
        }
        if (static_cast<int>(card.Card->Feedback) == 2) {
            EXPECT_EQ(p.NewCardState->TextFeedback, "it felt good");
        }
        if (card.Card->Time > 0) {
            EXPECT_EQ(p.NewCardState->LengthOfTimePlayed, 43);
        }

        levelSings += card.Card->Sings;
        total += card.Card->Sings;
        // The goal counts only the sings of the current level, and a surplus is not carried over.
        // With a goal of 20 and 18 collected, a card worth 5 raises the level and the next count
        // starts at 0, not 3. The bonus level has nothing above it, so no goal is looked at there.
        const bool up = level < 4 && levelSings >= levels[level - 1]->SingsGoal;
        EXPECT_EQ(p.IsLevelUp, up);
        if (up) ++level, levelSings = 0, ++levelUps;
        EXPECT_EQ(p.CurrentLevelNumber, level);
        EXPECT_EQ(p.TotalSings->LevelNumber, level);
        EXPECT_EQ(p.TotalSings->GetTotalUserSingsCurrentLevel(), levelSings);
        EXPECT_EQ(p.TotalSings->GetTotalUserSings(), total);
        // The ledger is updated inside the check, so this line cannot be dropped or made
        // conditional without the later rounds going wrong. The team gains exactly the sings of
        // the card.
        EXPECT_EQ(TeamPoints(p.TeamStates, 11), points += card.Card->Sings);

        // The new card takes the played card's place and comes from the pile.
        ASSERT_TRUE(p.DealtCard);
        EXPECT_EQ(p.DealtCard->State, CardPlayState::InHand);
        EXPECT_EQ(p.DealtCard->PositionInHand, card.PositionInHand);
        // hand was taken before the play, so this also rules out that the played card itself is
        // dealt again.
        EXPECT_TRUE(std::none_of(hand.begin(), hand.end(), [&](auto& h) { return h->Id == p.DealtCard->Id; }));
        // Played cards stay in the list with a changed state, so its length does not shrink as the
        // game goes on.
        EXPECT_EQ(p.CardStates.size(), 44u);

        if (card.Card->PhotoEvidence) {
            // The numbers in the path are the challenge, 1, and the team, 11. The key contains
            // slashes, so it is escaped before it goes into the query.
            const std::string key = "UserGenerated/Photos/1/11/" + card.Card->SystemName + "/639000000000000000.jpg";
            EXPECT_EQ(ReadOk<server::StatusPayload>(Get("gamestate/save_photo_url/" + guid + "?cardId=" +
                                                        std::to_string(card.Id) + "&photoUrl=" + Encode(key)))
                          .status,
                      server::ResponseStatus::OK);
            photoCards.push_back(card.Id);
        }
        // The next round must choose from the hand the server has just sent; a card from the old
        // list may no longer be held.
        deck = p.CardStates;
    }
    EXPECT_EQ(levelUps, 3);  // 1 -> 2 -> 3 -> bonus, and no level above the bonus
    for (const char* kind : {"timed", "untimed", "quiz", "feedback1", "feedback2", "feedback3", "photo", "rarity0",
                             "rarity1", "rarity2", "rarity3"})
        EXPECT_TRUE(kinds.count(kind)) << kind;

    // Reads the state afresh, so the totals and photos are checked as the server kept them and not
    // just as the play answers reported them.
    auto after = State(guid);
    EXPECT_EQ(after->TotalSings->GetTotalUserSings(), total);
    ASSERT_FALSE(photoCards.empty());
    for (const auto& c : after->User->ChallengeState->CardStates)
        if (std::find(photoCards.begin(), photoCards.end(), c->Id) != photoCards.end()) {
            // Looks for the key's beginning anywhere in the URL, so the server may put something
            // in front of it.
            EXPECT_THAT(c->PhotoUrl, HasSubstr("UserGenerated/Photos/1/11/"));
        }
    auto profile = ReadOk<server::ProfileScreenInfoPayload>(Get("gamestate/profile_info/" + guid));
    EXPECT_EQ(profile.TotalSings, total);
    EXPECT_EQ(profile.PlayedCards, 30);
    EXPECT_EQ(profile.Superpowers.size(), 5u);
}

// Walks up to the limit, one step past it, and then into the next day. The answer's own count is
// checked at every step, so a discard that is accepted but not counted shows up at once.
TEST_F(GameFlow, DiscardsAreLimitedPerDay) {
    const auto guid = Guid(3);
    auto deck = Join(guid, "boreal")->User->ChallengeState->CardStates;
    // Three a day: the client's button stays while today's count is not above three, so the
    // fourth is allowed and the fifth refused.
    for (int i = 1; i <= 4; ++i) {
        auto p = engine::json::Read<CardActionPayload>(Discard(guid, Hand(deck).front()->Id, 200)).value();
        EXPECT_EQ(p.CurrentDiscards, i);
        EXPECT_EQ(p.NewCardState->State, CardPlayState::Discarded);
        EXPECT_TRUE(p.DealtCard);
        deck = p.CardStates;
    }
    // The whole body is compared as text, which catches a change in any field. now_ does not move
    // between the two reads, so the test's clock gives no reason for a difference.
    const std::string before = Get("gamestate/" + guid).body;
    EXPECT_THAT(Discard(guid, Hand(deck).front()->Id, 409), HasSubstr("no discards left today"));
    EXPECT_EQ(Get("gamestate/" + guid).body, before);  // the refused discard changed nothing
    EXPECT_EQ(State(guid)->User->CurrentDiscards, 4);

    // Goes from 10:00 on 1 January to 10:00 on the 2nd. The hand is still the one from before the
    // refused discard, so its first card can be used, and the count starts again at 1.
    now_ += std::chrono::hours(24);
    EXPECT_EQ(engine::json::Read<CardActionPayload>(Discard(guid, Hand(deck).front()->Id, 200)).value().CurrentDiscards, 1);
}

TEST_F(GameFlow, QuizAnswersAreJudgedByTheServer) {
    const auto guid = Guid(4);
    auto deck = Join(guid, "cirrus")->User->ChallengeState->CardStates;
    std::shared_ptr<CardState> quiz, plain;
    // The conditional picks which of the two pointers is assigned, so each ends up with the last
    // card of its sort in the hand. The test needs both sorts in the hand dealt to this player,
    // and the assertion below stops it if one is missing.
    for (const auto& c : Hand(deck)) (c->Card->QuizTranslation ? quiz : plain) = c;
    ASSERT_TRUE(quiz && plain);
    const auto id = std::to_string(quiz->Id);
    const std::string right = CorrectAnswer(guid, quiz->Id);
    // Any valid letter other than the right one will do: "B" when the answer is "A", otherwise
    // "A".
    const std::string wrong = right == "A" ? "B" : "A";
    auto verdict = ReadOk<server::QuizValidateAnswer>(Get("gamestate/quiz/validate/" + guid + "?cardId=" + id + "&answer=" + wrong));
    EXPECT_FALSE(verdict.first);
    EXPECT_EQ(verdict.second, right);
    EXPECT_TRUE(ReadOk<server::QuizValidateAnswer>(Get("gamestate/quiz/validate/" + guid + "?cardId=" + id + "&answer=" + right)).first);

    // A wrong answer cannot be sent as played.
    auto refused = Post("gamestate/" + guid, {{"cardStateId", id}, {"newCardState", "3"}, {"quizAnswer", wrong}});
    EXPECT_EQ(refused.status, 409);
    EXPECT_THAT(refused.body, HasSubstr("quiz"));

    // A letter outside the choices, a card without a quiz and a missing cardId are bad requests,
    // 400. A card id the player does not have is 404.
    struct Bad {
        std::string query;
        int status;
    } bad[] = {{"?cardId=" + id + "&answer=E", 400},
               {"?cardId=" + std::to_string(plain->Id) + "&answer=A", 400},  // no quiz on it
               {"?cardId=99999&answer=A", 404},
               {"?answer=A", 400}};
    for (const auto& b : bad) EXPECT_EQ(Get("gamestate/quiz/validate/" + guid + b.query).status, b.status) << b.query;

    // Giving up a wrongly answered quiz is not one of the day's discards.
    auto p = engine::json::Read<CardActionPayload>(
                 Post("gamestate/" + guid, {{"cardStateId", id}, {"newCardState", "2"}, {"quizAnswer", wrong}}).body)
                 .value();
    EXPECT_EQ(p.NewCardState->State, CardPlayState::Discarded);
    // Unlike the Discard helper, this request carries a quizAnswer, and a wrong one. That is what
    // keeps the count at 0 although the card is given up like any other.
    EXPECT_EQ(p.CurrentDiscards, 0);
}

// Sends a table of broken requests for one player and checks each status and a part of each
// message. The state is read before the first and after the last, so a request that was refused
// but still wrote something is noticed.
TEST_F(GameFlow, BadRequestsAnswerWithAnErrorAndChangeNothing) {
    const auto guid = Guid(5);
    auto deck = Join(guid, "delta")->User->ChallengeState->CardStates;
    // A second player in the same team supplies a card id that exists on the server but belongs to
    // someone else. Such a card gives 404, while an own card in the wrong place gives 409.
    const auto other = Join(Guid(6), "delta")->User->ChallengeState->CardStates;
    // Relies on the last card of the list not being among the five dealt.
    const std::string inPile = std::to_string(deck.back()->Id);
    const std::string inHand = std::to_string(Hand(deck).front()->Id);
    const std::string foreign = std::to_string(Hand(other).front()->Id);
    const std::string before = Get("gamestate/" + guid).body;
    // An empty type stands for the ordinary form encoding, and message need only occur somewhere
    // in the body. The ids are put in as text so that a row can also hold a value that is no
    // number.
    struct Case {
        std::string path, body, type;
        int status;
        std::string message;
    } cases[] = {
        {"gamestate/" + Guid(77), "cardStateId=" + inHand + "&newCardState=3", "", 404, "unknown user"},
        {"gamestate/not-a-guid", "cardStateId=1&newCardState=3", "", 400, "malformed user GUID"},
        {"gamestate/" + guid, "newCardState=3", "", 400, "missing field cardStateId"},
        {"gamestate/" + guid, "cardStateId=x1&newCardState=3", "", 400, "not a whole number"},
        {"gamestate/" + guid, "cardStateId=" + inHand + "&newCardState=1", "", 400, "newCardState must be"},
        {"gamestate/" + guid, "cardStateId=" + inPile + "&newCardState=3", "", 409, "is not in the hand"},
        {"gamestate/" + guid, "cardStateId=" + foreign + "&newCardState=3", "", 404, "not one of the player's cards"},
        {"gamestate/" + guid, "cardStateId=" + inHand + "&newCardState=3&sliderFeedback=lots", "", 400, "sliderFeedback"},
        {"gamestate/" + guid, "cardStateId=" + inHand + "&newCardState=3&multiChoiceFeedback=7", "", 400, "multiChoiceFeedback"},
        {"gamestate/" + guid, "cardStateId=%zz&newCardState=3", "", 400, "malformed url-encoded"},
        {"gamestate/" + guid, "{\"cardStateId\":1}", "application/json", 415, "x-www-form-urlencoded"},
        {"gamestate/" + guid + "/time", "TimeInApp=-3", "", 400, "TimeInApp"},
        {"users", "userIdentityKey=" + guid + "&language=Fr", "", 400, "language"},
        {"users/removeuserdata/1", "guid=" + guid, "", 403, "does not belong"},
        {"gamestate/no_such_thing/" + guid, "", "", 404, "no such endpoint"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        // PostRaw and not Post, because Post would escape the body: "%zz" would arrive as the
        // valid "%25zz" and the malformed case would be lost.
        auto a = PostRaw(c.path, c.body, c.type.empty() ? "application/x-www-form-urlencoded" : c.type);
        EXPECT_EQ(a.status, c.status);
        EXPECT_THAT(a.body, HasSubstr(c.message));
    }
    // One comparison covers the whole table, so when it fails the guilty row still has to be
    // found.
    EXPECT_EQ(Get("gamestate/" + guid).body, before);
}

// Builds up a past for one player, with the clock moved a minute before each play, then reads it
// through the paged endpoint and through the one that answers with the three groups together.
TEST_F(GameFlow, TimelinePagesComeNewestFirstPerGroup) {
    const auto guid = Guid(7);
    Post("users", {{"userIdentityKey", guid}, {"playerAvatarPath", "Preconfigured/Avatars/avatar_01.png"}});
    // Boreal's demo past leaves the full-spectrum mission open.
    auto deck = Join(guid, "boreal")->User->ChallengeState->CardStates;
    Post("users", {{"userIdentityKey", guid}, {"userName", "Robin"}, {"userAcceptedEULA", "True"}});
    now_ += std::chrono::minutes(1);
    Post("users", {{"userIdentityKey", guid}, {"userMotto", "Onwards"}});
    std::set<std::string> events;
    for (int i = 0; i < 12; ++i) {
        now_ += std::chrono::minutes(1);
        auto p = ReadOk<CardActionPayload>(PlayAsClient(guid, *Hand(deck).front()));
        // Events are gathered over all the plays, because a mission can be completed by any of the
        // twelve and only that play's answer reports it.
        events.insert(p.Events.begin(), p.Events.end());
        deck = p.CardStates;
    }
    EXPECT_TRUE(events.count("mission_completed:202")) << "one card of every superpower";
    EXPECT_TRUE(events.count("objective_completed:2011"));

    // Every page of a group, in order, until an empty one.
    auto pages = [&](const std::string& flags) {
        // Stops at the first empty page. The bound of 20 ends the loop even if the server went on
        // sending entries, for example by ignoring pageIndex.
        model::TimelineEventBaseModelList all;
        for (int page = 0; page < 20; ++page) {
            auto list = ReadOk<model::TimelineEventBaseModelList>(Get("timelineevents/kelvara-demo?" + flags +
                                                                      "&userGuid=" + guid + "&pageIndex=" + std::to_string(page)));
            EXPECT_LE(list.size(), 10u);
            if (list.empty()) break;
            all.insert(all.end(), list.begin(), list.end());
        }
        return all;
    };
    const auto mine = pages("userOnly=True&teamOnly=False");
    // At ten a page, more than 20 entries means that at least three pages were joined, so the
    // order check below also covers the seams between pages.
    EXPECT_GT(mine.size(), 20u);
    // With this comparison an entry may not be newer than the one before it; equal times are
    // accepted, as several events can come from one play.
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end(), [](auto& a, auto& b) { return a->TimeStamp > b->TimeStamp; }));
    std::set<int> types;
    for (const auto& e : mine) {
        types.insert(static_cast<int>(e->EventType));
        // The name was posted only after the join, so any entry written before that must show it
        // as well.
        EXPECT_EQ(e->UserName, "Robin");
        EXPECT_EQ(e->TeamName, "Boreal");
    }
    // An exact match: a missing kind of event fails, and so does one outside 0 to 6.
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    // Type 2 is the played card. As the list runs from new to old, this finds the latest play.
    const auto played = std::find_if(mine.begin(), mine.end(), [](auto& e) { return static_cast<int>(e->EventType) == 2; });
    EXPECT_EQ((*played)->Title, "Card played");
    EXPECT_THAT((*played)->Description, HasSubstr("Robin played"));
    EXPECT_FALSE((*played)->SuperpowerName.empty());

    auto all = ReadOk<server::TimeLineAllPayload>(Get("timelineevents/kelvara-demo/all?pageIndex=0&userGuid=" + guid));
    ASSERT_EQ(all.Data.size(), 3u);
    auto names = [&](int group) {
        std::set<std::string> out;
        for (const auto& e : all.Data.at(static_cast<server::TimelineEventsGroup>(group))) out.insert(e->UserName);
        return out;
    };
    EXPECT_EQ(all.Data.at(server::TimelineEventsGroup::USER).size(), 10u);
    EXPECT_TRUE(names(1).count("Robin"));
    // Goes through every page of the group, since the mates' entries can lie behind newer ones on
    // the first.
    std::set<std::string> teamNames;
    for (const auto& e : pages("userOnly=False&teamOnly=True")) teamNames.insert(e->UserName);
    EXPECT_TRUE(teamNames.count("Wei") || teamNames.count("Lena")) << "the simulated mates of the team";
    for (const auto& e : all.Data.at(server::TimelineEventsGroup::OTHER_TEAMS)) EXPECT_NE(e->TeamName, "Boreal");
    EXPECT_TRUE(names(2).count("Mira") || names(2).count("Sofia") || names(2).count("Ken"));

    // An unknown organization is 404, while a flag that is neither True nor False is 400.
    EXPECT_EQ(Get("timelineevents/other-org?userOnly=True&teamOnly=False&pageIndex=0&userGuid=" + guid).status, 404);
    EXPECT_EQ(Get("timelineevents/kelvara-demo?userOnly=maybe&teamOnly=False&pageIndex=0&userGuid=" + guid).status, 400);
}

// Joins and plays nothing, so whatever progress is seen here comes from the demo content's
// simulated past. It needs one objective in each condition: met, expired and still open.
TEST_F(GameFlow, DemoPastGivesTheProgressScreensSomethingToShow) {
    const auto guid = Guid(9);
    auto state = Join(guid, "aurora");
    // Gives null when no entry has the title, which the assertion on the four results turns into a
    // clear stop.
    auto byTitle = [](const model::QuestStateList& list, const std::string& title) {
        auto it = std::find_if(list.begin(), list.end(), [&](auto& q) { return q->Title == title; });
        return it == list.end() ? nullptr : *it;
    };
    auto team = std::find_if(state->TeamStates.begin(), state->TeamStates.end(), [](auto& t) { return t->Id == 11; });
    ASSERT_NE(team, state->TeamStates.end());
    std::set<int> mates;
    // Holds the ids of everyone in team 11, the new player included.
    for (const auto& u : (*team)->Users) mates.insert(u->Id);

    auto met = byTitle(state->QuestStates, "Energy boost");
    auto expired = byTitle(state->QuestStates, "Weekend warm-up");
    auto open = byTitle(state->QuestStates, "Curious minds");
    auto mission = byTitle(state->MissionStates, "Full spectrum");
    ASSERT_TRUE(met && expired && open && mission);
    EXPECT_TRUE(met->Completed);
    EXPECT_TRUE(expired->Expired);
    EXPECT_FALSE(expired->Completed);
    EXPECT_FALSE(open->Completed || open->Expired);
    EXPECT_TRUE(mission->Completed);
    // Mates of the player's own team stand behind the objectives, some of them two or more.
    size_t contributions = 0, shared = 0;
    for (const auto* list : {&state->QuestStates, &state->MissionStates})
        for (const auto& q : *list)
            for (const auto& o : q->Objectives) {
                // An id from another team here would mean that contributions leak between teams.
                for (int id : o->UsersContributed) EXPECT_TRUE(mates.count(id)) << id;
                contributions += o->UsersContributed.size();
                // Adds 1 for each objective with two or more contributors, since the comparison
                // counts as 0 or 1.
                shared += o->UsersContributed.size() > 1;
            }
    EXPECT_GT(contributions, 8u);
    EXPECT_GT(shared, 0u);
    // The other teams have got somewhere too, not all equally far.
    std::set<float> progress;
    for (const auto& t : state->TeamStates) {
        if (t->Id == 11) continue;
        EXPECT_GT(t->MissionsProgress, 0) << t->Id;
        // A set keeps equal values once, so more than one element at the end means that at least
        // two of the other teams differ.
        progress.insert(t->MissionsProgress);
    }
    EXPECT_GT(progress.size(), 1u);

    // The team's timeline runs over more than two pages and holds every kind of event.
    std::set<int> types;
    size_t count = 0;
    for (int page = 0; page < 10; ++page) {
        auto list = ReadOk<model::TimelineEventBaseModelList>(Get("timelineevents/kelvara-demo?userOnly=False&teamOnly=True"
                                                                  "&userGuid=" + guid + "&pageIndex=" + std::to_string(page)));
        if (list.empty()) break;
        count += list.size();
        for (const auto& e : list) {
            types.insert(static_cast<int>(e->EventType));
            // Compared with the test's clock and not the machine's: the simulated past has to be
            // laid out backwards from the time the service is given.
            EXPECT_LE(e->TimeStamp, now_) << "nothing in the future";
        }
    }
    EXPECT_GT(count, 20u);
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

// Follows one user from before the join to removal. The order matters: the team's points are noted
// before the user plays, so that the same figure can be expected again once the user is gone.
TEST_F(GameFlow, ProfileDetailsTimeInAppAndRemovalOfTheUser) {
    const auto guid = Guid(8);
    // The avatar is chosen before the player joins; the join keeps it.
    EXPECT_EQ(Post("users", {{"organizationName", ""}, {"userIdentityKey", guid},
                             {"playerAvatarPath", "Preconfigured/Avatars/avatar_04.png"}}).status, 200);
    EXPECT_FALSE(ReadOk<server::UserAuthPayload>(Get("gamestate/user_exists/" + guid)).IsLoggedIn);
    auto state = Join(guid, "boreal");
    EXPECT_EQ(state->User->PlayerAvatarPath, "Preconfigured/Avatars/avatar_04.png");
    // Points of team 12 without anything from this user. It is used twice below, for the sum after
    // a play and for the state after the removal.
    const int base = TeamPoints(state->TeamStates, 12);
    Post("users", {{"organizationName", "kelvara-demo"}, {"userIdentityKey", guid}, {"userName", "Kim"},
                   {"userAcceptedEULA", "True"}, {"email", "kim@example.org"}});
    // Each of these posts names only some fields. The checks on the user further down prove that
    // the fields left out keep their values, such as the name after this change of language.
    Post("users", {{"userIdentityKey", guid}, {"language", "De"}});
    auto cards = ReadOk<model::CardStateList>(Post("gamestate/update_cards/" + guid, {}));
    // The cards were dealt in English at the join, so a German title shows that the texts follow
    // the user's present language.
    EXPECT_EQ(cards.front()->LocalizedCard->Title, "Morgenspaziergang");

    auto t1 = ReadOk<server::TimeActionAPIResults>(Post("gamestate/" + guid + "/time", {{"TimeInApp", "2.5"}}));
    auto t2 = ReadOk<server::TimeActionAPIResults>(Post("gamestate/" + guid + "/time", {{"TimeInApp", "60"}}));
    EXPECT_FLOAT_EQ(t1.TimeInApp, 2.5f);
    // Times are added up on the server: 2.5 and then 60 give 62.5. The client sends the time since
    // its last report, not a total.
    EXPECT_FLOAT_EQ(t2.TimeInApp, 62.5f);

    auto p = ReadOk<CardActionPayload>(PlayAsClient(guid, *Hand(cards).front()));
    // The user has played one card so far, so the team's gain is exactly the user's own total.
    EXPECT_EQ(TeamPoints(p.TeamStates, 12), base + p.TotalSings->GetTotalUserSings());
    auto me = State(guid)->User;
    EXPECT_EQ(me->UserName, "Kim");
    EXPECT_EQ(me->Email, "kim@example.org");
    EXPECT_TRUE(me->AcceptedEULA);
    EXPECT_EQ(me->Language, "De");
    EXPECT_FLOAT_EQ(me->TimeInApp, 62.5f);
    auto teams = ReadOk<model::TeamStateList>(Post("gamestate/update_teams/" + guid, {{"userIdentityKey", guid}}));
    for (const auto& t : teams)
        if (t->Id == 12) {
            EXPECT_EQ(t->Users.size(), 4u);  // three simulated mates and Kim
            EXPECT_GT(t->UserContributionProgress, 0.0f);
            EXPECT_GT(t->MissionsProgress, 0.0f);  // one superpower of "Full spectrum"
        }

    // The id is right but the guid is another one, so the request is refused and the user must
    // still be there for the next line to remove.
    EXPECT_EQ(Post("users/removeuserdata/" + std::to_string(me->Id), {{"guid", Guid(9)}}).status, 403);
    EXPECT_EQ(Post("users/removeuserdata/" + std::to_string(me->Id), {{"guid", guid}}).status, 200);
    EXPECT_FALSE(ReadOk<server::UserAuthPayload>(Get("gamestate/user_exists/" + guid)).IsLoggedIn);
    EXPECT_EQ(Get("gamestate/" + guid).status, 404);
    // The removed guid now gets 404, so a new player joins the same team to look at it. The points
    // are back at base, which shows that the removed user's sings went too.
    auto mate = Join(Guid(10), "boreal");
    EXPECT_EQ(TeamPoints(mate->TeamStates, 12), base);
    auto timeline = ReadOk<server::TimeLineAllPayload>(Get("timelineevents/kelvara-demo/all?pageIndex=0&userGuid=" + Guid(10)));
    for (const auto& e : timeline.Data.at(server::TimelineEventsGroup::TEAM)) EXPECT_NE(e->UserName, "Kim");
}

// Plays a card first, so that the file holds more than a fresh join. The two bodies must match as
// text, which also demands the same order of every list after loading. The server may come back on
// another port, which Get picks up by itself.
TEST_F(GameFlow, StateSurvivesARestart) {
    const auto guid = Guid(11);
    auto deck = Join(guid, "sunrise")->User->ChallengeState->CardStates;
    ReadOk<CardActionPayload>(PlayAsClient(guid, *Hand(deck).front()));
    const std::string before = Get("gamestate/" + guid).body;
    Restart();
    EXPECT_EQ(Get("gamestate/" + guid).body, before);
}

// Six threads play five cards each for one team at the same time. If two plays both read 100
// points and then wrote back 105 and 103, one would be lost; the correct result is 108, and the
// final sum would show the gap.
TEST_F(GameFlow, ConcurrentPlayersLoseNoUpdate) {
    constexpr int kPlayers = 6, kPlays = 5;
    // This player only watches: the join gives access to the team's points before and after, and
    // no card is played with this guid.
    const int base = TeamPoints(Join(Guid(300), "luna")->TeamStates, 31);  // also a member
    // Sized before the threads start and written by each one at its own index only, so it needs no
    // lock.
    std::vector<int> sings(kPlayers);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < kPlayers; ++i)
        threads.emplace_back([&, i] {
            const auto guid = Guid(301 + i);
            auto deck = Join(guid, "luna")->User->ChallengeState->CardStates;
            for (int k = 0; k < kPlays; ++k) {
                auto a = PlayAsClient(guid, *Hand(deck).front());
                auto p = engine::json::Read<CardActionPayload>(a.body);
                // A thread stops at its first bad answer and counts it, because without a payload
                // it has no hand to go on with. The count is atomic as the threads share it.
                if (a.status != 200 || !p) {
                    ++failures;
                    return;
                }
                // Assigned and not added, since the server's figure is already the player's total
                // over all plays so far.
                sings[i] = p.value().TotalSings->GetTotalUserSings();
                deck = p.value().CardStates;
            }
        });
    // The sums below read what the threads wrote, so all of them must have ended first.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    int sum = 0;
    for (int s : sings) sum += s;
    EXPECT_GT(sum, 0);
    EXPECT_EQ(TeamPoints(State(Guid(300))->TeamStates, 31), base + sum);
}

TEST_F(GameFlow, ServesTheTextsVersionAndConnectivityAnswers) {
    // Every key the client's code asks for, in all three languages.
    const char* keys[] = {
        "card_author", "card_pile_played_cards", "card_pile_played_sings", "cardplay_start_button",
        "config_change_language_title", "config_title_choose_avatar", "config_title_default", "global_card",
        "global_cards", "global_day", "global_day_left", "global_days_left", "global_hour_left", "global_hours_left",
        "global_left", "global_minute_left", "global_minutes_left", "global_points_earned", "global_second_left",
        "global_seconds_left", "global_sing", "global_sings", "hand_drop_area_highlighted", "hand_screen_play_area",
        "hand_view_challenge_ended", "hand_view_challenge_ended_title", "hand_view_challenge_not_started",
        "hand_view_challenge_not_started_title", "hand_view_explain_okey_text", "hand_view_explain_text",
        "hand_view_explain_title", "hand_view_first_discard_okey_text", "hand_view_first_discard_text",
        "hand_view_fisrt_discard_title", "hand_view_okey_text", "hand_view_out_of_cards_title",
        "hand_view_welcome_text", "hand_view_welcome_title", "hint_handview_body", "hint_handview_title",
        "hint_missions_body", "hint_missions_title", "input_code_wrong_description", "input_code_wrong_title",
        "lang_de", "lang_en", "level_up_txt", "missions_and_quests_players_contributed",
        "missions_and_quests_players_contributed_title", "missions_and_quests_quest_completed",
        "missions_and_quests_quest_expired", "missions_and_quests_you_and", "missions_and_quests_you_contributed",
        "missions_tab_title", "photo_evidence_manual_okey_text", "photo_evidence_manual_text",
        "photo_evidence_manual_title", "quests_tab_title", "quiz_popup_negative_text", "quiz_popup_positive_text",
        "reset_cancel_text", "reset_confirm_text", "reset_text", "reset_title", "score_title_text", "sings_on_card",
        "user_creation_invalid_username_description", "user_creation_invalid_username_title",
        "user_creation_terms_not_accepted_description", "user_creation_terms_not_accepted_title",
        "user_creation_title", "cardlist_filterscreen_all_button", "circular_chart_of"};
    auto a = Get("localizedstrings");
    ASSERT_EQ(a.status, 200);
    const ContentPack content = LoadContentPack(DemoContentPath());
    // A set, so that a key which the client's list and the content both name is looked up once.
    std::set<std::string> wanted(std::begin(keys), std::end(keys));
    for (const auto& ch : content.Challenges) {
        wanted.insert(ch.Title);
        for (const auto& t : ch.Teams) wanted.insert(t.Title);
    }
    for (const auto& s : content.Superpowers) wanted.insert(s.Name);
    for (const auto& key : wanted) {
        SCOPED_TRACE(key);
        // The closing quote belongs to the search text, so "global_sing" does not match
        // "global_sings". The match is on raw text and expects JSON without spaces around the
        // colon.
        const auto at = a.body.find("\"Key\":\"" + key + "\"");
        ASSERT_NE(at, std::string::npos);
        // Cuts out the object around the key, from the nearest brace before it to the nearest one
        // after it. This holds only while entries are flat and no text contains a brace.
        const auto entry = a.body.substr(a.body.rfind('{', at), a.body.find('}', at) - a.body.rfind('{', at));
        for (const char* lang : {"\"En\":\"", "\"De\":\"", "\"Zh\":\""}) {
            const auto l = entry.find(lang);
            ASSERT_NE(l, std::string::npos) << lang;
            // Looks at the character right after the value's opening quote; another quote there
            // means an empty text.
            EXPECT_NE(entry[l + std::string(lang).size()], '"') << "empty " << lang;
        }
    }
    EXPECT_THAT(Get("localizedstrings/kelvara-demo").body, HasSubstr("Welcome to the Kelvara demo!"));
    EXPECT_EQ(Get("localizedstrings/someone-else").status, 404);
    const auto older = Get("languages/Kelvara");
    EXPECT_EQ(older.status, 200);
    EXPECT_THAT(older.body, HasSubstr("\"Key\":\"card_author\""));
    // The older endpoint serves the same keys but must leave out the third language.
    EXPECT_THAT(older.body, ::testing::Not(HasSubstr("\"Zh\"")));

    // The body is a JSON string, so the quotes are part of it.
    EXPECT_EQ(Get("version").body, "\"0.1.0\"");
    const auto teams = boost::json::parse(Get("teams").body);
    ASSERT_TRUE(teams.is_array());
    EXPECT_EQ(teams.as_array().size(), 8u);
    EXPECT_TRUE(teams.as_array()[0].as_object().contains("Title"));
    EXPECT_EQ(Get("push/hello%20team").status, 200);
    EXPECT_EQ(Post("metricevents/kelvara-demo", {{"session", "1767261600"}, {"type", "session_start"},
                                                 {"parameters", "{\"version\":1}"}}).status, 200);
    // The parameters field has to be JSON in its own right: the object above is accepted, the
    // unclosed array here is refused.
    EXPECT_EQ(Post("metricevents/kelvara-demo", {{"session", "1"}, {"type", "x"}, {"parameters", "[1"}}).status, 400);
}

}  // namespace
}  // namespace kelvara::devserver::testing
