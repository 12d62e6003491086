// The desktop backend: a real window, renderer, mouse and touch input and sound on
// SDL2. It drives the engine at the fixed frame interval from a real-time clock, and
// never runs more than a few frames to catch up after a stall (unpaced: always that many,
// with no waiting).
#pragma once

#include <functional>
#include <string>

#include "engine/virtual_controls.h"

namespace eng {

class Engine;

struct SdlRunOptions {
    int width = 960; // window size in pixels at start
    int height = 640;
    int minimumWidth = 0; // the window cannot be made smaller than this (0: no limit)
    int minimumHeight = 0;
    std::string title; // of the window
    std::string icon;  // a picture file for the window's icon; none when empty or unreadable
    bool fullscreen = false;
    bool mute = false;   // no sound device is opened
    std::string userDir; // F12 screenshots go here; may hold gamecontrollerdb.txt
    std::string dataDir; // may hold gamecontrollerdb.txt
    // False while a replay plays the game: the window only shows it. Mouse, touch, keys,
    // controllers, focus and window sizes then stay away from the engine (F11, F12 and
    // closing the window still work).
    bool deviceInput = true;
    // What the keys and controller buttons press; none without it.
    ControlBindings controls;
    // False: no wait for the frame clock; every pass steps the frames a pass catches up with
    // after a stall and draws the last, as fast as the machine goes (tests that play in the
    // window; the game's time is frames, so what happens stays the same).
    bool paced = true;
};

struct SdlCallbacks {
    std::function<void()> onBackground; // window lost focus or was minimised
    std::function<void()> onForeground; // focus regained
    // SDL or the window cannot start (no display, no video driver): the reason, such as
    // "cannot open a window (...)". Without it the reason goes to standard error.
    std::function<void(const std::string& reason)> onCannotStart;
};

// Keys and controller buttons work the controls the app binds (SdlRunOptions::controls)
// through VirtualControls, the same touch path as a finger; a controller's left stick
// also steers the bound joystick directions. A binding to a name that no key or button
// has is a log line. F11 or Alt+Enter toggle full screen and F12 writes a screenshot named by
// the local date and time (nextScreenshotPath); every key also reaches the engine as a key
// event under its SDL name, every controller button as the key event padKeyName(name)
// ("Pad a"), a trigger pressed past its dead zone as "Pad lefttrigger" or "Pad righttrigger",
// and the left stick past its dead zone as the d-pad's. While the running scene has an
// active menu focus scope, a menu key, button or stick push goes to the focus (menu_focus.h)
// and presses none of the bound controls; a release always lets go of the control.
// A resized window shows the running page scaled and centred (Director::pageViewport), and
// the mouse and fingers map through the same.
// With no SDL_VIDEODRIVER set, a machine with no display makes SDL fall back to a driver
// that shows nothing: that is a failure to start, not a run nobody can see.
// Opens the window, attaches the SDL renderer and audio to the engine and runs frames
// until the game ends or the window is closed. Returns the process exit code; 1 when SDL
// cannot start, after onCannotStart.
int runSdlWindow(Engine& engine, const SdlRunOptions& options, const SdlCallbacks& callbacks);

// While a window runs (from the game thread; nothing otherwise): what the keys and
// controller inputs press from now on (held controls are let go), and full screen.
void setSdlControls(const ControlBindings& controls);
void setSdlFullscreen(bool on);

} // namespace eng
