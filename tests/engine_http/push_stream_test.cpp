// Streams on the shared transport: a long-lived transfer does not hold a run's virtual time, its
// pieces arrive as they come, and the push backend reads server-sent events from it and opens
// it again after a back-off on engine time.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "engine/http/http_transport.h"
#include "engine/http/sse_push_backend.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"
#include "engine/time/timing.h"
#include "http_test_support.h"

namespace engine {
namespace {

using kelvara::testing::PumpUntil;

TEST(ReconnectBackoff, DoublesUpToTheMaximumAndStartsOverAfterReset) {
    ReconnectBackoff b(1.0, 20.0);
    std::vector<double> got;
    for (int i = 0; i < 7; ++i) got.push_back(b.Next());
    EXPECT_EQ(got, (std::vector<double>{1, 2, 4, 8, 16, 20, 20}));
    b.Reset();
    EXPECT_EQ(b.Next(), 1.0);
    ReconnectBackoff many(0.5, 60.0);
    for (int i = 0; i < 2000; ++i) many.Next();  // no overflow after a long outage
    EXPECT_EQ(many.Next(), 60.0);
}

// A server whose stream sends what the test queues and ends when told to.
class StreamServer {
public:
    StreamServer() {
        server_.Get(R"(/api/push/stream/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            ++connections_;
            lastEventId_ = req.get_header_value("Last-Event-ID");
            const int generation = generation_;
            res.set_chunked_content_provider("text/event-stream",
                                             [this, generation](size_t, httplib::DataSink& sink) {
                                                 std::string out;
                                                 {
                                                     std::lock_guard lock(mutex_);
                                                     out.swap(pending_);
                                                 }
                                                 if (!out.empty() && !sink.write(out.data(), out.size()))
                                                     return false;
                                                 if (generation != generation_ || stopping_) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                                 return true;
                                             });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StreamServer() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/"; }
    void Send(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        pending_ += bytes;
    }
    void DropStreams() { ++generation_; }  // open streams end after their next piece
    int Connections() const { return connections_; }
    std::string LastEventId() const { return lastEventId_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::string pending_, lastEventId_;
    std::atomic<int> connections_{0}, generation_{0};
    std::atomic<bool> stopping_{false};
};

class PushStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Timing::Instance().Reset();
    }
    void TearDown() override {
        Timing::Instance().Reset();
        HttpTransport::Shared().Pump();
    }
    // One frame of engine time, with the network given a moment of real time.
    void Frame(float dt) {
        HttpTransport::Shared().WaitForTransfers(0.02);
        FrameLoop::Instance().RunFrame(dt);
    }
    StreamServer server_;
};

TEST_F(PushStreamTest, AStreamingTransferDoesNotHoldTheClockAndDeliversPiecesAsTheyCome) {
    std::string got;
    bool ended = false;
    HttpRequestMessage request;
    request.uri = server_.Base() + "push/stream/x";
    auto& transport = HttpTransport::Shared();
    transport.StartStream(
        std::move(request), [&](std::string_view piece) { got.append(piece); },
        [&](HttpResponse r) {
            ended = true;
            EXPECT_TRUE(r.body.empty());  // the pieces went to onData
        },
        HttpTimeouts{10, 0});
    server_.Send("data: one\n\n");
    ASSERT_TRUE(PumpUntil([&] { return got == "data: one\n\n"; }));
    EXPECT_TRUE(transport.WaitForTransfers(30));  // returns at once although the stream is open
    EXPECT_EQ(transport.Active(), 1);
    EXPECT_FALSE(ended);
    server_.DropStreams();
    ASSERT_TRUE(PumpUntil([&] { return ended; }));
    EXPECT_EQ(transport.Active(), 0);
}

TEST_F(PushStreamTest, BackendReadsEventsAndReconnectsAfterTheBackoffOnEngineTime) {
    std::vector<PushNotification> received;
    SsePushBackend backend([] { return std::string("0e1f5c1a-4a3b-4c2d-8e9f-0a1b2c3d4e5f"); },
                           [this] { return server_.Base(); });
    backend.Backoff() = ReconnectBackoff(2.0, 8.0);
    backend.StartInit("app", [&](const PushNotification& n) { received.push_back(n); }, {});
    // Split across pieces and line-end styles, as a network may deliver it.
    server_.Send(": connected\n\nid: 41\r\ndata: {\"Title\":\"T\",");
    ASSERT_TRUE(PumpUntil([&] { return backend.Connected(); }));
    server_.Send("\"Body\":\"B\",\"AdditionalData\":{\"haswon\":\"winner\",\"n\":3}}\r\n\r\n");
    ASSERT_TRUE(PumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0].notificationId, "41");
    EXPECT_EQ(received[0].title, "T");
    EXPECT_EQ(received[0].body, "B");
    ASSERT_TRUE(received[0].additionalData);
    EXPECT_EQ(*received[0].additionalData, (PushAdditionalData{{"haswon", "\"winner\""}, {"n", "3"}}));
    EXPECT_EQ(backend.GetSubscriptionState().pushState, "Subscribed");

    // The stream drops: no new connection until 2 s of engine time have passed, however long
    // the real wait.
    server_.DropStreams();
    ASSERT_TRUE(PumpUntil(
        [&] { return !backend.Connected() && backend.GetSubscriptionState().pushState == "Unsubscribed"; }));
    EXPECT_EQ(server_.Connections(), 1);
    for (int i = 0; i < 3; ++i) Frame(0.5f);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(backend.Connects(), 1);
    Frame(0.6f);
    EXPECT_EQ(backend.Connects(), 2);
    ASSERT_TRUE(PumpUntil([&] { return server_.Connections() == 2; }));
    EXPECT_EQ(server_.LastEventId(), "41");  // the server can tell what we already have
    backend.Stop();
}

TEST_F(PushStreamTest, RefusedConnectionsAndErrorAnswersBackOffFurtherEachTime) {
    kelvara::testing::RecordingServer notFound;  // answers 404, with a body, to everything
    const std::string refused =
        "http://127.0.0.1:" + std::to_string(kelvara::testing::UnusedPort()) + "/api/";
    for (const std::string& base : {refused, notFound.Url() + "api/"}) {
        Timing::Instance().Reset();
        SsePushBackend backend([] { return std::string("0e1f5c1a-4a3b-4c2d-8e9f-0a1b2c3d4e5f"); },
                               [base] { return base; });
        backend.Backoff() = ReconnectBackoff(1.0, 4.0);
        backend.StartInit("app", {}, {});
        // Attempts at 0, then after 1, 2, 4, 4 s of engine time.
        std::vector<float> attemptsAt;
        float now = 0;
        int seen = 0;
        for (int frame = 0; frame < 130; ++frame) {
            // Each attempt ends before the next frame, so the timing is exact.
            PumpUntil([&] { return HttpTransport::Shared().Active() == 0; }, std::chrono::milliseconds(2000));
            if (backend.Connects() != seen) {
                seen = backend.Connects();
                attemptsAt.push_back(now);
            }
            FrameLoop::Instance().RunFrame(0.1f);
            now += 0.1f;
        }
        ASSERT_GE(attemptsAt.size(), 5u) << base;
        const float expected[] = {0, 1, 3, 7, 11};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(attemptsAt[i], expected[i], 0.25f) << base << " attempt " << i;
        backend.Stop();
    }
}

}  // namespace
}  // namespace engine
