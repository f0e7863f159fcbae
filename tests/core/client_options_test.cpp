/*
 * Feeds ParseClientOptions argument lists without a program name and checks the outcome: either
 * filled options, or no options with an exit code and a message. Bad input gives code 2 and a
 * request for help gives code 0, so the absence of options alone does not mean an error.
 */
#include "client_options.h"

#include <gtest/gtest.h>

namespace kelvara::app {
namespace {

TEST(ClientOptions, DefaultsAndEveryOption) {
    auto none = ParseClientOptions({});
    // Must stop the test on failure, since the lines below dereference the options.
    ASSERT_TRUE(none.options);
    EXPECT_FALSE(none.options->headless);
    EXPECT_FALSE(none.options->quitAfter);
    EXPECT_DOUBLE_EQ(none.options->fixedDt, 1.0 / 60.0);

    auto all = ParseClientOptions({"--headless", "--data-dir", "/tmp/d", "--server-url",
                                   "http://127.0.0.1:1/api/", "--storage-url", "http://127.0.0.1:2",
                                   "--quit-after", "1.5", "--log-file", "l.txt", "--system-language", "de-DE",
                                   "--screenshot-dir", "shots", "--fixed-dt", "0.02", "--stats",
                                   "--renderer", "accelerated"});
    ASSERT_TRUE(all.options) << all.message;
    const ClientOptions& o = *all.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.serverUrl, "http://127.0.0.1:1/api/");
    EXPECT_EQ(o.storageUrl, "http://127.0.0.1:2");
    EXPECT_DOUBLE_EQ(*o.quitAfter, 1.5);
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_EQ(o.systemLanguage, "de-DE");
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_TRUE(o.stats);
    EXPECT_FALSE(none.options->stats);
    EXPECT_EQ(o.renderer, "accelerated");
    EXPECT_EQ(none.options->renderer, "auto");
}

TEST(ClientOptions, BadCommandLinesExitWithTwo) {
    // Covers unknown names, missing or malformed values, values out of range, paths that do not
    // exist and stray arguments. For --fixed-dt both 0 and 5 are refused, while 0.02 passes above.
    // No row may be empty, because args[0] labels the failures.
    const std::vector<std::vector<std::string>> cases = {
        {"--no-such-option"},
        {"--quit-after", "soon"},
        {"--quit-after", "-1"},
        {"--quit-after"},
        {"--fixed-dt", "0"},
        {"--renderer", "gpu"},
        {"--fixed-dt", "5"},
        {"--resources", "/nonexistent/folder/for/sure"},
        {"--script", "/nonexistent/script.txt"},
        {"stray-argument"},
    };
    for (const auto& args : cases) {
        auto outcome = ParseClientOptions(args);
        EXPECT_FALSE(outcome.options) << args[0];
        EXPECT_EQ(outcome.exitCode, 2) << args[0];
        EXPECT_NE(outcome.message.find("kelvara: "), std::string::npos) << outcome.message;
    }
}

TEST(ClientOptions, HelpListsTheOptionsAndExitsWithZero) {
    auto outcome = ParseClientOptions({"--help"});
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, 0);
    // Looks for the names anywhere in the message, so the wording and order of the help text can
    // change freely.
    for (const char* name : {"--headless", "--data-dir", "--resources", "--server-url", "--storage-url",
                             "--quit-after", "--log-file", "--system-language", "--script",
                             "--screenshot-dir", "--fixed-dt", "--camera-image", "--stats"})
        EXPECT_NE(outcome.message.find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace kelvara::app
