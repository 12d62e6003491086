#include "sdl_picture_prefetch.h"

#include <SDL.h>
#include <SDL_image.h>

#include <future>
#include <map>
#include <system_error>

namespace eng {

namespace {

using Decoded = std::map<std::string, SDL_Surface*>;
std::future<Decoded> g_worker;
Decoded g_decoded;

void collect() {
    if (!g_worker.valid()) return;
    for (auto& [path, surface] : g_worker.get())
        g_decoded.emplace(path, surface);
}

} // namespace

void startPicturePrefetch(std::vector<std::string> paths) {
    endPicturePrefetch();
#ifdef __EMSCRIPTEN__
    (void)paths; // the page has no threads: pictures decode when first drawn
#else
    if (paths.empty()) return;
    try {
        g_worker = std::async(std::launch::async, [paths = std::move(paths)] {
            Decoded out;
            for (const std::string& path : paths)
                if (SDL_Surface* surface = IMG_Load(path.c_str())) out.emplace(path, surface);
            return out;
        });
    } catch (const std::system_error&) {
        // No thread to be had: the pictures decode when first drawn, as without the prefetch.
    }
#endif
}

SDL_Surface* takePrefetchedPicture(const std::string& path) {
    collect();
    auto it = g_decoded.find(path);
    if (it == g_decoded.end()) return nullptr;
    SDL_Surface* surface = it->second;
    g_decoded.erase(it);
    return surface;
}

void endPicturePrefetch() {
    collect();
    for (auto& [path, surface] : g_decoded)
        SDL_FreeSurface(surface);
    g_decoded.clear();
}

} // namespace eng
