/*
 * Drives an on-screen joystick with queued touches and checks what it reports: direction, facing,
 * tracked finger and knob position. The fixture puts a started rocker into a running scene, and
 * its helpers turn a touch into one event plus one engine frame, so an expectation can follow at
 * once. A drag has to begin with a touch on the knob; the moves after it are measured from the
 * fixed centre. One parameterised suite crosses angles with earlier directions, so that kept
 * values show up, and another runs the release for both ways a touch can end.
 */
#include "battle/HRocker.h"

#include "game_fixture.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>

#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/node.h>
#include <engine/sprite.h>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Where the battle puts the joystick on a 960 x 640 screen: (0.15 W, 0.25 H).
const eng::Vec2 kCentre{144, 160};

class RockerTest : public GameFixture {
protected:
    void SetUp() override {
        // Must come before the rocker is created, because its pictures are given by bare file name
        // and looked up under this folder.
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        rocker = HRocker::createHRocker("Direction_bt.png", "Direction_bcbak.png", kCentre);
        ASSERT_NE(rocker, nullptr);
        scene->addChild(rocker, 6000);
        rocker->startRocker(true);
    }

    // Queues the touch and runs one frame to have it handled. Each call therefore costs a frame of
    // animation time, which the release test has to count.
    void touch(eng::TouchPhase phase, int id, eng::Vec2 at) {
        engine.events().queueTouch(phase, id, at);
        engine.stepFrame();
    }
    // Aims at the knob where it is now, not at the centre, so it also works after a drag. The
    // knob's local position doubles as the screen point, which needs the rocker itself to stay
    // unmoved and unscaled.
    void grab(int id = 1) { touch(eng::TouchPhase::Began, id, rocker->rockerThumb->position()); }
    void moveTo(eng::Vec2 at, int id = 1) { touch(eng::TouchPhase::Moved, id, at); }

    // Angles run counter-clockwise from the right with y upwards: pi / 2 at radius 80 gives (144,
    // 240).
    static eng::Vec2 atAngle(double angle, double radius) {
        return {static_cast<float>(kCentre.x + radius * std::cos(angle)),
                static_cast<float>(kCentre.y + radius * std::sin(angle))};
    }
    eng::Node* base() const { return rocker->childByTag(HRocker::kBgTag); }

    std::shared_ptr<eng::Scene> scene;
    std::shared_ptr<HRocker> rocker;
};

TEST_F(RockerTest, CreationBuildsHiddenBaseAndKnobOnTheCentre) {
    // A second rocker is needed here because the fixture's own has already been started and is no
    // longer hidden.
    auto fresh = HRocker::createHRocker("Direction_bt.png", "Direction_bcbak.png", kCentre);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->rockerDirection, -1);
    EXPECT_FALSE(fresh->isFaceLeft);
    // -100 stands for "no finger tracked"; a release puts the same value back.
    EXPECT_EQ(fresh->touchId, -100);
    EXPECT_FALSE(fresh->isCanMove);
    EXPECT_EQ(fresh->centerPoint, kCentre);

    ASSERT_EQ(fresh->childCount(), 2u);
    auto* bg = dynamic_cast<eng::Sprite*>(fresh->childByTag(1));
    auto* knob = dynamic_cast<eng::Sprite*>(fresh->childByTag(0));
    ASSERT_TRUE(bg && knob);
    EXPECT_EQ(knob, fresh->rockerThumb);
    EXPECT_EQ(bg->shownName(), "Direction_bcbak.png");
    EXPECT_EQ(knob->shownName(), "Direction_bt.png");
    EXPECT_EQ(knob->name(), "rockerThumb");
    EXPECT_EQ(bg->localZ(), 0);
    EXPECT_EQ(knob->localZ(), 1);
    EXPECT_EQ(bg->position(), kCentre);
    EXPECT_EQ(knob->position(), kCentre);
    EXPECT_FALSE(bg->visible());
    EXPECT_FALSE(knob->visible());
    EXPECT_GT(bg->contentSize().width, knob->contentSize().width); // real pictures, base the larger
    // The rim the knob is held to is half the base picture's width, so changing the picture
    // changes the reach of the stick.
    EXPECT_FLOAT_EQ(fresh->rockerBgR, bg->contentSize().width / 2);
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());

    fresh->startRocker(false);
    EXPECT_TRUE(bg->visible() && knob->visible());
    fresh->stopRocker();
    EXPECT_FALSE(bg->visible() || knob->visible());
}

TEST_F(RockerTest, HelpersFollowTheMovedHandlersRule) {
    struct Case {
        eng::Vec2 to;
        double angle;
    };
    const Case cases[] = {{{10, 0}, 0.0},       {{0, 10}, kPi / 2},       {{-10, 0}, kPi},
                          {{0, -10}, -kPi / 2}, {{-3, -3}, -3 * kPi / 4}, {{3, 3}, kPi / 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // A start point off the origin shows that the angle comes from the difference of the two
        // points: for {-10, 0} the call gets (5, 7) and (-5, 7) and must give +pi, not -pi.
        const eng::Vec2 from{5, 7};
        EXPECT_NEAR(rocker->getRad(from, from + c.to), c.angle, 1e-6);
        // getRad also stores its result in rockerAngle, so calling it changes the rocker's state.
        EXPECT_NEAR(rocker->rockerAngle, c.angle, 1e-6);
        // The result is an offset from the origin; the centre is not added in.
        const eng::Vec2 p = rocker->getAngelePosition(50, static_cast<float>(c.angle));
        EXPECT_NEAR(p.x, 50 * std::cos(c.angle), 1e-4);
        EXPECT_NEAR(p.y, 50 * std::sin(c.angle), 1e-4);
    }
}

// --- direction by angle, from two different earlier directions so "unchanged" is visible

struct AngleCase {
    const char* what;
    double angle;  // NAN: the finger on the centre itself
    int direction; // 0: keeps the earlier direction
    int faceLeft;  // -1: keeps the earlier facing
};

std::ostream& operator<<(std::ostream& os, const AngleCase& c) {
    return os << c.what;
}

// Wide enough to step over both a bound and the true diagonal beside it: 0.785375 and pi/4 lie
// about 0.000023 apart. The rows between the two use written-out angles. Near 3.1415 the step is
// 5e-5, since a full kD would pass pi and wrap to a negative angle.
constexpr double kD = 1e-4;
const AngleCase kAngleCases[] = {
    {"zero", 0.0, 1, 0},
    {"below 0.785375", 0.785375 - kD, 1, 0},
    {"above 0.785375, below pi/4", 0.78539, 2, -1},
    {"above 0.785375", 0.785375 + kD, 2, -1},
    {"straight up", kPi / 2, 2, -1},
    {"below 2.356125", 2.356125 - kD, 2, -1},
    {"above 2.356125, below 3pi/4", 2.35616, 3, 1},
    {"above 2.356125", 2.356125 + kD, 3, 1},
    {"below 3.1415", 3.1415 - kD, 3, 1},
    {"above 3.1415", 3.1415 + 5e-5, 0, -1},
    {"exactly pi", kPi, 0, -1},
    {"below -3.1415", -3.1415 - 5e-5, 0, -1},
    {"above -3.1415", -3.1415 + kD, 3, 1},
    {"below -2.356125", -2.356125 - kD, 3, 1},
    {"above -3pi/4, below -2.356125", -2.35616, 3, 1},
    {"above -2.356125", -2.356125 + kD, 4, -1},
    {"straight down", -kPi / 2, 4, -1},
    {"below -0.785375", -0.785375 - kD, 4, -1},
    {"above -pi/4, below -0.785375", -0.78539, 4, -1},
    {"above -0.785375", -0.785375 + kD, 1, 0},
    {"the centre", NAN, 0, -1},
};

struct Earlier {
    const char* what;
    double angle;
    int direction;
    bool faceLeft;
};

std::ostream& operator<<(std::ostream& os, const Earlier& e) {
    return os << e.what;
}

// One state faces left and one right: 0.9 pi is about 2.827, inside the left range of 2.356125 to
// 3.1415, and 0.1 is inside the right range.
const Earlier kEarlier[] = {{"after left", kPi * 0.9, 3, true}, {"after right", 0.1, 1, false}};

class RockerAngle : public RockerTest,
                    public ::testing::WithParamInterface<std::tuple<AngleCase, Earlier>> {};

TEST_P(RockerAngle, ClassifiesWithTheExactBounds) {
    const AngleCase& c = std::get<0>(GetParam());
    const Earlier& before = std::get<1>(GetParam());
    grab();
    moveTo(atAngle(before.angle, 60));
    // If the first drag did not reach the earlier state, "unchanged" below would prove nothing, so
    // the test stops here.
    ASSERT_EQ(rocker->rockerDirection, before.direction);
    ASSERT_EQ(rocker->isFaceLeft, before.faceLeft);

    const eng::Vec2 at = std::isnan(c.angle) ? kCentre : atAngle(c.angle, 80);
    moveTo(at);
    // Zero in the table selects the earlier value: "exactly pi" expects 3 after left and 1 after
    // right.
    EXPECT_EQ(rocker->rockerDirection, c.direction ? c.direction : before.direction);
    EXPECT_EQ(rocker->isFaceLeft, c.faceLeft < 0 ? before.faceLeft : c.faceLeft == 1);
    EXPECT_EQ(rocker->currentPoint, at);
    EXPECT_EQ(rocker->rockerThumb->position(), at); // inside the rim the knob is under the finger
    if (!std::isnan(c.angle)) {
        // The touch point is rounded to float, so the angle read back can differ slightly from the
        // table's; the tolerance stays well below the gaps between the tested angles and the
        // bounds.
        EXPECT_NEAR(rocker->rockerAngle, c.angle, 2e-6);
    } else {
        // On the centre the offset has no length and so no angle; the stored value must still be a
        // number.
        EXPECT_FALSE(std::isnan(rocker->rockerAngle));
    }
    EXPECT_TRUE(rocker->isCanMove);
}

INSTANTIATE_TEST_SUITE_P(Bounds, RockerAngle,
                         ::testing::Combine(::testing::ValuesIn(kAngleCases), ::testing::ValuesIn(kEarlier)));

// --- the knob and the finger

TEST_F(RockerTest, KnobStaysOnTheRimWhileTheFingerGoesOn) {
    const float r = rocker->rockerBgR;
    ASSERT_GT(r, 0);
    struct Case {
        eng::Vec2 offset;
        bool onRim;
    };
    // The cases straddle the rim: one unit inside leaves the knob under the finger, half a unit
    // outside pulls it back. For {400, 300}, 500 long, the knob belongs at (0.8 r, 0.6 r) from the
    // centre.
    const Case cases[] = {
        {{30, -40}, false}, {{-r + 1, 0}, false}, {{0, r}, true},   {{r + 0.5f, 0}, true},
        {{400, 300}, true}, {{-700, -20}, true},  {{3, 450}, true},
    };
    // One grab serves the whole table, so each move must be worked out from the centre and not
    // from where the knob was left.
    grab();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.offset.x << ", " << c.offset.y);
        const eng::Vec2 finger = kCentre + c.offset;
        moveTo(finger);
        // The stored point is the finger's true position, even when the knob is held back at the
        // rim.
        EXPECT_EQ(rocker->currentPoint, finger);
        const eng::Vec2 knob = rocker->rockerThumb->position();
        if (!c.onRim) {
            EXPECT_EQ(knob, finger);
            continue;
        }
        EXPECT_NEAR(knob.distance(kCentre), r, 1e-3);
        // Same direction as the finger: the knob lies on the segment from the centre to it.
        const eng::Vec2 k = knob - kCentre;
        const float along = c.offset.length();
        EXPECT_NEAR(k.x, c.offset.x * r / along, 1e-3);
        EXPECT_NEAR(k.y, c.offset.y * r / along, 1e-3);
    }
}

TEST_F(RockerTest, TouchOnTheBaseOutsideTheKnobDoesNotGrab) {
    const float knobHalf = rocker->rockerThumb->contentSize().width / 2;
    const eng::Vec2 onBase = kCentre + eng::Vec2{knobHalf + 10, 0};
    // Depends on the pictures: the ring must reach more than 10 units past the knob, or the touch
    // would miss the base too and the test would show nothing.
    ASSERT_LT(onBase.distance(kCentre), rocker->rockerBgR); // still on the ring
    touch(eng::TouchPhase::Began, 1, onBase);
    EXPECT_FALSE(rocker->isCanMove);
    EXPECT_EQ(rocker->touchId, -100);
    // A finger that began off the knob stays ignored for the rest of its drag, even well outside
    // the base.
    moveTo(kCentre + eng::Vec2{300, 0});
    EXPECT_EQ(rocker->rockerDirection, -1);
    EXPECT_EQ(rocker->rockerThumb->position(), kCentre);
    EXPECT_EQ(rocker->currentPoint, eng::Vec2{});

    // The knob's edge still counts as on the knob.
    touch(eng::TouchPhase::Began, 2, kCentre + eng::Vec2{knobHalf, 0});
    EXPECT_TRUE(rocker->isCanMove);
    EXPECT_EQ(rocker->touchId, 2);
}

TEST_F(RockerTest, ReleasingAnotherFingerChangesNothing) {
    grab(1);
    moveTo(kCentre + eng::Vec2{0, -300}, 1);
    ASSERT_EQ(rocker->rockerDirection, 4);
    const eng::Vec2 knob = rocker->rockerThumb->position();
    for (eng::TouchPhase end : {eng::TouchPhase::Ended, eng::TouchPhase::Cancelled}) {
        // The other finger goes through a whole touch of its own, once ended and once cancelled,
        // while finger 1 stays down.
        touch(eng::TouchPhase::Began, 5, {700, 400});
        touch(eng::TouchPhase::Moved, 5, {100, 100});
        touch(end, 5, {100, 100});
        EXPECT_EQ(rocker->rockerDirection, 4);
        EXPECT_EQ(rocker->touchId, 1);
        EXPECT_TRUE(rocker->isCanMove);
        EXPECT_EQ(rocker->currentPoint, (kCentre + eng::Vec2{0, -300}));
        EXPECT_EQ(rocker->rockerThumb->position(), knob);
        // No running action means the return to the centre was not started by the wrong finger's
        // release.
        EXPECT_EQ(rocker->rockerThumb->runningActionCount(), 0);
    }
    touch(eng::TouchPhase::Ended, 1, kCentre + eng::Vec2{0, -300});
    EXPECT_EQ(rocker->rockerDirection, 0);
    EXPECT_EQ(rocker->touchId, -100);
    EXPECT_FALSE(rocker->isCanMove);
}

TEST_F(RockerTest, SecondFingerOnTheKnobTakesOver) {
    grab(1);
    moveTo(kCentre + eng::Vec2{20, 0}, 1);
    ASSERT_EQ(rocker->rockerDirection, 1);
    // The knob has moved 20 to the right by now, and the touch goes there: the newest finger on
    // the knob replaces the tracked one.
    touch(eng::TouchPhase::Began, 2, rocker->rockerThumb->position());
    EXPECT_EQ(rocker->touchId, 2);

    moveTo(kCentre + eng::Vec2{-300, 0}, 1); // the first finger no longer steers
    EXPECT_EQ(rocker->rockerDirection, 1);
    EXPECT_FALSE(rocker->isFaceLeft);
    EXPECT_EQ(rocker->currentPoint, (kCentre + eng::Vec2{20, 0}));

    moveTo(kCentre + eng::Vec2{0, 300}, 2);
    EXPECT_EQ(rocker->rockerDirection, 2);
    EXPECT_EQ(rocker->currentPoint, (kCentre + eng::Vec2{0, 300}));

    // The replaced finger's release must not stop the hero while finger 2 still steers.
    touch(eng::TouchPhase::Ended, 1, kCentre + eng::Vec2{-300, 0});
    EXPECT_EQ(rocker->rockerDirection, 2);
    EXPECT_EQ(rocker->touchId, 2);
    touch(eng::TouchPhase::Ended, 2, kCentre + eng::Vec2{0, 300});
    EXPECT_EQ(rocker->rockerDirection, 0);
    EXPECT_EQ(rocker->touchId, -100);
}

class RockerRelease : public RockerTest, public ::testing::WithParamInterface<eng::TouchPhase> {};

TEST_P(RockerRelease, KnobReturnsToTheBaseInEightyMilliseconds) {
    grab();
    const eng::Vec2 finger = kCentre + eng::Vec2{500, 0};
    moveTo(finger);
    ASSERT_EQ(rocker->rockerDirection, 1);
    const eng::Vec2 rim = rocker->rockerThumb->position();
    ASSERT_GT(rim.distance(kCentre), 1);

    // Frames needed to cover 0.08 s, rounded up: with a frame of 0.025 s, 3.2 becomes 4. The small
    // subtraction keeps rounding noise from adding a frame when the interval divides 0.08 evenly.
    const int steps = static_cast<int>(std::ceil((0.08 - 1e-6) / engine.frameInterval()));
    // The release frame is the first step of the return.
    touch(GetParam(), 1, finger);
    EXPECT_EQ(rocker->rockerDirection, 0);
    EXPECT_EQ(rocker->touchId, -100);
    EXPECT_FALSE(rocker->isCanMove);
    EXPECT_FALSE(rocker->isFaceLeft);
    const float away = rim.distance(base()->position());
    for (int step = 1; step < steps; ++step) {
        SCOPED_TRACE(step);
        const double done = step * engine.frameInterval() / 0.08;
        // The knob goes back at constant speed, so the distance left shrinks in step with time.
        // Checking comes before stepping because the release already ran step 1.
        EXPECT_NEAR(rocker->rockerThumb->position().distance(base()->position()), away * (1 - done), 1e-3);
        engine.stepFrame();
    }
    EXPECT_NEAR(rocker->rockerThumb->position().distance(base()->position()), 0, 1e-3);
    EXPECT_EQ(rocker->rockerThumb->runningActionCount(), 0);
    EXPECT_EQ(rocker->currentPoint, finger); // the battle reads only the direction once released

    // Released, the knob can be grabbed again and steers as before.
    grab(3);
    moveTo(kCentre + eng::Vec2{-200, 0}, 3);
    EXPECT_EQ(rocker->rockerDirection, 0); // exactly left, angle pi: no direction
    // Ten units up turn the angle to about 3.09, back under the 3.1415 bound, so left is
    // recognised.
    moveTo(kCentre + eng::Vec2{-200, 10}, 3);
    EXPECT_EQ(rocker->rockerDirection, 3);
    EXPECT_TRUE(rocker->isFaceLeft);
}

INSTANTIATE_TEST_SUITE_P(EndOrCancel, RockerRelease,
                         ::testing::Values(eng::TouchPhase::Ended, eng::TouchPhase::Cancelled),
                         [](const auto& tc) {
                             // Test names may hold only letters, digits and underscores, so the
                             // phase is spelled out as a word.
                             return std::string(tc.param == eng::TouchPhase::Ended ? "Ended" : "Cancelled");
                         });

TEST_F(RockerTest, FingerOnTheCentreGivesNoDirectionEvenAfterARelease) {
    grab();
    moveTo(kCentre + eng::Vec2{-40, 30});
    ASSERT_EQ(rocker->rockerDirection, 3);
    touch(eng::TouchPhase::Ended, 1, kCentre + eng::Vec2{-40, 30});
    // Lets the return finish, so that the next grab finds the knob at the centre.
    engine.runFrames(5);
    ASSERT_EQ(rocker->rockerThumb->position(), kCentre);

    // The last angle read was left; the centre has none, so the released state stands.
    grab(2);
    moveTo(kCentre, 2);
    EXPECT_EQ(rocker->rockerDirection, 0);
    EXPECT_TRUE(rocker->isFaceLeft);
    EXPECT_EQ(rocker->currentPoint, kCentre);
    EXPECT_EQ(rocker->rockerThumb->position(), kCentre);
    EXPECT_TRUE(rocker->isCanMove);
}

TEST_F(RockerTest, ReleaseWithoutATrackedFingerDoesNothing) {
    touch(eng::TouchPhase::Began, 1, {800, 500});
    touch(eng::TouchPhase::Ended, 1, {800, 500});
    // Still -1 and not 0: a handled release would have set 0, so the value shows that this one was
    // ignored.
    EXPECT_EQ(rocker->rockerDirection, -1);
    EXPECT_EQ(rocker->rockerThumb->runningActionCount(), 0);
}

} // namespace
