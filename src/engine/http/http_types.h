#pragma once
// Plain request and response messages shared by WebRequest, HttpClient and the transport.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestMessage {
    std::string method = "GET";
    std::string uri;  // absolute
    HttpHeaders headers;
    std::string body;  // bytes, sent as they are
};

// How a transfer ended. Connection failures and HTTP error statuses are different things to
// callers (one means "no server", the other "the server said no"), so they stay apart.
enum class HttpResultKind {
    Ok,               // a response with a status below 400
    ConnectionError,  // no response: refused, resolve failure, timeout, reset
    HttpError,        // a response with a status of 400 or more; the body is kept
    Canceled,         // stopped by the caller before it finished
};

// The body keeps the JSON reader's padding in spare capacity, as received and through copies
// (awaiting a request hands the caller a copy), so an answer is decoded where it lies.
struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(const HttpResponse& other);
    HttpResponse& operator=(const HttpResponse& other);
    HttpResponse(HttpResponse&&) noexcept = default;
    HttpResponse& operator=(HttpResponse&&) noexcept = default;

    HttpResultKind kind = HttpResultKind::ConnectionError;
    long status = 0;  // 0 when no response came
    HttpHeaders headers;
    std::string body;
    std::string reason;  // status line reason phrase, e.g. "Internal Server Error"
    std::string error;   // transport message for connection errors

    bool ok() const { return kind == HttpResultKind::Ok; }
    // First header of that name, compared ignoring letter case; empty when absent.
    std::string_view Header(std::string_view name) const;
    // One line for logs: "HTTP/1.1 500 Internal Server Error"-like status text or the transport error.
    std::string ErrorText() const;
};

// The limits of one transfer. A server that never answers, or answers without end, must not
// hold a request (and the screen waiting for it) for ever: both end as a connection error.
struct HttpTimeouts {
    double connectSeconds = 10.0;            // 0: the library's default
    double totalSeconds = 30.0;              // 0: no limit on the whole transfer
    std::size_t maxAnswerBytes = 16u << 20;  // body as received (decoded); 0: no cap
};

}  // namespace engine
