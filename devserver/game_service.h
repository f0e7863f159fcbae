#pragma once
// The game rules of the reference server behind its HTTP interface. Requests arrive here
// already split into method, path below "api/", query and form fields, so the rules can be
// driven without a socket; the HTTP front end only moves bytes.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "content_pack.h"

namespace kelvara::devserver {

class Database;

struct ApiRequest {
    std::string method;                       // "GET" or "POST"
    std::string path;                         // below "api/", percent-decoded, e.g. "gamestate/<guid>"
    std::map<std::string, std::string> query;  // decoded query fields
    std::map<std::string, std::string> form;   // decoded form fields of a url-encoded body
};

struct ApiReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

// Splits "a=1&b=x%20y" into decoded fields; false when an escape is malformed.
bool ParseUrlEncoded(const std::string& text, std::map<std::string, std::string>& out);

class GameService {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    struct Options {
        std::string databasePath;
        std::string appVersion = "0.1.0";  // answer of "version"
        int timelinePageSize = 10;
        Clock clock;  // wall clock; the system clock when empty
    };

    GameService(ContentPack content, Options options);
    ~GameService();

    // Thread-safe: requests that only read run side by side, each on a reading connection
    // and one snapshot; changes are applied one at a time, each in its own transaction.
    ApiReply Handle(const ApiRequest& request);

    const ContentPack& Content() const { return content_; }

private:
    struct Impl;
    struct Shared;
    ContentPack content_;
    Options options_;
    std::unique_ptr<Shared> shared_;
};

}  // namespace kelvara::devserver
