/*
 * Checks that a token is made once, stored on disk and read back by a second instance, and that
 * delivered messages reach a subscriber until it is removed. Results are used straight after each
 * call, so GetToken, CheckAndFixDependencies and Deliver must run their callbacks before
 * returning.
 */
#include "engine/services/cloud_messaging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// The callback writes to a local by reference, so a call made after GetToken returned would write
// to a dead variable.
std::optional<std::string> TokenOf(CloudMessaging& messaging, std::string* error = nullptr) {
    std::optional<std::string> result;
    messaging.GetToken([&](std::optional<std::string> token, std::string e) {
        result = token;
        if (error) *error = e;
    });
    return result;
}

TEST(LocalCloudMessaging, TokenIsMadeOnceAndKept) {
    auto folder = std::filesystem::temp_directory_path() / ("kelvara-push-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    LocalCloudMessaging first(folder / "nested");
    auto token = TokenOf(first);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 64u);
    EXPECT_EQ(TokenOf(first), token);
    LocalCloudMessaging again(folder / "nested");
    EXPECT_EQ(TokenOf(again), token) << "a second start must read the stored token";

    // A damaged file is replaced by a fresh token rather than sent to the server.
    std::ofstream(again.TokenFile()) << "garbage\n";
    // The temporary stream above has already closed, so the garbage is on disk, and the same
    // instance must look at the file again instead of repeating a remembered token.
    auto fresh = TokenOf(again);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, token);
    EXPECT_EQ(fresh->size(), 64u);

    // Two installations do not share a token.
    LocalCloudMessaging other(folder / "other");
    EXPECT_NE(TokenOf(other), fresh);

    // Starts at the opposite answer, so a callback that does not run fails the check.
    CloudMessagingStatus status = CloudMessagingStatus::Unavailable;
    other.CheckAndFixDependencies([&](CloudMessagingStatus s) { status = s; });
    EXPECT_EQ(status, CloudMessagingStatus::Available);
    std::filesystem::remove_all(folder);
}

TEST(LocalCloudMessaging, MessagesReachSubscribers) {
    LocalCloudMessaging messaging(std::filesystem::temp_directory_path());
    std::vector<std::string> seen;
    int id =
        messaging.MessageReceived.Add([&](const CloudMessage& m) { seen.push_back(m.data.at("title")); });
    messaging.Deliver({"server", "1", {{"title", "Hello"}, {"body", "World"}}});
    messaging.MessageReceived.Remove(id);
    messaging.Deliver({"server", "2", {{"title", "Unheard"}}});
    EXPECT_EQ(seen, std::vector<std::string>{"Hello"});
}

}  // namespace
}  // namespace engine
