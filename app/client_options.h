#pragma once
// The client's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvara::app {

struct ClientOptions {
    bool headless = false;
    std::string dataDir;              // persistent folder; empty: the platform default
    std::string resources;            // resource root; empty: next to the executable
    std::string serverUrl;            // game server base URL override
    std::string storageUrl;           // object store endpoint override
    std::optional<double> quitAfter;  // seconds of engine time
    std::string logFile;
    std::string systemLanguage;  // e.g. "de-DE"; empty: the device's
    std::string script;          // input script to run
    std::string screenshotDir;
    std::string signalDir;        // where input-script signals wait; empty: screenshotDir
    double fixedDt = 1.0 / 60.0;  // seconds per frame when headless
    std::string cameraImage;      // image file the camera backend plays
    std::optional<std::uint32_t> seed;  // of the chances players see; headless runs fix one
    bool stats = false;           // log frame time per phase and frames drawn
    std::string renderer = "auto";  // "auto", "software" or "accelerated"
};

struct ParseOutcome {
    std::optional<ClientOptions> options;  // empty when the program should exit
    int exitCode = 0;                      // 0 after --help, 2 for a bad command line
    std::string message;                   // help text or the error, for the caller to print
};

ParseOutcome ParseClientOptions(const std::vector<std::string>& args);  // args without argv[0]

}  // namespace kelvara::app
