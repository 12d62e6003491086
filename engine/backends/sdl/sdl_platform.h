// The desktop backend: a real window, renderer, mouse and touch input and sound on
// SDL2. It drives the engine at the fixed frame interval from a real-time clock, and
// never runs more than a few frames to catch up after a stall.
#pragma once

#include <functional>
#include <string>

namespace eng {

class Engine;

struct SdlRunOptions {
    int width = 960;  // window size in pixels at start
    int height = 640;
    std::string title = "brawler";
    bool fullscreen = false;
};

struct SdlCallbacks {
    std::function<void()> onBackground; // window lost focus or was minimised
    std::function<void()> onForeground; // focus regained
};

// Opens the window, attaches the SDL renderer and audio to the engine and runs frames
// until the game ends or the window is closed. Returns the process exit code; 1 with
// a message on standard error when SDL cannot start.
int runSdlWindow(Engine& engine, const SdlRunOptions& options, const SdlCallbacks& callbacks);

} // namespace eng
