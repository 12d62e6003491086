// The hero's skeleton data. Every action the hero plays is a named range of one timeline, and
// the battle's hit windows (battle/hit_windows.h) are absolute frames inside those ranges.
// When the skeleton file is missing or damaged, a built-in stand-in takes its place: the same
// animations at the same frames on a figure that holds one pose, so a battle still runs and is
// decided. That is reported once per engine, in the log and in the missing-resource list.
#pragma once

#include <memory>

#include <engine/skeleton_node.h>

struct HeroAnimationRange {
    const char* name;
    int start;
    int end;
};

// The pack's file lays its animations out so; a test holds the two together.
// clang-format off
inline constexpr HeroAnimationRange kHeroAnimations[] = {
    {"attack1",          0,   12},
    {"attack2",          12,  24},
    {"roleskill2",       0,   24},
    {"attack3",          24,  38},
    {"wait",             40,  80},
    {"quicklyrun",       82,  122},
    {"roleskill1",       124, 164},
    {"roledefence1",     166, 184},
    {"rolebehited2",     186, 208},
    {"legattack1",       210, 262},
    {"armattack1",       262, 305},
    {"roteattack",       306, 366},
    {"roledown",         370, 400},
    {"attack5",          496, 584},
    {"attackleg1",       584, 600},
    {"attackleg2",       600, 632},
    {"rolequickattack1", 640, 680},
    {"rolequickattack2", 680, 710},
};
// clang-format on

// The built-in stand-in.
std::shared_ptr<const eng::SkeletonFileData> heroStandInSkeleton();
// The file's data, or the stand-in (reported once) when the file cannot be used.
std::shared_ptr<const eng::SkeletonFileData> heroSkeletonData(const char* file);
