// Pictures of the running scene without a window: the scene is drawn by the SDL renderer
// into an offscreen software surface the size of the director's frame and saved as PNG.
// Needs no SDL_Init and no display, so the headless driver can use it.
#pragma once

#include <string>

namespace eng {

class Engine;

// Draws what a window would show now (black when no scene runs) and writes it to pngPath.
// False, with a log line, when the surface cannot be made or the file written.
bool renderScreenshot(Engine& engine, const std::string& pngPath);

} // namespace eng
