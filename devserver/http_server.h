#pragma once
// The HTTP front end of the reference server: serves "/api/..." on a socket and hands each
// request to the game service. The only place that includes the HTTP library's header.
#include <functional>
#include <memory>
#include <string>

namespace kelvara::devserver {

class GameService;

class HttpServer {
public:
    using LogSink = std::function<void(const std::string& line)>;
    HttpServer(GameService& service, LogSink log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds the listening socket; port 0 picks a free one. Returns the bound port, -1 on failure.
    int Bind(const std::string& host, int port);
    void Run();    // serves until Stop
    void Start();  // serves on a background thread
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The request line as it is logged: GUIDs shortened, query values left out.
std::string LoggedTarget(const std::string& path, const std::string& target);

}  // namespace kelvara::devserver
