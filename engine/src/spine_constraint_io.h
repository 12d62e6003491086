// Reading Spine constraints and their timeline keys, for the skeleton reader: the fields of
// each version's JSON (2.1 to 4.2) and their defaults, scaled by the load scale.
#pragma once

#include <array>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "spine_model.h"

namespace eng {

// Fills the kind's solving data from one constraint object; `con` already holds its bones
// and target. False with `why` set on a bad field.
bool readSpineConstraintSetup(const nlohmann::json& c, const SpineConstraintData& con, float scale,
                              SpineSkeletonData& data, std::string& why);

// Once every skin is read: a path constraint also reads the bones its weighted paths hang on.
void addSpinePathReads(SpineSkeletonData& data);

// The timeline kinds of one animation's "ik", "transform" and "path" sections.
struct SpineConstraintTimelineKind {
    SpineProperty property;
    int channels;
};
// The kind for a path timeline's name ("position", "spacing", "mix"); false if unknown.
bool spinePathTimelineKind(const std::string& name, SpineConstraintTimelineKind& out);
SpineConstraintTimelineKind spineIkTimelineKind();
SpineConstraintTimelineKind spineTransformTimelineKind();

// One key's values for a constraint timeline; false on a bad field.
bool readSpineConstraintKey(const nlohmann::json& k, const SpineTimeline& tl, const SpineSkeletonData& data,
                            float scale, std::array<float, kSpineMaxChannels>& out);
// The factor a 4.x curve's value handles take for the channel (the load scale where the
// value is a length).
float spineConstraintCurveScale(const SpineTimeline& tl, int channel, const SpineSkeletonData& data,
                                float scale);
// The constraints' values at `time` of the animation (null: the set-up values).
void poseSpineConstraints(const SpineSkeletonData& data, const SpineAnimationData* anim, float time,
                          SpineConstraintPoses& pose);
// Sets the node's animated constraint value from a sampled key.
void applySpineConstraintKey(const SpineTimeline& tl, const std::array<float, kSpineMaxChannels>& v,
                             SpineConstraintPoses& pose);

} // namespace eng
