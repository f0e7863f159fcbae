// kelvara-devserver: the reference game server on loopback, with the demo content.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

#include <CLI/CLI.hpp>

#include "content_pack.h"
#include "demo_images.h"
#include "game_service.h"
#include "http_server.h"
#include "storage_seed.h"

#ifndef KELVARA_DEVSERVER_CONTENT
#define KELVARA_DEVSERVER_CONTENT "devserver/content/demo.json"
#endif
#ifndef KELVARA_VERSION
#define KELVARA_VERSION "0.1.0"
#endif

namespace {

using namespace kelvara::devserver;

// Log is also handed to the seeding step and the HTTP server. The lock covers just the write, so
// overlapping calls cannot mix their lines.
std::mutex logMutex;
void Log(const std::string& line) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills the caller's own tm, so the conversion needs no lock. The UTC stamp takes 20
    // characters plus the terminator, within the 32 bytes.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::lock_guard lock(logMutex);
    std::cerr << stamp << ' ' << line << '\n';
}

// The persistent folder of the project: $KELVARA_DATA_DIR, else $XDG_DATA_HOME/kelvara,
// else ~/.local/share/kelvara.
std::filesystem::path DataFolder() {
    // An empty variable counts as unset, so the search moves on to the next place.
    if (const char* d = std::getenv("KELVARA_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "kelvara";
    const char* home = std::getenv("HOME");
    // Without HOME the path starts at the working directory: ./.local/share/kelvara.
    return std::filesystem::path(home ? home : ".") / ".local/share/kelvara";
}

std::string DefaultContent(const char* argv0) {
    // Next to the executable first (an installed copy), then the source tree it was built from.
    std::error_code ec;
    // argv0 is made absolute against the working directory: /opt/k/kelvara-devserver looks for
    // /opt/k/devserver-content/demo.json. An error or a missing file falls through to the built-in
    // path.
    auto beside = std::filesystem::absolute(argv0, ec).parent_path() / "devserver-content" / "demo.json";
    if (!ec && std::filesystem::exists(beside)) return beside.string();
    return KELVARA_DEVSERVER_CONTENT;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool WritePortFile(const std::string& path, int port) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << '\n';
        // A stream that failed to open is already in a failed state, so this one check covers
        // opening, writing and flushing.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    // The inner block has closed the file by now. The temporary lies in the same folder, so the
    // rename stays within one file system and replaces an older port file in one step.
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// Set once Bind has succeeded and cleared after Run; the handler does nothing while it is null.
HttpServer* running = nullptr;
extern "C" void OnSignal(int) {
    if (running) running->Stop();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kelvara-devserver: the reference game server with the demo challenge"};
    std::string host = "127.0.0.1";
    int port = 63841;
    std::string dbPath = (DataFolder() / "devserver.db").string();
    std::string contentPath = DefaultContent(argv[0]);
    StorageTarget storage;
    // The two keys have no option of their own, only these variables. Left unset they are empty,
    // which SeedObjectStore rejects with an exception.
    storage.accessKey = Env("KELVARA_S3_ACCESS_KEY");
    storage.secretKey = Env("KELVARA_S3_SECRET_KEY");
    std::string portFile;
    bool listCodes = false, noSeed = false;
    app.add_option("--port", port, "port to listen on (0 picks a free one)")->capture_default_str();
    app.add_option("--port-file", portFile,
                   "write the port it listens on into this file once it accepts requests");
    app.add_option("--host", host, "address to listen on")->capture_default_str();
    app.add_option("--db", dbPath, "SQLite database file (created when missing)")->capture_default_str();
    app.add_option("--content", contentPath, "content pack (JSON)")->capture_default_str();
    app.add_option("--storage-url", storage.url, "object store to seed with the demo images, e.g. http://127.0.0.1:4569");
    app.add_option("--storage-bucket", storage.bucket, "bucket of the object store")->capture_default_str();
    app.add_option("--storage-region", storage.region, "signing region of the object store")->capture_default_str();
    std::string appVersion = KELVARA_VERSION;
    app.add_option("--app-version", appVersion, "the version the version endpoint answers")
        ->capture_default_str();
    app.add_flag("--no-seed", noSeed, "do not upload the demo images even when --storage-url is given");
    app.add_flag("--list-codes", listCodes, "print the content's challenge codes and what they join, then exit");
    app.footer("The object store keys come from KELVARA_S3_ACCESS_KEY and KELVARA_S3_SECRET_KEY.");
    // The macro returns from main by itself, for --help as well as for a parse error.
    CLI11_PARSE(app, argc, argv);

    ContentPack content;
    try {
        content = LoadContentPack(contentPath);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }

    if (listCodes) {
        for (const auto& c : content.Codes) {
            const ChallengeDef* ch = content.FindChallenge(c.ChallengeId);
            std::string what = "challenge " + std::to_string(ch->Id) + " " + ch->SystemName;
            // A code bound to a team names that team; any other says whether the player still
            // picks one.
            if (c.TeamId) {
                for (const auto& t : ch->Teams)
                    if (t.Id == *c.TeamId) what += ", team " + std::to_string(t.Id) + " " + t.SystemName;
            } else {
                what += ch->Multiplayer ? ", a team is chosen" : ", single player";
            }
            if (!c.Description.empty()) what += " (" + c.Description + ")";
            std::cout << c.Code << '\t' << what << '\n';
        }
        return 0;
    }

    // The game runs without the images (the client draws placeholders), so a store that cannot
    // be seeded is reported and the server serves anyway.
    if (!storage.url.empty() && !noSeed) {
        // Seeding comes before the service is built, because the content is moved into the service
        // further down and cannot be read after that.
        try {
            SeedObjectStore(RenderDemoImages(content), storage, Log);
        } catch (const std::exception& e) {
            Log(std::string("warning: the object store was not seeded: ") + e.what());
        }
    }

    // Declared before the server, which is given a reference to it, so it is destroyed after the
    // server.
    std::unique_ptr<GameService> service;
    try {
        std::error_code ec;
        const auto parent = std::filesystem::path(dbPath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        GameService::Options options;
        options.databasePath = dbPath;
        options.appVersion = appVersion;
        service = std::make_unique<GameService>(std::move(content), options);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }

    HttpServer server(*service, Log);
    // Bind answers the port really in use, which matters when the requested one is 0; a negative
    // number means failure.
    const int bound = server.Bind(host, port);
    if (bound < 0) {
        Log("cannot listen on " + host + ":" + std::to_string(port));
        return 1;
    }
    // Set before the handlers are installed, so that the first signal already finds the server.
    running = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Log("kelvara-devserver " KELVARA_VERSION " serving http://" + host + ":" + std::to_string(bound) +
        "/api/ (database " + dbPath + ")");
    // Whoever started this process learns its port from it, never from a listener that merely
    // answers on a port it guessed. Written whole (rename), so a reader never sees half of it.
    if (!portFile.empty() && !WritePortFile(portFile, bound)) {
        // A caller waiting for the file would never learn the port, so the process ends instead of
        // serving.
        Log("cannot write the port file " + portFile);
        return 1;
    }
    server.Run();
    // The server object is destroyed when main returns; clearing the pointer first keeps a late
    // signal from reaching it.
    running = nullptr;
    Log("stopped");
    return 0;
}
