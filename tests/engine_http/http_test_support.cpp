/*
 * Runs an in-process HTTP server on its own thread so tests can check what a client sent and
 * choose what it gets back. A request is parsed, matched to a route, the fallback or a 404,
 * recorded, and only then answered. Handlers run on the server's threads while the test calls the
 * accessors, so one mutex guards the records, the answers and the stop flag. An answer must be
 * registered before its request arrives to have an effect on it. The free functions give a port
 * for refused connections and drive the transport and scheduler from the calling thread.
 */
#include "http_test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"

namespace kelvara::testing {

// Names are compared without regard to case and the first match wins. A missing header gives an
// empty string, the same as a header sent without a value.
std::string RecordedRequest::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    return {};
}

struct RecordingServer::Impl {
    httplib::Server server;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::vector<RecordedRequest> requests;
    std::map<std::pair<std::string, std::string>, CannedResponse> routes;
    std::optional<CannedResponse> fallback;
};

RecordingServer::RecordingServer() : impl_(std::make_unique<Impl>()) {
    Impl* impl = impl_.get();
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        size_t q = req.target.find('?');
        // Without a "?" q is npos and substr takes the whole target. "/a?b=1" splits into "/a" and
        // "b=1".
        r.path = req.target.substr(0, q);
        r.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
        r.body = req.body;
        r.queryParameters = engine::ParseFormEncoded(r.query);
        // Matching only the start accepts a value with a suffix such as "; charset=utf-8". The
        // lookup needs the headers copied above.
        if (r.Header("Content-Type").starts_with("application/x-www-form-urlencoded"))
            r.form = engine::ParseFormEncoded(r.body);
        CannedResponse answer{404, "not found", "text/plain", {}, 0};
        {
            std::unique_lock lock(impl->mutex);
            auto it = impl->routes.find({r.method, r.path});
            if (it != impl->routes.end())
                answer = it->second;
            else if (impl->fallback)
                answer = *impl->fallback;
            // Recorded before any delay, so a test can see a request whose answer is still
            // pending. The move empties r, so the route lookup has to come first.
            impl->requests.push_back(std::move(r));
            // wait_for releases the mutex while it sleeps, so other handlers and the accessors go
            // on. The predicate covers a stop flagged before the wait began.
            if (answer.delayMs > 0)
                impl->stopped.wait_for(lock, std::chrono::milliseconds(answer.delayMs),
                                       [impl] { return impl->stopping; });
        }
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers) res.set_header(k, v);
        res.set_content(answer.body, answer.contentType);
    };
    // Method handlers (not pre-routing) so the body has been read when we record.
    impl->server.Get(".*", handler);
    impl->server.Post(".*", handler);
    impl->server.Put(".*", handler);
    impl->server.Delete(".*", handler);
    impl->server.Patch(".*", handler);
    // One request per connection: a kept-alive connection would hold the server's stop.
    impl->server.set_keep_alive_max_count(1);
    // Binding before the thread starts means the port is known, and Url() usable, once the
    // constructor returns.
    port_ = impl->server.bind_to_any_port("127.0.0.1");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so the destructor could wait forever.
    while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingServer::~RecordingServer() {
    {
        // Delayed handlers must be woken before the join, or it would wait out their delays.
        // Joining comes last because handlers still use Impl.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string RecordingServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void RecordingServer::Respond(const std::string& method, const std::string& path, CannedResponse response) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[{method, path}] = std::move(response);
}

void RecordingServer::RespondToAll(CannedResponse response) {
    std::lock_guard lock(impl_->mutex);
    impl_->fallback = std::move(response);
}

// Returns a copy made under the lock, so the caller can walk it while further requests arrive.
std::vector<RecordedRequest> RecordingServer::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

RecordedRequest RecordingServer::Last() const {
    std::lock_guard lock(impl_->mutex);
    // EXPECT lets the function go on and return an empty record, since ASSERT cannot be used where
    // a value is returned.
    EXPECT_FALSE(impl_->requests.empty()) << "the server received no request";
    return impl_->requests.empty() ? RecordedRequest{} : impl_->requests.back();
}

size_t RecordingServer::Count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests.size();
}

void RecordingServer::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->requests.clear();
}

int UnusedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the system pick a free port, which getsockname then reads back.
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    close(fd);  // bound but never listened on, then closed: nothing answers there
    return port;
}

// The condition is tested before the deadline, so one that already holds succeeds even with a zero
// limit.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::HttpTransport::Shared().Pump();
        engine::Scheduler::Instance().Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kelvara::testing
