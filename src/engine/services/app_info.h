#pragma once
// Application and device information, and the few device actions the client asks for.
#include <functional>
#include <string>

#include "engine/services/event.h"

namespace engine {

enum class DeviceType { Unknown, Handheld, Console, Desktop };

struct SafeArea {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
};

class Application {
public:
    static std::string version();        // from the build
    static bool isDeveloperBuild();      // any build but the optimised release
    static std::string deviceModel();    // the machine's product name, or "PC"
    static std::string deviceName();     // the host name
    static DeviceType deviceType() { return DeviceType::Desktop; }
    static std::string DeviceTypeName(DeviceType type);

    // Screen in pixels, set by the renderer; the whole screen is safe on a desktop.
    static int screenWidth();
    static int screenHeight();
    static SafeArea safeArea();
    static void SetScreenSize(int width, int height);

    // Keeps the display awake (0) or lets the system decide (-2, the default).
    static int sleepTimeout();
    static void SetSleepTimeout(int value);
    static void Vibrate();                // counted; a desktop has nothing to vibrate
    static int vibrationCount();
    static void Quit(int exitCode = 0);   // ends the frame loop
    static void SetQuitHandler(std::function<void(int)> quit);  // the frame loop installs itself
    // Reloads the main scene; the hooked scene installs how (at the end of the frame).
    static void ReloadScene();
    static void SetSceneReloader(std::function<void()> reloader);
    // The app goes to the background (true) or comes back (false): window focus, or a script.
    static Event<bool>& PauseChanged();
    static bool isPaused();
    static void SetPaused(bool paused);  // raises PauseChanged when it changes

    // Opens the address in the desktop's browser; false when nothing could open it.
    static bool OpenURL(const std::string& url);
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);
};

}  // namespace engine
