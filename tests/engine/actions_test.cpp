/*
 * Runs actions on nodes in a live scene, steps the engine frame by frame and checks what the
 * nodes, the callbacks and the action manager show after a known number of steps. Timing and
 * values along the way come from tables of cases, whose factories build a new action for each
 * test. The lifecycle, the run order and the copying of actions are read from journals that small
 * custom actions write to as they are stepped. Later tests stop actions, remove their targets in
 * the middle of a step or keep nodes out of the scene, and check that nothing more is called and
 * that the nodes are let go.
 */
#include "engine/actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {
namespace {

class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Actions advance only while their node is in the running scene, so both the scene and the
        // child have to be in place before a test steps anything.
        engine.director().runWithScene(scene);
        scene->addChild(node);
    }

    // Steps until the node has no running action; the number of steps, or -1 when
    // it still runs after `limit` steps.
    int framesToFinish(int limit = 1000) {
        // Steps are counted from 1, so the result is the number of the step in which the last
        // action ended. An action that takes no time gives 1, not 0.
        for (int step = 1; step <= limit; ++step) {
            engine.stepFrame();
            if (node->runningActionCount() == 0) return step;
        }
        return -1;
    }

    // Being declared first, the engine is built before the scene and the node and destroyed after
    // the fixture has dropped its references to them.
    Engine engine;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    std::shared_ptr<Node> node = Node::make();
};

// Takes no time and changes nothing, so a case can put an instant between timed actions and see
// that it costs no step.
ActionPtr noop() {
    return CallFunc::create([] {});
}

// The number of parts is known only at run time, so the sequence is built from a vector instead of
// an argument list.
ActionPtr delays(int n, double each) {
    std::vector<ActionPtr> all;
    for (int i = 0; i < n; ++i)
        all.push_back(DelayTime::create(each));
    return std::make_shared<Sequence>(std::move(all));
}

// --- timing at 0.025 s per frame

struct TimingCase {
    // Doubles as the test's name suffix, so it has to be unique in its table and made of letters
    // and digits.
    const char* name;
    std::function<ActionPtr()> make;
    int frames;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

// ActionsTest already brings in testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base.
class ActionTimingTest : public ActionsTest, public ::testing::WithParamInterface<TimingCase> {};

// The expected count is the whole duration divided by 0.025 and rounded up, and at least 1.
// Rounding applies once to the total: two delays of 0.03 s make 0.06 s and take 3 steps, where
// rounding each one by itself would give 4.
TEST_P(ActionTimingTest, FinishesInTheStepThatReachesItsDuration) {
    const TimingCase& c = GetParam();
    node->runAction(c.make());
    EXPECT_EQ(framesToFinish(), c.frames);
}

// The long chains show that leftover time is carried from part to part: a hundred delays of 0.03 s
// are 3 s and take 120 steps, but would take 200 if every part began on a frame boundary. The five
// delays of 0.01 s show several parts ending within one step.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionTimingTest,
    ::testing::Values(
        TimingCase{"moveTo1s",
                   [] {
                       return MoveTo::create(1.0, {100, 0});
                   },
                   40},
        TimingCase{"moveBy",
                   [] {
                       return MoveBy::create(0.1, {0, 5});
                   },
                   4},
        TimingCase{"delayOneFrame", [] { return DelayTime::create(0.025); }, 1},
        TimingCase{"delayBetweenFrames", [] { return DelayTime::create(0.03); }, 2},
        TimingCase{"delayZero", [] { return DelayTime::create(0); }, 1},
        TimingCase{"twoShortDelays",
                   [] { return Sequence::create(DelayTime::create(0.03), DelayTime::create(0.03)); }, 3},
        TimingCase{"fortyFrameDelays", [] { return delays(40, 0.025); }, 40},
        TimingCase{"fiveTinyDelays", [] { return delays(5, 0.01); }, 2},
        TimingCase{"hundredShortDelays", [] { return delays(100, 0.03); }, 120},
        TimingCase{"delayCallDelay",
                   [] { return Sequence::create(DelayTime::create(0.03), noop(), DelayTime::create(0.03)); },
                   3},
        TimingCase{"instantOnly", [] { return Sequence::create(noop(), Show::create(), noop()); }, 1},
        TimingCase{"spawnLongestWins",
                   [] {
                       // The move is over after 4 steps, but the spawn runs on until its 0.2 s
                       // delay ends in step 8.
                       return Spawn::create(MoveTo::create(0.1, {1, 1}), DelayTime::create(0.2));
                   },
                   8},
        TimingCase{"spawnLeftoverIsTheLongestChilds",
                   [] {
                       // The spawn ends at 0.045 s, so step 2, at 0.05 s, leaves 0.005 s for the
                       // last delay, which then needs step 3. Passing on the shorter child's 0.02
                       // s would finish the whole in step 2.
                       return Sequence::create(
                           Spawn::create(DelayTime::create(0.03), DelayTime::create(0.045)),
                           DelayTime::create(0.01));
                   },
                   3},
        TimingCase{"spawnOfSequences",
                   [] {
                       // The inner sequence lasts 0.06 s and sets the length. Its two delays must
                       // share step 2, or the spawn would need a fourth step.
                       return Spawn::create(
                           DelayTime::create(0.03),
                           Sequence::create(DelayTime::create(0.03), DelayTime::create(0.03)));
                   },
                   3},
        TimingCase{"repeatShortDelay", [] { return Repeat::create(DelayTime::create(0.03), 2); }, 3},
        TimingCase{"repeatManyShortDelays", [] { return Repeat::create(DelayTime::create(0.03), 100); }, 120},
        TimingCase{"repeatSequence",
                   [] { return Repeat::create(Sequence::create(DelayTime::create(0.05), noop()), 3); }, 6},
        TimingCase{"repeatInstant", [] { return Repeat::create(noop(), 3); }, 1},
        TimingCase{"repeatThenDelay",
                   [] {
                       // Two rounds end at 0.06 s, and step 3 reaches 0.075 s, which is exactly
                       // the 0.015 s the last delay needs. If the repeat kept its leftover to
                       // itself, this would take 4 steps.
                       return Sequence::create(Repeat::create(DelayTime::create(0.03), 2),
                                               DelayTime::create(0.015));
                   },
                   3},
        TimingCase{"fadeOut", [] { return FadeOut::create(0.5); }, 20},
        TimingCase{"blink", [] { return Blink::create(0.1, 3); }, 4}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ActionsTest, MoveIsNotDoneOneFrameEarly) {
    auto move = MoveTo::create(1.0, {100, 0});
    node->runAction(move);
    // 39 steps are 0.975 s, which puts the node near 97.5.
    engine.runFrames(39);
    EXPECT_FALSE(move->isDone());
    EXPECT_LT(node->positionX(), 100);
    engine.stepFrame();
    EXPECT_TRUE(move->isDone());
    // Compared exactly: the last step must land on the target itself, not on a sum of small
    // rounded moves.
    EXPECT_EQ(node->positionX(), 100);
}

TEST_F(ActionsTest, CallbackAfterAMoveRunsInTheStepTheMoveEnds) {
    // The loop below counts in this variable, so the callback can record the step it was called
    // in.
    int step = 0;
    int calledAt = 0;
    float xWhenCalled = 0;
    node->runAction(Sequence::create(MoveTo::create(0.1, {40, 0}), CallFunc::create([&] {
                                         calledAt = step;
                                         xWhenCalled = node->positionX();
                                     })));
    // Runs two steps past the expected one. A second call would overwrite calledAt with a later
    // step and fail the check.
    for (step = 1; step <= 6; ++step)
        engine.stepFrame();
    EXPECT_EQ(calledAt, 4);
    EXPECT_EQ(xWhenCalled, 40);
}

TEST_F(ActionsTest, RepeatForeverNeverEnds) {
    int calls = 0;
    auto forever =
        RepeatForever::create(Sequence::create(DelayTime::create(0.03), CallFunc::create([&] { ++calls; })));
    node->runAction(forever);
    for (int step = 1; step <= 400; ++step) {
        // Step 6 is at 0.15 s, five full rounds, and 6 * 25 / 30 is 5. If each round dropped its
        // leftover time, it would take two whole steps and only 3 calls would have come.
        engine.stepFrame();
        // The n-th call comes in the first step at or past n x 0.03 s.
        ASSERT_EQ(calls, step * 25 / 30) << "step " << step;
    }
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(node->runningActionCount(), 1);
    // A negative duration marks an action without an end.
    EXPECT_LT(forever->duration(), 0);
}

TEST_F(ActionsTest, RepeatedInstantsRunInOneStepUnlessEndless) {
    int counted = 0, endless = 0;
    node->runAction(Repeat::create(CallFunc::create([&] { ++counted; }), 3));
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++endless; })));
    engine.stepFrame();
    EXPECT_EQ(counted, 3);
    // Endless: once per step, never spinning within one.
    EXPECT_EQ(endless, 1);
    // The finite repeat is over and adds nothing, while the endless one adds a call per step: 1 +
    // 4 = 5.
    engine.runFrames(4);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(endless, 5);
}

TEST_F(ActionsTest, DurationsAddUp) {
    // A sequence adds up its parts, a spawn takes the longest one and a repeat multiplies its
    // child by the count.
    EXPECT_DOUBLE_EQ(Sequence::create(DelayTime::create(0.03), MoveBy::create(0.1, {}))->duration(), 0.13);
    EXPECT_DOUBLE_EQ(Spawn::create(DelayTime::create(0.03), MoveBy::create(0.1, {}))->duration(), 0.1);
    EXPECT_DOUBLE_EQ(Repeat::create(DelayTime::create(0.03), 4)->duration(), 0.12);
    // One endless part makes the whole chain endless. The sign has to survive the sum, not be
    // added in as -1 s.
    EXPECT_LT(Sequence::create(noop(), RepeatForever::create(DelayTime::create(1)))->duration(), 0);
    // A negative delay is raised to zero, so it cannot pass for the negative duration of an
    // endless action.
    EXPECT_DOUBLE_EQ(DelayTime::create(-1)->duration(), 0);
}

// --- values along the way

struct ValueCase {
    const char* name;
    // Sets the state the action starts from, and has to run before the action does, since the
    // values are measured from there.
    std::function<void(Node&)> prepare;
    std::function<ActionPtr()> make;
    std::function<float(const Node&)> read;
    // Both frame numbers count steps from the start of the action, so endFrame includes the
    // midFrame steps.
    int midFrame;
    float mid;
    int endFrame;
    float end;
    // Used in full at midFrame and divided by ten at the end. For opacity, 1.01 lets the middle
    // value be off by a rounding, while 0.101 leaves no room for a whole unit at the end.
    float tolerance;
};

void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionValueTest : public ActionsTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ActionValueTest, HalfwayAndAtTheEnd) {
    const ValueCase& c = GetParam();
    c.prepare(*node);
    node->runAction(c.make());
    engine.runFrames(c.midFrame);
    EXPECT_NEAR(c.read(*node), c.mid, c.tolerance);
    // Only the steps still missing are run. The action must end in the last of them, as the count
    // of running actions shows.
    engine.runFrames(c.endFrame - c.midFrame);
    EXPECT_NEAR(c.read(*node), c.end, c.tolerance / 10);
    EXPECT_EQ(node->runningActionCount(), 0);
    // Nothing moves once finished.
    engine.runFrames(3);
    EXPECT_NEAR(c.read(*node), c.end, c.tolerance / 10);
}

// In nearly every case midFrame is half of endFrame. The fadeIn case is read after 1 of 4 steps
// instead, where the opacity is 255 / 4 = 63.75.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionValueTest,
    ::testing::Values(
        ValueCase{"moveTo", [](Node& n) { n.setPosition(0, 7); },
                  [] {
                      return MoveTo::create(1.0, {100, 7});
                  },
                  [](const Node& n) { return n.positionX(); }, 20, 50, 40, 100, 1e-3f},
        ValueCase{"moveToKeepsTheOtherAxis", [](Node& n) { n.setPosition(0, 7); },
                  [] {
                      // Start and target share y = 7, so the reading must stay there while x
                      // moves.
                      return MoveTo::create(1.0, {100, 7});
                  },
                  [](const Node& n) { return n.positionY(); }, 20, 7, 40, 7, 1e-3f},
        ValueCase{"moveBy", [](Node& n) { n.setPosition(5, 10); },
                  [] {
                      // Relative to the start: y goes from 10 by -40, so it is -10 halfway and -30
                      // at the end, not -40.
                      return MoveBy::create(0.1, {0, -40});
                  },
                  [](const Node& n) { return n.positionY(); }, 2, -10, 4, -30, 1e-3f},
        ValueCase{"scaleTo", [](Node& n) { n.setScale(1); }, [] { return ScaleTo::create(0.1, 3); },
                  [](const Node& n) { return n.scaleX(); }, 2, 2, 4, 3, 1e-3f},
        ValueCase{"scaleToEachAxis", [](Node& n) { n.setScale(2); },
                  [] { return ScaleTo::create(0.1, 4, 0.5f); }, [](const Node& n) { return n.scaleY(); }, 2,
                  1.25f, 4, 0.5f, 1e-3f},
        ValueCase{"fadeTo", [](Node& n) { n.setOpacity(255); }, [] { return FadeTo::create(0.1, 55); },
                  [](const Node& n) { return static_cast<float>(n.opacity()); }, 2, 155, 4, 55, 1.01f},
        ValueCase{"fadeOut", [](Node& n) { n.setOpacity(200); }, [] { return FadeOut::create(0.2); },
                  [](const Node& n) { return static_cast<float>(n.opacity()); }, 4, 100, 8, 0, 1.01f},
        ValueCase{"fadeIn", [](Node& n) { n.setOpacity(0); }, [] { return FadeIn::create(0.1); },
                  [](const Node& n) { return static_cast<float>(n.opacity()); }, 1, 63.75f, 4, 255, 1.01f},
        ValueCase{"rotateBy", [](Node& n) { n.setRotation(30); }, [] { return RotateBy::create(0.1, 90); },
                  [](const Node& n) { return n.rotation(); }, 2, 75, 4, 120, 1e-3f},
        ValueCase{"rotateByReversed", [](Node& n) { n.setRotation(30); },
                  [] { return RotateBy::create(0.1, 90)->reverse(); },
                  [](const Node& n) { return n.rotation(); }, 2, -15, 4, -60, 1e-3f},
        ValueCase{"moveByReversed", [](Node& n) { n.setPosition(0, 0); },
                  [] {
                      // Reversing a relative move negates its offset, so the node goes from 0 to
                      // -8 instead of returning from 8.
                      return MoveBy::create(0.1, {8, 0})->reverse();
                  },
                  [](const Node& n) { return n.positionX(); }, 2, -4, 4, -8, 1e-3f}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ActionsTest, BezierEndsRelativeOrAbsolute) {
    node->setPosition(10, 20);
    BezierConfig c{{0, 40}, {60, 40}, {100, 50}};
    node->runAction(BezierBy::create(0.1, c));
    // Two of the four steps reach t = 1/2, which gives x = 10 + 280 / 8 = 45 and y = 20 + 290 / 8
    // = 56.25.
    engine.runFrames(2);
    // B(1/2) = (3 c1 + 3 c2 + end) / 8 from the start.
    EXPECT_NEAR(node->positionX(), 10 + (3 * 0 + 3 * 60 + 100) / 8.0f, 1e-2f);
    EXPECT_NEAR(node->positionY(), 20 + (3 * 40 + 3 * 40 + 50) / 8.0f, 1e-2f);
    engine.runFrames(2);
    // The offset (100, 50) is added to the start (10, 20).
    EXPECT_EQ(node->position(), (Vec2{110, 70}));

    // The same points are now read as positions in the parent: from (110, 70) the node goes back
    // to (100, 50), where a relative curve would end at (210, 120).
    node->runAction(BezierTo::create(0.1, c));
    engine.runFrames(4);
    EXPECT_NEAR(node->positionX(), 100, 1e-3f);
    EXPECT_NEAR(node->positionY(), 50, 1e-3f);
}

TEST_F(ActionsTest, BezierToClonesKeepTheAbsolutePoints) {
    // The prototype itself is never run, just cloned. If a clone took its points as offsets, the
    // second round would end at (530, 470).
    auto proto = BezierTo::create(0.05, {{0, 0}, {0, 0}, {30, -30}});
    for (Vec2 start : {Vec2{0, 0}, Vec2{500, 500}}) {
        node->setPosition(start);
        node->runAction(proto->clone());
        engine.runFrames(2);
        EXPECT_NEAR(node->positionX(), 30, 1e-3f);
        EXPECT_NEAR(node->positionY(), -30, 1e-3f);
    }
}

TEST_F(ActionsTest, BlinkTogglesThenRestoresVisibility) {
    // The hidden start matters as much as the visible one: an action that simply showed the node
    // at its end would pass the first round and fail the second.
    for (bool startVisible : {true, false}) {
        SCOPED_TRACE(startVisible ? "visible" : "hidden");
        node->setVisible(startVisible);
        node->runAction(Blink::create(0.2, 2));
        int hiddenSteps = 0, shownSteps = 0;
        // 0.2 s is 8 steps. The first 7 are sampled while the action still runs, and the eighth
        // ends it and has to restore the starting state.
        for (int i = 0; i < 7; ++i) {
            engine.stepFrame();
            (node->visible() ? shownSteps : hiddenSteps)++;
        }
        // Lower bounds, so the test demands visible changes in both directions without fixing the
        // exact step of each toggle.
        EXPECT_GE(hiddenSteps, 2);
        EXPECT_GE(shownSteps, 2);
        engine.stepFrame();
        EXPECT_EQ(node->runningActionCount(), 0);
        EXPECT_EQ(node->visible(), startVisible);
    }
}

TEST_F(ActionsTest, ShowAndHideInASequence) {
    node->runAction(Sequence::create(Hide::create(), DelayTime::create(0.05), Show::create()));
    engine.stepFrame();
    EXPECT_FALSE(node->visible());
    // The delay of 0.05 s ends exactly in step 2, and Show has to run in that same step.
    engine.stepFrame();
    EXPECT_TRUE(node->visible());
}

// --- call-backs

TEST_F(ActionsTest, CallbacksGetTheNodeAndTheData) {
    Node* seenN = nullptr;
    Node* seenND = nullptr;
    void* seenData = nullptr;
    // Its address is passed through the action untouched, and it has to outlive the step that
    // makes the call.
    int data = 7;
    node->runAction(
        Sequence::create(CallFuncN::create([&](Node* n) { seenN = n; }), CallFuncND::create(
                                                                             [&](Node* n, void* d) {
                                                                                 seenND = n;
                                                                                 seenData = d;
                                                                             },
                                                                             &data)));
    engine.stepFrame();
    EXPECT_EQ(seenN, node.get());
    EXPECT_EQ(seenND, node.get());
    EXPECT_EQ(seenData, &data);
}

TEST_F(ActionsTest, ClonedCallbacksGetTheNewTarget) {
    auto other = Node::make();
    scene->addChild(other);
    // Collects the targets in call order. Node's clone was run first, so it is expected first.
    std::vector<Node*> seen;
    auto proto = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    node->runAction(proto->clone());
    other->runAction(proto->clone());
    engine.stepFrame();
    EXPECT_EQ(seen, (std::vector<Node*>{node.get(), other.get()}));
}

// Where an action is run from, and the x reached by the end of that frame.
struct StartCase {
    const char* name;
    int from; // 0 a posted task, 1 an action call-back, 2 an update
    // The move covers 10 per step. A posted task runs before the actions are stepped, so its move
    // gets a step in the same frame, while a move started from a callback or an update gets its
    // first step in the next one.
    float xAfterThatFrame;
};

class UpdatingNode : public Node {
public:
    void update(float) override {
        if (hook) hook();
        // Cleared after the call, so the test's second step does not start a second move. A hook
        // set from inside the call would be lost as well.
        hook = nullptr;
    }
    std::function<void()> hook;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionStartTest : public ActionsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ActionStartTest, FirstStepFollowsTheFramePhase) {
    const StartCase& c = GetParam();
    auto moving = Node::make();
    scene->addChild(moving);
    // Holds the node by shared pointer, so the same closure can be kept by the engine's queue, an
    // action or a node until it is called.
    auto start = [moving] { moving->runAction(MoveBy::create(0.1, {40, 0})); };
    auto driver = Node::make<UpdatingNode>();
    scene->addChild(driver);
    if (c.from == 0) engine.post(start);
    if (c.from == 1) node->runAction(CallFunc::create(start));
    if (c.from == 2) {
        driver->hook = start;
        driver->scheduleUpdate();
    }
    engine.stepFrame();
    EXPECT_NEAR(moving->positionX(), c.xAfterThatFrame, 1e-3f);
    engine.stepFrame();
    // Whatever the phase of the start, the next frame adds one full step of 10, with no time
    // skipped or caught up.
    EXPECT_NEAR(moving->positionX(), c.xAfterThatFrame + 10, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionStartTest,
                         ::testing::Values(StartCase{"postedTask", 0, 10}, StartCase{"actionCallback", 1, 0},
                                           StartCase{"update", 2, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// --- stopping and looking up

// Records its lifecycle calls in a shared journal; a custom action as a game writes one.
class Shake : public IntervalAction {
public:
    // The journal is shared, so clones write to the same one and the test can read it after the
    // actions are gone.
    Shake(double duration, std::shared_ptr<std::vector<std::string>> journal)
        : IntervalAction(duration), m_journal(std::move(journal)) {}
    void startWithTarget(Node* target) override {
        IntervalAction::startWithTarget(target);
        m_journal->push_back("start");
        // Taken when the action starts, not when it is made, so a repeated or delayed run returns
        // to where the node stood at that moment.
        m_origin = target->position();
    }
    void update(float t) override {
        m_journal->push_back("update");
        lastT = t;
        // The node is held 3 to the right until progress reaches 1, where the offset becomes zero.
        // This relies on the last update getting exactly 1.
        m_target->setPosition(m_origin + Vec2{t < 1 ? 3.0f : 0.0f, 0});
    }
    void stop() override {
        m_journal->push_back("stop");
        // The node is put back before the base class's stop, so this does not depend on m_target
        // still being set after it.
        m_target->setPosition(m_origin);
        IntervalAction::stop();
    }
    // Passes on the duration and the journal, but not the origin or lastT, so a clone starts as an
    // unused action.
    ActionPtr clone() const override { return std::make_shared<Shake>(m_duration, m_journal); }

    float lastT = -1;

private:
    std::shared_ptr<std::vector<std::string>> m_journal;
    Vec2 m_origin;
};

// Runs of updates as one entry: how many updates a wrapper adds at zero time is not
// the point here, the order of the calls is.
std::vector<std::string> collapsed(const std::vector<std::string>& journal) {
    std::vector<std::string> out;
    // An update is dropped only when it follows another one: start, update, update, stop becomes
    // start, update, stop. Starts and stops are kept even when doubled, so a faulty extra call
    // still shows.
    for (const auto& e : journal)
        if (out.empty() || e != "update" || out.back() != "update") out.push_back(e);
    return out;
}

// The journal expected from n full runs in a row, with each run's updates already collapsed to
// one.
std::vector<std::string> lifecycles(int n) {
    std::vector<std::string> j;
    for (int i = 0; i < n; ++i)
        j.insert(j.end(), {"start", "update", "stop"});
    return j;
}

struct ShakeCase {
    const char* name;
    // Places the action under test inside another action, or returns it as it is.
    std::function<ActionPtr(ActionPtr)> wrap;
    int runs; // how many times the action runs from start to stop
    int frames;
};

void PrintTo(const ShakeCase& c, std::ostream* os) {
    *os << c.name;
}

class CustomActionTest : public ActionsTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(CustomActionTest, GetsStartUpdatesAndStopInOrder) {
    const ShakeCase& c = GetParam();
    auto journal = std::make_shared<std::vector<std::string>>();
    // Away from the origin, so a node put back to (0, 0) instead of its starting place would be
    // noticed.
    node->setPosition(5, 5);
    node->runAction(c.wrap(std::make_shared<Shake>(0.1, journal)));
    EXPECT_EQ(framesToFinish(), c.frames);
    EXPECT_EQ(collapsed(*journal), lifecycles(c.runs));
    EXPECT_EQ(node->position(), (Vec2{5, 5}));
}

// The frames follow from the durations: 0.03 + 0.1 = 0.13 s rounds up to 6 steps, the spawn lasts
// its longer 0.2 s, or 8 steps, and three rounds of 0.1 s take 12. The spawn runs on after the
// action is done, yet must not start or stop it twice.
INSTANTIATE_TEST_SUITE_P(
    Actions, CustomActionTest,
    ::testing::Values(
        ShakeCase{"alone", [](ActionPtr a) { return a; }, 1, 4},
        ShakeCase{"inSequence",
                  [](ActionPtr a) { return Sequence::create(DelayTime::create(0.03), a, noop()); }, 1, 6},
        ShakeCase{"inSpawn", [](ActionPtr a) { return Spawn::create(a, DelayTime::create(0.2)); }, 1, 8},
        ShakeCase{"repeated", [](ActionPtr a) { return Repeat::create(a, 3); }, 3, 12}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ActionsTest, CustomActionSeesProgressUpToOne) {
    auto journal = std::make_shared<std::vector<std::string>>();
    auto shake = std::make_shared<Shake>(0.1, journal);
    node->runAction(shake);
    std::vector<float> ts;
    for (int i = 0; i < 4; ++i) {
        engine.stepFrame();
        ts.push_back(shake->lastT);
    }
    ASSERT_EQ(ts.size(), 4u);
    for (std::size_t i = 0; i < ts.size(); ++i)
        EXPECT_NEAR(ts[i], 0.25f * static_cast<float>(i + 1), 1e-5f);
    // Exact on purpose: custom actions such as Shake test for t < 1, so a last value just below 1
    // would leave them in their middle state.
    EXPECT_EQ(ts.back(), 1.0f);
}

TEST_F(ActionsTest, StoppingDropsWithoutStopCallback) {
    auto journal = std::make_shared<std::vector<std::string>>();
    node->runAction(std::make_shared<Shake>(0.1, journal));
    engine.stepFrame();
    node->stopAllActions();
    engine.runFrames(5);
    // There is no stop entry, so the code that puts the node back did not run and the node stays 3
    // to the right. An action cannot count on its stop for clean-up when it is stopped from
    // outside.
    EXPECT_EQ(*journal, (std::vector<std::string>{"start", "update"}));
    EXPECT_EQ(node->runningActionCount(), 0);
}

TEST_F(ActionsTest, LookupAndStopByTag) {
    auto a = MoveBy::create(1, {10, 0});
    auto b = ScaleTo::create(1, 2);
    auto c = RotateBy::create(1, 40);
    a->setTag(1);
    b->setTag(2);
    // Two actions share tag 2, so the look-up has a choice to make. It finds the one that was run
    // first.
    c->setTag(2);
    EXPECT_EQ(node->runAction(a), a.get());
    node->runAction(b);
    node->runAction(c);
    EXPECT_EQ(node->runningActionCount(), 3);
    EXPECT_EQ(node->actionByTag(1), a.get());
    EXPECT_EQ(node->actionByTag(2), b.get());
    EXPECT_EQ(node->actionByTag(3), nullptr);

    engine.runFrames(4);
    // Removes one action, not every holder of the tag, which leaves c to be found under it next.
    node->stopActionByTag(2);
    EXPECT_EQ(node->runningActionCount(), 2);
    EXPECT_EQ(node->actionByTag(2), c.get());
    // An unknown tag is ignored.
    node->stopActionByTag(99);
    EXPECT_EQ(node->runningActionCount(), 2);

    engine.runFrames(4);
    // b stopped after 4 frames; a and c went on.
    EXPECT_NEAR(node->positionX(), 2, 1e-3f);
    // After 4 of 40 steps the scale is 1 + 4 / 40 = 1.1. The other two had 8 steps: 10 * 8 / 40 =
    // 2 for x and 40 * 8 / 40 = 8 for the rotation.
    EXPECT_NEAR(node->scaleX(), 1.1f, 1e-3f);
    EXPECT_NEAR(node->rotation(), 8, 1e-3f);

    node->stopAction(a.get());
    EXPECT_EQ(node->actionByTag(1), nullptr);
    EXPECT_EQ(node->runningActionCount(), 1);
    node->stopAllActions();
    EXPECT_EQ(node->runningActionCount(), 0);
    engine.runFrames(4);
    EXPECT_NEAR(node->positionX(), 2, 1e-3f);
    EXPECT_NEAR(node->rotation(), 8, 1e-3f);
}

TEST_F(ActionsTest, TagsAreKeptPerTarget) {
    auto other = Node::make();
    scene->addChild(other);
    auto mine = DelayTime::create(1);
    auto theirs = DelayTime::create(1);
    mine->setTag(5);
    theirs->setTag(5);
    node->runAction(mine);
    other->runAction(theirs);
    node->stopActionByTag(5);
    EXPECT_EQ(node->runningActionCount(), 0);
    EXPECT_EQ(other->actionByTag(5), theirs.get());
    // Stopping everything is limited to the node it is called on as well.
    node->stopAllActions();
    EXPECT_EQ(other->runningActionCount(), 1);
}

TEST_F(ActionsTest, StoppingFromACallbackEndsTheRestOfTheSequence) {
    int later = 0;
    auto other = MoveBy::create(1, {10, 0});
    // The callback comes in step 2 and stops the very sequence it is called from, so the manager
    // has to cope with its list changing in the middle of a step. The sequence was run before the
    // move and is stepped first, which leaves the move with step 1 alone: 10 * 0.025 = 0.25.
    node->runAction(Sequence::create(DelayTime::create(0.05),
                                     CallFuncN::create([](Node* n) { n->stopAllActions(); }),
                                     CallFunc::create([&] { ++later; })));
    node->runAction(other);
    engine.runFrames(5);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(node->runningActionCount(), 0);
    // The move, later in the same step, was stopped before it was stepped again.
    EXPECT_NEAR(node->positionX(), 0.25f, 1e-3f);
}

// --- the target goes away

TEST_F(ActionsTest, RemovedTargetGetsNoFurtherStepsOrCallbacks) {
    int calls = 0;
    auto journal = std::make_shared<std::vector<std::string>>();
    node->runAction(MoveTo::create(1.0, {100, 0}));
    node->runAction(Sequence::create(DelayTime::create(0.1), CallFunc::create([&] { ++calls; })));
    node->runAction(std::make_shared<Shake>(0.5, journal));
    // Two steps are 0.05 s, so the callback due at 0.1 s is still ahead when the node is removed.
    engine.runFrames(2);
    node->removeFromParent();
    // The fixture still holds the node, so its position can be compared after the removal. The
    // custom action gets no stop call either, and nothing moves the node back.
    Vec2 at = node->position();
    engine.runFrames(10);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->position(), at);
    EXPECT_EQ(node->runningActionCount(), 0);
    EXPECT_EQ(*journal, (std::vector<std::string>{"start", "update", "update"}));
}

TEST_F(ActionsTest, TargetRemovedByAnEarlierActionInTheSameStep) {
    auto victim = Node::make();
    scene->addChild(victim);
    std::weak_ptr<Node> seen = victim;
    int victimCalls = 0;
    // The callback captures a plain pointer, since a shared one would keep the node alive and the
    // expiry check below would fail.
    Node* raw = victim.get();
    node->runAction(
        Sequence::create(DelayTime::create(0.05), CallFunc::create([raw] { raw->removeFromParent(); })));
    victim->runAction(Sequence::create(DelayTime::create(0.05), CallFunc::create([&] { ++victimCalls; })));
    // From here the scene and the node's own actions are what keeps it alive, so it must be gone
    // once both have let go. Both callbacks are due in step 2, and the removing one is stepped
    // first.
    victim.reset();
    engine.runFrames(3);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_TRUE(seen.expired());
}

TEST_F(ActionsTest, RemovingSelfStopsTheRestOfAChain) {
    int after = 0;
    int spawned = 0;
    std::weak_ptr<Node> seen = node;
    node->runAction(Sequence::create(DelayTime::create(0.05), RemoveSelf::create(),
                                     CallFunc::create([&] { ++after; }), MoveBy::create(0.1, {10, 0})));
    // Due in the same step as the removal but run later, so it must be dropped even though its
    // callback is nested inside a spawn and a sequence.
    node->runAction(
        Spawn::create(Sequence::create(DelayTime::create(0.05), CallFunc::create([&] { ++spawned; })),
                      DelayTime::create(1)));
    // Without this the fixture would keep the node alive and the test could not see whether the
    // action manager releases it.
    node.reset();
    engine.runFrames(2);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(spawned, 0);
    EXPECT_TRUE(seen.expired());
    EXPECT_EQ(scene->childCount(), 0u);
    EXPECT_EQ(engine.actions().size(), 0u);
}

// --- many targets: the per-target operations against a plain model of the run order

// Writes its number to the journal each step, for ever or for `steps` steps.
class Tick : public Action {
public:
    // The journal is not owned and has to outlive the last step of the action.
    Tick(int id, std::vector<int>* journal, int steps = -1) : m_id(id), m_journal(journal), m_left(steps) {}
    double advance(double) override {
        m_journal->push_back(m_id);
        // Only a positive count goes down, so the -1 of an endless action never reaches the 0 that
        // isDone waits for.
        if (m_left > 0) --m_left;
        // Reports no leftover time.
        return 0;
    }
    bool isDone() const override { return m_left == 0; }
    // A clone gets the steps that are still left, not the number first given.
    ActionPtr clone() const override { return std::make_shared<Tick>(m_id, m_journal, m_left); }
    double duration() const override { return -1; }

private:
    int m_id;
    std::vector<int>* m_journal;
    int m_left;
};

TEST_F(ActionsTest, StepOrderIsRunOrderThroughStopsPausesAndCompaction) {
    constexpr int kNodes = 12;
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < kNodes; ++i) {
        nodes.push_back(Node::make());
        scene->addChild(nodes.back());
    }
    // One action as the model sees it. The model knows nothing of how the manager stores its
    // entries, so a difference points to the manager's bookkeeping.
    struct Running {
        int id, node;
        int left; // steps left, -1 for ever
        bool paused = false;
    };
    std::vector<Running> model; // run order
    std::vector<int> journal;
    int nextId = 0;
    // Starts the action in the engine and in the model under the same number. Both must be done
    // together, or the journals no longer match.
    auto run = [&](int n, int steps) {
        nodes[static_cast<std::size_t>(n)]->runAction(std::make_shared<Tick>(nextId, &journal, steps));
        model.push_back({nextId++, n, steps});
    };
    auto modelStep = [&] {
        std::vector<int> expected;
        for (Running& r : model) {
            // A paused action keeps its place and its remaining steps, but writes nothing.
            if (r.paused) continue;
            expected.push_back(r.id);
            if (r.left > 0) --r.left;
        }
        // Finished actions leave after the pass, so they still count as stepped in their last
        // step.
        std::erase_if(model, [](const Running& r) { return r.left == 0; });
        return expected;
    };
    auto step = [&](const char* when) {
        SCOPED_TRACE(when);
        journal.clear();
        const std::vector<int> expected = modelStep();
        engine.stepFrame();
        EXPECT_EQ(journal, expected);
        // Paused actions stay in the model and are counted by the manager too, but those that were
        // stopped must be gone from both.
        EXPECT_EQ(engine.actions().size(), model.size());
        for (int n = 0; n < kNodes; ++n)
            EXPECT_EQ(
                nodes[static_cast<std::size_t>(n)]->runningActionCount(),
                std::count_if(model.begin(), model.end(), [n](const Running& r) { return r.node == n; }))
                << "node " << n;
    };
    // Interleaved targets, some actions ending by themselves.
    for (int round = 0; round < 3; ++round)
        for (int n = 0; n < kNodes; ++n)
            run(n, (n + round) % 4 == 0 ? 2 + round : -1);
    // There are 36 actions, 9 of them short: three in each round, with 2, 3 and 4 steps.
    step("all running");
    // The second step ends the three actions that were given 2 steps, which leaves 33.
    step("short ones ending");
    // Stopping most targets leaves far more dead entries than live ones.
    for (int n = 0; n < kNodes; n += 3) {
        nodes[static_cast<std::size_t>(n)]->stopAllActions();
        std::erase_if(model, [n](const Running& r) { return r.node == n; });
    }
    for (int n = 1; n < kNodes; n += 3) {
        nodes[static_cast<std::size_t>(n)]->stopAllActions();
        std::erase_if(model, [n](const Running& r) { return r.node == n; });
        // The new action goes to the end of the run order, behind older actions of other nodes,
        // although this node was in the list before them.
        run(n, -1);
    }
    step("after stops and re-runs");
    engine.actions().pauseTarget(nodes[2].get()); // as leaving the running scene does
    for (Running& r : model)
        r.paused = r.paused || r.node == 2;
    // Started while node 2 is paused, so it is placed behind node 2's waiting actions. Its 3 steps
    // end in the step after the resume.
    run(5, 3);
    step("one target paused");
    step("still paused");
    engine.actions().resumeTarget(nodes[2].get());
    for (Running& r : model)
        r.paused = false;
    // Node 2 has an action of 4 steps with 3 behind it when paused. Its last step comes here, in
    // its old place in the order.
    step("resumed");
    for (int i = 0; i < 5; ++i)
        step("later steps");
}

// Two steps a round, one journal entry a step; counts the copies made of it. Only when told
// to does its start rewind it, so a repeat that reused it otherwise would never end a round.
class Rounds : public Action {
public:
    Rounds(bool inPlace, std::vector<int>* journal, int* copies)
        : m_inPlace(inPlace), m_journal(journal), m_copies(copies) {}
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        if (m_inPlace) m_left = 2;
    }
    double advance(double) override {
        // Writes the steps left before counting down, so a full round appears as 2, 1.
        m_journal->push_back(m_left--);
        return 0;
    }
    bool isDone() const override { return m_left == 0; }
    ActionPtr clone() const override {
        // Counts every copy, whoever asks for it. The new object begins with 2 steps left,
        // whatever this one has used up.
        ++*m_copies;
        return std::make_shared<Rounds>(m_inPlace, m_journal, m_copies);
    }
    double duration() const override { return 0.05; }
    bool restartsInPlace() const override { return m_inPlace; }

private:
    bool m_inPlace;
    std::vector<int>* m_journal;
    int* m_copies;
    int m_left = 2;
};

TEST_F(ActionsTest, RepeatRestartsInPlaceOnlyWhatAllowsIt) {
    struct Case {
        const char* name;
        bool inPlace;
        // With fresh copies this is 3 for the first run, 1 for cloning the repeat and 3 for the
        // second run, 7 in all. Restarting in place needs one copy a run, so 1 + 1 + 1 = 3.
        int copies; // one run of three rounds, a clone of the repeat, and a run of that clone
    };
    for (const Case& c : {Case{"fresh copy each round", false, 7}, Case{"restarted in place", true, 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<int> journal;
        int copies = 0;
        auto repeat = Repeat::create(std::make_shared<Rounds>(c.inPlace, &journal, &copies), 3);
        node->runAction(repeat);
        // Three rounds of two steps fit into 4 steps because steps 2 and 3 hold both the end of
        // one round and the start of the next.
        EXPECT_EQ(framesToFinish(), 4); // a round ends and the next begins in one step
        EXPECT_EQ(repeat->completedCount(), 3);
        // The clone is taken from a finished repeat and still has to run its full three rounds.
        node->runAction(repeat->clone());
        EXPECT_EQ(framesToFinish(), 4);
        EXPECT_EQ(journal, (std::vector<int>{2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1}));
        EXPECT_EQ(copies, c.copies);
    }
    // A chain restarts in place only when every part of it does.
    std::vector<int> journal;
    int copies = 0;
    auto fresh = [&] { return std::make_shared<Rounds>(false, &journal, &copies); };
    struct Chain {
        const char* name;
        ActionPtr action;
        bool inPlace;
    };
    // These actions are never run, just asked whether they may restart. One part that refuses is
    // enough to make a sequence, a spawn or a repeat refuse too.
    for (const Chain& c :
         {Chain{"sequence", Sequence::create(MoveBy::create(0.1, {1, 0}), noop()), true},
          Chain{"sequence with a fresh one", Sequence::create(DelayTime::create(0.1), fresh()), false},
          Chain{"spawn", Spawn::create(FadeTo::create(0.1, 9), Blink::create(0.1, 2)), true},
          Chain{"spawn with a fresh one", Spawn::create(fresh(), Show::create()), false},
          Chain{"repeat of a repeat", RepeatForever::create(Repeat::create(noop(), 2)), true},
          Chain{"repeat of a fresh one", Repeat::create(fresh(), 2), false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action->restartsInPlace(), c.inPlace);
    }
}

TEST_F(ActionsTest, StoppingAnActionOfAnotherNodeLeavesItRunning) {
    auto other = Node::make();
    scene->addChild(other);
    Action* theirs = other->runAction(MoveBy::create(1, {40, 0}));
    // The action belongs to the other node, so this call must have no effect. The plain pointer
    // stays valid because the action is still running.
    node->stopAction(theirs);
    EXPECT_EQ(other->runningActionCount(), 1);
    other->stopAction(theirs);
    EXPECT_EQ(other->runningActionCount(), 0);
}

TEST_F(ActionsTest, StoppedTargetIsReleasedAtOnceOutsideTheStep) {
    std::weak_ptr<Node> seen;
    {
        // Declared in an inner scope, so that afterwards nothing but the two waiting actions holds
        // the node.
        auto held = Node::make(); // in no scene: its actions wait, holding it
        seen = held;
        held->runAction(MoveBy::create(1, {40, 0}));
        held->runAction(DelayTime::create(1));
    }
    engine.stepFrame();
    ASSERT_FALSE(seen.expired()) << "held by its actions while they run";
    // The locked pointer is a temporary that keeps the node alive during the call and ends with
    // the statement. The node can expire on the next line only if the manager has let go of it at
    // once, without waiting for a step.
    seen.lock()->stopAllActions();
    EXPECT_TRUE(seen.expired());
}

// --- actions wait for the running scene

TEST_F(ActionsTest, ActionsWaitUntilTheNodeIsInARunningScene) {
    auto holder = Node::make();
    auto waiting = Node::make();
    holder->addChild(waiting);
    waiting->runAction(MoveBy::create(0.1, {40, 0}));
    // An action on a node outside the running scene is counted as running, though it is not
    // stepped.
    EXPECT_EQ(waiting->runningActionCount(), 1);
    engine.runFrames(5);
    EXPECT_EQ(waiting->positionX(), 0);

    // Adding the parent is enough to wake the child's action. The 5 steps it waited are not made
    // up for: the next one moves it by 40 / 4 = 10.
    scene->addChild(holder);
    engine.stepFrame();
    EXPECT_NEAR(waiting->positionX(), 10, 1e-3f);
    engine.runFrames(3);
    EXPECT_NEAR(waiting->positionX(), 40, 1e-3f);
    EXPECT_EQ(waiting->runningActionCount(), 0);
}

TEST_F(ActionsTest, RemovedActionsDoNotComeBackWhenReAdded) {
    node->runAction(MoveBy::create(0.1, {40, 0}));
    engine.stepFrame();
    // Removal drops the action for good instead of pausing it, so x stays at the 10 of the first
    // step after the node is added again.
    node->removeFromParent();
    scene->addChild(node);
    engine.runFrames(4);
    EXPECT_NEAR(node->positionX(), 10, 1e-3f);
    EXPECT_EQ(node->runningActionCount(), 0);
}

TEST_F(ActionsTest, AddingWithoutActionOrTargetIsLoggedOnceAndAddsNothing) {
    // A valid action is running throughout, so the size must stay at 1 and a refused call must not
    // disturb it.
    node->runAction(MoveBy::create(0.05, {10, 0}));
    struct Case {
        const char* message;
        std::function<Action*()> add;
    };
    const Case cases[] = {
        {"ActionManager::add with no action", [&] { return engine.actions().add(nullptr, node, false); }},
        {"ActionManager::add with no target", [&] { return engine.actions().add(noop(), nullptr, false); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.add(), nullptr) << c.message;
        // Called a second time to show that the message is logged once and not for every call.
        EXPECT_EQ(c.add(), nullptr) << c.message;
        EXPECT_EQ(engine.log().count(std::string("misuse: ") + c.message), 1u) << c.message;
        EXPECT_EQ(engine.actions().size(), 1u) << c.message;
    }
    // No step was taken during the refused calls, so the move still needs its full 0.05 s, or 2
    // steps.
    EXPECT_EQ(framesToFinish(), 2);
    EXPECT_EQ(node->position(), Vec2(10, 0));
}

} // namespace
} // namespace eng
