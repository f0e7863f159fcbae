/*
 * Turns the transport's completion callbacks into awaitable tasks and builds the simple requests.
 * A WebRequest gathers method, headers and body through its factories and chained setters; sending
 * hands a copy of that message to SendHttpAsync, which starts a transfer and settles the task from
 * the transport's completion. Connection and HTTP failures arrive as ordinary results;
 * cancellation ends the task without one.
 */
#include "engine/http/http_client.h"

namespace engine {

void EnsureSuccess(const HttpResponse& response) {
    if (!response.ok()) throw HttpRequestError(response);
}

Task<HttpResponse> SendHttpAsync(HttpTransport& transport, HttpRequestMessage message, HttpTimeouts timeouts,
                                 CancellationToken token) {
    if (token.IsCancellationRequested())
        return Task<HttpResponse>::FromError(std::make_exception_ptr(OperationCanceled()));
    TaskCompletionSource<HttpResponse> source;
    // The registration id lives beside the completion so the token forgets the transfer once done.
    auto registration = std::make_shared<int>(0);
    auto id = transport.Start(
        std::move(message),
        [source, token, registration](HttpResponse response) mutable {
            // Stays 0 when the token cannot be canceled. The id is filled in after Start returns,
            // which is early enough because completions run only from a later Pump.
            if (*registration) token.Unregister(*registration);
            if (response.kind == HttpResultKind::Canceled)
                source.TrySetCanceled();
            else
                source.TrySetResult(std::move(response));
        },
        timeouts);
    if (token.CanBeCanceled()) {
        // The raw pointer means the transport must outlive the registration. Cancel only queues
        // the outcome, so the task settles at the next Pump.
        HttpTransport* t = &transport;
        *registration = token.Register([t, id] { t->Cancel(id); });
    }
    return source.GetTask();
}

WebRequest WebRequest::Get(std::string uri) {
    WebRequest r;
    r.message_.method = "GET";
    r.message_.uri = std::move(uri);
    return r;
}

WebRequest WebRequest::Post(std::string uri, const WWWForm& form) {
    WebRequest r;
    r.message_.method = "POST";
    r.message_.uri = std::move(uri);
    r.message_.headers.emplace_back("Content-Type", std::string(WWWForm::kContentType));
    r.message_.body = form.Encode();
    return r;
}

WebRequest WebRequest::GetText(std::string uri) {
    WebRequest r = Get(std::move(uri));
    r.message_.headers.emplace_back("Accept", "text/plain, */*");
    return r;
}

WebRequest& WebRequest::SetHeader(std::string name, std::string value) {
    message_.headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

WebRequest& WebRequest::SetTimeouts(const HttpTimeouts& timeouts) {
    timeouts_ = timeouts;
    return *this;
}

Task<HttpResponse> WebRequest::SendAsync(CancellationToken token, HttpTransport& transport) const {
    // The message is copied, so one WebRequest can be sent repeatedly.
    return SendHttpAsync(transport, message_, timeouts_ ? *timeouts_ : transport.DefaultTimeouts(), token);
}

}  // namespace engine
