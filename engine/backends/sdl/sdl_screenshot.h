// Pictures of the running scene without a window: the scene is drawn by the SDL renderer
// into an offscreen software surface the size of the director's frame and saved as PNG.
// Needs no SDL_Init and no display, so the headless driver can use it.
#pragma once

#include <ctime>
#include <string>

namespace eng {

class Engine;

// Draws what a window would show now (black when no scene runs) and writes it to pngPath.
// False, with a log line, when the surface cannot be made or the file written.
bool renderScreenshot(Engine& engine, const std::string& pngPath);

// A screenshot's path in folder, named by the local date and time `when`:
// screenshot-YYYYMMDD-HHMMSS.png, or with -2, -3, ... when a file of that name is already
// there (two in one second). Empty when no free name is found.
std::string nextScreenshotPath(const std::string& folder, std::time_t when);

} // namespace eng
