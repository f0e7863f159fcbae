// Push delivery: a message for a player waits on the server until that player's stream takes it;
// other messages are stored and go to nobody; a server that stops ends its streams.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devserver_fixture.h"
#include "push_stream.h"

namespace kelvara::devserver::testing {
namespace {

TEST(PushStreamStore, OnlyMessagesNamingAPlayerWaitAndOnlyForThatPlayer) {
    PushStream push;
    const std::string a = "0E1F5C1A-4A3B-4C2D-8E9F-0A1B2C3D4E5F", b = "11111111-2222-4333-8444-555555555555";
    EXPECT_FALSE(push.Post("hello"));
    EXPECT_FALSE(push.Post(R"({"Title":"no player"})"));
    EXPECT_FALSE(push.Post(R"({"UserGuid":5,"Title":"x"})"));
    EXPECT_FALSE(push.Post(R"({"UserGuid":"short","Title":"x"})"));
    EXPECT_TRUE(push.Post(R"({"UserGuid":")" + a +
                          R"(","Title":"T","Body":"B","AdditionalData":{"haswon":"winner"},"Extra":1})"));
    EXPECT_TRUE(push.Post(R"({"UserGuid":")" + a + R"(","Body":"second"})"));
    EXPECT_FALSE(push.Take(b, std::chrono::milliseconds(0)));
    auto first = push.Take("0e1f5c1a-4a3b-4c2d-8e9f-0a1b2c3d4e5f", std::chrono::milliseconds(0));
    ASSERT_TRUE(first);
    // The player's GUID and unknown fields stay on the server.
    EXPECT_EQ(first->data, R"({"Title":"T","Body":"B","AdditionalData":{"haswon":"winner"}})");
    push.Return(a, *first);  // a stream that could not write it
    EXPECT_EQ(push.Waiting(a), 2u);
    EXPECT_EQ(push.Take(a, std::chrono::milliseconds(0))->id, first->id);
}

class PushDeliveryTest : public DevServerTest {};

TEST_F(PushDeliveryTest, AMessagePostedWhileThePlayerIsAwayArrivesOnTheirStream) {
    const std::string guid = Guid(7);
    const std::string message = R"({"UserGuid":")" + guid + R"(","Title":"Hi","Body":"Your team won"})";
    EXPECT_EQ(Get("push/" + Encode(message)).status, 200);
    EXPECT_EQ(Get("push/" + Encode("plain text")).status, 200);  // stored as ever, delivered to nobody

    httplib::Client client("127.0.0.1", port_);
    std::string got;
    client.Get(("/api/push/stream/" + guid).c_str(), [&](const char* data, size_t length) {
        got.append(data, length);
        return got.find("\n\n", got.find("data:")) == std::string::npos;  // stop after the first event
    });
    EXPECT_NE(got.find(": connected\n\n"), std::string::npos);
    EXPECT_NE(got.find("data: {\"Title\":\"Hi\",\"Body\":\"Your team won\"}\n\n"), std::string::npos) << got;
}

TEST_F(PushDeliveryTest, StoppingTheServerEndsAnOpenStream) {
    std::atomic<bool> greeted{false};
    std::thread reader([this, &greeted] {
        httplib::Client client("127.0.0.1", port_);
        client.Get(("/api/push/stream/" + Guid(3)).c_str(), [&](const char* data, size_t length) {
            if (std::string(data, length).find(": connected") != std::string::npos) greeted = true;
            return true;
        });
    });
    while (!greeted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_->Stop();  // returns only once the stream's handler has ended, which ends the reader too
    reader.join();
    EXPECT_TRUE(greeted);
}

}  // namespace
}  // namespace kelvara::devserver::testing
