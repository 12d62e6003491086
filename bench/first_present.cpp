// Preloaded into a windowed program by bench/run_benchmarks.sh: at the first
// SDL_RenderPresent it writes the CLOCK_MONOTONIC time in seconds to the file named by
// FIRST_PRESENT_FILE and ends the process, so a start-up is timed to the first frame shown,
// for the game and the bare window alike.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <unistd.h>

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    auto real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* file = std::getenv("FIRST_PRESENT_FILE")) {
        if (FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%.6f\n", static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9);
            std::fclose(out);
        }
    }
    _exit(0);
}
