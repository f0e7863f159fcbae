/*
 * Turns the command line into a filled ClientOptions, or into a message with an exit code. Each
 * option is bound to a field of one local struct, so a field whose flag is absent keeps the
 * default from its declaration. CLI11 converts and checks the values while it parses, and one more
 * check on the frame length follows. The options enter the outcome only at the end, so an early
 * return for help or an error leaves them empty, which tells the caller to print the message and
 * exit.
 */
#include "client_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <exception>

namespace kelvara::app {

namespace {
// "SECONDS must be ..." reads better than CLI11's range message with the largest double.
CLI::Validator Seconds(bool allowZero) {
    // CLI11 takes an empty string from a validator as acceptance and any other text as the error
    // to show.
    return CLI::Validator(
        [allowZero](std::string& text) -> std::string {
            double value = 0;
            size_t used = 0;
            try {
                value = std::stod(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // stod stops at the first character it cannot use, so "5s" gives 5 with used at 1 of 2
            // and is refused. The comparison is negated so that nan, which compares false, is
            // refused too; inf passes it and is caught by isfinite.
            if (used != text.size() || !(allowZero ? value >= 0 : value > 0) || !std::isfinite(value))
                return "\"" + text + "\" is not a number of seconds " +
                       (allowZero ? "(0 or more)" : "above 0");
            return {};
        },
        "");
}
}  // namespace

ParseOutcome ParseClientOptions(const std::vector<std::string>& args) {
    ClientOptions o;
    CLI::App app{"Kelvara, the team card game client", "kelvara"};
    app.add_flag("--headless", o.headless, "Run without a window, drawing into memory on virtual time");
    app.add_option("--data-dir", o.dataDir, "Folder for the user data, settings and caches");
    app.add_option("--resources", o.resources, "Resource folder (default: resources next to the program)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--server-url", o.serverUrl,
                   "Game server base URL, overriding the configured environment");
    app.add_option("--storage-url", o.storageUrl, "Object store endpoint, e.g. http://127.0.0.1:4569");
    // Zero is accepted: the main loop tests the time after running a frame, so 0 quits after the
    // first one.
    app.add_option("--quit-after", o.quitAfter, "Quit after SECONDS of engine time")
        ->type_name("SECONDS")
        ->check(Seconds(true));
    app.add_option("--log-file", o.logFile, "Also write the log to this file");
    app.add_option("--system-language", o.systemLanguage, "Pretend the device language is this (e.g. de-DE)");
    app.add_option("--script", o.script, "Run this input script (headless automation)")
        ->check(CLI::ExistingFile);
    app.add_option("--screenshot-dir", o.screenshotDir, "Folder for the screenshots of input scripts");
    app.add_option("--signal-dir", o.signalDir,
                   "Folder where an input script's signals wait for the program running the client "
                   "(default: the screenshot folder)");
    app.add_option("--fixed-dt", o.fixedDt, "Seconds per frame on virtual time (headless)")
        ->capture_default_str()
        ->type_name("SECONDS")
        ->check(Seconds(false));
    app.add_flag("--stats", o.stats,
                 "Log the frame time per phase (update, layout, draw) and the frames drawn, each second and "
                 "at the end");
    app.add_option("--renderer", o.renderer,
                   "Who draws: auto (the machine's accelerated renderer in a window, software headless), "
                   "software, or accelerated (headless: in a hidden window; fails where there is none)")
        ->capture_default_str()
        ->check(CLI::IsMember({"auto", "software", "accelerated"}));
    app.add_option("--camera-image", o.cameraImage, "Image file the camera shows")->check(CLI::ExistingFile);
    app.add_option("--seed", o.seed,
                   "Seed of the chances a player sees (first avatar, effects); headless runs use a "
                   "fixed one unless given");

    // CLI11 wants the arguments last to first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    ParseOutcome outcome;
    try {
        // Help and errors both arrive as exceptions. CallForHelp derives from ParseError, so its
        // handler has to come first, or --help would end with code 2.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        outcome.message = app.help();
        outcome.exitCode = 0;
        return outcome;
    } catch (const CLI::ParseError& e) {
        outcome.message = std::string("kelvara: ") + e.what() + "\nRun with --help for more information.";
        outcome.exitCode = 2;
        return outcome;
    }
    // Seconds(false) sets only the lower bound; together they accept values above 0 up to and
    // including 1.
    if (o.fixedDt > 1.0) {
        outcome.message = "kelvara: --fixed-dt: a frame cannot be longer than 1 second";
        outcome.exitCode = 2;
        return outcome;
    }
    outcome.options = std::move(o);
    return outcome;
}

}  // namespace kelvara::app
