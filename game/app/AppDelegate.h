// The application object: the engine's launch and background/foreground hooks.
// One exists per process load, held by the single owner below; loading again
// replaces (and destroys) the previous one.
#pragma once

#include <memory>

// The narrowest visible width, in design points, the pages are laid out for: 3:2. Narrower,
// their panels and buttons run over each other; a narrower screen shows them with bars above
// and below instead.
constexpr float kNarrowestPageWidth = 960;

class AppDelegate {
public:
    // Launch steps: design resolution, frame interval, search path, first scene.
    bool applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
};

// The native entry the host calls when it loads the game: logs under "main" and
// creates the application object.
AppDelegate& nativeEntry();
// The current application object, or null before the native entry ran.
AppDelegate* currentApp();
