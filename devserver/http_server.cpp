#include "http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "game_service.h"
#include "push_stream.h"

namespace kelvara::devserver {

namespace {
constexpr size_t kWorkers = 256;
constexpr int kListenQueue = 512;

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool GuidAt(const std::string& s, size_t at) {
    if (at + 36 > s.size()) return false;
    for (size_t i = 0; i < 36; ++i) {
        const char c = s[at + i];
        if (i == 8 || i == 13 || i == 18 || i == 23 ? c != '-' : !IsHex(c)) return false;
    }
    return true;
}
}  // namespace

std::string LoggedTarget(const std::string& path, const std::string& target) {
    // The GUID is the player's only identity on this interface, so it is never written out whole.
    std::string out;
    for (size_t i = 0; i < path.size();) {
        if (GuidAt(path, i)) {
            out += path.substr(i, 8) + "-...";
            i += 36;
        } else {
            out += path[i++];
        }
    }
    const size_t q = target.find('?');
    if (q != std::string::npos) {
        std::map<std::string, std::string> fields;
        ParseUrlEncoded(target.substr(q + 1), fields);
        char sep = '?';
        for (const auto& [k, v] : fields) {
            out += sep + k + "=..";
            sep = '&';
        }
    }
    return out;
}

struct HttpServer::Impl {
    GameService& service;
    LogSink log;
    httplib::Server server;
    std::thread thread;
    int listener = -1;  // the listening socket, once bound
    PushStream push;
};

HttpServer::HttpServer(GameService& service, LogSink log)
    : impl_(new Impl{service, std::move(log), {}, {}, -1, {}}) {
    impl_->server.set_socket_options([this](socket_t sock) {
        httplib::default_socket_options(sock);
        impl_->listener = sock;
    });
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        const auto started = std::chrono::steady_clock::now();
        ApiReply reply;
        ApiRequest api;
        api.method = req.method;
        api.path = req.matches[1];
        const size_t q = req.target.find('?');
        const bool queryOk = q == std::string::npos || ParseUrlEncoded(req.target.substr(q + 1), api.query);
        const bool formOk = req.body.empty() || ParseUrlEncoded(req.body, api.form);
        const std::string type = req.get_header_value("Content-Type");
        if (!queryOk || !formOk) {
            reply = {400, R"({"Error":"malformed url-encoded fields"})"};
        } else if (!req.body.empty() && type.rfind("application/x-www-form-urlencoded", 0) != 0) {
            reply = {415, R"({"Error":"the body must be application/x-www-form-urlencoded"})"};
        } else {
            reply = impl_->service.Handle(api);
            // A stored push message that names a player also waits for that player's stream.
            if (reply.status == 200 && api.method == "GET" && api.path.rfind("push/", 0) == 0)
                impl_->push.Post(api.path.substr(5));
        }
        res.status = reply.status;
        const size_t bytes = reply.body.size();
        res.body = std::move(reply.body);  // as set_content, without copying a large answer
        res.set_header("Content-Type", reply.contentType);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (impl_->log) {
            char tail[64];
            std::snprintf(tail, sizeof tail, " %d %.1f ms %zu B", reply.status, ms, bytes);
            impl_->log(req.method + " " + LoggedTarget(req.path, req.target) + tail);
        }
    };
    // The player's push stream: server-sent events, one message per event, held open until the
    // client goes or the server stops.
    impl_->server.Get(
        R"(/api/push/stream/([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}))",
        [this](const httplib::Request& req, httplib::Response& res) {
            const std::string guid = req.matches[1];
            const std::string target = LoggedTarget(req.path, req.target);
            if (impl_->log) impl_->log("GET " + target + " 200 stream");
            res.set_header("Cache-Control", "no-cache");
            auto greeted = std::make_shared<bool>(false);
            res.set_chunked_content_provider(
                "text/event-stream", [this, guid, target, greeted](size_t, httplib::DataSink& sink) {
                    if (!*greeted) {
                        *greeted = true;
                        const std::string hello = ": connected\n\n";
                        return sink.write(hello.data(), hello.size());
                    }
                    if (impl_->push.Stopping() || !sink.is_writable()) return false;
                    auto m = impl_->push.Take(guid, std::chrono::seconds(1));
                    if (!m) {
                        // A comment now and then finds a client that has gone.
                        const std::string ping = ":\n\n";
                        return !impl_->push.Stopping() && sink.write(ping.data(), ping.size());
                    }
                    const std::string event = "id: " + std::to_string(m->id) + "\ndata: " + m->data + "\n\n";
                    if (!sink.write(event.data(), event.size())) {
                        impl_->push.Return(guid, std::move(*m));
                        return false;
                    }
                    if (impl_->log)
                        impl_->log("push delivered: event " + std::to_string(m->id) + " on " + target);
                    return true;
                });
        });
    impl_->server.Get(R"(/api/(.*))", handler);
    impl_->server.Post(R"(/api/(.*))", handler);
    impl_->server.set_payload_max_length(1 << 20);
    // A worker serves one connection for as long as it is kept alive, so there are workers for
    // many clients at once, and a connection is not closed after a handful of requests (each
    // new one costs a handshake and a wait in the queue of connections).
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    impl_->server.set_keep_alive_max_count(1000);
    // Answers are written in pieces; without this, delayed acknowledgements stall each one.
    impl_->server.set_tcp_nodelay(true);
    impl_->server.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Answers of the routed handler already carry a body and were logged there.
        if (!res.body.empty()) return;
        res.set_content(R"({"Error":"no such endpoint"})", "application/json");
        if (impl_->log)
            impl_->log(req.method + " " + LoggedTarget(req.path, req.target) + " " +
                       std::to_string(res.status));
    });
}

HttpServer::~HttpServer() {
    Stop();
}

int HttpServer::Bind(const std::string& host, int port) {
    const int bound = port == 0                                ? impl_->server.bind_to_any_port(host)
                      : impl_->server.bind_to_port(host, port) ? port
                                                               : -1;
    // The library listens with a queue of five connections; a crowd of clients connecting at
    // once would overflow it and wait seconds for their handshakes to be retried.
    if (bound > 0 && impl_->listener >= 0) ::listen(impl_->listener, kListenQueue);
    return bound;
}

void HttpServer::Run() {
    impl_->server.listen_after_bind();
}

void HttpServer::Start() {
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // A stop that comes before the loop runs would be lost, so wait until it is serving.
    for (int i = 0; i < 2000 && !impl_->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpServer::Stop() {
    impl_->push.Shutdown();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace kelvara::devserver
