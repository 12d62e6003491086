/*
 * Poses bones by Spine's IK, transform and path constraints, and reads those constraints and their
 * timeline keys from JSON. The read functions fill one list per kind in the skeleton's constraint
 * setup, with lengths already scaled. At run time the constraint pose holds the animated values
 * for those lists, set from the setup and then overwritten by applySpineConstraintKey.
 * solveSpineConstraint picks the matching setup and pose entry by index and hands both to the
 * kind's solver. Solvers change bones in place, so a bone that a constraint reads must be posed
 * before it runs.
 */
#include "spine_constraints.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "spine_constraint_io.h"
#include "spine_geometry.h"
#include "spine_model.h"

namespace eng {

using nlohmann::json;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

// Spine indices are signed, with negative meaning none, so callers test for that before converting
// here.
std::size_t ix(int i) {
    return static_cast<std::size_t>(i);
}

// Brings an angle to within half a turn of zero, so that a mix takes the shorter way round: 270
// becomes 270 - 360 * 1 = -90, and -340 becomes 20.
float wrapDegrees(float d) {
    return d - 360.0f * std::round(d / 360.0f);
}

float worldAngle(float x, float y) {
    return std::atan2(y, x) * kRadToDeg;
}

// Turns the bone's world axes by `degrees`.
void turnWorld(SpineBone& b, float degrees) {
    float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
    // The old axes are copied first because b.a and b.b are overwritten while their old values are
    // still needed for b.c and b.d. The columns (a, c) and (b, d) are the bone's x and y axes; its
    // world position stays as it is.
    float a = b.a, bb = b.b, cc = b.c, d = b.d;
    b.a = c * a - s * cc;
    b.c = s * a + c * cc;
    b.b = c * bb - s * d;
    b.d = s * bb + c * d;
}

// --- IK

// Turns the bone toward the world point by `mix`; compress and stretch scale it to reach it.
void aimBone(SpineSkeletonPose& pose, SpineBone& bone, float tx, float ty, float mix, bool compress,
             bool stretch, bool uniform) {
    const SpineBone* parent = pose.parentOf(bone);
    // Default aim: the offset from the bone's origin to the target in world axes, replaced below
    // when the parent's space applies.
    float lx = tx - bone.worldX, ly = ty - bone.worldY;
    // A bone that inherits its parent's rotation aims in the parent's space, where its own
    // rotation is what turns it; the others turn in the world.
    SpineInherit mode = bone.data->inherit;
    if (parent && mode != SpineInherit::OnlyTranslation && mode != SpineInherit::NoRotationOrReflection) {
        float px = 0, py = 0;
        parent->worldToLocal(tx, ty, px, py);
        lx = px - bone.ax;
        ly = py - bone.ay;
    }
    float rotation = bone.arotation;
    // A target exactly on the bone's origin gives no direction, so the rotation is left alone.
    if (lx != 0 || ly != 0) {
        // The x axis points along rotation plus shearX, and a negative scaleX flips it by half a
        // turn; both are taken out to get the rotation that makes the axis hit the target. With
        // rotation 170, want -170 and mix 0.5, the wrapped difference is 20 and the bone turns to
        // 180, not back through zero.
        float want = worldAngle(lx, ly) - bone.ashearX + (bone.ascaleX < 0 ? 180.0f : 0.0f);
        rotation += wrapDegrees(want - rotation) * mix;
    }
    float sx = bone.ascaleX, sy = bone.ascaleY;
    // Length and distance are compared in the same space as the aim, so the bone's own scale
    // counts here but its parent's does not.
    float length = bone.data->length * std::abs(sx), distance = std::hypot(lx, ly);
    if ((compress || stretch) && length > 0.0001f &&
        ((compress && distance < length) || (stretch && distance > length))) {
        // Mixes between the present scale and the one that just reaches. A bone of length 100 with
        // the target at 50 gets a factor of 0.5 at full mix and 0.75 at mix 0.5. The length test
        // above keeps the division away from zero.
        float s = (distance / length - 1) * mix + 1;
        sx *= s;
        if (uniform) sy *= s;
    }
    // Goes through the local values, so the bone keeps its position and shear and its world matrix
    // is rebuilt from the parent.
    bone.updateWorldTransformWith(parent, bone.ax, bone.ay, rotation, sx, sy, bone.ashearX, bone.ashearY);
}

// One bone is aimed directly. Two bones are solved as a triangle: the first is turned by the law
// of cosines, the second is rebuilt from it and then aimed at the point to reach. A missing
// target, an empty bone list or a mix of zero changes nothing.
void solveIk(SpineSkeletonPose& pose, const SpineIkData& ik, const SpineIkPose& state) {
    if (state.mix == 0 || ik.target < 0 || ik.bones.empty()) return;
    const SpineBone& target = pose.bones[ix(ik.target)];
    float tx = target.worldX, ty = target.worldY;
    SpineBone& first = pose.bones[ix(ik.bones[0])];
    if (ik.bones.size() == 1) {
        aimBone(pose, first, tx, ty, state.mix, state.compress, state.stretch, ik.uniform);
        return;
    }
    SpineBone& child = pose.bones[ix(ik.bones[1])];
    // Null both for a first bone without a parent and for inherit modes other than Normal; toSpace
    // then passes world coordinates through.
    const SpineBone* space = first.data->inherit == SpineInherit::Normal ? pose.parentOf(first) : nullptr;
    // Everything below is in `space`: the first bone's parent's, where turning the first
    // bone's rotation turns the limb rigidly; the world for the other inherit modes.
    auto toSpace = [&](float wx, float wy, float& x, float& y) {
        if (space) {
            space->worldToLocal(wx, wy, x, y);
        } else {
            x = wx;
            y = wy;
        }
    };
    // In the chosen space, p is the first bone's origin, c the child's origin, e the child's tip
    // and g the target.
    float px = 0, py = 0, cx = 0, cy = 0, ex = 0, ey = 0, gx = 0, gy = 0;
    toSpace(first.worldX, first.worldY, px, py);
    toSpace(child.worldX, child.worldY, cx, cy);
    float wx = 0, wy = 0;
    // The tip comes from the child's present world transform, so its scale and any offset from the
    // first bone's axis are part of the measured lengths.
    child.localToWorld(child.data->length, 0, wx, wy);
    toSpace(wx, wy, ex, ey);
    toSpace(tx, ty, gx, gy);
    float l1 = std::hypot(cx - px, cy - py), l2 = std::hypot(ex - cx, ey - cy);
    float dx = gx - px, dy = gy - py, d = std::hypot(dx, dy);
    // With no first segment, or the target on the first bone's origin, the triangle has no usable
    // angle and the law of cosines would divide by about zero. Just the child is aimed then.
    if (l1 < 0.0001f || d < 0.0001f) {
        aimBone(pose, child, tx, ty, state.mix, false, false, false);
        return;
    }
    float reach = d, sx = first.ascaleX, sy = first.ascaleY, longest = l1 + l2;
    // Stretch comes before softness, so softness has no effect once a stretching limb is past full
    // length. Both lengths grow with the scale to keep the triangle consistent: 60 and 40 with the
    // target at 150 and full mix give a factor of 1.5, lengths of 90 and 60, and a straight limb.
    if (state.stretch && d > longest && longest > 0.0001f) {
        float s = (d / longest - 1) * state.mix + 1;
        sx *= s;
        if (ik.uniform) sy *= s;
        l1 *= s;
        l2 *= s;
    } else if (state.softness > 0 && d > longest - state.softness) {
        // Slows from `soft` short of full reach and straightens `soft` beyond it, with the
        // target's own slope where it starts and none where it ends.
        float soft = state.softness, left = std::max(longest + soft - d, 0.0f);
        // With longest 100 and soft 20, a target at 80 has left = 40 and reach 100 - 1600 / 80 =
        // 80, which joins the unsoftened range without a jump. At 100 the reach is 95, and from
        // 120 on it is the full 100.
        reach = longest - left * left / (4 * soft);
    }
    // A mirrored first bone turns its child the other way in this space.
    float det = first.ascaleX * first.ascaleY * std::cos((first.ashearY - first.ashearX) * kDegToRad);
    // The sign picks which of the two mirror-image triangles is used, and so the side the joint
    // bends to.
    float bend = static_cast<float>(state.bendDirection) * (det < 0 ? -1.0f : 1.0f);
    // Law of cosines for the corner at the first bone, between the limb's first segment and the
    // line to the target. Lengths 50 and 50 with reach 50 give a cosine of 0.5, an angle of 60
    // degrees. The clamp below covers targets too far or too near for a real triangle, where acos
    // would return NaN.
    float cosAngle = (l1 * l1 + reach * reach - l2 * l2) / (2 * l1 * reach);
    float angle = std::acos(std::clamp(cosAngle, -1.0f, 1.0f)) * kRadToDeg;
    float limb = worldAngle(dx, dy) - bend * angle;
    // Adds the turn from where the first segment points now to where it should point, rather than
    // setting an absolute angle. This holds even when the child is not on the first bone's x axis.
    float rotation = first.arotation + wrapDegrees(limb - worldAngle(cx - px, cy - py)) * state.mix;
    // The first bone must be updated before the child, since the child's world transform is built
    // from it, and the child before aimBone, which starts from the child's new world position.
    first.updateWorldTransformWith(pose.parentOf(first), first.ax, first.ay, rotation, sx, sy, first.ashearX,
                                   first.ashearY);
    child.updateWorldTransformWith(&first, child.ax, child.ay, child.arotation, child.ascaleX, child.ascaleY,
                                   child.ashearX, child.ashearY);
    // The child points at what the limb reaches: the target, or short of it when soft.
    float rx = px + dx * reach / d, ry = py + dy * reach / d;
    // aimBone takes world coordinates, so the reached point leaves the solving space here.
    if (space) {
        space->localToWorld(rx, ry, tx, ty);
    } else {
        tx = rx;
        ty = ry;
    }
    // Compress and stretch are off because the first bone's scale has already dealt with length.
    // The mix is applied again here, to the child's own turn.
    aimBone(pose, child, tx, ty, state.mix, false, false, false);
}

// --- transform

void solveTransform(SpineSkeletonPose& pose, const SpineTransformData& t, const SpineTransformPose& m) {
    // Local mode blends applied local values and rebuilds the world matrix from them; world mode
    // edits the matrix and derives the local values afterwards. In both, relative adds the
    // target's values on top of the bone's, while absolute moves the bone toward them.
    if (t.target < 0) return;
    const SpineBone& target = pose.bones[ix(t.target)];
    for (int bi : t.bones) {
        SpineBone& bone = pose.bones[ix(bi)];
        const SpineBone* parent = pose.parentOf(bone);
        if (t.local) {
            float rotation = bone.arotation, x = bone.ax, y = bone.ay;
            float sx = bone.ascaleX, sy = bone.ascaleY, shearY = bone.ashearY;
            if (t.relative) {
                rotation += (target.arotation + t.offsetRotation) * m.mixRotate;
                x += (target.ax + t.offsetX) * m.mixX;
                y += (target.ay + t.offsetY) * m.mixY;
                // Relative scales multiply, so what is mixed is the target's difference from 1: a
                // target scale of 1.5 with mix 0.5 and no offset multiplies the bone's scale by
                // 1.25.
                sx *= (target.ascaleX - 1 + t.offsetScaleX) * m.mixScaleX + 1;
                sy *= (target.ascaleY - 1 + t.offsetScaleY) * m.mixScaleY + 1;
                shearY += (target.ashearY + t.offsetShearY) * m.mixShearY;
            } else {
                // Absolute mode covers the mix's share of the gap to target plus offset. For x =
                // 10, a target at 30, offset 5 and mix 0.5, x becomes 10 + 25 * 0.5 = 22.5. Angles
                // go the shorter way round.
                rotation += wrapDegrees(target.arotation - rotation + t.offsetRotation) * m.mixRotate;
                x += (target.ax - x + t.offsetX) * m.mixX;
                y += (target.ay - y + t.offsetY) * m.mixY;
                // A scale of exactly zero is kept, so a collapsed axis is not opened by the
                // constraint.
                if (sx != 0) sx += (target.ascaleX - sx + t.offsetScaleX) * m.mixScaleX;
                if (sy != 0) sy += (target.ascaleY - sy + t.offsetScaleY) * m.mixScaleY;
                shearY += wrapDegrees(target.ashearY - shearY + t.offsetShearY) * m.mixShearY;
            }
            // shearX has no mix and passes through unchanged.
            bone.updateWorldTransformWith(parent, x, y, rotation, sx, sy, bone.ashearX, shearY);
            continue;
        }
        // A mirrored target turns its offsets the other way.
        float reflect = target.a * target.d - target.b * target.c > 0 ? 1.0f : -1.0f;
        float offsetRotation = t.offsetRotation * reflect, offsetShearY = t.offsetShearY * reflect;
        // Shear is measured as the angle from the x axis to the y axis, which is 90 degrees for an
        // unsheared, unmirrored bone.
        float targetX = worldAngle(target.a, target.c),
              targetShear = worldAngle(target.b, target.d) - targetX;
        if (m.mixRotate != 0) {
            float r =
                t.relative ? targetX + offsetRotation : targetX - worldAngle(bone.a, bone.c) + offsetRotation;
            // Turning both axes together keeps the bone's scale and shear, so the steps below
            // still work from its own values.
            turnWorld(bone, wrapDegrees(r) * m.mixRotate);
        }
        if (m.mixX != 0 || m.mixY != 0) {
            float wx = 0, wy = 0;
            // The offset is a point in the target's local space, so it turns and scales with the
            // target.
            target.localToWorld(t.offsetX, t.offsetY, wx, wy);
            // Relative adds the target point's world coordinates themselves. With the bone at 10,
            // the point at 30 and full mix, the result is 40 in relative mode and 30 in absolute
            // mode.
            bone.worldX += (t.relative ? wx : wx - bone.worldX) * m.mixX;
            bone.worldY += (t.relative ? wy : wy - bone.worldY) * m.mixY;
        }
        // Resizes one world axis while keeping its direction, by multiplying both components with
        // one factor. An absolute mix of 0.5 from length 2 toward 1 gives a factor of 1.5 / 2 =
        // 0.75.
        auto scaleAxis = [&](float& x, float& y, float targetLength, float offset, float mix) {
            float s = std::hypot(x, y);
            // An axis of almost no length has no direction to keep and would make the absolute
            // factor divide by about zero.
            if (mix == 0 || s <= 0.00001f) return;
            float f = t.relative ? (targetLength - 1 + offset) * mix + 1
                                 : (s + (targetLength - s + offset) * mix) / s;
            x *= f;
            y *= f;
        };
        scaleAxis(bone.a, bone.c, std::hypot(target.a, target.c), t.offsetScaleX, m.mixScaleX);
        scaleAxis(bone.b, bone.d, std::hypot(target.b, target.d), t.offsetScaleY, m.mixScaleY);
        if (m.mixShearY != 0) {
            // Read after the rotation step, so the shear is relative to the x axis where it now
            // points. Only the y axis turns here.
            float yAngle = worldAngle(bone.b, bone.d), shear = yAngle - worldAngle(bone.a, bone.c);
            // Relative mode takes off the 90 degrees of an unsheared bone: a target whose y axis
            // lies 100 degrees past its x axis adds 10.
            float r = t.relative ? targetShear - 90 + offsetShearY : targetShear - shear + offsetShearY;
            float length = std::hypot(bone.b, bone.d),
                  turned = (yAngle + wrapDegrees(r) * m.mixShearY) * kDegToRad;
            bone.b = std::cos(turned) * length;
            bone.d = std::sin(turned) * length;
        }
        // The matrix was edited directly, so the applied local values have to be brought back in
        // step; aimBone and the local mode above start from them.
        bone.updateAppliedTransform(parent);
    }
}

// --- path

struct PathPoint {
    float x = 0, y = 0, angle = 0; // angle: the tangent's, degrees
};

// Cubic Bezier value for one coordinate, with s from 0 to 1.
float cubicAt(float p0, float p1, float p2, float p3, float s) {
    float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}
// Derivative of cubicAt with respect to s. Its size depends on how the handles are spaced, so
// callers use it for direction and not as a speed.
float cubicSlope(float p0, float p1, float p2, float p3, float s) {
    float u = 1 - s;
    return 3 * u * u * (p1 - p0) + 6 * u * s * (p2 - p1) + 3 * s * s * (p3 - p2);
}

// Sets the size of the length table and the index arithmetic in byLength, which must agree.
constexpr int kSamplesPerCurve = 32;

// The path's curves as control points, four x, y pairs each.
class PathShape {
public:
    PathShape(const std::vector<float>& v, bool closed) {
        // Three vertices, six floats, make one knot: arriving handle, point, leaving handle.
        int knots = static_cast<int>(v.size() / 6);
        int curves = closed ? knots : knots - 1;
        // Curve i runs from point 3i + 1 through handles 3i + 2 and 3n to point 3n + 1. On a
        // closed path of 4 knots the last curve uses vertices 10, 11, 0 and 1. An open path has
        // one curve fewer and leaves its first and last handles unused.
        for (int i = 0; i < curves; ++i) {
            int n = (i + 1) % knots;
            const int idx[4] = {3 * i + 1, 3 * i + 2, 3 * n, 3 * n + 1};
            for (int k : idx) {
                m_points.push_back(v[ix(2 * k)]);
                m_points.push_back(v[ix(2 * k + 1)]);
            }
        }
        // Arc length by straight pieces, cumulative over the whole path.
        m_lengths.push_back(0);
        // The table ends up with kSamplesPerCurve entries per curve plus the leading zero. It is
        // built with at(), so the control points must be complete by now.
        for (int c = 0; c < curveCount(); ++c) {
            PathPoint last = at(c, 0);
            for (int s = 1; s <= kSamplesPerCurve; ++s) {
                PathPoint p = at(c, static_cast<float>(s) / kSamplesPerCurve);
                m_lengths.push_back(m_lengths.back() + std::hypot(p.x - last.x, p.y - last.y));
                last = p;
            }
        }
    }
    int curveCount() const { return static_cast<int>(m_points.size() / 8); }
    float length() const { return m_lengths.back(); }

    // The curve index must be below curveCount(), as it is not checked. The angle is in the space
    // of the vertices passed to the constructor, which solvePath gives in world coordinates.
    PathPoint at(int curve, float s) const {
        const float* p = &m_points[at8(curve)];
        PathPoint out;
        out.x = cubicAt(p[0], p[2], p[4], p[6], s);
        out.y = cubicAt(p[1], p[3], p[5], p[7], s);
        float dx = cubicSlope(p[0], p[2], p[4], p[6], s), dy = cubicSlope(p[1], p[3], p[5], p[7], s);
        if (std::abs(dx) < 1e-6f && std::abs(dy) < 1e-6f) {
            // A handle on its point: the chord gives the direction.
            dx = p[6] - p[0];
            dy = p[7] - p[1];
        }
        out.angle = worldAngle(dx, dy);
        return out;
    }

    // The point `distance` along the path by arc length.
    PathPoint byLength(float distance) const {
        // Starting past the leading zero makes the entry before the hit the start of the piece.
        // Distances at or beyond the end use the last piece, and the clamp below holds them at its
        // end. The path needs at least one curve.
        auto it = std::upper_bound(m_lengths.begin() + 1, m_lengths.end(), distance);
        if (it == m_lengths.end()) --it;
        auto i = static_cast<int>(it - m_lengths.begin()) - 1;
        float from = m_lengths[ix(i)], span = m_lengths[ix(i + 1)] - from;
        float f = span > 0 ? std::clamp((distance - from) / span, 0.0f, 1.0f) : 0.0f;
        // Piece number back to curve and parameter: with i = 40 and f = 0.5 this is curve 1 at s =
        // 8.5 / 32.
        return at(i / kSamplesPerCurve, (static_cast<float>(i % kSamplesPerCurve) + f) / kSamplesPerCurve);
    }

    // The point by the export's curve lengths: which curve by length, then evenly in it.
    PathPoint byCurve(float distance, const std::vector<float>& curveEnds) const {
        // curveEnds holds cumulative lengths at each curve's end. With ends at 100 and 250, a
        // distance of 175 lands on curve 1 at s = 0.5. The smaller of the two counts bounds the
        // search, so neither list is read past its end; both must be non-empty.
        int c = 0, last = std::min(curveCount(), static_cast<int>(curveEnds.size())) - 1;
        while (c < last && distance > curveEnds[ix(c)])
            ++c;
        float from = c == 0 ? 0 : curveEnds[ix(c - 1)], span = curveEnds[ix(c)] - from;
        return at(c, span > 0 ? std::clamp((distance - from) / span, 0.0f, 1.0f) : 0.0f);
    }

private:
    static std::size_t at8(int curve) { return static_cast<std::size_t>(8 * curve); }
    std::vector<float> m_points;
    std::vector<float> m_lengths;
};

// Places the bones at successive distances along the path shown in the target slot, then turns
// them to the tangent or toward the next point. All distances are worked out first, because a
// bone's chain direction needs the point after it.
void solvePath(SpineSkeletonPose& pose, const SpinePathData& path, const SpinePathPose& m) {
    SpineConstraintPoses& state = pose.constraintPose;
    // The slot must have an entry in slotAttachments, and a negative entry means that it shows
    // nothing; in either case the bones stay as posed.
    if (path.targetSlot < 0 || ix(path.targetSlot) >= state.slotAttachments.size()) return;
    int shown = state.slotAttachments[ix(path.targetSlot)];
    if (shown < 0) return;
    const SpineAttachmentData& att = pose.data->attachments[ix(shown)];
    // Six vertices are two knots, the least that form a curve.
    if (att.type != SpineAttachmentType::Path || att.vertexCount < 6) return;
    if (m.mixRotate == 0 && m.mixX == 0 && m.mixY == 0) return;
    int slotBone = pose.data->slots[ix(path.targetSlot)].bone;
    // Converts the path into world coordinates in a reused buffer. A weighted path takes them from
    // its bones' current transforms, which is why addSpinePathReads lists those bones as read.
    spineWorldVertices(att, pose, slotBone, nullptr, Affine::identity(), state.scratch);
    PathShape shape(state.scratch, att.closed);
    if (shape.curveCount() < 1) return;
    bool byCurve = !att.constantSpeed && !att.lengths.empty();
    // The total must be in the same measure as the lookup in pointAt. The exported table is read
    // at the entry of the last curve in use, so extra entries do not count.
    float total =
        byCurve ? att.lengths[std::min(att.lengths.size(), static_cast<std::size_t>(shape.curveCount())) - 1]
                : shape.length();
    // Percent modes and the wrap on closed paths need a positive length; fmod by zero would give
    // NaN.
    if (total <= 0) return;

    // Where each bone starts, and one more for the end of the last in the chain modes.
    std::size_t n = path.bones.size();
    std::vector<float>& lengths = state.lengths;
    lengths.assign(n, 0);
    float sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const SpineBone& b = pose.bones[ix(path.bones[i])];
        // Length in the world along the x axis, so inherited scale is included.
        lengths[i] = b.data->length * std::hypot(b.a, b.c);
        sum += lengths[i];
    }
    // Percent positions are fractions of the whole path: 0.25 on a length of 400 starts the first
    // bone at 100.
    float position = path.positionMode == SpinePositionMode::Percent ? m.position * total : m.position;
    std::vector<float>& points = state.points;
    points.assign(n + 1, position);
    for (std::size_t i = 0; i < n; ++i) {
        float gap = m.spacing;
        switch (path.spacingMode) {
        case SpineSpacingMode::Length:
            // The next bone starts where this one ends, plus the spacing as an extra gap.
            gap = lengths[i] + m.spacing;
            break;
        case SpineSpacingMode::Fixed:
            break;
        case SpineSpacingMode::Percent:
            gap = m.spacing * total;
            break;
        case SpineSpacingMode::Proportional:
            // Shares spacing * total among the bones by length: spacing 1 on a path of 200 with
            // bones of 30 and 10 gives gaps of 150 and 50. Bones with no length in total all get a
            // gap of zero.
            gap = sum > 0 ? m.spacing * total * lengths[i] / sum : 0;
            break;
        }
        points[i + 1] = points[i] + gap;
    }
    auto pointAt = [&](float s) {
        if (att.closed) {
            // fmod keeps the sign of its input, hence the correction: -30 on a closed path of 100
            // becomes 70.
            s = std::fmod(s, total);
            if (s < 0) s += total;
        } else if (s < 0 || s > total) {
            // Past an open end the path goes on straight along its end's tangent.
            PathPoint end = s < 0 ? shape.at(0, 0) : shape.at(shape.curveCount() - 1, 1);
            // Negative before the start, so the point moves backwards against the tangent there.
            float over = s < 0 ? s : s - total;
            end.x += std::cos(end.angle * kDegToRad) * over;
            end.y += std::sin(end.angle * kDegToRad) * over;
            return end;
        }
        return byCurve ? shape.byCurve(s, att.lengths) : shape.byLength(s);
    };

    PathPoint next = pointAt(points[0]);
    for (std::size_t i = 0; i < n; ++i) {
        SpineBone& bone = pose.bones[ix(path.bones[i])];
        // Each end point serves as the next bone's start, so it is looked up once.
        PathPoint here = next;
        next = pointAt(points[i + 1]);
        bone.worldX += (here.x - bone.worldX) * m.mixX;
        bone.worldY += (here.y - bone.worldY) * m.mixY;
        if (m.mixRotate != 0) {
            float angle = here.angle;
            if (path.rotateMode != SpineRotateMode::Tangent) {
                // The direction runs between the two path points, not from the bone itself, so a
                // partial position mix does not change the aim.
                float dx = next.x - here.x, dy = next.y - here.y;
                angle = worldAngle(dx, dy);
                if (path.rotateMode == SpineRotateMode::ChainScale && lengths[i] > 0.0001f) {
                    // Scales the x axis so that the bone spans the gap: length 50 over a chord of
                    // 60 gives 1.2 at full mix. The rotation mix also weighs this scale.
                    float s = (std::hypot(dx, dy) / lengths[i] - 1) * m.mixRotate + 1;
                    bone.a *= s;
                    bone.c *= s;
                }
            }
            turnWorld(bone,
                      wrapDegrees(angle - worldAngle(bone.a, bone.c) + path.offsetRotation) * m.mixRotate);
        }
        // Position and axes were written in world terms; this refreshes the local values that
        // later constraints start from.
        bone.updateAppliedTransform(pose.parentOf(bone));
    }
}

// --- reading

bool num(const json& obj, const char* key, float fallback, float& out) {
    auto it = obj.find(key);
    // An explicit null counts as a missing field. A field of the wrong type is an error, not a
    // reason to use the fallback.
    if (it == obj.end() || it->is_null()) {
        out = fallback;
        return true;
    }
    if (!it->is_number() || !std::isfinite(it->get<double>())) return false;
    out = it->get<float>();
    return true;
}

bool flag(const json& obj, const char* key, bool fallback, bool& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) {
        out = fallback;
        return true;
    }
    // Strictly true or false; a number such as 1 is rejected.
    if (!it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// A missing or null field leaves `out` as it was, so the caller's initial value is the default. An
// unknown name fails, and names are matched case-sensitively.
template <typename Mode, std::size_t N>
bool mode(const json& obj, const char* key, const std::pair<const char*, Mode> (&names)[N], Mode& out) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    for (const auto& [name, value] : names)
        if (*it == name) {
            out = value;
            return true;
        }
    return false;
}

// 3.x names each mix once ("rotateMix", "translateMix", "scaleMix", "shearMix"); 4.x
// splits them by axis, y defaulting to x. Reading the old names first as the new ones'
// defaults reads both.
struct Mixes {
    float rotate = 1, x = 1, y = 1, scaleX = 1, scaleY = 1, shearY = 1;
};
// The order of the reads matters: && runs left to right, and mixY and mixScaleY default to the x
// values just read. {"translateMix": 0.5} gives x and y 0.5; {"mixX": 0.3} gives both 0.3.
bool readMixes(const json& obj, Mixes& m) {
    float rotate = 1, translate = 1, scale = 1, shear = 1;
    return num(obj, "rotateMix", 1, rotate) && num(obj, "translateMix", 1, translate) &&
           num(obj, "scaleMix", 1, scale) && num(obj, "shearMix", 1, shear) &&
           num(obj, "mixRotate", rotate, m.rotate) && num(obj, "mixX", translate, m.x) &&
           num(obj, "mixY", m.x, m.y) && num(obj, "mixScaleX", scale, m.scaleX) &&
           num(obj, "mixScaleY", m.scaleX, m.scaleY) && num(obj, "mixShearY", shear, m.shearY);
}

// A percent position is a fraction of the path and must not take the load scale. Set-up values,
// keys and curve handles all ask this function, which keeps them in the same units.
bool scalesPosition(const SpinePathData& p) {
    return p.positionMode == SpinePositionMode::Fixed;
}
// Percent and proportional spacing are fractions of the path's length, so they stay unscaled.
bool scalesSpacing(const SpinePathData& p) {
    return p.spacingMode == SpineSpacingMode::Length || p.spacingMode == SpineSpacingMode::Fixed;
}

} // namespace

// Resizes the lists to match the setup and overwrites the animated values in them. The slots'
// shown attachments and the work buffers are not touched. The braces below fill fields by
// position, so their order has to follow the structs.
void SpineConstraintPoses::setToSetupPose(const SpineConstraintSetup& setup) {
    ik.resize(setup.ik.size());
    for (std::size_t i = 0; i < ik.size(); ++i) {
        const SpineIkData& d = setup.ik[i];
        ik[i] = {d.mix, d.softness, d.bendDirection, d.compress, d.stretch};
    }
    transforms.resize(setup.transforms.size());
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        const SpineTransformData& d = setup.transforms[i];
        transforms[i] = {d.mixRotate, d.mixX, d.mixY, d.mixScaleX, d.mixScaleY, d.mixShearY};
    }
    paths.resize(setup.paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const SpinePathData& d = setup.paths[i];
        paths[i] = {d.position, d.spacing, d.mixRotate, d.mixX, d.mixY};
    }
}

void solveSpineConstraint(SpineSkeletonPose& pose, const SpineConstraintData& constraint) {
    const SpineConstraintSetup& setup = pose.data->constraintSetup;
    SpineConstraintPoses& state = pose.constraintPose;
    // A pose whose lists do not fit this skeleton starts from the set-up values, which also makes
    // the indexing below valid. When the sizes match, values set by animation are kept.
    if (state.ik.size() != setup.ik.size() || state.transforms.size() != setup.transforms.size() ||
        state.paths.size() != setup.paths.size())
        state.setToSetupPose(setup);
    // The index counts within the constraint's own kind, not across all constraints.
    const auto i = ix(constraint.index);
    switch (constraint.kind) {
    case SpineUpdateKind::Ik:
        solveIk(pose, setup.ik[i], state.ik[i]);
        break;
    case SpineUpdateKind::Transform:
        solveTransform(pose, setup.transforms[i], state.transforms[i]);
        break;
    case SpineUpdateKind::Path:
        solvePath(pose, setup.paths[i], state.paths[i]);
        break;
    case SpineUpdateKind::Bone:
        break;
    }
}

bool readSpineConstraintSetup(const json& c, const SpineConstraintData& con, float scale,
                              SpineSkeletonData& data, std::string& why) {
    SpineConstraintSetup& setup = data.constraintSetup;
    // For IK and transform constraints the first bone read is the target; a path constraint looks
    // up its slot by name instead.
    int target = con.reads.empty() ? -1 : con.reads.front();
    switch (con.kind) {
    case SpineUpdateKind::Ik: {
        SpineIkData ik;
        ik.bones = con.writes;
        ik.target = target;
        bool bendPositive = true;
        if (ik.bones.empty() || ik.bones.size() > 2) return why = "needs one or two bones", false;
        // solveIk rebuilds the second bone from the first as its parent, so any other relation
        // would pose it wrongly.
        if (ik.bones.size() == 2 && data.bones[ix(ik.bones[1])].parent != ik.bones[0])
            return why = "the second bone is not a child of the first", false;
        if (!num(c, "mix", 1, ik.mix) || !num(c, "softness", 0, ik.softness) ||
            !flag(c, "bendPositive", true, bendPositive) || !flag(c, "compress", false, ik.compress) ||
            !flag(c, "stretch", false, ik.stretch) || !flag(c, "uniform", false, ik.uniform))
            return why = "bad field", false;
        // Softness is a distance and takes the load scale; mixes and flags do not.
        ik.softness *= scale;
        ik.bendDirection = bendPositive ? 1 : -1;
        // Entries are appended on success, while solveSpineConstraint looks them up by index.
        // Constraints of a kind must therefore be read in the order of their indices.
        setup.ik.push_back(std::move(ik));
        return true;
    }
    case SpineUpdateKind::Transform: {
        SpineTransformData t;
        t.bones = con.writes;
        t.target = target;
        Mixes m;
        if (!readMixes(c, m) || !num(c, "rotation", 0, t.offsetRotation) || !num(c, "x", 0, t.offsetX) ||
            !num(c, "y", 0, t.offsetY) || !num(c, "scaleX", 0, t.offsetScaleX) ||
            !num(c, "scaleY", 0, t.offsetScaleY) || !num(c, "shearY", 0, t.offsetShearY) ||
            !flag(c, "local", false, t.local) || !flag(c, "relative", false, t.relative))
            return why = "bad field", false;
        t.mixRotate = m.rotate;
        t.mixX = m.x;
        t.mixY = m.y;
        t.mixScaleX = m.scaleX;
        t.mixScaleY = m.scaleY;
        t.mixShearY = m.shearY;
        // Position offsets are lengths and take the load scale; rotation, shear and scale offsets
        // keep their exported values.
        t.offsetX *= scale;
        t.offsetY *= scale;
        setup.transforms.push_back(std::move(t));
        return true;
    }
    case SpineUpdateKind::Path: {
        SpinePathData p;
        p.bones = con.writes;
        auto slot = c.find("target");
        // An absent or non-string target gives -1, which is not reported as an error: solvePath
        // then leaves the bones alone.
        p.targetSlot = slot != c.end() && slot->is_string() ? data.findSlot(slot->get<std::string>()) : -1;
        static const std::pair<const char*, SpinePositionMode> kPositions[] = {
            {"fixed", SpinePositionMode::Fixed}, {"percent", SpinePositionMode::Percent}};
        static const std::pair<const char*, SpineSpacingMode> kSpacings[] = {
            {"length", SpineSpacingMode::Length},
            {"fixed", SpineSpacingMode::Fixed},
            {"percent", SpineSpacingMode::Percent},
            {"proportional", SpineSpacingMode::Proportional}};
        static const std::pair<const char*, SpineRotateMode> kRotates[] = {
            {"tangent", SpineRotateMode::Tangent},
            {"chain", SpineRotateMode::Chain},
            {"chainScale", SpineRotateMode::ChainScale}};
        Mixes m;
        // The modes must be known before the scaling below, since they decide whether position and
        // spacing are lengths.
        if (!mode(c, "positionMode", kPositions, p.positionMode) ||
            !mode(c, "spacingMode", kSpacings, p.spacingMode) ||
            !mode(c, "rotateMode", kRotates, p.rotateMode))
            return why = "bad mode", false;
        if (!readMixes(c, m) || !num(c, "rotation", 0, p.offsetRotation) ||
            !num(c, "position", 0, p.position) || !num(c, "spacing", 0, p.spacing))
            return why = "bad field", false;
        // Path constraints use just rotation, x and y; the scale and shear mixes are parsed but
        // not stored.
        p.mixRotate = m.rotate;
        p.mixX = m.x;
        p.mixY = m.y;
        if (scalesPosition(p)) p.position *= scale;
        if (scalesSpacing(p)) p.spacing *= scale;
        setup.paths.push_back(std::move(p));
        return true;
    }
    case SpineUpdateKind::Bone:
        break;
    }
    return true;
}

void addSpinePathReads(SpineSkeletonData& data) {
    for (SpineConstraintData& con : data.constraints) {
        if (con.kind != SpineUpdateKind::Path) continue;
        int slot = data.constraintSetup.paths[ix(con.index)].targetSlot;
        // Which attachment the slot shows is known only when posing, so the path attachments of
        // every skin count.
        for (const SpineSkinData& skin : data.skins) {
            if (slot < 0 || ix(slot) >= skin.attachments.size()) continue;
            for (const auto& [key, a] : skin.attachments[ix(slot)]) {
                const SpineAttachmentData& att = data.attachments[ix(a)];
                if (att.type != SpineAttachmentType::Path || !att.weighted) continue;
                // Per vertex: a count, then (bone, x, y, weight) per bone.
                for (std::size_t i = 0; i < att.vertices.size();) {
                    auto count = static_cast<std::size_t>(att.vertices[i++]);
                    // Four floats per influence. The bound on i + 3 keeps a list that ends early
                    // from being read past its end.
                    for (std::size_t w = 0; w < count && i + 3 < att.vertices.size(); ++w, i += 4) {
                        int bone = static_cast<int>(att.vertices[i]);
                        // Paths often share bones, so duplicates are left out. New ones go at the
                        // back, which keeps the existing order of reads.
                        if (std::find(con.reads.begin(), con.reads.end(), bone) == con.reads.end())
                            con.reads.push_back(bone);
                    }
                }
            }
        }
    }
}

// On an unknown name `out` is left as it was.
bool spinePathTimelineKind(const std::string& name, SpineConstraintTimelineKind& out) {
    if (name == "position")
        out = {SpineProperty::PathPosition, 1};
    else if (name == "spacing")
        out = {SpineProperty::PathSpacing, 1};
    else if (name == "mix")
        out = {SpineProperty::PathMix, 3};
    else
        return false;
    return true;
}
// The two channels are mix and softness. A key also carries bend direction, compress and stretch
// in entries 2 to 4 of its values.
SpineConstraintTimelineKind spineIkTimelineKind() {
    return {SpineProperty::IkMix, 2};
}
// Six channels in the order rotate, x, y, scaleX, scaleY, shearY, as written by
// readSpineConstraintKey and read by applySpineConstraintKey.
SpineConstraintTimelineKind spineTransformTimelineKind() {
    return {SpineProperty::TransformMix, 6};
}

// Packs a key into floats in the layout that applySpineConstraintKey unpacks, so the two must
// change together. Path position and spacing keys need the constraint's setup to be read already,
// because its modes decide the scaling.
bool readSpineConstraintKey(const json& k, const SpineTimeline& tl, const SpineSkeletonData& data,
                            float scale, std::array<float, kSpineMaxChannels>& v) {
    const auto index = ix(tl.target);
    switch (tl.property) {
    case SpineProperty::IkMix: {
        // A key leaves out what has the format's default, not the set-up's value.
        bool bendPositive = true, compress = false, stretch = false;
        if (!num(k, "mix", 1, v[0]) || !num(k, "softness", 0, v[1]) ||
            !flag(k, "bendPositive", true, bendPositive) || !flag(k, "compress", false, compress) ||
            !flag(k, "stretch", false, stretch))
            return false;
        v[1] *= scale;
        // Flags travel as floats beside the numbers: bend as 1 or -1, the others as 1 or 0.
        v[2] = bendPositive ? 1.0f : -1.0f;
        v[3] = compress ? 1.0f : 0.0f;
        v[4] = stretch ? 1.0f : 0.0f;
        return true;
    }
    case SpineProperty::TransformMix:
    case SpineProperty::PathMix: {
        Mixes m;
        if (!readMixes(k, m)) return false;
        // Path mixes share this layout; their last mixes are filled in too, but applying the key
        // uses the first three.
        v = {m.rotate, m.x, m.y, m.scaleX, m.scaleY, m.shearY, 0};
        return true;
    }
    case SpineProperty::PathPosition:
    case SpineProperty::PathSpacing: {
        // 4.x writes "value", older exports the property's name.
        bool position = tl.property == SpineProperty::PathPosition;
        const char* old = position ? "position" : "spacing";
        // When both names are present "value" wins, and when both are missing the key is 0.
        if (!(k.contains("value") ? num(k, "value", 0, v[0]) : num(k, old, 0, v[0]))) return false;
        const SpinePathData& p = data.constraintSetup.paths[index];
        if (position ? scalesPosition(p) : scalesSpacing(p)) v[0] *= scale;
        return true;
    }
    default:
        return false;
    }
}

// Has to match the scaling of key values in readSpineConstraintKey. With a load scale of 0.5 a
// fixed spacing key of 40 is stored as 20, so a handle at 30 must become 15 to keep the curve's
// shape.
float spineConstraintCurveScale(const SpineTimeline& tl, int channel, const SpineSkeletonData& data,
                                float scale) {
    switch (tl.property) {
    case SpineProperty::IkMix:
        // Channel 1 is softness, the one length among the IK values.
        return channel == 1 ? scale : 1.0f;
    case SpineProperty::PathPosition:
        return scalesPosition(data.constraintSetup.paths[ix(tl.target)]) ? scale : 1.0f;
    case SpineProperty::PathSpacing:
        return scalesSpacing(data.constraintSetup.paths[ix(tl.target)]) ? scale : 1.0f;
    default:
        return 1.0f;
    }
}

// Writes sampled values over the constraint's current ones. An index outside the lists is ignored,
// so a pose that has not been sized yet by setToSetupPose takes nothing.
void applySpineConstraintKey(const SpineTimeline& tl, const std::array<float, kSpineMaxChannels>& v,
                             SpineConstraintPoses& pose) {
    const auto i = ix(tl.target);
    switch (tl.property) {
    case SpineProperty::IkMix:
        // A curve can overshoot below zero between keys, so softness is held at zero or more. The
        // sign of v[2] gives the bend, with zero counting as positive.
        if (i < pose.ik.size())
            pose.ik[i] = {v[0], std::max(v[1], 0.0f), v[2] < 0 ? -1 : 1, v[3] > 0, v[4] > 0};
        break;
    case SpineProperty::TransformMix:
        if (i < pose.transforms.size()) pose.transforms[i] = {v[0], v[1], v[2], v[3], v[4], v[5]};
        break;
    case SpineProperty::PathPosition:
        if (i < pose.paths.size()) pose.paths[i].position = v[0];
        break;
    case SpineProperty::PathSpacing:
        if (i < pose.paths.size()) pose.paths[i].spacing = v[0];
        break;
    case SpineProperty::PathMix:
        if (i < pose.paths.size()) {
            // Set field by field, since position and spacing in the same entry belong to other
            // timelines and must survive.
            pose.paths[i].mixRotate = v[0];
            pose.paths[i].mixX = v[1];
            pose.paths[i].mixY = v[2];
        }
        break;
    default:
        break;
    }
}

} // namespace eng
