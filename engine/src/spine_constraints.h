// Spine constraints: IK, transform and path. The reader fills the set-up values below (one
// list per kind, indexed by SpineConstraintData::index); each node's pose keeps the values
// its timelines animate (mixes, softness, bend, path position and spacing), reset to the
// set-up values before every pose. solveSpineConstraint() runs from the update order.
//
// What is solved, and how:
// - IK with one bone turns it to point at the target; compress and stretch scale it to
//   reach the target exactly, uniform scales y with it. Two bones are solved by the law of
//   cosines in the parent bone's parent space, then the child is pointed at the point the
//   chain reaches. Softness slows the reach from `softness` short of full reach and
//   straightens the limb only `softness` beyond it (a quadratic ease with the target's
//   slope where it starts, so a nearly straight limb does not snap). Bend +1 gives the
//   child a positive turn. Stretch on two bones scales the parent's x.
// - Transform constraints move, turn, scale and shear the bones toward the target's world
//   (or local, or relative) transform by their mixes, with offsets.
// - Path constraints place bones along a path attachment's cubic Béziers, by arc length when
//   the path is constant-speed, spaced by bone lengths, fixed lengths, shares of the path or
//   in proportion to the bone lengths, and turn them along its tangent or toward the next.
#pragma once

#include <vector>

namespace eng {

class SpineSkeletonPose;
struct SpineSkeletonData;
struct SpineConstraintData;

struct SpineIkData {
    std::vector<int> bones; // one or two: parent then child
    int target = -1;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

struct SpineTransformData {
    std::vector<int> bones;
    int target = -1;
    // rotate, x, y, scale x, scale y, shear y
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    bool local = false, relative = false;
};

enum class SpinePositionMode { Fixed, Percent };
enum class SpineSpacingMode { Length, Fixed, Percent, Proportional };
enum class SpineRotateMode { Tangent, Chain, ChainScale };

struct SpinePathData {
    std::vector<int> bones;
    int targetSlot = -1;
    SpinePositionMode positionMode = SpinePositionMode::Percent;
    SpineSpacingMode spacingMode = SpineSpacingMode::Length;
    SpineRotateMode rotateMode = SpineRotateMode::Tangent;
    float offsetRotation = 0, position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
};

struct SpineConstraintSetup {
    std::vector<SpineIkData> ik;
    std::vector<SpineTransformData> transforms;
    std::vector<SpinePathData> paths;
};

// The animated values of one node's constraints.
struct SpineIkPose {
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false;
};
struct SpineTransformPose {
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
};
struct SpinePathPose {
    float position = 0, spacing = 0, mixRotate = 1, mixX = 1, mixY = 1;
};

struct SpineConstraintPoses {
    std::vector<SpineIkPose> ik;
    std::vector<SpineTransformPose> transforms;
    std::vector<SpinePathPose> paths;
    // The path constraint's slot attachments, set by the node before solving (-1: none).
    std::vector<int> slotAttachments;
    std::vector<float> scratch, lengths, points;

    void setToSetupPose(const SpineConstraintSetup& setup);
};

} // namespace eng
