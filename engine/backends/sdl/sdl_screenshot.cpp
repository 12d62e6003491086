/*
 * Draws one frame of the director into a memory surface through a short-lived SdlRenderer, copies
 * the pixels out tightly packed and hands them to writePng. Teardown order matters: the
 * SdlRenderer goes first, then SDL_ttf, then the SDL_Renderer, and the surface last, once its
 * pixels are copied. The path helper is independent of the drawing and only picks a free file
 * name.
 */
#include "sdl_screenshot.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/image_info.h"
#include "engine/log.h"
#include "sdl_renderer.h"

namespace eng {

bool renderScreenshot(Engine& engine, const std::string& pngPath) {
    Director& director = engine.director();
    // Rounded to the nearest pixel, so a side below 0.5 becomes 0 and is refused below.
    const int w = static_cast<int>(std::lround(director.frameSize().width));
    const int h = static_cast<int>(std::lround(director.frameSize().height));
    if (w <= 0 || h <= 0) {
        logLine("sdl", "screenshot: empty frame %d x %d", w, h);
        return false;
    }
    // RGBA32 means the bytes R, G, B, A in memory on either endianness, so rows can be copied
    // without conversion.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!sdl) {
        logLine("sdl", "screenshot: no offscreen renderer: %s", SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    // Counted, so this pairs with the window's own initialisation when one is open.
    const bool ttf = TTF_Init() == 0;
    {
        // The inner scope destroys the renderer, and with it its fonts and textures, while SDL_ttf
        // and the SDL_Renderer still exist.
        SdlRenderer renderer(sdl, surface->format->format);
        if (director.runningScene()) {
            director.draw(renderer);
        } else {
            renderer.beginFrame(director.visibleSize());
            renderer.endFrame();
        }
    }
    if (ttf) TTF_Quit();
    // SDL may batch draw calls; the flush carries them out on the surface before its pixels are
    // read.
    SDL_RenderFlush(sdl);
    SDL_DestroyRenderer(sdl);

    // Copied row by row: the surface's pitch may pad rows. The screen has no transparency.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    SDL_LockSurface(surface);
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4],
                    static_cast<const std::uint8_t*>(surface->pixels) +
                        static_cast<std::ptrdiff_t>(y) * surface->pitch,
                    static_cast<std::size_t>(w) * 4);
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    // Alpha is every fourth byte: 3, 7, 11 and so on.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;

    if (!writePng(pngPath, w, h, rgba.data())) {
        logLine("sdl", "screenshot: cannot write \"%s\"", pngPath.c_str());
        return false;
    }
    return true;
}

std::string nextScreenshotPath(const std::string& folder, std::time_t when) {
    std::tm local{};
    if (!localtime_r(&when, &local)) return {};
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) return {};
    constexpr int kMaxSameSecond = 1000;
    // The first try has no suffix; later ones run from -2 to -1000.
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        // Formatted, not concatenated: GCC 12 at -O2 misreads "-" + std::to_string(n).
        char name[64];
        if (n > 1)
            std::snprintf(name, sizeof name, "screenshot-%s-%d.png", stamp, n);
        else
            std::snprintf(name, sizeof name, "screenshot-%s.png", stamp);
        const std::filesystem::path path = std::filesystem::path(folder) / name;
        std::error_code ec;
        // A failed check counts as taken. Nothing is created here, so the name stays free until a
        // file is written.
        if (!std::filesystem::exists(path, ec) && !ec) return path.string();
    }
    return {};
}

} // namespace eng
