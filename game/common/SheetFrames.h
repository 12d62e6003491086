// Sheet animations by the game's frame-name rule, looked up in the engine's frame cache.
#pragma once

#include <string>
#include <vector>

#include <engine/texture.h>

// Frames first to last of prefix; a missing one is reported by the cache and left out, so the
// rest still plays. Effects ask for the same few runs on every hit: a run found whole is kept
// until the frame cache changes.
std::vector<eng::SpriteFramePtr> sheetFrames(const std::string& prefix, int first, int last);
