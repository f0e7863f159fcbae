#include "s3_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace kelvara::testing {
namespace {

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

struct StartedPeer {
    pid_t pid = -1;
    std::filesystem::path dir;
    std::string url;

    StartedPeer() {
        const int port = FreePort();
        dir = std::filesystem::temp_directory_path() / ("kelvara_s3_" + std::to_string(::getpid()));
        const std::string script = std::string(KELVARA_SOURCE_DIR) + "/tools/s3/start.sh";
        const std::string portText = std::to_string(port);
        pid = ::fork();
        if (pid == 0) {
            const std::string log = dir.string() + ".log";
            if (FILE* f = std::freopen(log.c_str(), "w", stdout)) (void)f;
            ::dup2(STDOUT_FILENO, STDERR_FILENO);
            ::execl(script.c_str(), script.c_str(), portText.c_str(), dir.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 200 && pid > 0; ++i) {
            if (Accepts(port)) {
                url = "http://127.0.0.1:" + portText;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~StartedPeer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::remove(dir.string() + ".log", ec);
    }
};

}  // namespace

const std::string& S3Url() {
    static const std::string fromEnv = [] {
        const char* v = std::getenv("KELVARA_TEST_S3_URL");
        return std::string(v ? v : "");
    }();
    if (!fromEnv.empty()) return fromEnv;
    static StartedPeer peer;
    return peer.url;
}

}  // namespace kelvara::testing
