// The desktop backend: a real window, renderer, mouse and touch input and sound on
// SDL2. It drives the engine at the fixed frame interval from a real-time clock, and
// never runs more than a few frames to catch up after a stall.
#pragma once

#include <functional>
#include <string>

namespace eng {

class Engine;

struct SdlRunOptions {
    int width = 960; // window size in pixels at start
    int height = 640;
    std::string title = "brawler";
    bool fullscreen = false;
    bool mute = false;   // no sound device is opened
    std::string userDir; // F12 screenshots go here; may hold gamecontrollerdb.txt
    std::string dataDir; // may hold gamecontrollerdb.txt
    // False while a replay plays the game: the window only shows it. Mouse, touch, keys,
    // controllers, focus and window sizes then stay away from the engine (F11, F12 and
    // closing the window still work).
    bool deviceInput = true;
};

struct SdlCallbacks {
    std::function<void()> onBackground; // window lost focus or was minimised
    std::function<void()> onForeground; // focus regained
};

// Keys (also documented in the README): arrows or WASD the joystick, J attack,
// U I O P the four skills, K guard, L charge, Escape pause; F11 or Alt+Enter full
// screen, F12 a screenshot; F3 reaches the game as a key (the battle's hit-box
// overlay). Controllers: d-pad or left stick, A attack, X Y B and the right shoulder
// the skills, the left shoulder guard, the right trigger charge, Start pause. Both go
// through VirtualControls, the same touch path as a finger.
// Opens the window, attaches the SDL renderer and audio to the engine and runs frames
// until the game ends or the window is closed. Returns the process exit code; 1 with
// a message on standard error when SDL cannot start.
int runSdlWindow(Engine& engine, const SdlRunOptions& options, const SdlCallbacks& callbacks);

} // namespace eng
