#pragma once
// A reference server in the test's own process, on a free loopback port, with the demo
// content, a fresh database and a clock the test moves. Requests go over real HTTP.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "content_pack.h"
#include "game_service.h"
#include "http_server.h"

namespace kelvara::devserver::testing {

struct Answer {
    int status = 0;  // 0 when no answer came
    std::string body;
};

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the server on the same database file (a new process would do the same).
    void Restart();

    Answer Get(const std::string& pathAndQuery);
    Answer Post(const std::string& path, const std::map<std::string, std::string>& form);
    Answer PostRaw(const std::string& path, const std::string& body, const std::string& contentType);

    static std::string Guid(int n);  // a well-formed GUID per number
    static std::string Encode(const std::string& value);

    std::chrono::system_clock::time_point now_ = std::chrono::system_clock::from_time_t(1767261600);  // 2026-01-01 10:00 UTC
    std::filesystem::path dir_;
    std::unique_ptr<GameService> service_;
    std::unique_ptr<HttpServer> server_;
    int port_ = 0;
};

std::string DemoContentPath();

}  // namespace kelvara::devserver::testing
