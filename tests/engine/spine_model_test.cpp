/*
 * Tests how bones get their world transforms: the axes a child ends up with under different
 * inheritance modes, the way back from a world matrix to a local pose, and the order in which
 * bones and constraints are updated. The first and last go through JSON text, parsed into skeleton
 * data that a pose is then reset from, while the middle one builds two bones by hand. In a bone's
 * matrix (a, c) is the world x axis and (b, d) the world y axis, so most checks compare directions
 * and lengths instead of raw matrix entries.
 */
#include "spine_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/spine.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// The angle may lie outside atan2's range, such as 210 or 240, because expectAxis compares modulo
// a full turn.
struct Axis {
    float angle; // degrees
    float length;
};

float angleOf(float x, float y) {
    return std::atan2(y, x) * 180.0f / kPi;
}

void expectAxis(float x, float y, Axis want, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_NEAR(std::hypot(x, y), want.length, 1e-4);
    float d = angleOf(x, y) - want.angle;
    // Drops whole turns from the difference. A wanted 210 is measured as -150, which gives -360,
    // and rounding -1 turn away leaves 0.
    d -= 360.0f * std::round(d / 360.0f);
    EXPECT_NEAR(d, 0, 1e-3);
}

// A parse failure is recorded here with the parser's message but does not stop the test, so
// callers assert on the result before they dereference it.
std::shared_ptr<SpineSkeletonData> parse(const std::string& json) {
    std::string error;
    auto data = parseSpineSkeleton(json, 1.0f, error);
    EXPECT_NE(data, nullptr) << error;
    return data;
}

// A parent turned, scaled and moved, and a child 10 along its x axis with its own turn.
struct InheritCase {
    const char* name;
    const char* mode; // the bone's fields for the mode
    const char* parent;
    float wx, wy; // the child's origin: always through the whole parent
    Axis x, y;    // the child's world axes
    // True when the world axes have a negative determinant, meaning the y axis lies clockwise from
    // the x axis.
    bool mirrored;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure, so it
// has to stay in the same namespace as InheritCase.
std::ostream& operator<<(std::ostream& os, const InheritCase& c) {
    return os << c.name;
}

class SpineInheritTest : public ::testing::TestWithParam<InheritCase> {};

TEST_P(SpineInheritTest, ChildTakesWhatItsModeInherits) {
    const InheritCase& c = GetParam();
    // The mode text goes last, so a case can repeat "x" or "rotation" to replace the child's
    // defaults. The sheared parent case does this, and its expected values hold only if the later
    // duplicate key wins.
    auto data = parse(std::string(R"({"bones": [{"name": "root", )") + c.parent +
                      R"(}, {"name": "child", "parent": "root", "x": 10, "rotation": 30, )" + c.mode + "}]}");
    ASSERT_NE(data, nullptr);
    SpineSkeletonPose pose;
    pose.reset(*data);
    pose.updateWorldTransform();
    const SpineBone& b = pose.bones[1];
    EXPECT_NEAR(b.worldX, c.wx, 1e-4);
    EXPECT_NEAR(b.worldY, c.wy, 1e-4);
    expectAxis(b.a, b.c, c.x, "x axis");
    expectAxis(b.b, b.d, c.y, "y axis");
    // Lengths and single angles would not name a flip, so the sign of the determinant is checked
    // too. Axes at 150 and 60 degrees give sin(60 - 150) = -1, a mirror; 150 and 240 give +1.
    EXPECT_EQ(b.a * b.d - b.b * b.c < 0, c.mirrored);
}

// With the child's own 30 degrees, full inheritance gives an x axis at 90 + 30 = 120 with length
// 2. Dropping the rotation leaves 30, and dropping the scale leaves length 1.
constexpr const char* kTurned = R"("x": 5, "y": 5, "rotation": 90, "scaleX": 2, "scaleY": 2)";
constexpr const char* kMirrored = R"("scaleX": -1)";

INSTANTIATE_TEST_SUITE_P(
    Modes, SpineInheritTest,
    ::testing::Values(
        // Parent turned a quarter and doubled: the child's 10 along x lands 20 up.
        InheritCase{"normal", R"("inherit": "normal")", kTurned, 5, 25, {120, 2}, {210, 2}, false},
        InheritCase{
            "only translation", R"("inherit": "onlyTranslation")", kTurned, 5, 25, {30, 1}, {120, 1}, false},
        InheritCase{"no rotation",
                    R"("inherit": "noRotationOrReflection")",
                    kTurned,
                    5,
                    25,
                    {30, 2},
                    {120, 2},
                    false},
        InheritCase{"no scale", R"("inherit": "noScale")", kTurned, 5, 25, {120, 1}, {210, 1}, false},
        InheritCase{"no scale or reflection",
                    R"("inherit": "noScaleOrReflection")",
                    kTurned,
                    5,
                    25,
                    {120, 1},
                    {210, 1},
                    false},
        // Before 4.2 the mode is "transform"; before 3.5 two switches.
        InheritCase{
            "3.x transform", R"("transform": "onlyTranslation")", kTurned, 5, 25, {30, 1}, {120, 1}, false},
        InheritCase{
            "no rotation switch", R"("inheritRotation": false)", kTurned, 5, 25, {30, 2}, {120, 2}, false},
        InheritCase{"no scale switch", R"("inheritScale": false)", kTurned, 5, 25, {120, 1}, {210, 1}, false},
        InheritCase{"both switches off",
                    R"("inheritRotation": false, "inheritScale": false)",
                    kTurned,
                    5,
                    25,
                    {30, 1},
                    {120, 1},
                    false},
        // A mirrored parent: x runs left. Without scale the mirror stays unless the mode drops it.
        InheritCase{
            "normal under a mirror", R"("inherit": "normal")", kMirrored, -10, 0, {150, 1}, {60, 1}, true},
        InheritCase{"no scale keeps the mirror",
                    R"("inherit": "noScale")",
                    kMirrored,
                    -10,
                    0,
                    {150, 1},
                    {60, 1},
                    true},
        InheritCase{"no scale drops the mirror",
                    R"("inherit": "noScaleOrReflection")",
                    kMirrored,
                    -10,
                    0,
                    {150, 1},
                    {240, 1},
                    false},
        InheritCase{"no rotation drops the mirror",
                    R"("inherit": "noRotationOrReflection")",
                    kMirrored,
                    -10,
                    0,
                    {30, 1},
                    {120, 1},
                    false},
        // Shear tilts the parent's y axis; a child placed along it follows the tilt.
        InheritCase{"sheared parent",
                    R"("x": 0, "y": 10, "rotation": 0)",
                    R"("shearY": 30)",
                    10 * std::cos(120 * kPi / 180),
                    10 * std::sin(120 * kPi / 180),
                    {0, 1},
                    {120, 1},
                    false},
        InheritCase{"own shear",
                    R"("rotation": 0, "shearX": 20, "shearY": -10)",
                    "\"x\": 0",
                    10,
                    0,
                    {20, 1},
                    {80, 1},
                    false}));

// The applied pose read back from a world transform gives that world transform again.
TEST(SpineBoneTest, AppliedPoseReproducesTheWorldTransform) {
    // There is no shearX here because a matrix cannot tell it from rotation: both turn the x axis.
    // The loop passes 0 for it.
    struct Local {
        float x, y, rotation, scaleX, scaleY, shearY;
    };
    const Local cases[] = {{3, -4, 25, 1.5f, 0.5f, 0},
                           {0, 7, -140, 2, -1, 0},
                           {-2, 1, 75, 0.7f, 1.3f, 20},
                           {5, 5, 180, -1, 1, -35}};
    // These values are matched to fields by position, so reordering SpineBoneData changes what
    // they mean.
    SpineBoneData parentData{"p", -1, 0, 4, 2, 60, 1.2f, 0.8f, 0, 10};
    SpineBoneData childData{"c", 0};
    SpineBone parent, child;
    parent.data = &parentData;
    child.data = &childData;
    child.parent = 0;
    parent.setToSetupPose();
    // The parent's world matrix must be ready before the loop, since each child transform is
    // computed against it.
    parent.updateWorldTransform(nullptr);
    for (const Local& l : cases) {
        SCOPED_TRACE(l.rotation);
        child.updateWorldTransformWith(&parent, l.x, l.y, l.rotation, l.scaleX, l.scaleY, 0, l.shearY);
        // Keeps the expected matrix apart from the child, whose applied pose is then derived and
        // fed to a second copy.
        SpineBone world = child;
        child.updateAppliedTransform(&parent);
        SpineBone again = child;
        again.updateWorldTransformWith(&parent, child.ax, child.ay, child.arotation, child.ascaleX,
                                       child.ascaleY, child.ashearX, child.ashearY);
        for (auto [got, want] :
             {std::pair{again.a, world.a}, std::pair{again.b, world.b}, std::pair{again.c, world.c},
              std::pair{again.d, world.d}, std::pair{again.worldX, world.worldX},
              std::pair{again.worldY, world.worldY}})
            EXPECT_NEAR(got, want, 1e-4);
        // Only the position is compared directly. Rotation, scale and shear may come back
        // different yet equivalent: a turn of 180 with scaleX -1 gives the same x axis as no turn
        // with scaleX 1.
        EXPECT_NEAR(child.ax, l.x, 1e-4);
        EXPECT_NEAR(child.ay, l.y, 1e-4);
    }
}

// Writes the update cache as names in order, constraints in brackets. The step's kind decides
// which list its index refers to, and names are read through pose.data, so the parsed data must
// outlive the pose.
std::string orderText(const SpineSkeletonPose& pose) {
    std::string s;
    for (const SpineUpdateStep& step : pose.updateCache) {
        if (!s.empty()) s += " ";
        s += step.kind == SpineUpdateKind::Bone
                 ? pose.data->bones[static_cast<std::size_t>(step.index)].name
                 : "[" + pose.data->constraints[static_cast<std::size_t>(step.index)].name + "]";
    }
    return s;
}

// Bones before what reads them, constraints by their order, the children of moved bones
// again after the constraint, and skin-only bones and constraints only with their skin.
TEST(SpineUpdateCacheTest, PlacesConstraintsBetweenTheBonesTheyReadAndMove) {
    auto data = parse(R"({
        "skeleton": {"spine": "4.1.17"},
        "bones": [{"name": "root"}, {"name": "upper", "parent": "root"}, {"name": "lower", "parent": "upper"},
                  {"name": "hand", "parent": "lower"}, {"name": "target", "parent": "root"},
                  {"name": "cape", "parent": "root", "skin": true}, {"name": "tail", "parent": "cape"}],
        "ik": [{"name": "arm", "order": 1, "bones": ["upper", "lower"], "target": "target"},
               {"name": "wave", "order": 0, "bones": ["tail"], "target": "hand", "skin": true}],
        "skins": [{"name": "default"}, {"name": "caped", "bones": ["cape"], "ik": ["wave"]}]
    })");
    ASSERT_NE(data, nullptr);
    SpineSkeletonPose pose;
    pose.reset(*data);
    // The target comes before the arm constraint that reads it, and the hand after it, as a child
    // of the moved lower bone. The tail has no skin flag itself but drops out with its parent, the
    // cape.
    EXPECT_EQ(orderText(pose), "root target upper lower [arm] hand");
    int caped = data->findSkin("caped");
    // A negative index cast to size_t would become huge and read far outside the skins.
    ASSERT_GE(caped, 0);
    pose.buildUpdateCache(&data->skins[static_cast<std::size_t>(caped)]);
    // Wave has the lower order, so the hand it reads and the tail it moves come first. Arm then
    // moves upper and lower, which makes the hand's earlier result stale, so the hand appears a
    // second time.
    EXPECT_EQ(orderText(pose), "root upper lower hand cape tail [wave] target [arm] hand");
}

} // namespace
} // namespace eng
