/*
 * Gives the object storage tests one store address per process. S3Url settles the source once;
 * without a given address it builds StartedPeer, whose constructor forks the start script with its
 * output sent to a log and polls that log until ReportedPort finds a port. The destructor stops
 * the process and removes its files.
 */
#include "s3_peer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace kelvara::testing {
namespace {

// The port the store reports in its log once it listens ("... listening on 127.0.0.1:PORT"):
// it binds port 0 itself, so no other process can take the port in between.
int ReportedPort(const std::string& log) {
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = "listening on 127.0.0.1:";
    const size_t at = text.find(mark);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + mark.size());
}

struct StartedPeer {
    pid_t pid = -1;
    std::filesystem::path dir;
    std::string url;

    StartedPeer() {
        dir = std::filesystem::temp_directory_path() / ("kelvara_s3_" + std::to_string(::getpid()));
        const std::string script = std::string(KELVARA_SOURCE_DIR) + "/tools/s3/start.sh";
        const std::string log = dir.string() + ".log";
        pid = ::fork();
        if (pid == 0) {
            if (FILE* f = std::freopen(log.c_str(), "w", stdout)) (void)f;
            ::dup2(STDOUT_FILENO, STDERR_FILENO);
            ::execl(script.c_str(), script.c_str(), "0", dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up to 400 polls 50 ms apart, about 20 s. A failed fork (-1) skips the loop; url then
        // stays empty, as it does after a time-out.
        for (int i = 0; i < 400 && pid > 0; ++i) {
            if (const int port = ReportedPort(log); port > 0) {
                url = "http://127.0.0.1:" + std::to_string(port);
                return;
            }
            // waitpid has reaped the process at this point, so pid must be cleared: the destructor
            // would otherwise signal a number the system may have given to another process.
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;  // it ended without listening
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
