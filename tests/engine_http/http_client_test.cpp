/*
 * Runs HTTP requests against servers on loopback and checks what the caller gets back: status,
 * headers, body, or the kind of failure. Most tests prepare an answer in RecordingServer, start a
 * request as a task, pump until it completes and then look at both the response and the request
 * the server recorded. Transfers move only while something pumps the transport, so a test that
 * merely waited would never finish. The last test drives its own transport and a raw socket server
 * to fix the exact pump in which an answer is handed over.
 */
#include "engine/http/http_client.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <thread>

#include "engine/async/task.h"
#include "engine/json/json.h"
#include "engine/time/frame_loop.h"
#include "http_test_support.h"

namespace engine {
namespace {

using kelvara::testing::CannedResponse;
using kelvara::testing::PumpUntil;
using kelvara::testing::RecordingServer;

// Pumps until the task is done, then hands out its result. The check is an EXPECT because the
// fatal ASSERT macros can be used only in functions returning void.
template <class T>
T Await(Task<T> task) {
    EXPECT_TRUE(PumpUntil([&] { return task.IsCompleted(); })) << "the request did not finish";
    return task.Result();
}

class HttpClientTest : public ::testing::Test {
protected:
    // The transport is shared between tests, so each must leave it with no running transfer; a
    // leftover one could complete into a later test. The scheduler is cleared afterwards so that
    // no suspended coroutine is carried over.
    void TearDown() override {
        EXPECT_EQ(HttpTransport::Shared().Active(), 0);
        Scheduler::Instance().Reset();
    }
    RecordingServer server;
};

TEST_F(HttpClientTest, GetReturnsStatusHeadersAndBody) {
    server.Respond("GET", "/api/thing", {200, R"({"a":1})", "application/json", {{"X-Answer", "42"}}});
    // The answer is registered for the path alone, while the recorded target must still carry the
    // query.
    HttpResponse r = Await(WebRequest::Get(server.Url() + "api/thing?x=1").SendAsync());
    EXPECT_EQ(r.kind, HttpResultKind::Ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"a":1})");
    // The header was sent as X-Answer: lookup ignores case.
    EXPECT_EQ(r.Header("x-answer"), "42");
    auto req = server.Last();
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, "/api/thing?x=1");
    EXPECT_TRUE(req.body.empty());
}

TEST_F(HttpClientTest, BodiesArriveReadyForTheJsonReader) {
    // Small and many-piece answers alike keep the reader's padding, through the await's copy too.
    std::string large = "[" + std::string(300'000, ' ') + "1]";
    for (const std::string& body : {std::string(R"({"a":1})"), large}) {
        server.RespondToAll({200, body, "application/json"});
        HttpResponse r = Await(WebRequest::Get(server.Url() + "state").SendAsync());
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.body, body);
        EXPECT_TRUE(json::Input(r.body).padded()) << body.size();
        // Copying a std::string need not keep the capacity of its source, so the padding is
        // checked on the copy separately.
        HttpResponse copy = r;
        EXPECT_TRUE(json::Input(copy.body).padded());
    }
}

TEST_F(HttpClientTest, FormPostSendsFieldsInOrder) {
    server.RespondToAll({200, "ok", "text/plain"});
    WWWForm form;
    // The names are deliberately out of alphabetical order, so sorting them would show. The value
    // "x&y=1" would split into two fields if its separators were not escaped, and the last value
    // checks that bytes outside ASCII survive encoding.
    form.AddField("z", "last letter");
    form.AddField("a", "x&y=1");
    form.AddField("m", "Grüße");
    HttpResponse r = Await(WebRequest::Post(server.Url() + "form", form).SendAsync());
    ASSERT_TRUE(r.ok());
    auto req = server.Last();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.form, (QueryParameters{{"z", "last letter"}, {"a", "x&y=1"}, {"m", "Grüße"}}));
}

TEST_F(HttpClientTest, EmptyFormPostSendsEmptyBody) {
    server.RespondToAll({200, "[]"});
    HttpResponse r = Await(WebRequest::Post(server.Url() + "empty", WWWForm{}).SendAsync());
    ASSERT_TRUE(r.ok());
    auto req = server.Last();
    EXPECT_EQ(req.method, "POST");
    // A POST without fields must still announce a length of zero.
    EXPECT_EQ(req.Header("Content-Length"), "0");
    EXPECT_TRUE(req.body.empty());
}

TEST_F(HttpClientTest, ClientSendsMethodHeadersAndBinaryBody) {
    // The literal spells out 8 bytes; the length 9 takes in its own terminator, so the data ends
    // in two NULs. Zero bytes at the start and end reveal any step that treats the body as a C
    // string.
    std::string bytes("\x00\x01\xff png\x00", 9);
    server.Respond("PUT", "/bucket/key.png", {200, bytes, "application/octet-stream"});
    HttpRequestMessage m{"PUT", server.Url() + "bucket/key.png", {{"X-Amz-Date", "20250101T000000Z"}}, bytes};
    HttpResponse r = Await(HttpClient().SendAsync(m));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.body, bytes);
    auto req = server.Last();
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.body, bytes);
    EXPECT_EQ(req.Header("X-Amz-Date"), "20250101T000000Z");
    EXPECT_EQ(req.Header("Expect"), "");  // no 100-continue round trip

    // A 204 carries no body and still counts as Ok, so success does not depend on receiving
    // content.
    server.Respond("DELETE", "/bucket/key.png", {204, "", "text/plain"});
    r = Await(HttpClient().SendAsync({"DELETE", server.Url() + "bucket/key.png", {}, {}}));
    EXPECT_EQ(r.kind, HttpResultKind::Ok);
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(server.Last().method, "DELETE");
}

TEST_F(HttpClientTest, FailureKindsStayApart) {
    server.Respond("GET", "/500", {500, "<html>boom</html>", "text/html"});
    server.Respond("GET", "/404", {404, "missing", "text/plain"});
    struct Case {
        std::string url;
        HttpResultKind kind;
        long status;
        std::string body;
    };
    // An answer with an error status keeps its status and body for the caller. Where nobody
    // listens there is no answer at all, which shows as status 0 and an empty body. Both kinds
    // must give an error text and make EnsureSuccess throw.
    const Case cases[] = {
        {server.Url() + "500", HttpResultKind::HttpError, 500, "<html>boom</html>"},
        {server.Url() + "404", HttpResultKind::HttpError, 404, "missing"},
        {"http://127.0.0.1:" + std::to_string(kelvara::testing::UnusedPort()) + "/x",
         HttpResultKind::ConnectionError, 0, ""},
    };
    for (const auto& c : cases) {
        HttpResponse r = Await(WebRequest::GetText(c.url).SendAsync());
        EXPECT_EQ(r.kind, c.kind) << c.url;
        EXPECT_EQ(r.status, c.status) << c.url;
        EXPECT_EQ(r.body, c.body) << c.url;
        EXPECT_FALSE(r.ErrorText().empty());
        EXPECT_THROW(EnsureSuccess(r), HttpRequestError);
    }
    HttpResponse r = Await(WebRequest::Get(server.Url() + "500").SendAsync());
    EXPECT_EQ(r.ErrorText(), "HTTP/1.1 500 Internal Server Error");
}

TEST_F(HttpClientTest, TimeoutIsAConnectionError) {
    // The answer is held back far longer than the limits set below allow. Finishing in under two
    // seconds shows that a limit ended the request and not the late answer.
    server.RespondToAll({200, "late", "text/plain", {}, 3000});
    auto start = std::chrono::steady_clock::now();
    HttpResponse r = Await(WebRequest::Get(server.Url() + "slow").SetTimeouts({1.0, 0.3}).SendAsync());
    EXPECT_EQ(r.kind, HttpResultKind::ConnectionError);
    // The generic text: the detailed one would name the host and port.
    EXPECT_EQ(r.error, "Timeout was reached");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

std::string Gzip(const std::string& data) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format, which is what Content-Encoding: gzip promises.
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can reach with these settings, so it needs
    // the initialised stream, and a single deflate call with Z_FINISH is then enough.
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // The buffer was sized for the worst case; without this cut, zero bytes would trail the gzip
    // data.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The cap holds for an announced length and for what a small compressed answer unpacks to.
TEST_F(HttpClientTest, AnswersAboveTheCapAreConnectionErrors) {
    // 64 * 1024 is the 65536 named in the error text below. A body of exactly that size passes and
    // 65537 bytes fail. The gzip case unpacks to 524288 bytes but travels as far fewer than the
    // cap, so checking the announced length alone would let it through.
    constexpr size_t kCap = 64 * 1024;
    const HttpTimeouts limits{5.0, 10.0, kCap};
    struct Case {
        const char* name;
        CannedResponse answer;
        bool ok;
    } cases[] = {
        {"at the cap", {200, std::string(kCap, 'a'), "text/plain"}, true},
        {"one byte more", {200, std::string(kCap + 1, 'a'), "text/plain"}, false},
        {"unpacks beyond it",
         {200, Gzip(std::string(8 * kCap, 'a')), "text/plain", {{"Content-Encoding", "gzip"}}},
         false},
    };
    for (const auto& c : cases) {
        server.RespondToAll(c.answer);
        HttpResponse r = Await(WebRequest::Get(server.Url() + "big").SetTimeouts(limits).SendAsync());
        EXPECT_EQ(r.ok(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(r.body.size(), kCap) << c.name;
            continue;
        }
        // The server did answer 200, yet the caller sees status 0 and no body, so a cut-off answer
        // cannot be mistaken for a complete one.
        EXPECT_EQ(r.kind, HttpResultKind::ConnectionError) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_TRUE(r.body.empty()) << c.name;
        EXPECT_EQ(r.ErrorText(), "Answer larger than 65536 bytes") << c.name;
    }
}

TEST_F(HttpClientTest, CancelRaisesAtTheAwaitAndEndsTheTransfer) {
    server.RespondToAll({200, "late", "text/plain", {}, 3000});
    CancellationSource cancel;
    bool canceled = false;
    // Coroutine lambdas take what they need as parameters: captures die with the lambda.
    auto waiter = [](std::string url, CancellationToken token, bool* flag) -> Task<> {
        try {
            co_await WebRequest::Get(url).SendAsync(token);
        } catch (const OperationCanceled&) {
            *flag = true;
        }
    }(server.Url() + "slow", cancel.Token(), &canceled);
    // Waits until the request has reached the server, so the cancellation hits a transfer that is
    // really under way and not one that has yet to start.
    ASSERT_TRUE(PumpUntil([&] { return server.Count() == 1; }));
    EXPECT_EQ(HttpTransport::Shared().Active(), 1);
    cancel.Cancel();
    ASSERT_TRUE(PumpUntil([&] { return waiter.IsCompleted(); }));
    EXPECT_TRUE(canceled);
    // Cancelling has to release the transfer itself, not just wake the waiter; otherwise it would
    // stay active until the late answer came.
    EXPECT_EQ(HttpTransport::Shared().Active(), 0);
}

TEST_F(HttpClientTest, ManyInFlightEachGetTheirOwnAnswer) {
    std::vector<Task<HttpResponse>> tasks;
    for (int i = 0; i < 6; ++i) {
        // The delays fall from 120 for the first request to 20 for the last, so answers come due
        // in the reverse of the starting order. Matching them to requests by arrival would mix up
        // the bodies.
        server.Respond("GET", "/n/" + std::to_string(i),
                       {200, "body" + std::to_string(i), "text/plain", {}, (6 - i) * 20});
        tasks.push_back(WebRequest::Get(server.Url() + "n/" + std::to_string(i)).SendAsync());
    }
    // SendAsync starts the transfer at once: all six count as active before anything has been
    // pumped.
    EXPECT_EQ(HttpTransport::Shared().Active(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Await(tasks[i]).body, "body" + std::to_string(i));
}

TEST_F(HttpClientTest, FrameLoopPumpsTheSharedTransport) {
    server.RespondToAll({200, "pumped", "text/plain"});
    auto task = WebRequest::Get(server.Url() + "x").SendAsync();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Uses plain frames in place of PumpUntil, so completion proves that the frame loop itself
    // drives the transport. The deadline keeps a missing hook from hanging the test, and the short
    // sleep gives the server time to answer.
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < end) {
        FrameLoop::Instance().RunFrame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result().body, "pumped");
}

TEST_F(HttpClientTest, CompletionMayStartTheNextRequest) {
    server.RespondToAll({200, "again", "text/plain"});
    // The second request is started by the coroutine that the first one's completion resumes. The
    // base address is a parameter because the lambda is a temporary, gone while the coroutine is
    // still suspended.
    auto chain = [](std::string base) -> Task<std::string> {
        HttpResponse first = co_await WebRequest::Get(base + "one").SendAsync();
        HttpResponse second = co_await WebRequest::Get(base + "two").SendAsync();
        co_return first.body + "," + second.body;
    }(server.Url());
    EXPECT_EQ(Await(chain), "again,again");
    EXPECT_EQ(server.Count(), 2u);
}

// One connection on loopback, answered only when the test says so: write() on loopback has put
// the bytes in the client's socket by the time it returns, so the next pump reads the answer.
class GatedServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back for
    // Url(). Listening starts before the thread does, so a client can connect even if accept has
    // not been reached yet.
    GatedServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 1);
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            connection_ = accept(listener_, nullptr, nullptr);
            std::string request;
            char buffer[1024];
            // The blank line that ends the request head may be split between two reads, so the
            // search covers everything gathered so far and not just the latest piece.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(connection_, buffer, sizeof buffer);
                if (n <= 0) return;
                request.append(buffer, static_cast<size_t>(n));
            }
            // Set last, so once Received() is true the connection is open and the request head has
            // been read.
            received_ = true;
        });
    }
    ~GatedServer() {
        // Shutting the listener down wakes a thread still blocked in accept when no client came;
        // the join would hang otherwise. The descriptors are closed after the join because the
        // thread uses them. joinable() is false if Answer() has already joined.
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (connection_ >= 0) close(connection_);
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/gated"; }
    bool Received() const { return received_; }
    // Call once, after Received() is true. The join makes connection_ safe to use from the test's
    // thread, and it would block if no request had come; a second call would throw because the
    // thread is no longer joinable.
    void Answer() {
        thread_.join();
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        ASSERT_EQ(write(connection_, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    }

private:
    int listener_ = -1, connection_ = -1, port_ = 0;
    // Atomic because the server's thread sets it while the test's thread polls it.
    std::atomic<bool> received_{false};
    std::thread thread_;
};

// Held, an answer that a pump reads is handed over by the next pump, as one read between pumps
// is; not held, by the pump that read it. On virtual time that keeps the frame an answer lands
// in the same when the machine is slow between starting a request and pumping.
TEST(HttpTransportHold, AnAnswerReadByAPumpWaitsForTheNextOneWhenHeld) {
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held" : "not held");
        GatedServer server;
        HttpTransport transport;
        transport.SetHoldNewAnswers(hold);
        std::string body;
        HttpRequestMessage request;
        request.uri = server.Url();
        transport.Start(request, [&](HttpResponse r) { body = r.body; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Pumping is what connects and sends the request. No answer exists yet, so these pumps
        // cannot read one early, however many it takes.
        while (!server.Received() && std::chrono::steady_clock::now() < end) {
            transport.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(server.Received());
        server.Answer();
        // The answer is already in the client's socket, so this pump reads it. Without holding,
        // the callback runs here and body is "ok"; with holding, body is still empty and the next
        // pump delivers it.
        transport.Pump();
        EXPECT_EQ(body, hold ? "" : "ok");
        transport.Pump();
        EXPECT_EQ(body, "ok");
        EXPECT_EQ(transport.Active(), 0);
    }
}

}  // namespace
}  // namespace engine
