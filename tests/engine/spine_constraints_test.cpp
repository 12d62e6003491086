/*
 * Checks inverse kinematics, transform and path constraints, and the timelines that animate them,
 * by solving small JSON skeletons and comparing the bones with plain geometry. The posing tests go
 * through Posed, which parses the text, applies the constraint values for a moment of an
 * animation, sets the slots' attachments and then computes the world transforms. Tests read the
 * result as bone origins, axis directions and axis lengths, or look at the constraint values
 * themselves. The skeletons name different format versions because field names, skins and curves
 * are written differently between them. Faulty files go straight to the parser, which must return
 * nothing and give a reason.
 */
#include "spine_constraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/spine.h"
#include "spine_constraint_io.h"
#include "spine_model.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

float rad(float degrees) {
    return degrees * kPi / 180.0f;
}

// Degrees from -180 to 180. It takes x before y, the reverse of atan2. The tests pass it a bone's
// (a, c) for the direction of its x axis and (b, d) for its y axis.
float angleOf(float x, float y) {
    return std::atan2(y, x) * 180.0f / kPi;
}

// The difference by the shorter way round, so that 170 and -170 are 20 apart and not 340.
// Directions are compared through this, because the same one may come out a full turn away.
float angleGap(float a, float b) {
    float d = a - b;
    return d - 360.0f * std::round(d / 360.0f);
}

struct Point {
    float x, y;
};

// A skeleton posed at `time` of `animation` (none: the set-up pose).
struct Posed {
    // Declared before the pose and so destroyed after it, as posed bones point back to their data;
    // tip() reads a length that way.
    std::shared_ptr<SpineSkeletonData> data;
    SpineSkeletonPose pose;

    // If the text does not parse, the failure is recorded and data stays null. bone() and tip()
    // would then follow a null pointer, so a test unsure of its text should check data first.
    explicit Posed(const std::string& json, const char* animation = nullptr, float time = 0) {
        std::string error;
        data = parseSpineSkeleton(json, 1.0f, error);
        if (!data) {
            // ASSERT macros return from the function with a value expression, which a constructor
            // does not allow. Hence the non-fatal failure and the separate return.
            ADD_FAILURE() << error;
            return;
        }
        pose.reset(*data);
        // Without an animation a null pointer goes in, and the constraints get their set-up
        // values.
        poseSpineConstraints(*data, animation ? data->findAnimation(animation) : nullptr, time,
                             pose.constraintPose);
        // Appended in slot order, so an index here is the slot's index. A path constraint finds
        // its path through the slot it targets, so this has to be done before the world transforms
        // are computed.
        for (const SpineSlotData& slot : data->slots)
            pose.constraintPose.slotAttachments.push_back(slot.attachment);
        pose.updateWorldTransform();
    }
    const SpineBone& bone(const char* name) const {
        // findBone gives an index into the pose's bones, which are in file order. It is used
        // unchecked, so the name must be in the skeleton.
        return pose.bones[static_cast<std::size_t>(data->findBone(name))];
    }
    Point tip(const char* name) const {
        const SpineBone& b = bone(name);
        Point p{};
        // A bone runs along its own x axis, so its far end is at (length, 0) in its own space.
        b.localToWorld(b.data->length, 0, p.x, p.y);
        return p;
    }
};

void expectAt(const SpineBone& b, Point want, float tolerance, const char* what) {
    // Names the point in the output, since a failing line in this helper does not tell which
    // caller it came from.
    SCOPED_TRACE(what);
    EXPECT_NEAR(b.worldX, want.x, tolerance);
    EXPECT_NEAR(b.worldY, want.y, tolerance);
}

// --- IK

// Upper (10) and lower (6) arm under a root turned, scaled and moved, the target in the root's space.
std::string armSkeleton(float tx, float ty, bool bendPositive, const std::string& extra = "") {
    // The extra fields are pasted in right after bendPositive and must start with a comma. The
    // lower bone sits at x 10, the end of the upper one, so its origin is the elbow.
    return R"({"skeleton": {"spine": "4.1.20"},
        "bones": [{"name": "root", "x": 3, "y": -2, "rotation": 30, "scaleX": 1.5, "scaleY": 1.5},
                  {"name": "upper", "parent": "root", "x": 2, "length": 10},
                  {"name": "lower", "parent": "upper", "x": 10, "rotation": 20, "length": 6},
                  {"name": "goal", "parent": "root", "x": )" +
           std::to_string(tx) + R"(, "y": )" + std::to_string(ty) + R"(}],
        "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "goal", "bendPositive": )" +
           (bendPositive ? "true" : "false") + extra + "}]}";
}

// The root's transform, written out for the checks.
Point rootToWorld(float x, float y) {
    // Has to agree with the root in armSkeleton: turned 30 degrees, scaled 1.5, moved to (3, -2).
    // The shoulder at (2, 0) comes out near (5.598, -0.5).
    float c = std::cos(rad(30)) * 1.5f, s = std::sin(rad(30)) * 1.5f;
    return {3 + c * x - s * y, -2 + s * x + c * y};
}

// The target is given in the root's space, where the shoulder is at (2, 0).
struct TwoBoneCase {
    const char* name;
    float tx, ty;
    bool bendPositive;
};

class SpineTwoBoneIkTest : public ::testing::TestWithParam<TwoBoneCase> {};

// The elbow is where the circles about the shoulder (upper arm) and the target (forearm)
// meet, on the side the bend direction picks; the hand is on the target.
TEST_P(SpineTwoBoneIkTest, ElbowSitsWhereTheArmCirclesMeet) {
    const TwoBoneCase& c = GetParam();
    Posed p(armSkeleton(c.tx, c.ty, c.bendPositive));
    ASSERT_NE(p.data, nullptr);
    EXPECT_TRUE(p.data->unsupported.empty());
    Point shoulder = rootToWorld(2, 0), goal = rootToWorld(c.tx, c.ty);
    // The bones are scaled along with the root, and the checks are made in world units.
    float r1 = 10 * 1.5f, r2 = 6 * 1.5f;
    float dx = goal.x - shoulder.x, dy = goal.y - shoulder.y, d = std::hypot(dx, dy);
    // The foot of the elbow on the line from shoulder to target, and the elbow's distance from
    // that line. For the target (12, 3) d is 15.66, which makes along 12.43 and across 8.40. The
    // root is real only while the two circles meet.
    float along = (d * d + r1 * r1 - r2 * r2) / (2 * d), across = std::sqrt(r1 * r1 - along * along);
    // A positive bend turns the forearm counter-clockwise: the elbow is clockwise of the line.
    float side = c.bendPositive ? -1.0f : 1.0f;
    Point elbow{shoulder.x + (dx * along - side * dy * across) / d,
                shoulder.y + (dy * along + side * dx * across) / d};
    expectAt(p.bone("lower"), elbow, 1e-3f, "elbow");
    Point hand = p.tip("lower");
    EXPECT_NEAR(hand.x, goal.x, 1e-3);
    EXPECT_NEAR(hand.y, goal.y, 1e-3);
    // Turning the forearm to the wrong side would still put the hand on the target, so the sign of
    // its rotation is checked too.
    EXPECT_EQ(p.bone("lower").arotation > 0, c.bendPositive);
}

// Seen from the shoulder the targets are 10.4, 10.4, 11, 10.8 and 4.1 away. New ones must stay
// between 10 - 6 = 4 and 10 + 6 = 16, or there is no elbow for the test to compute.
INSTANTIATE_TEST_SUITE_P(Targets, SpineTwoBoneIkTest,
                         ::testing::Values(TwoBoneCase{"Ahead", 12, 3, true},
                                           TwoBoneCase{"AheadBentBack", 12, 3, false},
                                           TwoBoneCase{"Above", 2, 11, true},
                                           TwoBoneCase{"Behind", -8, -4, false},
                                           TwoBoneCase{"Close", 6, 1, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(SpineIkTest, AnArmOutOfReachPointsStraightAtTheTarget) {
    // The target is 29.7 from the shoulder in the root's units and the arm is 16 long. The hand
    // must stop 16 * 1.5 = 24 world units out.
    Posed p(armSkeleton(30, 10, true));
    Point shoulder = rootToWorld(2, 0), goal = rootToWorld(30, 10), hand = p.tip("lower");
    float heading = angleOf(goal.x - shoulder.x, goal.y - shoulder.y);
    EXPECT_NEAR(angleGap(angleOf(hand.x - shoulder.x, hand.y - shoulder.y), heading), 0, 1e-3);
    EXPECT_NEAR(std::hypot(hand.x - shoulder.x, hand.y - shoulder.y), 16 * 1.5f, 1e-3);
    const SpineBone& elbow = p.bone("lower");
    // With elbow and hand both on the line to the target, the arm is straight and not just
    // pointing there on the whole.
    EXPECT_NEAR(angleGap(angleOf(elbow.worldX - shoulder.x, elbow.worldY - shoulder.y), heading), 0, 1e-3);

    // Stretched, the arm reaches it; the forearm keeps its scale and the upper arm grows.
    Posed s(armSkeleton(30, 10, true, R"(, "stretch": true)"));
    hand = s.tip("lower");
    EXPECT_NEAR(hand.x, goal.x, 1e-3);
    EXPECT_NEAR(hand.y, goal.y, 1e-3);
}

// Under a parent squashed along one axis the arm still reaches, bending the way it is told.
TEST(SpineIkTest, ReachesThroughASquashedParent) {
    // In the root's own space the target is about 12 away and the arm 20 long, so it can be
    // reached. In the world the arm's circles are squashed to ellipses, so the elbow formula used
    // above does not apply, and only the hand and the side of the bend are checked.
    for (bool bendPositive : {true, false}) {
        SCOPED_TRACE(bendPositive);
        Posed p(R"({"skeleton": {"spine": "3.7.94"},
            "bones": [{"name": "root", "rotation": 20, "scaleX": 2, "scaleY": 0.5},
                      {"name": "upper", "parent": "root", "length": 10},
                      {"name": "lower", "parent": "upper", "x": 10, "length": 10},
                      {"name": "goal", "parent": "root", "x": 8, "y": 9}],
            "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "goal", "bendPositive": )" +
                std::string(bendPositive ? "true" : "false") + "}]}");
        Point hand = p.tip("lower");
        EXPECT_NEAR(hand.x, p.bone("goal").worldX, 1e-3);
        EXPECT_NEAR(hand.y, p.bone("goal").worldY, 1e-3);
        EXPECT_EQ(p.bone("lower").arotation > 0, bendPositive);
    }
}

// Softness 2 on an arm of 16: the hand follows the target up to 14 out, slows after it and
// is straight from 18 on. Between, it is where a parabola through (14, 14) with slope 1
// and (18, 16) with slope 0 puts it: 16 - (18 - d)^2 / 8.
TEST(SpineIkTest, SoftnessEasesTheLastOfTheReach) {
    // The values lie on both sides of the two joins, and on them. At 15 the hand is at 16 - 9/8 =
    // 14.875, at 17 it is at 15.875.
    for (float d : {10.0f, 14.0f, 15.0f, 17.0f, 18.0f, 25.0f}) {
        SCOPED_TRACE(d);
        Posed p(R"({"skeleton": {"spine": "4.0.64"},
            "bones": [{"name": "root"}, {"name": "upper", "parent": "root", "length": 8, "rotation": 40},
                      {"name": "lower", "parent": "upper", "x": 8, "length": 8},
                      {"name": "goal", "parent": "root", "y": )" +
                std::to_string(d) + R"(}],
            "ik": [{"name": "arm", "bones": ["upper", "lower"], "target": "goal", "softness": 2}]})");
        // The parts agree where they meet, at 14 and at 18, so it does not matter which one takes
        // the edge value.
        float want = d <= 14 ? d : d >= 18 ? 16 : 16 - (18 - d) * (18 - d) / 8;
        Point hand = p.tip("lower");
        // The target is straight above the shoulder, so the hand must stay on the vertical even
        // where it falls short.
        EXPECT_NEAR(hand.x, 0, 1e-3);
        EXPECT_NEAR(hand.y, want, 1e-3);
    }
}

// The fields are added to the constraint after its target and must start with a comma, unless
// empty.
struct OneBoneCase {
    const char* name;
    const char* fields;
    float goalX;  // the goal sits on the line at 45 degrees, this far along x
    float angle;  // the bone's world angle
    float sx, sy; // its world axis lengths
};

class SpineOneBoneIkTest : public ::testing::TestWithParam<OneBoneCase> {};

TEST_P(SpineOneBoneIkTest, TurnsAndScalesTowardTheTarget) {
    const OneBoneCase& c = GetParam();
    Posed p(std::string(R"({"skeleton": {"spine": "3.8.99"},
        "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10, "rotation": -15},
                  {"name": "goal", "parent": "root", "x": )") +
            std::to_string(c.goalX) + R"(, "y": )" + std::to_string(c.goalX) + R"(}],
        "ik": [{"name": "aim", "bones": ["arm"], "target": "goal")" +
            c.fields + "}]}");
    const SpineBone& arm = p.bone("arm");
    // The bone starts at -15 and the target lies at 45, so half a mix turns it by half of 60, to
    // 15.
    EXPECT_NEAR(angleGap(angleOf(arm.a, arm.c), c.angle), 0, 1e-3);
    // Stretching makes the length of 10 match the distance: 14.142 / 10 along x, and 5.657 / 10
    // when compressing. The y axis keeps its length unless uniform is set.
    EXPECT_NEAR(std::hypot(arm.a, arm.c), c.sx, 1e-4);
    EXPECT_NEAR(std::hypot(arm.b, arm.d), c.sy, 1e-4);
}

// The goal is 14.142 away along 45 degrees when goalX is 10, 5.657 when it is 4.
INSTANTIATE_TEST_SUITE_P(
    Switches, SpineOneBoneIkTest,
    ::testing::Values(OneBoneCase{"Aims", "", 10, 45, 1, 1},
                      OneBoneCase{"HalfMix", R"(, "mix": 0.5)", 10, 15, 1, 1},
                      OneBoneCase{"NoMix", R"(, "mix": 0)", 10, -15, 1, 1},
                      OneBoneCase{"Stretches", R"(, "stretch": true)", 10, 45, 1.41421f, 1},
                      OneBoneCase{"StretchesUniformly", R"(, "stretch": true, "uniform": true)", 10, 45,
                                  1.41421f, 1.41421f},
                      OneBoneCase{"StretchDoesNotShrink", R"(, "stretch": true)", 4, 45, 1, 1},
                      OneBoneCase{"Compresses", R"(, "compress": true)", 4, 45, 0.565685f, 1},
                      OneBoneCase{"CompressDoesNotGrow", R"(, "compress": true)", 10, 45, 1, 1}),
    [](const auto& tc) { return std::string(tc.param.name); });

// --- timelines in each version's curve forms

// A key pair from 0 to 1 over one second whose curve is x = t, y = t^3: at 0.5, 0.125.
struct CurveCase {
    // One way of writing a curve in one format version. The tests read the digit before the first
    // dot of the version to choose the field names.
    const char* name;
    const char* version;
    const char* firstKey; // the first key's fields after its values
};

class SpineConstraintTimelineTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(SpineConstraintTimelineTest, KeysMoveTheMixesAlongTheirCurves) {
    const CurveCase& c = GetParam();
    // One skeleton with an IK, a transform and a path constraint on the same bone, open at the end
    // so that the timelines can be added. Skins are a list of named objects in version 4 and a map
    // by name before it.
    const std::string head =
        R"({"skeleton": {"spine": ")" + std::string(c.version) + R"("},
        "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10}, {"name": "goal", "parent": "root"}],
        "slots": [{"name": "rail", "bone": "root", "attachment": "rail"}],
        "skins": )" +
        std::string(c.version[0] == '4' ? R"([{"name": "default", "attachments": )" : "{\"default\": ") +
        R"({"rail": {"rail": {"type": "path", "vertexCount": 6,
            "vertices": [0, 0, 0, 0, 10, 0, 20, 0, 30, 0, 30, 0], "lengths": [30]}}})" +
        (c.version[0] == '4' ? "}]" : "}") + R"(,
        "ik": [{"name": "aim", "bones": ["arm"], "target": "goal", "bendPositive": false}],
        "transform": [{"name": "copy", "bones": ["arm"], "target": "goal"}],
        "path": [{"name": "follow", "bones": ["arm"], "target": "rail"}],
        "animations": {"go": {)";
    bool v4 = c.version[0] == '4';
    // Version 4 keys also carry a softness here, which gives its IK timeline a second curve.
    std::string ik =
        v4 ? R"("mix": 0, "softness": 0, "bendPositive": false)" : R"("mix": 0, "bendPositive": false)";
    // The version 4 names leave out mixY and mixScaleY on purpose; the checks below expect them to
    // follow mixX and mixScaleX.
    std::string tr = v4 ? R"("mixRotate": 0, "mixX": 0, "mixScaleX": 0, "mixShearY": 0)"
                        : R"("rotateMix": 0, "translateMix": 0, "scaleMix": 0, "shearMix": 0)";
    std::string pm = v4 ? R"("mixRotate": 0, "mixX": 0)" : R"("rotateMix": 0, "translateMix": 0)";
    std::string pos = v4 ? R"("value": 0)" : R"("position": 0)";
    // The curve belongs to the key it starts from, so it goes on the first one, and the last has
    // none.
    auto keys = [&](const std::string& first, const std::string& last, const std::string& curve) {
        return "[{" + first + curve + R"(}, {"time": 1, )" + last + "}]";
    };
    std::string curve = c.firstKey;
    // Version 4 wants four numbers for each animated value, where the older forms share one curve
    // between the values of a key. The brackets in Bezier40 only mark the case; they are replaced
    // by n copies of the same handles. Times and values both run from 0 to 1, so the handles read
    // the same whether they are absolute or relative. Linear and stepped cases go through
    // unchanged.
    auto channels = [&](int n) {
        if (!v4 || curve.find('[') == std::string::npos) return curve;
        std::string all = R"(, "curve": [)";
        for (int i = 0; i < n; ++i)
            all += std::string(i ? ", " : "") + "0.3333333, 0, 0.6666667, 0";
        return all + "]";
    };
    // The channel counts are those of version 4: mix and softness for IK, six mixes for the
    // transform, one position, and three mixes for the path.
    std::string json =
        head + R"("ik": {"aim": )" + keys(ik, R"("mix": 1, "bendPositive": true)", channels(2)) + R"(},
        "transform": {"copy": )" +
        keys(tr,
             v4 ? R"("mixRotate": 1, "mixX": 1, "mixScaleX": 1, "mixShearY": 1)"
                : R"("rotateMix": 1, "translateMix": 1, "scaleMix": 1, "shearMix": 1)",
             channels(6)) +
        R"(},
        "path": {"follow": {"position": )" +
        keys(pos, v4 ? R"("value": 1)" : R"("position": 1)", channels(1)) + R"(, "mix": )" +
        keys(pm, v4 ? R"("mixRotate": 1, "mixX": 1)" : R"("rotateMix": 1, "translateMix": 1)", channels(3)) +
        "}}}}}";
    Posed p(json, "go", 0.5f);
    ASSERT_NE(p.data, nullptr);
    // front() is evaluated only when the check has failed, so there is an entry to print.
    EXPECT_TRUE(p.data->unsupported.empty()) << p.data->unsupported.front();
    // Halfway through, a stepped key still has its first value, a straight line gives one half,
    // and the curve 0.5 cubed.
    float want = curve.find("stepped") != std::string::npos ? 0.0f : curve.empty() ? 0.5f : 0.125f;
    const SpineConstraintPoses& s = p.pose.constraintPose;
    EXPECT_NEAR(s.ik[0].mix, want, 1e-4);
    // The first key bends negative and the second positive. In between, the direction stays that
    // of the first key, whatever the curve.
    EXPECT_EQ(s.ik[0].bendDirection, -1) << "bend steps with its key";
    for (float m : {s.transforms[0].mixRotate, s.transforms[0].mixX, s.transforms[0].mixY,
                    s.transforms[0].mixScaleX, s.transforms[0].mixScaleY, s.transforms[0].mixShearY})
        EXPECT_NEAR(m, want, 1e-4);
    EXPECT_NEAR(s.paths[0].position, want, 1e-4);
    EXPECT_NEAR(s.paths[0].mixRotate, want, 1e-4);
    EXPECT_NEAR(s.paths[0].mixY, want, 1e-4);
    // The file does not state a duration; it comes from the last key, at one second.
    EXPECT_NEAR(p.data->animations[0].duration, 1, 1e-6);
    // The path mix and position move the arm along the rail.
    EXPECT_NEAR(p.bone("arm").worldX, want * want * 30, 1e-2);

    // Before the first key and without an animation, the set-up values hold.
    Posed setup(json);
    // The constraint gives no mix, so 1 is the default, and its bend is the negative one written
    // in the skeleton. The keys must not have changed either of them.
    EXPECT_EQ(setup.pose.constraintPose.ik[0].mix, 1);
    EXPECT_EQ(setup.pose.constraintPose.ik[0].bendDirection, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SpineConstraintTimelineTest,
    ::testing::Values(CurveCase{"Bezier21", "2.1.27", R"(, "curve": [0.3333333, 0, 0.6666667, 0])"},
                      CurveCase{"Linear35", "3.5.51", ""},
                      CurveCase{"Stepped36", "3.6.53", R"(, "curve": "stepped")"},
                      CurveCase{"Bezier37", "3.7.94", R"(, "curve": [0.3333333, 0, 0.6666667, 0])"},
                      CurveCase{"Bezier38", "3.8.99", R"(, "curve": 0.3333333, "c3": 0.6666667, "c4": 0)"},
                      CurveCase{"Linear42", "4.2.11", ""},
                      CurveCase{"Stepped41", "4.1.20", R"(, "curve": "stepped")"},
                      CurveCase{"Bezier40", "4.0.64", R"(, "curve": [])"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// --- transform constraints

struct TransformCase {
    // Extra fields of the constraint, with the position, the directions and the lengths of the
    // bone's two axes that they should lead to.
    const char* name;
    const char* fields;
    Point at;
    float xAngle, yAngle, sx, sy; // the bone's world axes
};

class SpineTransformTest : public ::testing::TestWithParam<TransformCase> {};

// The target stands at (10, 5) turned 30 degrees, scaled 2 and 1.5, sheared 20; the bone at
// the origin turned 10. Offsets: 15 degrees and (3, 0).
TEST_P(SpineTransformTest, MovesTheBoneTowardTheTarget) {
    const TransformCase& c = GetParam();
    Posed p(std::string(R"({"skeleton": {"spine": "4.1.20"},
        "bones": [{"name": "root"}, {"name": "bone", "parent": "root", "rotation": 10},
                  {"name": "target", "parent": "root", "x": 10, "y": 5, "rotation": 30, "scaleX": 2,
                   "scaleY": 1.5, "shearY": 20}],
        "transform": [{"name": "follow", "bones": ["bone"], "target": "target", "rotation": 15, "x": 3)") +
            c.fields + "}]}");
    const SpineBone& b = p.bone("bone");
    expectAt(b, c.at, 1e-3f, "origin");
    // The two axes are checked separately because shear shows only in the angle between them: 90
    // degrees without it, 110 with the target's 20.
    EXPECT_NEAR(angleGap(angleOf(b.a, b.c), c.xAngle), 0, 1e-3);
    EXPECT_NEAR(angleGap(angleOf(b.b, b.d), c.yAngle), 0, 1e-3);
    EXPECT_NEAR(std::hypot(b.a, b.c), c.sx, 1e-4);
    EXPECT_NEAR(std::hypot(b.b, b.d), c.sy, 1e-4);
}

// The offset is in the target's space, so its 3 becomes 6 through the scale of 2 and is turned by
// 30 degrees, which ends near (15.196, 8).
const Point kOffsetInWorld{10 + 6 * 0.866025f, 5 + 6 * 0.5f}; // (3, 0) through the target

INSTANTIATE_TEST_SUITE_P(
    Modes, SpineTransformTest,
    ::testing::Values(
        TransformCase{"World", "", kOffsetInWorld, 45, 45 + 110, 2, 1.5f},
        TransformCase{"WorldRotateOnly",
                      R"(, "mixX": 0, "mixScaleX": 0, "mixScaleY": 0, "mixShearY": 0)",
                      {0, 0},
                      45,
                      135,
                      1,
                      1},
        TransformCase{"WorldHalfway",
                      R"(, "mixRotate": 0.5, "mixX": 0.5, "mixScaleX": 0.5, "mixShearY": 0.5)",
                      {kOffsetInWorld.x / 2, kOffsetInWorld.y / 2},
                      27.5f,
                      27.5f + 100,
                      1.5f,
                      1.25f},
        TransformCase{"OldMixNames",
                      R"(, "rotateMix": 1, "translateMix": 0, "scaleMix": 0, "shearMix": 0)",
                      {0, 0},
                      45,
                      135,
                      1,
                      1},
        TransformCase{"Local", R"(, "local": true)", {13, 5}, 45, 45 + 110, 2, 1.5f},
        TransformCase{
            "LocalRelative", R"(, "local": true, "relative": true)", {13, 5}, 55, 55 + 110, 2, 1.5f},
        TransformCase{"ScaleOffsets",
                      R"(, "mixRotate": 0, "mixX": 0, "mixShearY": 0, "scaleX": 0.5, "scaleY": -0.5)",
                      {0, 0},
                      10,
                      100,
                      2.5f,
                      1}),
    [](const auto& tc) { return std::string(tc.param.name); });

// --- path constraints

// A straight rail along x from 0 to 30 on a bone turned `turn` degrees; two bones of length 5.
std::string railSkeleton(const std::string& fields, float turn = 0) {
    // The six vertices are an end point with a handle on each side, twice; the first and the last
    // are handles outside the curve. With the inner handles at 10 and 20 the point moves evenly
    // from 0 to 30, so distances are easy to work out. The added fields must start with a comma
    // unless empty.
    return R"({"skeleton": {"spine": "4.1.20"},
        "bones": [{"name": "root"}, {"name": "railBone", "parent": "root", "rotation": )" +
           std::to_string(turn) + R"(},
                  {"name": "a", "parent": "root", "length": 5}, {"name": "b", "parent": "a", "x": 5, "length": 5}],
        "slots": [{"name": "rail", "bone": "railBone", "attachment": "rail"}],
        "skins": [{"name": "default", "attachments": {"rail": {"rail": {"type": "path", "vertexCount": 6,
            "vertices": [-10, 0, 0, 0, 10, 0, 20, 0, 30, 0, 40, 0], "lengths": [30]}}}}],
        "path": [{"name": "follow", "bones": ["a", "b"], "target": "rail")" +
           fields + "}]}";
}

// The two results are distances along the rail, so the same numbers hold for a turned rail.
struct RailCase {
    const char* name;
    const char* fields;
    float turn;
    float a, b; // where the bones start along the rail
};

class SpinePathRailTest : public ::testing::TestWithParam<RailCase> {};

TEST_P(SpinePathRailTest, PlacesBonesAlongAStraightPath) {
    const RailCase& c = GetParam();
    Posed p(railSkeleton(c.fields, c.turn));
    ASSERT_NE(p.data, nullptr);
    // The rail starts at the origin, so a distance times this direction is the expected world
    // point.
    float dx = std::cos(rad(c.turn)), dy = std::sin(rad(c.turn));
    expectAt(p.bone("a"), {c.a * dx, c.a * dy}, 1e-3f, "a");
    expectAt(p.bone("b"), {c.b * dx, c.b * dy}, 1e-3f, "b");
    for (const char* name : {"a", "b"}) {
        const SpineBone& bone = p.bone(name);
        EXPECT_NEAR(angleGap(angleOf(bone.a, bone.c), c.turn), 0, 1e-3) << name;
    }
}

// By default the position is a share of the length, so 0.2 of 30 is 6, and the next bone follows
// after the length of 5 plus the spacing of 1, at 12. Fixed values are plain distances: 4, then 4
// + 7. Percent spacing is a share of the rail: 3, then 3 + 15. In the last case b belongs at 28 +
// 5 + 1 = 34, beyond the end at 30, where the rail goes on in a straight line.
INSTANTIATE_TEST_SUITE_P(
    Modes, SpinePathRailTest,
    ::testing::Values(
        RailCase{"PercentByLength", R"(, "position": 0.2, "spacing": 1)", 0, 6, 12},
        RailCase{"Turned", R"(, "position": 0.2, "spacing": 1)", 90, 6, 12},
        RailCase{"Fixed", R"(, "positionMode": "fixed", "position": 4, "spacingMode": "fixed",
                               "spacing": 7, "rotateMode": "chain")",
                 -30, 4, 11},
        RailCase{"PercentSpacing", R"(, "position": 0.1, "spacingMode": "percent", "spacing": 0.5)", 0, 3,
                 18},
        RailCase{"Proportional", R"(, "spacingMode": "proportional", "spacing": 0.5)", 0, 0, 7.5f},
        RailCase{"PastTheEnd", R"(, "positionMode": "fixed", "position": 28, "spacing": 1)", 0, 28, 34}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(SpinePathTest, ChainScaleStretchesEachBoneToTheNext) {
    Posed p(railSkeleton(R"(, "spacingMode": "fixed", "spacing": 8, "rotateMode": "chainScale")"));
    for (const char* name : {"a", "b"})
        EXPECT_NEAR(std::hypot(p.bone(name).a, p.bone(name).c), 8.0f / 5, 1e-3) << name;
    expectAt(p.bone("b"), {8, 0}, 1e-3f, "b");
}

// A quarter circle of radius 20 as one cubic: constant speed puts the middle of its length
// at 45 degrees; without it, the middle of the curve's parameter.
TEST(SpinePathTest, FollowsACurvedPathByArcLengthOrByParameter) {
    // The factor is the well-known handle length with which one cubic comes very close to a
    // quarter circle.
    const float r = 20, k = 0.5522847f * r;
    // Builds the arc from (20, 0) to (0, 20) with the position as a fixed distance. Only the
    // constantSpeed flag decides how that distance is turned into a point.
    auto skeleton = [&](bool constantSpeed, float position) {
        return R"({"skeleton": {"spine": "3.8.99"},
            "bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 2}],
            "slots": [{"name": "rail", "bone": "root", "attachment": "arc"}],
            "skins": {"default": {"rail": {"arc": {"type": "path", "constantSpeed": )" +
               std::string(constantSpeed ? "true" : "false") + R"(, "vertexCount": 6,
                "vertices": [20, -5, 20, 0, 20, )" +
               std::to_string(k) + ", " + std::to_string(k) + R"(, 20, 0, 20, -5, 20], "lengths": [31.4]}}}},
            "path": [{"name": "follow", "bones": ["a"], "target": "rail", "positionMode": "fixed",
                      "position": )" +
               std::to_string(position) + "}]}";
    };
    // The true length of the arc, about 31.416, used to find the expected angles. Half of it is 45
    // degrees, a sixth is 15.
    float quarter = kPi * r / 2;
    Posed even(skeleton(true, quarter / 2));
    const SpineBone& a = even.bone("a");
    EXPECT_NEAR(std::hypot(a.worldX, a.worldY), r, 0.02);
    EXPECT_NEAR(angleOf(a.worldX, a.worldY), 45, 0.05);
    // The bone follows the tangent, which on a counter-clockwise circle is 90 degrees ahead of the
    // radius.
    EXPECT_NEAR(angleGap(angleOf(a.a, a.c), 135), 0, 0.05);
    Posed early(skeleton(true, quarter / 6));
    EXPECT_NEAR(angleOf(early.bone("a").worldX, early.bone("a").worldY), 15, 0.1);

    // By parameter, a third of the lengths is the cubic at t = 1/3.
    Posed param(skeleton(false, 31.4f / 3));
    auto cubic = [](float p0, float p1, float p2, float p3, float t) {
        float u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    };
    float t = 1.0f / 3;
    // This point is near (17.27, 10.09), while a third of the arc length would be at (17.32, 10).
    // The tolerance is tight enough to tell the two apart.
    expectAt(param.bone("a"), {cubic(r, r, k, 0, t), cubic(0, k, r, r, t)}, 1e-3f, "by parameter");
}

// A closed path wraps a position past its end round to its start.
TEST(SpinePathTest, ClosedPathsWrapAround) {
    // A square 10 on a side, its handles on its corners: four straight curves.
    Posed p(R"({"skeleton": {"spine": "4.2.11"},
        "bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 1}],
        "slots": [{"name": "loop", "bone": "root", "attachment": "loop"}],
        "skins": [{"name": "default", "attachments": {"loop": {"loop": {"type": "path", "closed": true,
            "vertexCount": 12, "vertices": [0, 0, 0, 0, 0, 0, 10, 0, 10, 0, 10, 0, 10, 10, 10, 10, 10, 10,
                                              0, 10, 0, 10, 0, 10], "lengths": [10, 20, 30, 40]}}}}],
        "path": [{"name": "follow", "bones": ["a"], "target": "loop", "position": 1.125}]})");
    // The four sides add up to 40, so the position 1.125 is a distance of 45. One round is taken
    // off and 5 remains, the middle of the first side, where the bone must point along x.
    expectAt(p.bone("a"), {5, 0}, 1e-3f, "an eighth past the start");
    EXPECT_NEAR(angleGap(angleOf(p.bone("a").a, p.bone("a").c), 0), 0, 1e-3);
}

// A weighted path hangs on bones listed after the ones it moves; they are posed first.
TEST(SpinePathTest, WeightedPathsArePosedBeforeTheBonesOnThem) {
    // Each vertex reads as bone count, bone index, x, y, weight. They all hang fully on bone 2,
    // the carrier, which comes after bone a in the file, though the slot itself belongs to the
    // root.
    Posed p(R"({"skeleton": {"spine": "3.6.36"},
        "bones": [{"name": "root"}, {"name": "a", "parent": "root", "length": 5},
                  {"name": "carrier", "parent": "root", "x": 100, "y": 50, "rotation": 90}],
        "slots": [{"name": "rail", "bone": "root", "attachment": "rail"}],
        "skins": {"default": {"rail": {"rail": {"type": "path", "vertexCount": 6, "vertices": [
            1, 2, -10, 0, 1, 1, 2, 0, 0, 1, 1, 2, 10, 0, 1, 1, 2, 20, 0, 1, 1, 2, 30, 0, 1, 1, 2, 40, 0, 1]}}}},
        "path": [{"name": "follow", "bones": ["a"], "target": "rail", "positionMode": "fixed", "position": 6}]})");
    ASSERT_NE(p.data, nullptr);
    // Six along a rail that the carrier turns upwards from (100, 50). If the carrier were not
    // posed yet, the rail would not be at this place.
    expectAt(p.bone("a"), {100, 56}, 1e-3f, "on the carried rail");
    EXPECT_NEAR(angleGap(angleOf(p.bone("a").a, p.bone("a").c), 90), 0, 1e-3);
}

// --- reading

struct BrokenCase {
    const char* name;
    const char* json;
    const char* reason;
};

class SpineConstraintBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(SpineConstraintBrokenTest, FailsWithAReason) {
    std::string error;
    // The null result is the sign of failure; the text only explains it, so both are checked.
    EXPECT_EQ(parseSpineSkeleton(GetParam().json, 1.0f, error), nullptr);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// A two-bone chain needs the second bone to be a child of the first; in the first case both hang
// on r. The timeline cases show that errors inside animations refuse the whole skeleton too, not
// just the animation they are in.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpineConstraintBrokenTest,
    ::testing::Values(
        BrokenCase{"NotAChain",
                   R"({"bones": [{"name": "r"}, {"name": "a", "parent": "r"}, {"name": "b", "parent": "r"}],
                       "ik": [{"name": "k", "bones": ["a", "b"], "target": "r"}]})",
                   "not a child"},
        BrokenCase{"ThreeBones",
                   R"({"bones": [{"name": "r"}, {"name": "a", "parent": "r"}, {"name": "b", "parent": "a"}],
                       "ik": [{"name": "k", "bones": ["r", "a", "b"], "target": "r"}]})",
                   "one or two"},
        BrokenCase{"BadMix",
                   R"({"bones": [{"name": "r"}], "transform": [{"name": "t", "bones": ["r"], "target": "r",
                                  "mixRotate": "all"}]})",
                   "bad field"},
        BrokenCase{"BadMode", R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r"}],
                                  "path": [{"name": "p", "bones": ["r"], "target": "s", "rotateMode": "spin"}]})",
                   "bad mode"},
        BrokenCase{"UnknownInTimeline",
                   R"({"bones": [{"name": "r"}], "animations": {"a": {"ik": {"nope": [{"time": 0}]}}}})",
                   "unknown ik constraint"},
        BrokenCase{"BadKey",
                   R"({"bones": [{"name": "r"}], "ik": [{"name": "k", "bones": ["r"], "target": "r"}],
                                 "animations": {"a": {"ik": {"k": [{"time": 0, "mix": "x"}]}}}})",
                   "bad value"}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
} // namespace eng
