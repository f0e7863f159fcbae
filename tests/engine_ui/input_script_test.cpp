/*
 * Tests a line-based script that operates the UI: parsing with exact error texts, and running
 * against a small live canvas. Parsed scripts are ticked once per virtual frame, ahead of event
 * processing and the scene updates, until they pass, fail or hit a frame limit. Callbacks stand in
 * for the application, so screen changes and screenshots are just recorded in the fixture. The
 * signal command is the exception to virtual time: it works through a file and waits in real time
 * for another party to remove it.
 */
#include "engine/ui/input_script.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/services/log.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "ui_fixture.h"

namespace engine {
namespace {

TEST(InputScriptParseTest, RejectsLinesThatAreNotCommands) {
    struct Case {
        const char* text;
        const char* error;  // empty: parses
    } cases[] = {
        {"# comment\n\nwait 0.5\nquit\n", ""},
        {"tap Canvas/Scroll View/Viewport/Content/Item", ""},
        {"type \"Canvas/Name Field\" Alice Smith", ""},
        {"drag Canvas/Hand/Card 0 400 5", ""},
        {"expect-log Connected", ""},
        {"wait-screen HAND_VIEW 12", ""},
        {"jump Canvas", "s.txt:1: unknown command \"jump\""},
        {"\n\nwait", "s.txt:3: wait needs SECONDS"},
        {"wait -1", "s.txt:1: wait needs SECONDS"},
        {"wait-screen", "s.txt:1: wait-screen needs VIEWTYPE [TIMEOUT]"},
        {"tap", "s.txt:1: tap needs PATH"},
        {"drag Canvas/Card 10", "s.txt:1: drag needs PATH DX DY [STEPS]"},
        {"drag Canvas/Card 1 2 0", "s.txt:1: drag STEPS must be a whole number of 1 or more"},
        {"key hyperspace", "s.txt:1: key needs a known key NAME"},
        {"quit now", "s.txt:1: quit takes no arguments"},
        {"screenshot ../escape", "s.txt:1: screenshot needs a plain file NAME"},
        {"screenshot /tmp/x", "s.txt:1: screenshot needs a plain file NAME"},
        {"screenshot a b", "s.txt:1: screenshot needs a plain file NAME"},
        {"signal server-stop 30", ""},
        {"signal", "s.txt:1: signal needs a plain NAME [TIMEOUT]"},
        {"signal ../up", "s.txt:1: signal needs a plain NAME [TIMEOUT]"},
        {"signal go 0", "s.txt:1: signal needs a plain NAME [TIMEOUT]"},
    };
    for (const auto& c : cases) {
        std::string error;
        auto s = InputScript::Parse(c.text, "s.txt", &error);
        // An empty error marks a script that must parse. The other rows must give no script and
        // exactly the stated message.
        if (*c.error) {
            EXPECT_FALSE(s) << c.text;
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_TRUE(s) << c.text << ": " << error;
        }
    }
    std::string error;
    // Quotes group words with spaces into one argument and are then dropped, while \" inside them
    // becomes a plain quote. Numbers are kept as strings in args.
    auto s = InputScript::Parse(
        "type \"Canvas/Name Field\" \"Alice \\\"A\\\" Smith\"\ndrag Canvas/Item 3 0 100", "s", &error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->commands()[0].args, (std::vector<std::string>{"Canvas/Name Field", "Alice \"A\" Smith"}));
    EXPECT_EQ(s->commands()[1].args, (std::vector<std::string>{"Canvas/Item", "3", "0", "100"}));
    // A file that cannot be opened gives an empty result, just as a parse error does.
    EXPECT_FALSE(InputScript::Load("/nonexistent/script.txt", &error));
}

// Builds the scene that the scripts act on: a button that counts its clicks in a label and in the
// log, and an input field with its own text child. The object names matter, since scripts address
// them by path, as in "Canvas/Name Field/Text".
class InputScriptTest : public UiTest {
protected:
    void SetUp() override {
        // The base has to set up first, since the objects below are placed in the scene it
        // prepares.
        UiTest::SetUp();
        SceneObject* b = Make("Plus", {540, 1500}, {300, 120});
        b->AddComponent<Image>();
        auto* button = b->AddComponent<Button>();
        SceneObject* label = Make("Count", {540, 1700}, {400, 100});
        count = label->AddComponent<Text>();
        // The markup is deliberate to keep: "expect-text Canvas/Count 2" has to succeed against
        // "<b>2</b>", and a failure message quotes the text with its tags.
        count->SetText("<b>0</b>");
        button->onClick += [this] {
            ++clicks;
            count->SetText("<b>" + std::to_string(clicks) + "</b>");
            // Gives expect-log a line to find, with the new count in it.
            Log::Info("Clicked " + std::to_string(clicks));
        };
        SceneObject* f = Make("Name Field", {540, 900}, {600, 100});
        f->AddComponent<Image>();
        field = f->AddComponent<InputField>();
        field->textComponent = Handle<Text>(Make("Text", {}, {580, 90}, f)->AddComponent<Text>());
        screen = "WELCOME";
    }

    // Runs the script frame by frame on virtual time; returns the frames taken.
    int Run(InputScript& s, int maxFrames = 5000) {
        int frames = 0;
        // The limit keeps a stuck script from hanging the test: 5000 frames at 60 per second are
        // about 83 s of virtual time. Running out of frames leaves the status at Running, so
        // callers check the status.
        while (frames < maxFrames) {
            Time::Advance(1.0f / 60);
            ++frames;
            // The script is ticked before the events are processed, so input it produces can be
            // handled in the same frame. On the tick that ends it, the loop leaves without
            // processing the scene again.
            if (s.Tick() != InputScript::Status::Running) break;
            es.Process();
            scene.Update();
            scene.LateUpdate();
            scene.EndOfFrame();
        }
        return frames;
    }

    // Parses a script under the name that the expected failures start with and connects it to the
    // fixture. The callbacks capture the fixture, so a script must not be run after it is gone. A
    // function of this name hides the base's Make for scene objects, which is why the using
    // declaration below is needed.
    std::unique_ptr<InputScript> Make(const std::string& text) {
        std::string error;
        auto s = InputScript::Parse(text, "test.script", &error);
        EXPECT_TRUE(s) << error;
        InputScript::Callbacks cb;
        // The two screen queries and the two application switches share the screen member. Going
        // to the foreground sets HAND_VIEW, so a script can wait for that screen to see that the
        // switch took place.
        cb.isScreenShown = [this](const std::string& v) { return v == screen; };
        cb.currentScreen = [this] { return screen; };
        cb.background = [this] { screen = "BACKGROUND"; };
        cb.foreground = [this] { screen = "HAND_VIEW"; };
        // Records the path and reports success without writing a file.
        cb.saveScreenshot = [this](const std::string& p) {
            shots.push_back(p);
            return true;
        };
        s->SetCallbacks(cb);
        s->SetScreenshotDir("/tmp/shots");
        // Two seconds of virtual time are 120 frames, well inside the limit of Run, so a wait that
        // fails does so by its own timeout.
        s->SetDefaultTimeout(2);
        return s;
    }
    using UiTest::Make;

    Text* count = nullptr;
    InputField* field = nullptr;
    int clicks = 0;
    std::string screen;
    std::vector<std::string> shots;
};

TEST_F(InputScriptTest, TapsTypesWaitsAndChecks) {
    auto s = Make(
        "wait-screen WELCOME\n"
        "tap Canvas/Plus\n"
        "tap Canvas/Plus\n"
        "expect-text Canvas/Count 2\n"
        "expect-log Clicked 2\n"
        "type \"Canvas/Name Field\" Zoë\n"
        "expect-text \"Canvas/Name Field/Text\" Zoë\n"
        "key return\n"
        "wait 1.5\n"
        "background\n"
        "foreground\n"
        "wait-screen HAND_VIEW\n"
        "screenshot hand\n"
        "quit\n"
        "tap Canvas/Plus\n");
    // Taken before the run so that the 1.5 s wait can be checked against the virtual clock.
    double t0 = Time::unscaledTime();
    Run(*s);
    EXPECT_EQ(s->status(), InputScript::Status::Passed) << s->failure();
    EXPECT_EQ(s->ExitCode(), 0);
    EXPECT_EQ(clicks, 2);  // nothing after quit runs
    EXPECT_EQ(field->text(), "Zoë");
    // The script's "key return" must have ended the editing.
    EXPECT_FALSE(field->isFocused());
    EXPECT_GE(Time::unscaledTime() - t0, 1.5);
    // The path is put together from the screenshot folder, the name in the script and ".png".
    EXPECT_EQ(shots, (std::vector<std::string>{"/tmp/shots/hand.png"}));
}

TEST_F(InputScriptTest, FailuresSayWhatWasExpectedAndWhatWasFound) {
    struct Case {
        const char* script;
        const char* failure;
    } cases[] = {
        {"expect-text Canvas/Count 5",
         "test.script:1: expect-text: expected \"5\" at \"Canvas/Count\", found \"<b>0</b>\""},
        {"wait 0.1\ntap Canvas/Missing",
         "test.script:2: tap: expected an active object at \"Canvas/Missing\", found none"},
        {"wait-screen HAND_VIEW 1",
         "test.script:1: wait-screen: expected screen \"HAND_VIEW\" within 1 s, found \"WELCOME\""},
        {"expect-log Never logged",
         "test.script:1: expect-log: expected a log line containing \"Never logged\", found "},
        {"type Canvas/Plus hi",
         "test.script:1: type: expected an input field at \"Canvas/Plus\", found none"},
    };
    for (const auto& c : cases) {
        auto s = Make(c.script);
        Run(*s);
        EXPECT_EQ(s->status(), InputScript::Status::Failed) << c.script;
        EXPECT_EQ(s->ExitCode(), 1);
        // Compares only as many characters as the row gives, because what expect-log found depends
        // on the log contents at that moment.
        EXPECT_EQ(s->failure().substr(0, std::string(c.failure).size()), c.failure);
    }
    // An object that turns up later is waited for.
    auto s = Make("tap Canvas/Plus\nexpect-text Canvas/Count 1");
    // While the button is inactive the tap has to keep waiting. Thirty ticks are 0.5 s, short of
    // the 2 s timeout, so the script must still be running when the button comes back.
    canvas->Find("Plus")->SetActive(false);
    for (int i = 0; i < 30; ++i) {
        Time::Advance(1.0f / 60);
        s->Tick();
    }
    EXPECT_EQ(s->status(), InputScript::Status::Running);
    canvas->Find("Plus")->SetActive(true);
    Run(*s);
    EXPECT_EQ(s->status(), InputScript::Status::Passed) << s->failure();
}

TEST_F(InputScriptTest, SignalHoldsTheClientUntilTheRunnerAnswers) {
    // The process id keeps test runs going on at the same time out of each other's folder, and
    // clearing it first removes signals left by an earlier process with the same id.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelvara_signal_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto s = Make("tap Canvas/Plus\nsignal server-stop\ntap Canvas/Plus\n");
    s->SetSignalDir(dir.string());
    // The runner's side: sees the signal, checks the script has not gone on, answers.
    std::atomic<int> clicksSeen{-1};
    std::thread runner([&] {
        const auto file = dir / "server-stop.signal";
        // Waits up to 2000 * 5 ms = 10 s of real time for the signal to appear. Removing the file
        // further down is the answer that lets the script continue.
        for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the client must not move meanwhile
        clicksSeen = clicks;
        std::filesystem::remove(file);
    });
    Run(*s);
    // The thread uses locals of this test by reference, so it has to finish before they are
    // checked and go out of scope.
    runner.join();
    EXPECT_EQ(s->status(), InputScript::Status::Passed) << s->failure();
    // One click means that the first tap was done and the second was held back until the answer.
    EXPECT_EQ(clicksSeen, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "server-stop.signal"));

    // Nobody answers: the script fails, and leaves no signal behind.
    auto unanswered = Make("signal nobody 0.2\n");
    unanswered->SetSignalDir(dir.string());
    Run(*unanswered);
    EXPECT_EQ(unanswered->status(), InputScript::Status::Failed);
    EXPECT_EQ(unanswered->failure(),
              "test.script:1: signal: nobody answered \"nobody\" within 0.2 s of real time");
    EXPECT_FALSE(std::filesystem::exists(dir / "nobody.signal"));
    std::filesystem::remove_all(dir);
}

TEST_F(InputScriptTest, DragMovesOverSeveralFrames) {
    SceneObject* area = Make("Area", {540, 400}, {1080, 400});
    area->AddComponent<Image>();
    // Adds up the pointer movement it receives, so the test can compare the whole path and not
    // just the number of events.
    struct Dragged : Component, IBeginDragHandler, IDragHandler, IEndDragHandler {
        int drags = 0;
        Vector2 total;
        bool ended = false;
        void OnBeginDrag(PointerEventData&) override {}
        void OnDrag(PointerEventData& e) override {
            ++drags;
            total += e.delta;
        }
        void OnEndDrag(PointerEventData&) override { ended = true; }
    };
    auto* d = area->AddComponent<Dragged>();
    auto s = Make("drag Canvas/Area 300 -100 5\n");
    Run(*s);
    EXPECT_EQ(s->status(), InputScript::Status::Passed) << s->failure();
    EXPECT_TRUE(d->ended);
    // Five steps may give one drag event fewer, but the summed movement must still be the full
    // (300, -100).
    EXPECT_GE(d->drags, 4);
    EXPECT_NEAR(d->total.x, 300, 0.5f);
    EXPECT_NEAR(d->total.y, -100, 0.5f);
}

}  // namespace
}  // namespace engine
