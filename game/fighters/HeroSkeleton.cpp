/*
 * Loads the hero's skeleton data and, when loading yields nothing, hands out a figure assembled
 * from the bone table here and the animation ranges in the header. That figure is built on the
 * first failure and shared by every later one.
 */
#include "fighters/HeroSkeleton.h"

#include <algorithm>
#include <string>

#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/log.h>

namespace {

// An empty parent marks the root, here swk03; the other rows name a parent that stands in an
// earlier row. An empty skin leaves the bone without a picture.
struct StandInBone {
    const char* name;
    const char* parent;
    eng::Vec2 position;
    int z;
    const char* skin;
};

// An upright figure with the file's bone names, so skins, effects and the hero's bone lookups
// find what they look for.
// clang-format off
constexpr StandInBone kBones[] = {
    {"swk03", "",      {0, 4},   0,  "swk03.png"},
    {"swk04", "swk03", {0, 0},   -1, "swk04.png"},
    {"swk11", "swk04", {-5, -6}, -1, "swk11.png"},
    {"swk12", "swk11", {0, -38}, 0,  "swk12.png"},
    {"swk09", "swk04", {5, -6},  1,  "swk09.png"},
    {"swk10", "swk09", {0, -38}, 0,  "swk10.png"},
    {"swk07", "swk03", {-3, 52}, -2, "swk07.png"},
    {"swk08", "swk07", {0, -28}, 0,  "swk08.png"},
    {"swk01", "swk03", {3, 58},  1,  "role1/swk01_base.png"},
    {"swk02", "swk03", {3, 58},  2,  ""},
    {"swk05", "swk03", {3, 52},  3,  "swk05.png"},
    {"swk06", "swk05", {0, -28}, 0,  "swk06.png"},
    {"tx",    "swk03", {0, 26},  4,  ""},
};
// clang-format on

} // namespace

std::shared_ptr<const eng::SkeletonFileData> heroStandInSkeleton() {
    static const std::shared_ptr<const eng::SkeletonFileData> standIn = [] {
        auto data = std::make_shared<eng::SkeletonFileData>();
        for (const HeroAnimationRange& a : kHeroAnimations) {
            data->animations.push_back({a.name, a.start, a.end});
            // The largest end wins, so the table's order does not matter; with the present ranges
            // the duration becomes 710.
            data->duration = std::max(data->duration, a.end);
        }
        for (const StandInBone& b : kBones) {
            eng::BoneData bone;
            bone.name = b.name;
            bone.parent = b.parent;
            bone.position = b.position;
            bone.z = b.z;
            bone.skin = b.skin;
            data->bones.push_back(std::move(bone));
        }
        return data;
    }();
    return standIn;
}

std::shared_ptr<const eng::SkeletonFileData> heroSkeletonData(const char* file) {
    if (auto data = eng::loadSkeletonData(file)) return data;
    eng::files().reportMissing("skeleton", file); // a damaged file is as good as missing
    const std::string line = std::string("\"") + file + "\" cannot be used: the hero is a built-in stand-in";
    // A hero asks for this data twice, in its constructor and when InitRoleFighter builds it, so
    // the log is searched first to keep a single line.
    if (!eng::engine().log().contains(line)) eng::logLine("hero", "%s", line.c_str());
    return heroStandInSkeleton();
}
