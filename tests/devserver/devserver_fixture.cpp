/*
 * Runs a GameService and an HttpServer inside the test process and talks to them over a loopback
 * socket. SetUp makes a randomly named directory under the system's temporary one and calls
 * Restart, which builds the service on a database file there, then the server on that service. Get
 * and PostRaw open a new client per request and read port_ each time, so they follow a restart to
 * its new port.
 */
#include "devserver_fixture.h"

#include <cstdio>
#include <random>

#include <httplib.h>

namespace kelvara::devserver::testing {

std::string DemoContentPath() { return KELVARA_DEMO_CONTENT; }

void DevServerTest::SetUp() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("kelvara-devserver-test-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    Restart();
}

void DevServerTest::Restart() {
    // The server is built on a reference to the service, so it has to go first.
    server_.reset();
    service_.reset();
    GameService::Options options;
    options.databasePath = (dir_ / "devserver.db").string();
    // Reads now_ at each call, so a test can move the time without a restart.
    options.clock = [this] { return now_; };
    service_ = std::make_unique<GameService>(LoadContentPack(DemoContentPath()), options);
    server_ = std::make_unique<HttpServer>(*service_, nullptr);
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    server_->Start();
}

void DevServerTest::TearDown() {
    server_.reset();
    service_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Answer DevServerTest::Get(const std::string& pathAndQuery) {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Get(("/api/" + pathAndQuery).c_str());
    return res ? Answer{res->status, res->body} : Answer{};
}

Answer DevServerTest::Post(const std::string& path, const std::map<std::string, std::string>& form) {
    std::string body;
    for (const auto& [k, v] : form) body += (body.empty() ? "" : "&") + Encode(k) + "=" + Encode(v);
    return PostRaw(path, body, "application/x-www-form-urlencoded");
}

Answer DevServerTest::PostRaw(const std::string& path, const std::string& body, const std::string& contentType) {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Post(("/api/" + path).c_str(), body, contentType.c_str());
    return res ? Answer{res->status, res->body} : Answer{};
}

std::string DevServerTest::Guid(int n) {
    char buf[40];
    // Guid(1) gives 00000001-1111-4222-8333-000000001eef, 36 characters plus the terminator.
    std::snprintf(buf, sizeof buf, "%08x-1111-4222-8333-%012x", n, n * 7919);
    return buf;
}

std::string DevServerTest::Encode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first: a comma, 0x2C, becomes %2C.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace kelvara::devserver::testing
