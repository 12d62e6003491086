/*
 * Turns each bone's local pose into a world transform and works out the order in which bones and
 * constraints must be computed. reset() ties a pose to its skeleton data and builds a first order,
 * buildUpdateCache() rebuilds that order for a skin, and updateWorldTransform() then walks it once
 * per call. The steps share the bones array: a bone step reads its parent's world values, and a
 * constraint step overwrites world values that later steps read. updateAppliedTransform() goes the
 * other way, from world values back to local ones.
 */
#include "spine_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace eng {

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

float cosDeg(float d) {
    return std::cos(d * kDegToRad);
}
float sinDeg(float d) {
    return std::sin(d * kDegToRad);
}

// Linear search; with duplicate names the first entry wins, and -1 means not found.
template <typename T> int findByName(const std::vector<T>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace

int SpineSkeletonData::findBone(const std::string& name) const {
    return findByName(bones, name);
}
int SpineSkeletonData::findSlot(const std::string& name) const {
    return findByName(slots, name);
}
int SpineSkeletonData::findSkin(const std::string& name) const {
    return findByName(skins, name);
}
const SpineAnimationData* SpineSkeletonData::findAnimation(const std::string& name) const {
    int i = findByName(animations, name);
    // Points into the animations vector, so the result goes stale if that vector grows or is
    // replaced.
    return i < 0 ? nullptr : &animations[static_cast<std::size_t>(i)];
}

// --- one bone

void SpineBone::setToSetupPose() {
    // Only the local pose is reset. The applied pose and the world transform keep their old values
    // until the next update.
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

void SpineBone::updateWorldTransform(const SpineBone* parentBone) {
    updateWorldTransformWith(parentBone, x, y, rotation, scaleX, scaleY, shearX, shearY);
}

void SpineBone::updateWorldTransformWith(const SpineBone* p, float lx, float ly, float rot, float sx,
                                         float sy, float shx, float shy) {
    // The arguments are recorded as the applied pose while x, y, rotation and the rest stay
    // untouched, so a caller can pass changed values without losing what the timelines set.
    ax = lx;
    ay = ly;
    arotation = rot;
    ascaleX = sx;
    ascaleY = sy;
    ashearX = shx;
    ashearY = shy;

    // Spine angles turn counter-clockwise in its y-up space; shear tilts each axis apart.
    // The y axis is a quarter turn past rotation + shearY: (-sin, cos) of that angle.
    float rx = rot + shx, ry = rot + shy;
    // (la, lc) is the local x axis and (lb, ld) the y axis. Rotation 90 with scale 2, 1 and no
    // shear gives (0, 2) and (-1, 0).
    float la = cosDeg(rx) * sx, lb = -sinDeg(ry) * sy, lc = sinDeg(rx) * sx, ld = cosDeg(ry) * sy;
    // A root has nothing to inherit, so its inherit mode is not looked at.
    if (!p) {
        a = la;
        b = lb;
        c = lc;
        d = ld;
        worldX = lx;
        worldY = ly;
        return;
    }
    // Copies, because the NoRotationOrReflection case below rewrites them and the parent must stay
    // as it is.
    float pa = p->a, pb = p->b, pc = p->c, pd = p->d;
    // Every mode places the bone's origin through the whole parent transform.
    worldX = pa * lx + pb * ly + p->worldX;
    worldY = pc * lx + pd * ly + p->worldY;

    switch (data->inherit) {
    case SpineInherit::Normal:
        a = pa * la + pb * lc;
        b = pa * lb + pb * ld;
        c = pc * la + pd * lc;
        d = pc * lb + pd * ld;
        return;
    case SpineInherit::OnlyTranslation:
        a = la;
        b = lb;
        c = lc;
        d = ld;
        return;
    case SpineInherit::NoRotationOrReflection: {
        // Keep the parent's scale (and shear) but take out its rotation and any mirroring.
        float s = pa * pa + pc * pc, prx = 0;
        if (s > 0.0001f) {
            // s becomes |det| over the squared x axis length, so the rebuilt y axis stands at
            // right angles to x and the determinant cannot be negative. For a parent turned 90
            // degrees with scale 2, 3, s is 6 / 4 = 1.5 and prx is 90; an unrotated child ends
            // with a = 3, d = 2 and b = c = 0, stretched but not turned.
            s = std::abs(pa * pd - pb * pc) / s;
            pb = pc * s;
            pd = pa * s;
            prx = std::atan2(pc, pa) * kRadToDeg;
        } else {
            // Reached when the parent's x axis is no longer than about 0.01 (s holds the squared
            // length), where the division above would blow up.
            pa = 0;
            pc = 0;
            prx = 90 - std::atan2(pd, pb) * kRadToDeg;
        }
        float rx2 = rot + shx - prx, ry2 = rot + shy - prx;
        la = cosDeg(rx2) * sx;
        lb = -sinDeg(ry2) * sy;
        lc = sinDeg(rx2) * sx;
        ld = cosDeg(ry2) * sy;
        a = pa * la - pb * lc;
        b = pa * lb - pb * ld;
        c = pc * la + pd * lc;
        d = pc * lb + pd * ld;
        return;
    }
    case SpineInherit::NoScale:
    case SpineInherit::NoScaleOrReflection: {
        // The parent's rotation applied to the bone's own direction, at unit length.
        float cr = cosDeg(rot), sr = sinDeg(rot);
        float za = pa * cr + pb * sr, zc = pc * cr + pd * sr;
        float s = std::sqrt(za * za + zc * zc);
        // A collapsed direction is left near zero instead of being divided by almost nothing.
        if (s > 0.00001f) s = 1 / s;
        za *= s;
        zc *= s;
        // Measured again after scaling: about 1 normally, still tiny for a collapsed direction, so
        // the y axis built from it collapses too.
        s = std::sqrt(za * za + zc * zc);
        // NoScale keeps a mirrored parent mirrored; the other mode drops the reflection.
        if (data->inherit == SpineInherit::NoScale && pa * pd - pb * pc < 0) s = -s;
        // The y axis is the x direction plus a quarter turn; a negative s flips it. The bone's
        // rotation is already inside za and zc, which is why the lines below use shear alone.
        float r = 3.14159265358979f / 2 + std::atan2(zc, za);
        float zb = std::cos(r) * s, zd = std::sin(r) * s;
        la = cosDeg(shx) * sx;
        lb = -sinDeg(shy) * sy;
        lc = sinDeg(shx) * sx;
        ld = cosDeg(shy) * sy;
        a = za * la + zb * lc;
        b = za * lb + zb * ld;
        c = zc * la + zd * lc;
        d = zc * lb + zd * ld;
        return;
    }
    }
}

// Needs current world values in both this bone and its parent; writes only the applied pose.
void SpineBone::updateAppliedTransform(const SpineBone* p) {
    if (!p) {
        ax = worldX;
        ay = worldY;
    } else {
        p->worldToLocal(worldX, worldY, ax, ay);
    }
    // The local 2x2 is the parent's inverse times the world one. Only the normal mode has a
    // parent matrix that does not depend on the bone itself; the others are solved as if the
    // parent's contribution were the one they keep.
    float ra = a, rb = b, rc = c, rd = d;
    if (p && data->inherit != SpineInherit::OnlyTranslation) {
        float pa = p->a, pb = p->b, pc = p->c, pd = p->d;
        if (data->inherit != SpineInherit::Normal) {
            // Rotation only: the parent's x axis direction, unit length.
            float len = std::sqrt(pa * pa + pc * pc);
            if (len > 0.00001f) {
                pa /= len;
                pc /= len;
            } else {
                pa = 1;
                pc = 0;
            }
            pb = -pc;
            pd = pa;
            if (data->inherit == SpineInherit::NoRotationOrReflection) {
                // With the identity as parent, the world matrix itself is split up below.
                pa = 1;
                pb = 0;
                pc = 0;
                pd = 1;
            }
        }
        float det = pa * pd - pb * pc;
        // A parent flattened to a line or point has no inverse; zero yields zero scales rather
        // than infinities.
        float inv = std::abs(det) > 1e-12f ? 1 / det : 0;
        float ia = pd * inv, ib = -pb * inv, ic = -pc * inv, id = pa * inv;
        ra = ia * a + ib * c;
        rb = ia * b + ib * d;
        rc = ic * a + id * c;
        rd = ic * b + id * d;
    }
    // Four matrix numbers cannot fix a rotation, two scales and two shears, so shearX is pinned to
    // 0 and shearY carries all the skew. The values may differ from those that built the matrix.
    ashearX = 0;
    ascaleX = std::sqrt(ra * ra + rc * rc);
    if (ascaleX > 0.0001f) {
        // A negative determinant is a negative y scale; the shear stays within a quarter turn.
        float det = ra * rd - rb * rc, sign = det < 0 ? -1.0f : 1.0f;
        ascaleY = sign * std::sqrt(rb * rb + rd * rd);
        // The dot product and determinant give the angle between the axes. For x axis (1, 0) and y
        // axis (-1, 1) they are -1 and 1, so shearY is 45 and scaleY about 1.414.
        ashearY = -std::atan2((ra * rb + rc * rd) * sign, det * sign) * kRadToDeg;
        arotation = std::atan2(rc, ra) * kRadToDeg;
    } else {
        ascaleX = 0;
        ascaleY = std::sqrt(rb * rb + rd * rd);
        ashearY = 0;
        arotation = 90 - std::atan2(rd, rb) * kRadToDeg;
    }
}

void SpineBone::worldToLocal(float wx, float wy, float& lx, float& ly) const {
    float det = a * d - b * c;
    // When the bone's matrix cannot be inverted, the result is (0, 0).
    float inv = std::abs(det) > 1e-12f ? 1 / det : 0;
    float dx = wx - worldX, dy = wy - worldY;
    lx = (dx * d - dy * b) * inv;
    ly = (dy * a - dx * c) * inv;
}

void SpineBone::localToWorld(float lx, float ly, float& wx, float& wy) const {
    wx = a * lx + b * ly + worldX;
    wy = c * lx + d * ly + worldY;
}

// --- the pose

void SpineSkeletonPose::reset(const SpineSkeletonData& skeleton) {
    // The pose keeps pointers to the skeleton and into its bones vector, so both must outlive it
    // and the vector must not be reallocated.
    data = &skeleton;
    bones.assign(skeleton.bones.size(), {});
    m_children.assign(skeleton.bones.size(), {});
    for (std::size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &skeleton.bones[i];
        bones[i].parent = skeleton.bones[i].parent;
        if (bones[i].parent >= 0)
            m_children[static_cast<std::size_t>(bones[i].parent)].push_back(static_cast<int>(i));
        bones[i].setToSetupPose();
    }
    // Comes last because it reads the parents and child lists filled above. It assumes no skin; a
    // node with one must build the order again.
    buildUpdateCache(nullptr);
}

void SpineSkeletonPose::setBonesToSetupPose() {
    for (SpineBone& b : bones)
        b.setToSetupPose();
}

// Places the ancestors first, stopping at one already marked: for a chain 0, 1, 2 a call with 2
// appends 0, 1, 2.
void SpineSkeletonPose::sortBone(int bone, std::vector<char>& sorted) {
    if (bone < 0 || sorted[static_cast<std::size_t>(bone)]) return;
    sortBone(bones[static_cast<std::size_t>(bone)].parent, sorted);
    sorted[static_cast<std::size_t>(bone)] = 1;
    updateCache.push_back({SpineUpdateKind::Bone, bone});
}

// Unmarks the bones below this one so that a later sortBone() appends them again; a bone may
// therefore appear several times in the order.
void SpineSkeletonPose::sortReset(int bone, std::vector<char>& sorted) {
    for (int child : m_children[static_cast<std::size_t>(bone)]) {
        // Inactive bones carry a mark that keeps them out of the order, so it must not be cleared.
        if (!bones[static_cast<std::size_t>(child)].active) continue;
        if (sorted[static_cast<std::size_t>(child)]) sortReset(child, sorted);
        sorted[static_cast<std::size_t>(child)] = 0;
    }
}

void SpineSkeletonPose::buildUpdateCache(const SpineSkinData* skin) {
    updateCache.clear();
    const SpineSkeletonData& skeleton = *data;
    // A skin that adds a bone brings its parents along; a bone under an inactive one is off.
    for (std::size_t i = 0; i < bones.size(); ++i)
        bones[i].active = !skeleton.bones[i].skinRequired;
    if (skin)
        for (int b : skin->bones)
            for (int at = b; at >= 0; at = bones[static_cast<std::size_t>(at)].parent)
                bones[static_cast<std::size_t>(at)].active = true;
    // One pass in index order switches off a whole branch only if parents are stored before their
    // children.
    for (SpineBone& b : bones)
        if (b.parent >= 0 && !bones[static_cast<std::size_t>(b.parent)].active) b.active = false;

    constraintActive.assign(skeleton.constraints.size(), false);
    std::vector<int> order(skeleton.constraints.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, since the skins and the update steps refer to constraints by list position.
    // Equal orders keep their list order.
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        return skeleton.constraints[static_cast<std::size_t>(l)].order <
               skeleton.constraints[static_cast<std::size_t>(r)].order;
    });

    std::vector<char> sorted(bones.size(), 0);
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (!bones[i].active) sorted[i] = 1; // never placed
    auto boneActive = [&](int b) { return b >= 0 && bones[static_cast<std::size_t>(b)].active; };
    for (int ci : order) {
        const SpineConstraintData& con = skeleton.constraints[static_cast<std::size_t>(ci)];
        bool active =
            !con.skinRequired || (skin && std::find(skin->constraints.begin(), skin->constraints.end(), ci) !=
                                              skin->constraints.end());
        // A single inactive or negative bone index turns the constraint off, and this is tested
        // before those indices are used below.
        active = active && std::all_of(con.reads.begin(), con.reads.end(), boneActive) &&
                 std::all_of(con.writes.begin(), con.writes.end(), boneActive);
        constraintActive[static_cast<std::size_t>(ci)] = active;
        if (!active) continue;
        for (int b : con.reads)
            sortBone(b, sorted);
        for (int b : con.writes)
            sortBone(b, sorted);
        updateCache.push_back({con.kind, ci});
        // The constraint sets the moved bones itself; what hangs below them follows after it.
        for (int b : con.writes)
            sortReset(b, sorted);
        // Must follow all the resets, because resetting one moved bone also unmarks a moved child.
        // If bones 1 and 2 of a chain 0 to 3 are moved, the order becomes 0, 1, 2, constraint, 3;
        // without these marks 1 or 2 could be recomputed from the local pose, wiping the
        // constraint's result.
        for (int b : con.writes)
            sorted[static_cast<std::size_t>(b)] = 1;
    }
    // Picks up active bones that no constraint needed, and those unmarked by a reset.
    for (std::size_t i = 0; i < bones.size(); ++i)
        sortBone(static_cast<int>(i), sorted);
}

void SpineSkeletonPose::updateWorldTransform() {
    // Inactive bones have no step here, so their world values stay as they were.
    for (const SpineUpdateStep& step : updateCache) {
        if (step.kind == SpineUpdateKind::Bone) {
            SpineBone& bone = bones[static_cast<std::size_t>(step.index)];
            bone.updateWorldTransform(parentOf(bone));
        } else {
            solveSpineConstraint(*this, data->constraints[static_cast<std::size_t>(step.index)]);
        }
    }
}

} // namespace eng
