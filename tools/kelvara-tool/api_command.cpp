// kelvara-tool api: one game-server operation through the client's own API client, with the
// answer printed as JSON. Exit 0 on an answer, 1 when the operation failed (its failure value is
// printed), 2 for a bad command line.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "commands.h"
#include "core/guid.h"
#include "engine/async/task.h"
#include "engine/json/json_impl.h"
#include "engine/services/cloud_messaging.h"
#include "engine/services/log.h"
#include "engine/storage/persistent_folder.h"
#include "engine/time/frame_loop.h"
#include "server/backend_controller.h"
#include "server/timeline_controller.h"

namespace kelvara::tool {
namespace {

// One struct serves all operations: the parser fills the fields the chosen sub-command binds, and
// the others keep the defaults given here. ApiRun keeps a reference to it, so it must outlive the
// run.
struct ApiOptions {
    std::string serverUrl;
    std::string guid;
    std::string language = "En";
    std::string culture;
    double timeoutSeconds = 30;
    std::string operation;
    // operation arguments
    std::string code;
    int cardStateId = 0, newState = 0, cardId = 0, userId = 0, page = 0;
    // change-card sends 0 when --slider is left out, so a missing slider and a slider of 0 reach
    // the server call as the same value.
    std::optional<float> slider;
    std::string text, choice, photo, quiz, key, answer, database;
    // Stays empty unless --played-seconds is given, so change-card can pass "no time" as something
    // other than 0 seconds.
    std::optional<double> playedSeconds;
    float seconds = 0;
    std::vector<std::string> details;
    std::string dataDir;
    bool noState = false, userOnly = false, teamOnly = false;
};

// Runs frames until the task ends; false when the time runs out.
template <class T>
bool RunUntilDone(const engine::Task<T>& task, double timeoutSeconds) {
    // The deadline is kept in floating-point seconds, so a fractional --timeout such as 0.5 is not
    // rounded to whole seconds.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    auto last = std::chrono::steady_clock::now();
    // A task that is complete on entry returns true without running a frame.
    while (!task.IsCompleted()) {
        // The limit is checked between frames only, so one long frame can run past it before the
        // loop gives up.
        if (std::chrono::steady_clock::now() > end) return false;
        // A short pause between frames, so that waiting for the network does not keep a processor
        // core busy.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto now = std::chrono::steady_clock::now();
        // The frame is told the real time since the previous one, sleep included, so time in the
        // frame loop keeps pace with the clock.
        engine::FrameLoop::Instance().RunFrame(std::chrono::duration<float>(now - last).count());
        last = now;
    }
    return true;
}

// Print(nullptr) does not come here: on an equal match the compiler prefers the plain overload
// below, so a failure value never goes through the JSON writer.
template <class T>
void Print(const T& value) {
    std::cout << engine::json::Write(value, true) << "\n";
}
// The failure value of a record operation.
void Print(std::nullptr_t) {
    std::cout << "null\n";
}

// Holds one operation from set-up to exit code. The constructor gives the backend its context, Run
// picks the operation, Wait drives its task to the end, and the print helpers write the JSON and
// pass the outcome to Done.
class ApiRun {
public:
    explicit ApiRun(const ApiOptions& o) : o_(o) {
        std::string base = o.serverUrl;
        // Both spellings of the URL give the same base: one ending in "api" becomes "api/", one
        // ending in "api/" is kept. An empty URL stays empty, which also keeps back() from being
        // called on an empty string.
        if (!base.empty() && base.back() != '/') base += '/';
        backend_.SetAppContext(base, o.guid, o.language);
        backend_.SetCulture(o.culture);
        base_ = base;
    }

    // Returns the exit code. A timeout inside Wait leaves this method as an exception, which
    // RunApi turns into a message and exit code 1.
    int Run() {
        const std::string& op = o_.operation;
        if (op == "login") return Finish(Wait(backend_.Login()));
        if (op == "state") {
            auto [status, state] = Wait(backend_.FetchInitialState(o_.code));
            // The status is printed whatever it is, together with the state. Only the two statuses
            // below count as no answer; with another status the exit code still depends on the
            // error log.
            Print(server::GameStateAnswer{server::StatusPayload{status}, state});
            return Done(status != server::ResponseStatus::CONNECTION_ERROR &&
                        status != server::ResponseStatus::API_VERSION_MISMATCH);
        }
        if (op == "change-card") {
            std::optional<model::TimeSpan> played;
            if (o_.playedSeconds)
                played = std::chrono::duration_cast<model::TimeSpan>(
                    std::chrono::duration<double>(*o_.playedSeconds));
            auto payload = Wait(backend_.ChangeCardState(o_.cardStateId, o_.newState, o_.slider.value_or(0),
                                                         o_.text, o_.choice, o_.photo, o_.quiz, played));
            return PrintRecord(payload);
        }
        if (op == "update-cards") {
            auto cards = Wait(backend_.UpdateCardStates());
            return PrintOptional(cards);
        }
        if (op == "time") return PrintRecord(Wait(backend_.UpdateTimeInApp(o_.seconds)));
        // The call gives a pair, of which only the team list is printed.
        if (op == "teams") return PrintOptional(Wait(backend_.UpdateTeamStates()).first);
        if (op == "profile") return PrintRecord(Wait(backend_.GetProfileScreenInfo()));
        if (op == "validate") return Finish(Wait(backend_.ValidateTeamCode(o_.code)));
        if (op == "photo") return Finish(Wait(backend_.SavePhotoUrl(o_.cardId, o_.key)));
        if (op == "quiz") {
            auto result = Wait(backend_.QuizValidate(o_.cardId, o_.answer));
            Print(result);
            // The exit code does not tell whether the quiz answer was right; that is in the
            // printed result. Only a logged error makes it 1.
            return Done(true);
        }
        if (op == "set-details") {
            // The state fetch is what fills in the organization name, so it has to come before the
            // update. With --no-state the update goes out with that name empty.
            if (!o_.noState && !FetchState()) return 1;
            server::UserDetails details;
            for (const auto& entry : o_.details) {
                // Splits at the first '=', so a value may hold more of them: "userMotto=a=b" gives
                // the key userMotto and the value "a=b". "userMotto=" is accepted with an empty
                // value, while "=x" has no key and ends the run before any update is sent.
                size_t eq = entry.find('=');
                if (eq == std::string::npos || eq == 0) {
                    std::cerr << "kelvara-tool api: expected KEY=VALUE, got \"" << entry << "\"\n";
                    return 2;
                }
                details.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
            }
            // Driven by hand instead of through Wait, because a faulted update has to print false,
            // not an exception's text.
            auto task = backend_.SetUserDetails(std::move(details));
            if (!RunUntilDone(task, o_.timeoutSeconds)) return TimedOut();
            if (task.IsFaulted()) {
                Print(false);
                return 1;
            }
            return Finish(task.Result());
        }
        if (op == "push-token") {
            // The token of this installation: kept in the persistent folder like the client's.
            std::filesystem::path folder =
                o_.dataDir.empty() ? engine::PersistentFolder::Path() : std::filesystem::path(o_.dataDir);
            // Must be set before the authorize call below, which is the one that needs the token.
            backend_.SetCloudMessaging(std::make_shared<engine::LocalCloudMessaging>(folder));
            auto task = backend_.PushTokenAuthorize();
            if (!RunUntilDone(task, o_.timeoutSeconds)) return TimedOut();
            // There is no value to print for this operation, so the exit code alone carries the
            // outcome.
            if (task.IsFaulted()) return 1;
            return Done(true);
        }
        if (op == "remove") return Finish(Wait(backend_.RemoveUserData(o_.userId, o_.guid)));
        if (op == "timeline" || op == "timeline-all") {
            std::string database = o_.database;
            if (database.empty()) {
                // The timeline lives under the organization's database, which the game state names.
                if (!FetchState()) return 1;
                database = backend_.organizationName;
            }
            server::TimelineController timeline;
            // Uses the base with its slash already added, not the raw option, so both controllers
            // build on the same address.
            timeline.SetContext(base_, database, o_.guid);
            if (op == "timeline") {
                // The page and the success flag are separate: a missing page prints null, but ok
                // alone feeds the exit code.
                auto [events, ok] = Wait(timeline.Fetch(o_.page, o_.userOnly, o_.teamOnly));
                if (events)
                    Print(*events);
                else
                    Print(nullptr);
                return Done(ok);
            }
            auto [payload, ok] = Wait(timeline.FetchAllEvents(o_.page));
            if (payload)
                Print(*payload);
            else
                Print(nullptr);
            return Done(ok);
        }
        // A sub-command added in AddApi needs its own branch above, under exactly the same name;
        // without one it ends here.
        std::cerr << "kelvara-tool api: unknown operation " << op << "\n";
        return 2;
    }

private:
    // Gives the task's result, or throws when the time runs out, so that Run can use the value in
    // place. With the default timeout the message reads "30.000000 s", because std::to_string
    // writes six decimals.
    template <class T>
    T Wait(engine::Task<T> task) {
        if (!RunUntilDone(task, o_.timeoutSeconds)) {
            timedOut_ = true;
            throw std::runtime_error("no answer within " + std::to_string(o_.timeoutSeconds) + " s");
        }
        return task.Result();
    }

    // Preparatory fetch for operations that need the organization name. On failure it reports on
    // standard error and prints no JSON, and the caller returns 1.
    bool FetchState() {
        auto [status, state] = Wait(backend_.FetchInitialState(""));
        if (!state) {
            std::cerr << "kelvara-tool api: no game state (status " << static_cast<int>(status) << ")\n";
            return false;
        }
        // Done counts the errors in this log. Those left over from a fetch that did deliver a
        // state must not make the operation after it look failed.
        log_.Clear();
        return true;
    }

    // A failed operation always writes an error line; that, not the value, tells failure apart
    // from a plain "false" answer.
    int Done(bool answered) { return answered && log_.Count(engine::LogLevel::Error) == 0 ? 0 : 1; }
    // A plain false is an answer like any other: it is printed, and the exit code is 0 as long as
    // no error was logged.
    int Finish(bool value) {
        Print(value);
        return Done(true);
    }
    // A null record is the failure value: it prints null and gives exit code 1.
    template <class P>
    int PrintRecord(const std::shared_ptr<P>& record) {
        if (record)
            Print(*record);
        else
            Print(nullptr);
        return Done(record != nullptr);
    }
    // An empty list is still an answer and can exit with 0; only a missing list prints null and
    // exits with 1.
    template <class L>
    int PrintOptional(const std::optional<L>& list) {
        if (list)
            Print(*list);
        else
            Print(nullptr);
        return Done(list.has_value());
    }
    // For the operations that do not go through Wait; the exit code is the same 1 that its
    // exception leads to.
    int TimedOut() {
        std::cerr << "kelvara-tool api: no answer within " << o_.timeoutSeconds << " s\n";
        return 1;
    }

    const ApiOptions& o_;
    // Declared before the backend, so it is constructed first and destroyed after it.
    engine::LogCapture log_;
    server::BackendController backend_;
    std::string base_;
    bool timedOut_ = false;
};

// Takes the options by non-const reference because the GUID is rewritten in place before ApiRun
// reads it.
int RunApi(ApiOptions& o) {
    if (!core::IsGuid(o.guid)) {
        std::cerr << "kelvara-tool api: --guid must be a GUID (8-4-4-4-12 hexadecimal digits)\n";
        return 2;
    }
    // Lower case makes both spellings of a GUID the same player to the server calls. The cast to
    // unsigned char is needed because tolower is undefined for negative values.
    for (auto& c : o.guid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    try {
        ApiRun run(o);
        int code = run.Run();
        // The scheduler is reset on both ways out. Here the run still exists; in the handler below
        // it has already been destroyed.
        engine::Scheduler::Instance().Reset();
        return code;
    } catch (const std::exception& e) {
        std::cerr << "kelvara-tool api: " << e.what() << "\n";
        engine::Scheduler::Instance().Reset();
        return 1;
    }
}

CommandRunner AddApi(CLI::App& app) {
    // Shared, because the parser writes into these fields after this function has returned and the
    // runner reads them later still.
    auto o = std::make_shared<ApiOptions>();
    CLI::App* api = app.add_subcommand("api", "Send one game-server request and print the answer as JSON");
    api->require_subcommand(1);
    api->add_option("--server-url", o->serverUrl, "Game server base URL, ending in api/")->required();
    api->add_option("--guid", o->guid, "The player's user GUID")->required();
    api->add_option("--language", o->language, "Language key sent with the game state (En, De, Zh)");
    api->add_option("--culture", o->culture,
                    "Number format of the device (de-DE, en-US; default the system's)");
    // Zero and negative times are refused at parsing, since they would end the wait before an
    // answer could arrive.
    api->add_option("--timeout", o->timeoutSeconds, "Seconds to wait for the answer")
        ->check(CLI::PositiveNumber);

    auto add = [&](const char* name, const char* help) {
        CLI::App* sub = api->add_subcommand(name, help);
        sub->fallthrough();  // the api options may follow the operation
        // Called during parsing, so the operation name is in place before the runner starts. Run
        // compares against this same name.
        sub->callback([o, sub] { o->operation = sub->get_name(); });
        return sub;
    };
    add("login", "Does the server know this GUID");
    // CODE is not marked required; left out, it stays the empty string.
    add("state", "Fetch the whole game state")->add_option("CODE", o->code, "Challenge code (empty: joined)");
    auto* change = add("change-card", "Change a card's state (3 played, 2 discarded)");
    change->add_option("CARDSTATEID", o->cardStateId)->required();
    change->add_option("NEWSTATE", o->newState)->required();
    change->add_option("--slider", o->slider, "Slider feedback");
    change->add_option("--text", o->text, "Text feedback");
    change->add_option("--choice", o->choice, "Multiple-choice feedback (0 to 3)");
    change->add_option("--photo", o->photo, "Photo object key");
    change->add_option("--quiz", o->quiz, "Quiz answer (A to D)");
    change->add_option("--played-seconds", o->playedSeconds, "Time the card was played");
    add("update-cards", "Fetch the player's card states");
    add("time", "Add seconds to the time in the app")->add_option("SECONDS", o->seconds)->required();
    add("teams", "Fetch the team states");
    add("profile", "Fetch the profile screen numbers");
    add("validate", "Is a challenge code valid")->add_option("CODE", o->code)->required();
    auto* photo = add("photo", "Record a card's photo key");
    photo->add_option("CARDID", o->cardId)->required();
    photo->add_option("KEY", o->key)->required();
    auto* quiz = add("quiz", "Judge a quiz answer");
    quiz->add_option("CARDID", o->cardId)->required();
    quiz->add_option("ANSWER", o->answer)->required();
    auto* details = add("set-details", "Update profile details (userName=..., userMotto=..., ...)");
    details->add_option("DETAILS", o->details, "KEY=VALUE entries")->required();
    details->add_flag("--no-state", o->noState,
                      "Do not fetch the game state first (organizationName stays empty)");
    add("push-token", "Register this installation's push token")
        ->add_option("--data-dir", o->dataDir,
                     "Folder that keeps the push token (default: the persistent folder)");
    add("remove", "Remove the player's data")->add_option("USERID", o->userId)->required();
    auto* timeline = add("timeline", "Fetch one timeline page");
    timeline->add_option("PAGE", o->page)->required();
    timeline->add_flag("--user-only", o->userOnly, "Only the player's events");
    timeline->add_flag("--team-only", o->teamOnly, "Only the player's team");
    // Naming the database also saves a request, since the game state is then not fetched.
    timeline->add_option("--database", o->database, "Database name (default: the game state's organization)");
    auto* all = add("timeline-all", "Fetch one page of all three timeline groups");
    all->add_option("PAGE", o->page)->required();
    all->add_option("--database", o->database, "Database name (default: the game state's organization)");
    return [o] { return RunApi(*o); };
}

// Constructed before main runs. The name must equal the one given to add_subcommand, because main
// looks the runner up by it.
const CommandRegistration kApi("api", AddApi);

}  // namespace
}  // namespace kelvara::tool
