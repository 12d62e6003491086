// Pictures decoded ahead on a worker thread while the window and its renderer start, so the
// first frame only uploads them. The window run starts it with the pictures the first scene
// made and ends it before SDL quits; the renderer takes a picture from it, or decodes it
// itself when it was not asked for (or failed, so the renderer's own log line names it).
// Start and end on the game thread; take on the render (game) thread.
#pragma once

#include <string>
#include <vector>

struct SDL_Surface;

namespace eng {

void startPicturePrefetch(std::vector<std::string> paths);
// The decoded picture of path, waiting for the worker if it is still at it; the caller owns
// it. Null when path was not prefetched or did not decode.
SDL_Surface* takePrefetchedPicture(const std::string& path);
// Waits for the worker and frees what was never taken.
void endPicturePrefetch();

} // namespace eng
