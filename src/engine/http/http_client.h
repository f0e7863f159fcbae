#pragma once
// Awaitable HTTP on the shared transport: HttpClient sends request messages (any method,
// headers, byte body); WebRequest covers the game's simple cases (GET, form POST, text GET).
// Awaiting never throws for connection or HTTP failures: the response's kind tells them apart.
// A cancelled request raises engine::OperationCanceled at the await point.
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/async/task.h"
#include "engine/http/http_transport.h"
#include "engine/http/http_types.h"
#include "engine/http/url.h"

namespace engine {

// For callers that prefer an exception: HttpResponse -> error with ErrorText().
class HttpRequestError : public std::runtime_error {
public:
    explicit HttpRequestError(const HttpResponse& response)
        : std::runtime_error(response.ErrorText()), kind(response.kind), status(response.status) {}
    HttpResultKind kind;
    long status;
};
// Throws HttpRequestError unless the response is Ok.
void EnsureSuccess(const HttpResponse& response);

// Sends one message on the transport and completes with its response.
Task<HttpResponse> SendHttpAsync(HttpTransport& transport, HttpRequestMessage message, HttpTimeouts timeouts,
                                 CancellationToken token = {});

class HttpClient {
public:
    explicit HttpClient(HttpTransport& transport = HttpTransport::Shared()) : transport_(&transport) {}

    Task<HttpResponse> SendAsync(HttpRequestMessage message, CancellationToken token = {}) const {
        return SendHttpAsync(*transport_, std::move(message), Timeouts(), token);
    }
    void SetTimeouts(const HttpTimeouts& timeouts) { timeouts_ = timeouts; }
    // Its own, else the transport's defaults as they are at the time of sending (a client made
    // before the configuration was applied still follows it).
    const HttpTimeouts& Timeouts() const { return timeouts_ ? *timeouts_ : transport_->DefaultTimeouts(); }

private:
    HttpTransport* transport_;
    std::optional<HttpTimeouts> timeouts_;
};

class WebRequest {
public:
    static WebRequest Get(std::string uri);
    // Body: the fields form encoded in the order they were added.
    static WebRequest Post(std::string uri, const WWWForm& form);
    // A GET that asks for plain text (localized strings, push, version).
    static WebRequest GetText(std::string uri);

    WebRequest& SetHeader(std::string name, std::string value);
    WebRequest& SetTimeouts(const HttpTimeouts& timeouts);
    const HttpRequestMessage& Message() const { return message_; }

    Task<HttpResponse> SendAsync(CancellationToken token = {},
                                 HttpTransport& transport = HttpTransport::Shared()) const;

private:
    HttpRequestMessage message_;
    std::optional<HttpTimeouts> timeouts_;
};

}  // namespace engine
