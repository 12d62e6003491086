// The Spine skeleton model shared by the JSON reader, the node and the constraints: the
// parsed data (bones, slots, skins, attachments, animations) and one node's pose of it.
//
// Bones are posed in three layers. The local pose (x, y, rotation, scale, shear) is the
// set-up pose with the timelines applied. The applied pose is what the world transform was
// last computed from; it equals the local pose unless a constraint has moved the bone.
// The world transform (a b / c d columns, worldX/Y) is in the skeleton's space, y up.
//
// The update order ("update cache") lists bones and constraints so that everything a step
// reads is up to date when it runs: a bone after its parent; a constraint after the bones
// it reads (its targets) and the bones it moves; the children of the bones it moves again
// after it, so they follow the moved bones. buildUpdateCache() sorts the constraints by
// their `order` and places each from its SpineConstraintData::reads / writes lists.
//
// How constraints hook in: the reader keeps each constraint's placement in
// SpineSkeletonData::constraints (kind, index into that kind's own list, order, bones read
// and moved, whether a skin must add it). SpineSkeletonPose::updateWorldTransform() walks
// the cache, updates each bone step with its local pose, and hands each constraint step to
// solveSpineConstraint(). A constraint sets the world transforms of the bones it moves
// (SpineBone::updateWorldTransformWith, or the world values and then
// updateAppliedTransform()), so the children after it see the result.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "spine_constraints.h"

namespace eng {

struct SpineColor {
    float r = 1, g = 1, b = 1, a = 1;
};

// How a bone takes its parent's transform. The names are the export's.
enum class SpineInherit { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };

struct SpineBoneData {
    std::string name;
    int parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    SpineInherit inherit = SpineInherit::Normal;
    bool skinRequired = false; // only active while the current skin lists it
};

enum class SpineAttachmentType { Region, Mesh, LinkedMesh, Clipping, BoundingBox, Point, Path, Other };

struct SpineAttachmentData {
    std::string name;
    std::string region; // the atlas region: path, else name, else the skin key
    SpineAttachmentType type = SpineAttachmentType::Region;
    bool drawable = false; // regions and meshes draw; the others are read and kept
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = -1, height = -1; // negative: the region's original size times the load scale
    SpineColor color;
    // Meshes and clipping polygons. Unweighted vertices are x, y pairs in the slot bone's
    // space; weighted ones are, per vertex, a count then (bone, x, y, weight) per bone.
    std::vector<float> vertices;
    bool weighted = false;
    int vertexCount = 0;             // vertices (points), weighted or not
    std::vector<float> uvs;          // per vertex, 0..1 in the region's original picture
    std::vector<unsigned> triangles; // indices into the vertices
    int endSlot = -1;                // clipping: the last slot it clips
    // A linked mesh, until the reader resolves it: the skin and name of its parent mesh.
    std::string parentSkin, parentMesh;
    bool inheritDeform = true;
    int deformSource = -1; // the attachment whose deform keys this one follows (itself if none)
    // Paths: three vertices per knot (in handle, point, out handle); lengths at each curve's end.
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
};

// Slot blend modes; drawing uses them only to decide what is supported.
enum class SpineBlend { Normal, Additive, Multiply, Screen };

struct SpineSlotData {
    std::string name;
    int bone = -1;
    SpineColor color;
    bool hasDark = false;
    SpineColor dark{0, 0, 0, 1}; // two-colour tint
    SpineBlend blend = SpineBlend::Normal;
    int attachment = -1;                    // set-up attachment from the default skin
    std::string attachmentName;             // set-up attachment, by skin key
    std::map<std::string, int> attachments; // the default skin's, by skin key
};

struct SpineSkinData {
    std::string name;
    std::vector<std::map<std::string, int>> attachments; // per slot, skin key -> attachment
    std::vector<int> bones;                              // skin-required bones it adds
    std::vector<int> constraints;                        // indices into SpineSkeletonData::constraints
};

enum class SpineUpdateKind { Bone, Ik, Transform, Path };

// A constraint's place in the update order. The solving data of each kind lives in that
// kind's own list, at `index`.
struct SpineConstraintData {
    std::string name;
    SpineUpdateKind kind = SpineUpdateKind::Ik;
    int index = -1;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> reads;  // target bones
    std::vector<int> writes; // constrained bones, parents before children
};

enum class SpineProperty {
    Rotate,
    Translate,
    TranslateX,
    TranslateY,
    Scale,
    ScaleX,
    ScaleY,
    Shear,
    ShearX,
    ShearY,
    Rgba,
    Rgb,
    Alpha,
    Rgba2, // light rgba, dark rgb
    Rgb2,  // light rgb, dark rgb
    Attachment,
    // Constraint timelines; the target is the index into that kind's own list.
    IkMix,        // mix, softness; bend, compress and stretch step in the channels after
    TransformMix, // rotate, x, y, scale x, scale y, shear y
    PathPosition,
    PathSpacing,
    PathMix // rotate, x, y
};

enum class SpineCurve { Linear, Stepped, Bezier };

constexpr int kSpineMaxChannels = 7;

struct SpineKey {
    float time = 0;
    std::array<float, kSpineMaxChannels> value{};
    int attachment = -1; // attachment keys: index into keyNames, -1 for none
    SpineCurve curve = SpineCurve::Linear;
    bool absoluteCurve = false; // 4.x exports give control points in seconds and values
    // Per channel (x1, y1, x2, y2): once loaded, x as a share of the segment, y as a value.
    std::array<float, 4 * kSpineMaxChannels> bezier{};
};

struct SpineTimeline {
    SpineProperty property = SpineProperty::Rotate;
    int target = -1; // bone or slot
    int channels = 1;
    std::vector<SpineKey> keys;
};

// Mesh deform keys for one attachment in one slot; offsets added to the set-up vertices
// (unweighted) or to each weight's bone-space offset (weighted).
struct SpineDeformKey {
    float time = 0;
    std::vector<float> offsets; // empty: the set-up vertices
    SpineCurve curve = SpineCurve::Linear;
    bool absoluteCurve = false;    // 4.x: handle times in seconds until loaded
    std::array<float, 4> bezier{}; // x as a share of the segment, y as a share of the change
};

struct SpineDeformTimeline {
    int skin = 0;
    int slot = -1;
    int attachment = -1;
    std::vector<SpineDeformKey> keys;
};

struct SpineDrawOrderKey {
    float time = 0;
    std::vector<int> order; // slot indices in drawing order; empty: the set-up order
};

struct SpineEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SpineEventKey {
    float time = 0;
    int event = -1;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SpineAnimationData {
    std::string name;
    float duration = 0;
    std::vector<SpineTimeline> timelines;
    std::vector<SpineDeformTimeline> deforms;
    std::vector<SpineDrawOrderKey> drawOrder;
    std::vector<SpineEventKey> events;
};

struct SpineSkeletonData {
    float scale = 1;
    int majorVersion = 0;
    std::vector<SpineBoneData> bones;
    std::vector<SpineSlotData> slots;
    std::vector<SpineAttachmentData> attachments;
    std::vector<SpineSkinData> skins; // skins[0] is the default skin, possibly empty
    std::vector<SpineConstraintData> constraints;
    SpineConstraintSetup constraintSetup; // the solving data of each kind
    std::vector<SpineEventData> events;
    std::vector<SpineAnimationData> animations;
    std::vector<std::string> unsupported; // features read but not drawn, once each
    std::vector<std::string> keyNames;    // the attachment names attachment keys switch to

    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    int findSkin(const std::string& name) const;
    const SpineAnimationData* findAnimation(const std::string& name) const;
};

// One bone of one node's pose.
struct SpineBone {
    const SpineBoneData* data = nullptr;
    int parent = -1;
    // local pose
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // applied pose
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    // world transform: x axis (a, c), y axis (b, d)
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    bool active = true;

    void setToSetupPose();
    // From the local pose.
    void updateWorldTransform(const SpineBone* parentBone);
    void updateWorldTransformWith(const SpineBone* parentBone, float x, float y, float rotation, float scaleX,
                                  float scaleY, float shearX, float shearY);
    // The applied pose that gives the current world transform under the parent.
    void updateAppliedTransform(const SpineBone* parentBone);
    void worldToLocal(float wx, float wy, float& lx, float& ly) const;
    void localToWorld(float lx, float ly, float& wx, float& wy) const;
};

struct SpineUpdateStep {
    SpineUpdateKind kind = SpineUpdateKind::Bone;
    int index = -1; // bone index, or index into SpineSkeletonData::constraints
};

class SpineSkeletonPose;

// Solves one constraint step; each constraint kind's math lives beside its data.
void solveSpineConstraint(SpineSkeletonPose& pose, const SpineConstraintData& constraint);

// The bones of one node and their update order.
class SpineSkeletonPose {
public:
    void reset(const SpineSkeletonData& data);
    // Which bones and constraints are active follows the skin (null: the default only).
    void buildUpdateCache(const SpineSkinData* skin);
    void setBonesToSetupPose();
    void updateWorldTransform();

    const SpineSkeletonData* data = nullptr;
    std::vector<SpineBone> bones;
    std::vector<bool> constraintActive;
    std::vector<SpineUpdateStep> updateCache;
    SpineConstraintPoses constraintPose;

    const SpineBone* parentOf(const SpineBone& bone) const {
        return bone.parent >= 0 ? &bones[static_cast<std::size_t>(bone.parent)] : nullptr;
    }

private:
    void sortBone(int bone, std::vector<char>& sorted);
    void sortReset(int bone, std::vector<char>& sorted);
    std::vector<std::vector<int>> m_children;
};

} // namespace eng
