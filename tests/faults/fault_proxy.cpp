/*
 * A loopback HTTP proxy that passes requests on to an upstream server and spoils the answers to
 * chosen ones. One thread accepts connections, and each connection gets a thread that reads one
 * request, looks up an armed fault by method and path, sends an answer and closes. Faults either
 * make up an answer, reshape the real one, or hold or reset the connection. Threads share the
 * table of armed faults and the thread list under one mutex. A pipe that becomes readable at
 * shutdown wakes their waits, so the destructor can join them.
 */
#include "fault_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvara::faults {

const char* FaultName(Fault fault) {
    // There is no default case, so a compiler with switch warnings on can point out a fault that
    // was added without a name.
    switch (fault) {
        case Fault::Reset:
            return "Reset";
        case Fault::Status500:
            return "Status500";
        case Fault::Html:
            return "Html";
        case Fault::Empty:
            return "Empty";
        case Fault::Truncated:
            return "Truncated";
        case Fault::WrongTypes:
            return "WrongTypes";
        case Fault::Lacking:
            return "Lacking";
        case Fault::Deep:
            return "Deep";
        case Fault::Huge:
            return "Huge";
        case Fault::Delay:
            return "Delay";
        case Fault::Silent:
            return "Silent";
    }
    return "?";
}

namespace {

// The head keeps the client's spelling, because it is sent on to the upstream server.
struct Request {
    std::string method, path, head, body;  // path without the query; head up to the empty line
};

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Waits until `fd` has something for `events`; false when the proxy stops or the time runs out.
bool Wait(int fd, short events, int stopFd, int timeoutMs = -1) {
    // The second entry watches the stop pipe beside the socket. The byte written there is not read
    // by anyone, so the pipe stays readable and wakes each waiting thread, not just the first.
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    while (true) {
        int n = ::poll(fds, 2, timeoutMs);
        // A signal restarts the wait with the full timeout.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // Checked before the socket, so stopping wins even when data is ready.
        if (fds[1].revents) return false;
        // Also reached when the peer has hung up or the socket has failed; the caller's next recv
        // or send reports that.
        return true;
    }
}

bool SendAll(int fd, int stopFd, std::string_view data) {
    while (!data.empty()) {
        if (!Wait(fd, POLLOUT, stopFd)) return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole process by default.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        // send may take only part of the data, so the loop goes on with the rest.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// One request: the head up to the empty line, then as many body bytes as it announces.
std::optional<Request> ReadRequest(int fd, int stopFd) {
    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    while (true) {
        // The 4 is the empty line between head and body. With a head of 100 bytes and a length of
        // 20, reading stops at 124 bytes or more.
        if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
        // The 30 seconds apply to each wait for more data, not to the whole request.
        if (!Wait(fd, POLLIN, stopFd, 30000)) return std::nullopt;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        data.append(buffer, static_cast<size_t>(n));
        // Searches the whole buffer, since the empty line may be split over two reads. Once it is
        // found, the length is not looked up again.
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
            std::string head = Lower(data.substr(0, headEnd));
            // The leading line break ties the match to the start of a header line. With it the
            // searched text is 17 characters long, so the number follows at + 17; stoul skips the
            // blank before it. Without the header the length stays 0.
            if (size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
                length = std::stoul(head.substr(at + 17));
        }
    }
    Request r;
    r.head = data.substr(0, headEnd);
    // Bytes beyond the announced length are dropped, as the connection serves one request only.
    r.body = data.substr(headEnd + 4, length);
    // For "POST /api/x?y=1 HTTP/1.1" the blanks are at 4 and 15, so the target is the 10
    // characters between them and the path is "/api/x".
    const size_t sp1 = r.head.find(' '), sp2 = r.head.find(' ', sp1 + 1);
    r.method = r.head.substr(0, sp1);
    std::string target = r.head.substr(sp1 + 1, sp2 - sp1 - 1);
    r.path = target.substr(0, target.find('?'));
    return r;
}

// The caller owns the returned descriptor; -1 means that nobody accepted the connection.
int Connect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The request as the reference server gets it: one request per connection, no compression.
std::string Rewritten(const Request& r) {
    std::string out;
    size_t start = 0;
    bool first = true;
    while (start <= r.head.size()) {
        size_t end = r.head.find("\r\n", start);
        if (end == std::string::npos) end = r.head.size();
        std::string line = r.head.substr(start, end - start);
        std::string lower = Lower(line);
        // The first line is the request line and is kept whatever it says. The two dropped headers
        // would contradict the "Connection: close" added below or allow a compressed body, which
        // could not be parsed for reshaping.
        if (first || (!lower.starts_with("connection:") && !lower.starts_with("accept-encoding:")))
            out += line + "\r\n";
        first = false;
        start = end + 2;
    }
    // The client's Content-Length is still in the head and matches the body, which is passed on
    // unchanged.
    return out + "Connection: close\r\n\r\n" + r.body;
}

// The head is the upstream text as received, status line included, without the empty line.
struct Response {
    int status = 0;
    std::string head, body;
};

// Gives nothing when the upstream cannot be reached or sends no complete head.
std::optional<Response> Forward(int upstreamPort, const Request& r, int stopFd) {
    int fd = Connect(upstreamPort);
    if (fd < 0) return std::nullopt;
    std::string raw;
    if (SendAll(fd, stopFd, Rewritten(r))) {
        char buffer[65536];
        // Reads until the server closes, which the rewritten request asks it to do, so the
        // answer's length need not be worked out.
        while (Wait(fd, POLLIN, stopFd, 30000)) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            raw.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    const size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos) return std::nullopt;
    Response out;
    out.head = raw.substr(0, headEnd);
    out.body = raw.substr(headEnd + 4);
    // In "HTTP/1.1 200 OK" the number starts after the first blank, and atoi stops at the next
    // one.
    out.status = std::atoi(out.head.c_str() + out.head.find(' ') + 1);
    return out;
}

std::string Answer(int status, const std::string& reason, const std::string& contentType,
                   std::string_view body, bool withLength = true) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: " + contentType + "\r\nConnection: close\r\n";
    // Without a length, the client can tell the end of the body only by the connection closing.
    if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return head + "\r\n" + std::string(body);
}

// Drops the keys the client cannot do without, wherever they are.
void StripNeeded(boost::json::value& v) {
    if (auto* o = v.if_object()) {
        for (auto it = o->begin(); it != o->end();) {
            std::string key = Lower(std::string(it->key()));
            // Keys are compared in lower case, so their spelling in the answer does not matter.
            if (key == "cardstates" || key == "isloggedin") {
                // erase returns the iterator to look at next, so only the other branch advances;
                // advancing here as well would skip an element.
                it = o->erase(it);
            } else {
                StripNeeded(it->value());
                ++it;
            }
        }
    } else if (auto* a = v.if_array()) {
        for (auto& e : *a) StripNeeded(e);
    }
}

std::string Deep() {
    // A reader that calls itself for each level would need 100000 nested calls. Each copy of the
    // value is 200000 bytes, and five copies make the answer about a megabyte.
    constexpr size_t kLevels = 100000;
    const std::string d = std::string(kLevels, '[') + std::string(kLevels, ']');
    // Under a key the readers skip, then under the keys they read.
    return "{\"Nested\":" + d + ",\"IsLoggedIn\":" + d + ",\"Item1\":" + d + ",\"Item2\":" + d +
           ",\"CardStates\":" + d + "}";
}

}  // namespace

// The descriptors, ports and base path are set before the accepting thread starts and are only
// read while threads run, so they need no lock. The mutex guards `connections` and `armed`.
struct FaultProxy::Impl {
    int listenFd = -1;
    int port = 0;
    // Read end first, write end second.
    int stopPipe[2] = {-1, -1};
    int upstreamPort = 0;
    std::string basePath;
    std::thread acceptor;
    std::mutex mutex;
    // Finished threads stay here too, until the destructor joins them.
    std::vector<std::thread> connections;
    struct Armed {
        Fault fault;
        // Requests still to be spoiled; at 0 the entry remains but requests pass through.
        int left;
    };
    // The key is the method and the path without its query, both compared exactly.
    std::map<std::pair<std::string, std::string>, Armed> armed;
    // Counts requests that met a fault, not those passed through. Atomic, so it can be read
    // without the mutex.
    std::atomic<int> served{0};

    // Finding a fault also uses it up, and the lock makes both one step: two requests arriving
    // together cannot both take the last one.
    std::optional<Fault> Take(const Request& r) {
        std::lock_guard lock(mutex);
        auto it = armed.find({r.method, r.path});
        if (it == armed.end() || it->second.left <= 0) return std::nullopt;
        --it->second.left;
        ++served;
        return it->second.fault;
    }

    // Owns the descriptor and closes it on both ways out, so each connection carries a single
    // request.
    void Serve(int fd) {
        const int stop = stopPipe[0];
        auto request = ReadRequest(fd, stop);
        if (!request) {
            ::close(fd);
            return;
        }
        std::optional<Fault> fault = Take(*request);
        // When the upstream gives no usable answer nothing is sent, and the client just sees the
        // connection close.
        auto forwardAs = [&](const std::function<std::string(const Response&)>& shape) {
            auto response = Forward(upstreamPort, *request, stop);
            if (response) SendAll(fd, stop, shape(*response));
        };
        // The head goes back as it came, so it still fits the body.
        auto plain = [](const Response& r) { return r.head + "\r\n\r\n" + r.body; };
        if (!fault) {
            forwardAs(plain);
        } else {
            switch (*fault) {
                case Fault::Reset: {
                    // Lingering switched on with a time of 0 makes the close below send a reset
                    // instead of an orderly end.
                    linger hard{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                    break;
                }
                case Fault::Status500:
                    SendAll(fd, stop,
                            Answer(500, "Internal Server Error", "application/json",
                                   R"({"error":"database is locked"})"));
                    break;
                case Fault::Html:
                    SendAll(fd, stop,
                            Answer(200, "OK", "text/html",
                                   "<!DOCTYPE html><html><head><title>Sign in</title></head>"
                                   "<body><h1>Welcome to the guest network</h1></body></html>"));
                    break;
                case Fault::Empty:
                    SendAll(fd, stop, Answer(200, "OK", "application/json", ""));
                    break;
                case Fault::Truncated:
                    forwardAs([](const Response& r) {
                        // The length of the whole answer is announced; half of it comes.
                        std::string whole = Answer(r.status, "OK", "application/json", r.body);
                        // For a body of 100 bytes this cuts 51 and lets 49 through. The extra 1
                        // makes even a one-byte body fall short.
                        return whole.substr(0, whole.size() - r.body.size() / 2 - 1);
                    });
                    break;
                case Fault::WrongTypes:
                    // Well-formed JSON whose values have other types than their keys call for, so
                    // parsing succeeds and the trouble comes when the fields are read.
                    SendAll(
                        fd, stop,
                        Answer(200, "OK", "application/json",
                               R"({"IsLoggedIn":"yes","Item1":{"status":"fine"},"Item2":{"Version":"four"},)"
                               R"("CardStates":{"Id":1},"TeamStates":"all","quests":7,"missions":false})"));
                    break;
                case Fault::Lacking:
                    forwardAs([](const Response& r) {
                        boost::system::error_code ec;
                        boost::json::value v = boost::json::parse(r.body, ec);
                        // A body that is not JSON cannot be stripped and is passed on as it is.
                        if (ec) return Answer(r.status, "OK", "application/json", r.body);
                        StripNeeded(v);
                        return Answer(r.status, "OK", "application/json", boost::json::serialize(v));
                    });
                    break;
                case Fault::Deep:
                    SendAll(fd, stop, Answer(200, "OK", "application/json", Deep()));
                    break;
                case Fault::Huge: {
                    // Sent without a length, so the client cannot tell from the head how much is
                    // coming.
                    std::string head = Answer(200, "OK", "application/json", "", false);
                    // Leaves the padding string open; the chunks below fill it.
                    if (!SendAll(fd, stop, head + R"({"IsLoggedIn":true,"CardStates":[],"Padding":")")) break;
                    const std::string chunk(1 << 16, 'x');
                    size_t sent = 0;
                    while (sent < kHugeBytes && SendAll(fd, stop, chunk)) sent += chunk.size();
                    // Closes the string and the object only after the full amount, so a client
                    // that reads it all gets valid JSON. The loop above ends early when the client
                    // hangs up.
                    if (sent >= kHugeBytes) SendAll(fd, stop, "\"}");
                    break;
                }
                case Fault::Delay:
                case Fault::Silent: {
                    // Held until the client gives up (its end of the stream arrives), the
                    // delay is over or the proxy stops.
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    bool dropped = false;
                    while (!dropped &&
                           (*fault == Fault::Silent || std::chrono::steady_clock::now() < until)) {
                        pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
                        // Wakes every 200 ms at the latest, so the deadline is noticed even when
                        // nothing happens on the sockets.
                        if (::poll(fds, 2, 200) < 0 && errno != EINTR) break;
                        char byte;
                        // Reading 0 bytes or an error means the client has gone; a stray byte is
                        // swallowed and the wait goes on.
                        dropped = fds[1].revents || (fds[0].revents && ::recv(fd, &byte, 1, 0) <= 0);
                    }
                    // Only the delay ends with the real answer, fetched once the 60 seconds are
                    // over; a silent connection closes without one.
                    if (!dropped && *fault == Fault::Delay) forwardAs(plain);
                    break;
                }
            }
        }
        ::close(fd);
    }

    void Accept() {
        while (true) {
            // The way out of the loop: the stop pipe makes the wait fail.
            if (!Wait(listenFd, POLLIN, stopPipe[0])) return;
            int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // The new thread needs the same mutex in Take, so it may wait there until it has been
            // added to the list.
            std::lock_guard lock(mutex);
            connections.emplace_back([this, fd] { Serve(fd); });
        }
    }
};

FaultProxy::FaultProxy(const std::string& upstreamBaseUrl) : impl_(std::make_unique<Impl>()) {
    // "http://127.0.0.1:PORT/api/"
    const std::string prefix = "http://127.0.0.1:";
    // rfind with position 0 looks only at the start, so this is a test for the prefix.
    if (upstreamBaseUrl.rfind(prefix, 0) != 0) throw std::invalid_argument("upstream must be on 127.0.0.1");
    size_t slash = upstreamBaseUrl.find('/', prefix.size());
    // With no slash the count is huge and substr simply runs to the end. For a URL ending in
    // ":8080/api/" the port is 8080 and the base path "/api/".
    impl_->upstreamPort = std::stoi(upstreamBaseUrl.substr(prefix.size(), slash - prefix.size()));
    impl_->basePath = slash == std::string::npos ? "/" : upstreamBaseUrl.substr(slash);

    if (::pipe2(impl_->stopPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = 0;  // the system picks a free port; we keep it for as long as we listen
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is known only after bind, so getsockname reads it back into addr.
    if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(impl_->listenFd, 64) != 0 ||
        ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot listen on loopback");
    impl_->port = ntohs(addr.sin_port);
    // Started last, because the thread uses the pipe and the listening socket from its first step.
    impl_->acceptor = std::thread([this] { impl_->Accept(); });
}

// The order matters: wake the threads, join the acceptor so that no connection can be added, join
// the connections, and close the descriptors only when no thread uses them any more.
FaultProxy::~FaultProxy() {
    char one = 1;
    (void)!::write(impl_->stopPipe[1], &one, 1);
    impl_->acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(impl_->mutex);
        // The list is moved out so that the joins run without the lock. A connection still on its
        // way into Take needs the mutex, and joining it while holding that would wait for ever.
        connections.swap(impl_->connections);
    }
    for (auto& t : connections) t.join();
    ::close(impl_->listenFd);
    ::close(impl_->stopPipe[0]);
    ::close(impl_->stopPipe[1]);
}

std::string FaultProxy::BaseUrl() const {
    // Keeps the upstream's base path, so a client can be pointed here without other changes.
    return "http://127.0.0.1:" + std::to_string(impl_->port) + impl_->basePath;
}

// The path is the full one the client requests, base path included. Arming the same pair again
// replaces the fault and the remaining count, and 0 times switches it off.
void FaultProxy::Arm(const std::string& method, const std::string& path, Fault fault, int times) {
    std::lock_guard lock(impl_->mutex);
    impl_->armed[{method, path}] = {fault, times};
}

int FaultProxy::Served() const {
    return impl_->served.load();
}

}  // namespace kelvara::faults
