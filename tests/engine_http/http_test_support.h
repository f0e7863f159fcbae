#pragma once
// Test support for HTTP code: an in-process server on loopback that records every request
// and answers with canned responses, and a helper that runs the frame's pumps until a task ends.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/http/http_types.h"
#include "engine/http/url.h"

namespace kelvara::testing {

struct RecordedRequest {
    std::string method;
    std::string target;  // raw, as sent: path and query still percent-encoded
    std::string path;    // raw path without the query
    std::string query;   // raw query without "?"
    engine::HttpHeaders headers;
    std::string body;
    engine::QueryParameters queryParameters;  // decoded, in order
    engine::QueryParameters form;             // decoded form fields, in order

    std::string Header(const std::string& name) const;
};

struct CannedResponse {
    CannedResponse(int status_ = 200, std::string body_ = {},
                   std::string contentType_ = "application/json; charset=utf-8",
                   engine::HttpHeaders headers_ = {}, int delayMs_ = 0)
        : status(status_),
          body(std::move(body_)),
          contentType(std::move(contentType_)),
          headers(std::move(headers_)),
          delayMs(delayMs_) {}
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    engine::HttpHeaders headers;
    int delayMs = 0;  // answer this much later (interrupted when the server stops)
};

class RecordingServer {
public:
    RecordingServer();  // listens on 127.0.0.1, a free port
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const;  // "http://127.0.0.1:PORT/"

    // Answer for requests with this method and raw path (query ignored). Unmatched: 404.
    void Respond(const std::string& method, const std::string& path, CannedResponse response);
    // Answer for everything not matched by Respond.
    void RespondToAll(CannedResponse response);

    std::vector<RecordedRequest> Requests() const;
    RecordedRequest Last() const;  // fails the test when there is none
    size_t Count() const;
    void Clear();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// A loopback port where nothing listens (connections are refused).
int UnusedPort();

// Pumps the shared HTTP transport and the task scheduler until done() or the time runs out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace kelvara::testing
