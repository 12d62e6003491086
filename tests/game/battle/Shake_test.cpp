/*
 * Checks the shake action, which moves a node to a random offset around its home at each step and
 * puts it back at the end. Most tests run shakes through the engine frame by frame, while one
 * drives two by hand to control their order. Shakes that overlap on one node share the home
 * recorded by the first, and that lets the node return exactly. Random draws are compared with a
 * second generator given the same seed. The screen-shake switch is global, so the test that turns
 * it off turns it back on.
 */
#include "battle/Shake.h"

#include "game_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <engine/director.h>
#include <engine/node.h>
#include <engine/random.h>

namespace {

// Two different non-zero coordinates, so a mixed-up axis or an offset taken from the origin shows.
const eng::Vec2 kStart{100, 50};

class ShakeTest : public GameFixture {
protected:
    void SetUp() override {
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        node = std::make_shared<eng::Node>();
        node->setPosition(kStart);
        scene->addChild(node);
    }
    // The step in which an action of this duration ends (the engine forgives float rounding).
    int stepsFor(double duration) const {
        // A duration such as 0.2f is a hair above 0.2 once widened to double, and without the
        // small subtraction it could round up to one step too many. With a 0.025 s interval, 0.05f
        // gives 2 steps, not 3.
        return static_cast<int>(std::ceil((duration - 1e-6) / engine.frameInterval()));
    }

    std::shared_ptr<eng::Scene> scene;
    std::shared_ptr<eng::Node> node;
};

struct Strengths {
    float duration;
    float x;
    float y;
};

std::ostream& operator<<(std::ostream& os, const Strengths& s) {
    return os << s.duration << "s " << s.x << " x " << s.y;
}

class ShakeJitter : public ShakeTest, public ::testing::WithParamInterface<Strengths> {};

// Long enough that a shake drifting from frame to frame would leave the box.
TEST_P(ShakeJitter, EachFrameJumpsWithinTheStrengthsAndTheEndRestoresTheStart) {
    const Strengths s = GetParam();
    node->runAction(Shake::create(s.duration, s.x, s.y));
    const int steps = stepsFor(s.duration);
    int movedX = 0, movedY = 0;
    // Stops one step short of the end, because the last step restores the home and would not count
    // as jitter.
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        SCOPED_TRACE(step);
        const eng::Vec2 p = node->position();
        // Strengths may be negative, so the box is measured by their size. The small margin covers
        // float rounding.
        EXPECT_LE(std::fabs(p.x - kStart.x), std::fabs(s.x) + 1e-4f);
        EXPECT_LE(std::fabs(p.y - kStart.y), std::fabs(s.y) + 1e-4f);
        if (p.x != kStart.x) ++movedX;
        if (p.y != kStart.y) ++movedY;
        ASSERT_EQ(node->runningActionCount(), 1);
    }
    // A draw can in principle land on the home itself, so more than half of the steps must move
    // rather than all.
    EXPECT_GT(movedX, (steps - 1) / 2);
    EXPECT_GT(movedY, (steps - 1) / 2);
    engine.stepFrame();
    EXPECT_EQ(node->position(), kStart);
    EXPECT_EQ(node->runningActionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Strengths, ShakeJitter,
                         ::testing::Values(Strengths{2.0f, 3, 3}, Strengths{2.0f, 6, 3},
                                           Strengths{1.0f, 4.8f, 0.5f}, Strengths{1.0f, -3, -6},
                                           Strengths{0.2f, 3, 3}));

TEST_F(ShakeTest, OffsetsComeFromTwoFreshDrawsXFirst) {
    constexpr std::uint64_t kSeed = 12345;
    const float sx = 3, sy = 7;
    node->runAction(Shake::create(1.0f, sx, sy));
    // Seeded before the first step, so the first number drawn from the seed belongs to the first
    // frame.
    engine.random().reseed(kSeed);
    eng::Random expected(kSeed);
    for (int step = 0; step < 5; ++step) {
        engine.stepFrame();
        // The order of these two draws is part of the check: x takes the first number and y the
        // second.
        const double r1 = expected.unit();
        const double r2 = expected.unit();
        // Maps a draw from 0..1 onto -strength..strength: with strength 3, a draw of 0.75 gives
        // 4.5 - 3 = 1.5. The offset is added to the home, not to the previous position.
        EXPECT_NEAR(node->positionX(), kStart.x + 2 * sx * r1 - sx, 1e-4);
        EXPECT_NEAR(node->positionY(), kStart.y + 2 * sy * r2 - sy, 1e-4);
    }
}

TEST_F(ShakeTest, ZeroStrengthLeavesThatAxisAlone) {
    const Strengths cases[] = {{0.5f, 0, 5}, {0.5f, 5, 0}, {0.5f, 0, 0}};
    for (const Strengths& s : cases) {
        SCOPED_TRACE(::testing::PrintToString(s));
        node->runAction(Shake::create(s.duration, s.x, s.y));
        // Collects movement on an axis that has strength. With both at 0 it has to stay false.
        bool movedOther = false;
        for (int step = 0; step < stepsFor(s.duration); ++step) {
            engine.stepFrame();
            if (s.x == 0)
                EXPECT_EQ(node->positionX(), kStart.x);
            else
                movedOther |= node->positionX() != kStart.x;
            if (s.y == 0)
                EXPECT_EQ(node->positionY(), kStart.y);
            else
                movedOther |= node->positionY() != kStart.y;
        }
        EXPECT_EQ(movedOther, s.x != 0 || s.y != 0);
        EXPECT_EQ(node->position(), kStart);
    }
}

TEST_F(ShakeTest, BattleShakeLastsTwoFrames) {
    // Half a percent of the visible width, 4.8 when that is 960. Passing one strength uses it for
    // both axes.
    const float strength = 0.005f * engine.director().visibleSize().width;
    node->runAction(Shake::create(0.05f, strength));
    engine.stepFrame();
    // The first of the two steps jitters; the second is the end and restores the home.
    EXPECT_NE(node->position(), kStart);
    EXPECT_LE(std::fabs(node->positionX() - kStart.x), strength);
    EXPECT_LE(std::fabs(node->positionY() - kStart.y), strength);
    engine.stepFrame();
    EXPECT_EQ(node->position(), kStart);
    EXPECT_EQ(node->runningActionCount(), 0);
}

// Driven by hand so the place the inner shake starts from is known.
TEST_F(ShakeTest, ShakeStartedDuringAnotherSharesTheHomeBeforeTheFirst) {
    auto outer = Shake::create(1.0f, 5);
    auto inner = Shake::create(0.1f, 2, 2);
    const double dt = engine.frameInterval();
    outer->startWithTarget(node.get());
    // One step moves the node away from home, so the inner shake starts from a displaced node.
    outer->advance(dt);
    ASSERT_NE(node->position(), kStart);

    inner->startWithTarget(node.get());
    // Had it recorded the displaced position, the inner shake would put the node back there when
    // it ended.
    EXPECT_FLOAT_EQ(inner->initialX, kStart.x);
    EXPECT_FLOAT_EQ(inner->initialY, kStart.y);
    while (!inner->isDone()) {
        // The inner shake must advance second: whichever moves last decides the position, and the
        // outer's strength of 5 would break the limit of 2 checked below.
        outer->advance(dt);
        inner->advance(dt);
        // The inner shake moves last and keeps its own jitter, around the shared home.
        EXPECT_LE(std::fabs(node->positionX() - kStart.x), 2.0f + 1e-4f);
        EXPECT_LE(std::fabs(node->positionY() - kStart.y), 2.0f + 1e-4f);
    }
    // No action manager runs these two, so the test has to stop each one itself. The inner one
    // ends while the outer is still going, and the shared home must survive that.
    inner->stop();
    while (!outer->isDone())
        outer->advance(dt);
    outer->stop();
    EXPECT_EQ(node->position(), kStart);
}

struct Overlap {
    const char* name;
    // When each shake is run (frames after the first) and how long it lasts.
    std::vector<std::pair<int, float>> shakes;
};

class ShakeOverlap : public ShakeTest, public ::testing::WithParamInterface<Overlap> {};

// However shakes on one node overlap, the node ends where it stood before the first began.
TEST_P(ShakeOverlap, NodeComesBackToWhereItStoodBeforeTheFirst) {
    const Overlap& o = GetParam();
    const float strength = 5;
    // Becomes the latest end plus one spare frame: a shake run at frame 3 for 4 steps gives 3 + 4
    // + 1 = 8.
    int last = 0;
    for (const auto& [at, duration] : o.shakes)
        last = std::max(last, at + stepsFor(duration) + 1);
    for (int frame = 0; frame <= last; ++frame) {
        // Shakes due in the same frame are run in the order listed, before that frame's step.
        for (const auto& [at, duration] : o.shakes)
            if (at == frame) node->runAction(Shake::create(duration, strength));
        engine.stepFrame();
        // The limit is a single strength even while several shakes run, so their offsets must not
        // add up.
        EXPECT_LE(std::fabs(node->positionX() - kStart.x), strength + 1e-4f) << "frame " << frame;
        EXPECT_LE(std::fabs(node->positionY() - kStart.y), strength + 1e-4f) << "frame " << frame;
    }
    EXPECT_EQ(node->runningActionCount(), 0);
    EXPECT_EQ(node->position(), kStart);
    // And a later shake starts from there too.
    auto later = Shake::create(0.05f, strength);
    node->runAction(later);
    engine.stepFrame();
    EXPECT_EQ(eng::Vec2(later->initialX, later->initialY), kStart);
}

// The cases cover starts in the same frame, a short shake inside a long one, a later one that
// outlasts the first, and two that do not overlap. The names become part of the test names, so
// they hold letters only.
INSTANTIATE_TEST_SUITE_P(Cases, ShakeOverlap,
                         ::testing::Values(Overlap{"TwoInOneFrame", {{0, 0.05f}, {0, 0.05f}}},
                                           Overlap{"ThreeInOneFrame", {{0, 0.05f}, {0, 0.1f}, {0, 0.05f}}},
                                           Overlap{"OneMidwayThroughAnother", {{0, 0.5f}, {3, 0.1f}}},
                                           Overlap{"TheLaterOutlastsTheFirst", {{0, 0.1f}, {2, 0.5f}}},
                                           Overlap{"OneAfterAnotherEnded", {{0, 0.05f}, {5, 0.05f}}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A shake dropped by stopAllActions leaves the node where it is, and lets go of the home, so the
// next shake starts from the node's place then.
TEST_F(ShakeTest, AStoppedShakeLetsGoOfItsHome) {
    node->runAction(Shake::create(1.0f, 5));
    // Two frames into a one-second shake the node is displaced, and stopping it there skips the
    // restore.
    engine.runFrames(2);
    node->stopAllActions();
    engine.stepFrame();
    const eng::Vec2 left = node->position();
    auto next = Shake::create(0.05f, 1);
    node->runAction(next);
    engine.stepFrame();
    // If the stopped shake still held its home, this would be the starting position instead.
    EXPECT_EQ(eng::Vec2(next->initialX, next->initialY), left);
}

TEST_F(ShakeTest, StartRecordsThePlaceAndCreateSetsBothAxes) {
    auto shake = Shake::create(0.3f, 4);
    EXPECT_FLOAT_EQ(shake->strengthX, 4);
    EXPECT_FLOAT_EQ(shake->strengthY, 4);
    EXPECT_FLOAT_EQ(shake->initialX, 0);
    EXPECT_FLOAT_EQ(shake->initialY, 0);
    // The expected value is the float 0.3f, since the duration comes from a float and differs from
    // the double 0.3 by more than this check allows.
    EXPECT_DOUBLE_EQ(shake->duration(), 0.3f);

    node->setPosition(-20, 33);
    node->runAction(shake);
    // The place is read after a step, when the shake has been started on the node. Until then both
    // initial values are 0.
    engine.stepFrame();
    EXPECT_FLOAT_EQ(shake->initialX, -20);
    EXPECT_FLOAT_EQ(shake->initialY, 33);

    Shake reused;
    EXPECT_TRUE(reused.initWithDuration(0.7f, 1, -2));
    EXPECT_DOUBLE_EQ(reused.duration(), 0.7f);
    EXPECT_FLOAT_EQ(reused.strengthX, 1);
    EXPECT_FLOAT_EQ(reused.strengthY, -2);
}

TEST_F(ShakeTest, ReverseNegatesAndCloneCopies) {
    const Strengths cases[] = {{0.2f, 3, 3}, {0.05f, 6, -3}, {1.5f, 0, 2.5f}};
    for (const Strengths& s : cases) {
        SCOPED_TRACE(::testing::PrintToString(s));
        auto shake = Shake::create(s.duration, s.x, s.y);

        // The cast shows that reversing yields another shake and not some general action.
        auto reversed = std::dynamic_pointer_cast<Shake>(shake->reverse());
        ASSERT_NE(reversed, nullptr);
        EXPECT_NE(reversed, shake);
        EXPECT_DOUBLE_EQ(reversed->duration(), shake->duration());
        EXPECT_FLOAT_EQ(reversed->strengthX, -s.x);
        EXPECT_FLOAT_EQ(reversed->strengthY, -s.y);
        EXPECT_FLOAT_EQ(shake->strengthX, s.x); // the original is untouched

        auto twice = std::dynamic_pointer_cast<Shake>(reversed->reverse());
        ASSERT_NE(twice, nullptr);
        EXPECT_FLOAT_EQ(twice->strengthX, s.x);
        EXPECT_FLOAT_EQ(twice->strengthY, s.y);

        auto copy = std::dynamic_pointer_cast<Shake>(shake->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, shake);
        EXPECT_DOUBLE_EQ(copy->duration(), shake->duration());
        EXPECT_FLOAT_EQ(copy->strengthX, s.x);
        EXPECT_FLOAT_EQ(copy->strengthY, s.y);
    }
}

TEST_F(ShakeTest, CloneOfARunningShakeRunsOnItsOwn) {
    auto shake = Shake::create(0.5f, 3);
    node->runAction(shake);
    engine.runFrames(2);
    auto copy = std::dynamic_pointer_cast<Shake>(shake->clone());
    ASSERT_NE(copy, nullptr);
    // The copy takes the settings but not the progress: its source is two frames in, while its own
    // clock stands at 0.
    EXPECT_FALSE(copy->isDone());
    EXPECT_DOUBLE_EQ(copy->elapsed(), 0);

    auto other = std::make_shared<eng::Node>();
    other->setPosition(400, 300);
    scene->addChild(other);
    other->runAction(copy);
    // Enough steps for the copy's whole run, so also for the source, which is two frames ahead.
    // Each node must return to its own home.
    engine.runFrames(stepsFor(0.5));
    EXPECT_EQ(other->position(), (eng::Vec2{400, 300}));
    EXPECT_EQ(node->position(), kStart);
}

struct Range {
    float min;
    float max;
};

std::ostream& operator<<(std::ostream& os, const Range& r) {
    return os << "[" << r.min << ", " << r.max << ")";
}

TEST_F(ShakeTest, RangeRandIsUniformInTheHalfOpenRange) {
    const Range cases[] = {{0, 1}, {-3, 3}, {10, 10.5f}, {-200, -100}};
    for (const Range& r : cases) {
        SCOPED_TRACE(::testing::PrintToString(r));
        engine.random().reseed(7);
        // A twin generator with the same seed predicts each draw, so the check does not depend on
        // particular numbers.
        eng::Random expected(7);
        int low = 0, high = 0;
        const float mid = (r.min + r.max) / 2;
        for (int i = 0; i < 400; ++i) {
            const float v = fgRangeRand(r.min, r.max);
            // For -3..3 a draw of 0.5 gives -3 + 6 × 0.5 = 0.
            EXPECT_NEAR(v, r.min + (r.max - r.min) * expected.unit(), 1e-4);
            EXPECT_GE(v, r.min);
            EXPECT_LT(v, r.max);
            (v < mid ? low : high)++;
        }
        // An even spread puts about 200 of the 400 values in each half; 120 leaves ample room for
        // chance.
        EXPECT_GT(low, 120);
        EXPECT_GT(high, 120);
    }
    // An empty range gives back its lower end.
    EXPECT_FLOAT_EQ(fgRangeRand(4, 4), 4);
}

} // namespace

namespace {

// The screen-shake option off: the node stays home every frame, yet the shake draws the same
// random numbers, so whatever the battle draws next is the same with the option on or off.
TEST_F(ShakeTest, OffItLeavesTheNodeHomeAndDrawsTheSameNumbers) {
    std::vector<std::int32_t> nextDraw;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        setScreenShakeOn(on);
        // Both rounds start from the same seed, so their later draws can be compared.
        eng::random().reseed(9);
        node->setPosition(kStart);
        node->runAction(Shake::create(0.25f, 8.0f, 5.0f));
        bool moved = false;
        // The steps must cover the whole 0.25 s, because the node is expected home afterwards and
        // the shake must have taken its last draw.
        for (int i = 0; i < 12; ++i) {
            engine.stepFrame();
            moved = moved || !(node->position() == kStart);
        }
        EXPECT_EQ(moved, on);
        EXPECT_EQ(node->position(), kStart);
        // The next number matches between the rounds if both shakes used up equally many draws.
        nextDraw.push_back(eng::random().next31());
    }
    // The option outlives this test, so leaving it off would keep the node still in later shake
    // tests.
    setScreenShakeOn(true);
    EXPECT_EQ(nextDraw[0], nextDraw[1]);
}

} // namespace
