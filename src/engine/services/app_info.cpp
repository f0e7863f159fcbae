/*
 * Backs the static Application calls with one shared State that holds the screen size, sleep
 * setting, pause flag and replaceable handlers. Other parts of the program install those handlers
 * through the setters. Until they do, Quit and ReloadScene only log a warning, while OpenURL falls
 * back to SDL.
 */
#include "engine/services/app_info.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/services/log.h"

#ifndef KELVARA_VERSION
#define KELVARA_VERSION "0.0.0"
#endif
#ifndef KELVARA_DEVELOPER_BUILD
// A build that defines nothing counts as a developer build; it has to pass 0 to be anything else.
#define KELVARA_DEVELOPER_BUILD 1
#endif

namespace engine {
namespace {
struct State {
    int width = 1080, height = 1920;
    int sleepTimeout = -2;
    int vibrations = 0;
    std::function<void()> reloader;
    std::function<bool(const std::string&)> opener;
    std::function<void(int)> quit;
    Event<bool> pauseChanged;
    bool paused = false;
};
// Built on the first call, so it is ready even if another file's static initialiser uses
// Application.
State& S() {
    static State s;
    return s;
}

// A missing or unreadable file gives an empty string, which deviceModel turns into its fallback
// name.
std::string ReadFirstLine(const char* path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace

std::string Application::version() { return KELVARA_VERSION; }
bool Application::isDeveloperBuild() { return KELVARA_DEVELOPER_BUILD != 0; }

std::string Application::deviceModel() {
    std::string model = ReadFirstLine("/sys/devices/virtual/dmi/id/product_name");
    return model.empty() ? "PC" : model;
}

std::string Application::deviceName() {
    // Zero-filled and passed one byte short, so the name stays terminated even if gethostname cuts
    // a long one without adding a terminator.
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || !name[0]) return "localhost";
    return name;
}

std::string Application::DeviceTypeName(DeviceType type) {
    switch (type) {
        case DeviceType::Handheld: return "Handheld";
        case DeviceType::Console: return "Console";
        case DeviceType::Desktop: return "Desktop";
        default: return "Unknown";
    }
}


int Application::screenWidth() { return S().width; }
int Application::screenHeight() { return S().height; }
SafeArea Application::safeArea() {
    return SafeArea{0, 0, static_cast<float>(S().width), static_cast<float>(S().height)};
}
void Application::SetScreenSize(int width, int height) {
    S().width = width;
    S().height = height;
}

int Application::sleepTimeout() { return S().sleepTimeout; }
void Application::SetSleepTimeout(int value) {
    S().sleepTimeout = value;
    // Before SDL's video subsystem is up the value is only stored. Any value but 0, not just -2,
    // turns the screen saver back on.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (value == 0) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
}

void Application::Vibrate() { ++S().vibrations; }
int Application::vibrationCount() { return S().vibrations; }

void Application::Quit(int exitCode) {
    if (S().quit) S().quit(exitCode);
    else Log::Warning("Quit asked for, but no frame loop runs");
}
void Application::SetQuitHandler(std::function<void(int)> quit) { S().quit = std::move(quit); }

Event<bool>& Application::PauseChanged() { return S().pauseChanged; }
bool Application::isPaused() { return S().paused; }
void Application::SetPaused(bool paused) {
    // Repeating the current state raises nothing: two SetPaused(true) calls in a row give one
    // event.
    if (S().paused == paused) return;
    // Stored before the event is raised, so a listener that reads isPaused sees the new state, and
    // one that sets the same state again returns at once instead of recursing.
    S().paused = paused;
    S().pauseChanged.Invoke(paused);
}

void Application::ReloadScene() {
    if (S().reloader) S().reloader();
    else Log::Warning("Scene reload asked for, but no scene loader is installed");
}
void Application::SetSceneReloader(std::function<void()> reloader) { S().reloader = std::move(reloader); }

bool Application::OpenURL(const std::string& url) {
    // An installed opener replaces SDL completely; when it returns false, SDL is not tried.
    if (S().opener) return S().opener(url);
    // SDL reports success as 0, hence the comparison.
    return SDL_OpenURL(url.c_str()) == 0;
}
void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) { S().opener = std::move(opener); }

}  // namespace engine
