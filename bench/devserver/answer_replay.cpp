// kelvara-devserver-replay: plays a fixed script of requests against the game service on a
// fresh database and a clock that moves by fixed steps, and prints every request with its
// answer. Two builds of the server give the same output exactly when they answer alike, so a
// change meant to keep the answers (a faster server) is checked with a diff of two runs:
//   kelvara-devserver-replay > before.txt   (old build)
//   kelvara-devserver-replay > after.txt    (new build); diff before.txt after.txt
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "content_pack.h"
#include "game_service.h"

namespace {

using namespace kelvara::devserver;
namespace json = boost::json;

// Drives one GameService by direct calls, without HTTP, and owns the clock that service reads.
// Nothing here judges the answers: they are printed for the diff, and only the fields needed to
// choose the next request are parsed.
class Replay {
public:
    // The clock callback keeps a pointer to this object, so a Replay must stay where it was built
    // for as long as its service lives.
    explicit Replay(const std::string& dbPath) {
        GameService::Options o;
        o.databasePath = dbPath;
        o.clock = [this] { return now_; };
        service_ = std::make_unique<GameService>(LoadContentPack(KELVARA_DEMO_CONTENT), o);
    }

    // Sends one request and prints it with its answer; the clock moves on by 7 minutes.
    ApiReply Send(const std::string& method, const std::string& target, const std::string& form = "") {
        ApiRequest r;
        r.method = method;
        // The target is split at its first '?'. Without one, q is npos, substr takes the whole
        // target as the path and the query stays empty.
        const size_t q = target.find('?');
        r.path = target.substr(0, q);
        if (q != std::string::npos) ParseUrlEncoded(target.substr(q + 1), r.query);
        ParseUrlEncoded(form, r.form);
        ApiReply a = service_->Handle(r);
        std::cout << "> " << method << ' ' << target << (form.empty() ? "" : " | " + form) << '\n'
                  << "< " << a.status << ' ' << a.contentType << ' ' << a.body << "\n\n";
        // Moved only after the answer, so the time stands still while a request is handled.
        // Without other jumps, request k (from 0) runs at the start time plus 7k minutes.
        now_ += std::chrono::minutes(7);
        return a;
    }

    void Advance(std::chrono::minutes by) { now_ += by; }

    // The same n gives the same GUID in every run: 1 becomes 00000001-3333-4444-8555-000000001eef,
    // as 7919 is 1eef in hex.
    static std::string Guid(int n) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08x-3333-4444-8555-%012x", n, n * 7919);
        return buf;
    }

    // Plays the player's deck to the end: quizzes answered wrongly and rightly, every kind of
    // feedback, some discards (also past the day's limit), a photo now and then.
    void PlayDeck(const std::string& guid, const json::array& deck) {
        // A working copy, replaced by the card states of each successful answer, so every step
        // chooses from what the service last reported.
        json::array cards = deck;
        // The bound ends the replay even if the service kept handing out cards in state 1.
        for (int step = 0; step < 200; ++step) {
            // The first card in state 1 is played next. The pointer, and model below, refer into
            // cards, so neither may be used once cards is reassigned at the end of the step.
            const json::object* card = nullptr;
            for (const auto& c : cards)
                if (c.as_object().at("State").as_int64() == 1) {
                    card = &c.as_object();
                    break;
                }
            if (!card) return;
            const std::string id = std::to_string(card->at("Id").as_int64());
            const auto& model = card->at("Card").as_object();
            std::string form = "cardStateId=" + id;
            // Steps 3, 8, 13 and so on discard the card whatever it holds, with no quiz or
            // feedback.
            if (step % 5 == 3) {
                form += "&newCardState=2&sliderFeedback=0";
            } else {
                if (!model.at("QuizTranslation").is_null()) {
                    if (step % 3 == 0)
                        Send("POST", "gamestate/" + guid, form + "&newCardState=3");  // not answered
                    // The answer given here does not matter: the reply's Item2 names the right
                    // one, from which a right or a surely wrong answer is built. At step 9, for
                    // example, a quiz card is first sent unanswered, then validated, then answered
                    // wrongly, and last given up.
                    auto v = Send("GET", "gamestate/quiz/validate/" + guid + "?cardId=" + id + "&answer=B");
                    const std::string right(json::parse(v.body).at("Item2").as_string());
                    if (step % 2) {
                        // D is the wrong answer unless it is the right one; then A is.
                        const std::string wrong = right == "D" ? "A" : "D";
                        Send("POST", "gamestate/" + guid, form + "&newCardState=3&quizAnswer=" + wrong);
                        form += "&newCardState=2&quizAnswer=" + wrong;  // given up after a wrong answer
                    } else {
                        form += "&newCardState=3&quizAnswer=" + right;
                    }
                } else {
                    form += "&newCardState=3";
                }
                const int64_t feedback = model.at("Feedback").as_int64();
                if (feedback == 1) form += "&multiChoiceFeedback=" + std::to_string(step % 4);
                // For step 4 this decodes to: step 4 "quoted", with a line feed at the end, so the
                // text holds characters that JSON must escape.
                if (feedback == 2)
                    form += "&textFeedback=step%20" + std::to_string(step) + "%20%22quoted%22%0A";
                // The slider value is sent for every kind of feedback, 0 where the card has none.
                // Its decimal sign is a comma: step 17 sends 7,5.
                form += feedback == 3 ? "&sliderFeedback=" + std::to_string(step % 10) + ",5"
                                      : "&sliderFeedback=0";
                if (model.at("Time").as_int64() > 0)
                    form += "&lengthOfTimePlayed=" + std::to_string(30 + step);
                // The photo goes in a request of its own, before the change of state that finishes
                // the card.
                if (model.at("PhotoEvidence").as_bool())
                    Send("GET", "gamestate/save_photo_url/" + guid + "?cardId=" + id +
                                    "&photoUrl=UserGenerated%2FPhotos%2F" + id + ".jpg");
            }
            auto a = Send("POST", "gamestate/" + guid, form);
            // The search matches planned discards and quizzes given up alike, since both carry
            // newCardState=2. The second try plays the card instead, with a plain form that drops
            // any quiz answer and feedback.
            if (a.status == 409 && form.find("newCardState=2") != std::string::npos) {
                Advance(std::chrono::hours(24));  // no discards left: play it the next day
                a = Send("POST", "gamestate/" + guid,
                         "cardStateId=" + id + "&newCardState=3&sliderFeedback=0");
            }
            // Without a 200 there are no card states to go on with, so the rest of this player's
            // deck is left and the script moves on.
            if (a.status != 200) {
                Send("POST", "gamestate/update_cards/" + guid);
                return;
            }
            cards = json::parse(a.body).at("CardStates").as_array();
            if (step % 6 == 0) Send("GET", "gamestate/" + guid);
        }
    }

    // The order is part of the script: each request changes what later ones see and when they run,
    // so an added or moved line shifts the output after it.
    void Run() {
        struct Player {
            int n;
            const char* code;
            const char* lang;
            const char* name;
        };
        // Players 3 and 7 share a code but not a language. Player 3 has no name and so skips the
        // profile post after joining.
        const Player players[] = {{1, "aurora", "En", "Ana"}, {2, "boreal", "De", "Ben"},
                                  {3, "sunrise", "Zh", ""},   {4, "moon", "En", "Dana \"D\""},
                                  {5, "comet", "De", "Eli"},  {6, "24680", "En", "Fay"},
                                  {7, "sunrise", "En", "Gus"}};
        Send("GET", "version");
        Send("GET", "teams");
        Send("GET", "localizedstrings");
        Send("GET", "localizedstrings/kelvara-demo");
        Send("GET", "languages/Kelvara");
        Send("GET", "gamestate/code_validation?challengeCode=sunrise");
        Send("GET", "gamestate/code_validation?challengeCode=nope");
        // Sent before player 2 has joined, to record the answer for a user not yet known.
        Send("POST", "users",
             "userIdentityKey=" + Guid(2) + "&playerAvatarPath=Preconfigured%2FAvatars%2Favatar_04.png");
        // Filled in the order of players, so decks[i] belongs to players[i] in the loop that plays
        // them.
        std::vector<json::array> decks;
        for (const auto& p : players) {
            Send("GET", "gamestate/user_exists/" + Guid(p.n));
            auto a =
                Send("GET", "gamestate/" + Guid(p.n) + "?challengeCode=" + p.code + "&language=" + p.lang);
            // A join whose answer lacks this path makes at() throw, which ends the whole replay
            // with exit code 1.
            decks.push_back(
                json::parse(a.body).at("Item2").at("User").at("ChallengeState").at("CardStates").as_array());
            if (*p.name)
                Send("POST", "users",
                     "organizationName=kelvara-demo&userIdentityKey=" + Guid(p.n) + "&userName=" + p.name +
                         "&userMotto=motto%20" + std::to_string(p.n) + "&userAcceptedEULA=True&email=p" +
                         std::to_string(p.n) + "%40example.org");
        }
        Send("GET", "gamestate/" + Guid(90) + "?challengeCode=nope");
        Send("GET", "gamestate/" + Guid(90));
        Send("GET", "gamestate/not-a-guid");
        // These requests are odd on purpose: state 1, an unlikely card id, no card id, a slider
        // value that is no number, and choice 9 where PlayDeck sends 0 to 3.
        Send("POST", "gamestate/" + Guid(1), "cardStateId=1&newCardState=1");
        Send("POST", "gamestate/" + Guid(1), "cardStateId=999999&newCardState=3");
        Send("POST", "gamestate/" + Guid(1), "newCardState=3");
        Send("POST", "gamestate/" + Guid(1), "cardStateId=1&newCardState=3&sliderFeedback=x");
        Send("POST", "gamestate/" + Guid(1), "cardStateId=1&newCardState=3&multiChoiceFeedback=9");
        // Both decimal signs are tried, a point here and a comma in the next request.
        Send("POST", "gamestate/" + Guid(1) + "/time", "TimeInApp=12.25");
        Send("POST", "gamestate/" + Guid(1) + "/time", "TimeInApp=3,5");
        Send("POST", "gamestate/pushtoken/" + Guid(1), "token=tok-1");
        Send("POST", "metricevents/kelvara-demo",
             "session=5&type=session_start&parameters=%7B%22a%22%3A1%7D");
        Send("GET", "push/hello%20team");
        for (size_t i = 0; i < decks.size(); ++i) {
            PlayDeck(Guid(players[i].n), decks[i]);
            Send("POST", "users",
                 "userIdentityKey=" + Guid(players[i].n) + "&userMotto=later%20motto&language=De");
        }
        for (const auto& p : players) {
            const std::string g = Guid(p.n);
            Send("GET", "gamestate/profile_info/" + g);
            Send("POST", "gamestate/update_cards/" + g);
            Send("POST", "gamestate/update_teams/" + g, "userIdentityKey=" + g);
            for (int page = 0; page < 2; ++page) {
                // Starts with '&' to follow other parameters; the request without any drops that
                // character with substr(1).
                const std::string pi = "&pageIndex=" + std::to_string(page) + "&userGuid=" + g;
                Send("GET", "timelineevents/kelvara-demo/all?" + pi.substr(1));
                Send("GET", "timelineevents/kelvara-demo?userOnly=True&teamOnly=False" + pi);
                Send("GET", "timelineevents/kelvara-demo?userOnly=False&teamOnly=True" + pi);
                Send("GET", "timelineevents?userOnly=False&teamOnly=False" + pi);
            }
        }
        const auto ben =
            json::parse(Send("GET", "gamestate/" + Guid(2)).body).at("Item2").at("User").at("Id");
        // Ben's id is sent first with player 1's GUID and then with his own; the reads that follow
        // show what became of both players.
        Send("POST", "users/removeuserdata/" + json::serialize(ben), "guid=" + Guid(1));
        Send("POST", "users/removeuserdata/" + json::serialize(ben), "guid=" + Guid(2));
        Send("GET", "gamestate/" + Guid(2));
        Send("GET", "gamestate/" + Guid(1));
        // A new player joins with the code Ben used, after the removal requests.
        Send("GET", "gamestate/" + Guid(8) + "?challengeCode=boreal&language=En");
        Advance(std::chrono::hours(24 * 40));  // past the challenge's end
        Send("GET", "gamestate/" + Guid(1));
        Send("GET", "gamestate/" + Guid(7));
    }

private:
    // A fixed start keeps times in the answers equal between runs. Declared before service_, so it
    // outlives the service whose clock reads it.
    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::from_time_t(1767261600);
    std::unique_ptr<GameService> service_;
};

}  // namespace

int main() {
    // The random name keeps runs at the same time apart and gives each an empty database. It is
    // not part of the printed requests.
    std::random_device rd;
    const auto dir =
        std::filesystem::temp_directory_path() / ("kelvara-devserver-replay-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    int rc = 0;
    try {
        // The temporary Replay is destroyed at the end of this statement, or while an exception
        // unwinds, so the service is gone before its folder is removed.
        Replay((dir / "replay.db").string()).Run();
    } catch (const std::exception& e) {
        std::cerr << "replay failed: " << e.what() << '\n';
        rc = 1;
    }
    // With an error code, remove_all reports a failure instead of throwing outside the try block,
    // and rc still tells how the replay went.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
