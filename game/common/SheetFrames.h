// Sheet animations by the game's frame-name rule, looked up in the engine's frame cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <engine/engine.h>
#include <engine/texture.h>

// What is kept from the frame cache, emptied whenever the cache has changed since it was
// filled: frames kept across a change could be gone from it.
template <class Kept> class FrameCacheKept {
public:
    Kept& current() {
        if (const std::uint64_t now = eng::frames().revision(); now != m_revision) {
            m_kept = Kept{};
            m_revision = now;
        }
        return m_kept;
    }
    std::uint64_t revision() const { return m_revision; }

private:
    std::uint64_t m_revision = 0;
    Kept m_kept{};
};

// Frames first to last of prefix; a missing one is reported by the cache and left out, so the
// rest still plays. Effects ask for the same few runs on every hit: a run found whole is kept
// until the frame cache changes.
std::vector<eng::SpriteFramePtr> sheetFrames(const std::string& prefix, int first, int last);
