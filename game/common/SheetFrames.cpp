/*
 * Looks up a numbered run of frames in the engine's frame cache and remembers runs found whole
 * until that cache changes.
 */
#include "common/SheetFrames.h"

#include <unordered_map>

#include "common/FrameName.h"

std::vector<eng::SpriteFramePtr> sheetFrames(const std::string& prefix, int first, int last) {
    static FrameCacheKept<std::unordered_map<std::string, std::vector<eng::SpriteFramePtr>>> runs;
    auto& kept = runs.current();
    eng::SpriteFrameCache& cache = eng::frames();
    std::string key = prefix;
    key += '\n';
    key += std::to_string(first);
    key += ' ';
    key += std::to_string(last);
    if (auto it = kept.find(key); it != kept.end()) return it->second;
    std::vector<eng::SpriteFramePtr> frames;
    bool whole = true;
    for (int i = first; i <= last; ++i) {
        if (eng::SpriteFramePtr frame = cache.frameByName(frameName(prefix, i)))
            frames.push_back(std::move(frame));
        else
            whole = false;
    }
    // A run with a gap is not kept, so the next request looks again; nor is one during whose
    // lookup the cache changed, since its frames may be out of date.
    if (whole && cache.revision() == runs.revision()) kept.emplace(std::move(key), frames);
    return frames;
}
