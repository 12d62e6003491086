/*
 * Checks when node updates run: once per frame, in the order of scheduling and not of the tree,
 * for nodes in the running scene while the clock runs. Ticker nodes write their names to a journal
 * in the fixture, so a test reads the order of several nodes from one vector. A hook lets an
 * update change the schedule while its frame is still being worked through; what happens then
 * depends on where the changed node stands in the order.
 */
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace eng {
namespace {

// Writes its name and dt to a shared journal on every update.
class Ticker : public Node {
public:
    // The hook comes last, so the count and the journal already include this update when it
    // changes the schedule.
    void update(float dt) override {
        ++updates;
        lastDt = dt;
        if (journal) journal->push_back(name());
        if (hook) hook(*this);
    }

    int updates = 0;
    float lastDt = 0;
    // Not owned, and null for tickers made without the fixture's helper, which then only count.
    std::vector<std::string>* journal = nullptr;
    std::function<void(Ticker&)> hook;
};

class SchedulerTest : public ::testing::Test {
protected:
    // Only nodes under the running scene are updated, so this comes before any test runs a frame.
    void SetUp() override { engine.director().runWithScene(scene); }

    // Adds the node under parent, or directly under the scene if that is null. It doesn't schedule
    // it, since the order of scheduling is what the tests choose.
    std::shared_ptr<Ticker> ticker(const std::string& name, Node* parent = nullptr) {
        auto t = Node::make<Ticker>();
        t->setName(name);
        t->journal = &journal;
        (parent ? parent : scene.get())->addChild(t);
        return t;
    }

    // Declared first, so it is built before the scene and destroyed after it.
    Engine engine;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    std::vector<std::string> journal;
};

TEST_F(SchedulerTest, UpdatesRunOncePerFrameInSchedulingOrder) {
    auto a = ticker("a");
    auto b = ticker("b");
    auto c = ticker("c", b.get());
    // Not the order of the tree: the order of scheduling.
    c->scheduleUpdate();
    a->scheduleUpdate();
    b->scheduleUpdate();
    // The second call adds no entry and doesn't move a to the end: the order stays c, a, b.
    a->scheduleUpdate(); // twice is once
    engine.runFrames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"c", "a", "b", "c", "a", "b", "c", "a", "b"}));
    for (auto* t : {a.get(), b.get(), c.get()}) {
        EXPECT_EQ(t->updates, 3) << t->name();
        // The default step, 40 frames a second.
        EXPECT_FLOAT_EQ(t->lastDt, 0.025f) << t->name();
        EXPECT_TRUE(t->isUpdateScheduled());
    }
    EXPECT_EQ(engine.scheduler().size(), 3u);
}

TEST_F(SchedulerTest, UnscheduleStopsAndRescheduleGoesLast) {
    auto a = ticker("a");
    auto b = ticker("b");
    a->scheduleUpdate();
    b->scheduleUpdate();
    engine.stepFrame();
    a->unscheduleUpdate();
    // Unscheduling a node that isn't scheduled changes nothing.
    a->unscheduleUpdate();
    EXPECT_FALSE(a->isUpdateScheduled());
    engine.runFrames(2);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 3);

    // The old place is lost: a ran before b in the first frame and now runs after it.
    a->scheduleUpdate();
    journal.clear();
    engine.stepFrame();
    EXPECT_EQ(journal, (std::vector<std::string>{"b", "a"}));
}

TEST_F(SchedulerTest, NodeOutsideARunningSceneWaitsUntilAdded) {
    auto holder = Node::make();
    auto t = Node::make<Ticker>();
    holder->addChild(t);
    // Accepted outside a scene; the node keeps its entry but gets no updates until its parent
    // joins the running scene.
    t->scheduleUpdate();
    engine.runFrames(3);
    EXPECT_EQ(t->updates, 0);

    scene->addChild(holder);
    engine.runFrames(2);
    EXPECT_EQ(t->updates, 2);

    // Leaving the scene stops it for good: removal unschedules.
    holder->removeFromParent();
    engine.runFrames(2);
    EXPECT_EQ(t->updates, 2);
    // Only the parent was removed, so removal unschedules the whole branch.
    EXPECT_FALSE(t->isUpdateScheduled());
}

// The scheduler doesn't keep a node alive: dropping the last pointer destroys it at once. Its
// entry may stay until the next frame, so the size is read after a step.
TEST_F(SchedulerTest, DroppedNodeLeavesTheScheduler) {
    auto t = Node::make<Ticker>();
    t->scheduleUpdate();
    EXPECT_EQ(engine.scheduler().size(), 1u);
    std::weak_ptr<Node> seen = t;
    t.reset();
    EXPECT_TRUE(seen.expired());
    engine.stepFrame();
    EXPECT_EQ(engine.scheduler().size(), 0u);
}

// What the first update of `a` does to `b`, and how often b has run after 1 and 2 frames.
struct ChangeCase {
    const char* name;
    bool bScheduledFirst; // b scheduled before a starts
    bool bBeforeA;        // b's place in the order, when scheduled up front
    std::function<void(Ticker& a, Ticker& b)> change;
    int bAfterOne;
    int bAfterTwo;
    // Differs only where a unschedules itself.
    int aAfterTwo = 2;
};

// GoogleTest finds this through the parameter's namespace and prints the case's name instead of
// its bytes.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangeDuringUpdateTest : public SchedulerTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeDuringUpdateTest, TakesEffectAsTheFrameOrderSays) {
    const ChangeCase& c = GetParam();
    auto a = ticker("a");
    auto b = ticker("b");
    // b is scheduled on one side of a or the other, which fixes whether it has already run when a
    // makes the change.
    if (c.bScheduledFirst && c.bBeforeA) b->scheduleUpdate();
    a->scheduleUpdate();
    if (c.bScheduledFirst && !c.bBeforeA) b->scheduleUpdate();
    Ticker* other = b.get();
    auto change = c.change;
    // Clears itself, so the change is made in the first update only.
    a->hook = [other, change](Ticker& self) {
        change(self, *other);
        self.hook = nullptr;
    };
    engine.stepFrame();
    EXPECT_EQ(b->updates, c.bAfterOne);
    engine.stepFrame();
    EXPECT_EQ(b->updates, c.bAfterTwo);
    EXPECT_EQ(a->updates, c.aAfterTwo);
}

// Unscheduling works at once: a later b misses the current frame (0), an earlier one has already
// run (1). Scheduling counts from the next frame, so a new b gives 0 and then 1, and so does one
// unscheduled and scheduled again.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, ChangeDuringUpdateTest,
    ::testing::Values(
        ChangeCase{"scheduledDuringAnUpdate", false, false, [](Ticker&, Ticker& b) { b.scheduleUpdate(); }, 0,
                   1},
        ChangeCase{"unscheduledLater", true, false, [](Ticker&, Ticker& b) { b.unscheduleUpdate(); }, 0, 0},
        ChangeCase{"unscheduledEarlier", true, true, [](Ticker&, Ticker& b) { b.unscheduleUpdate(); }, 1, 1},
        ChangeCase{"rescheduledLater", true, false,
                   [](Ticker&, Ticker& b) {
                       b.unscheduleUpdate();
                       b.scheduleUpdate();
                   },
                   0, 1},
        ChangeCase{"removedLater", true, false, [](Ticker&, Ticker& b) { b.removeFromParent(); }, 0, 0},
        ChangeCase{"selfUnscheduled", true, false, [](Ticker& a, Ticker&) { a.unscheduleUpdate(); }, 1, 2,
                   1}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SchedulerTest, StoppedClockRunsOnlyPostedTasks) {
    auto t = ticker("t");
    t->scheduleUpdate();
    int posted = 0;
    engine.director().stopAnimation();
    engine.post([&] { ++posted; });
    engine.runFrames(3);
    // Run once in the first of the three steps, not in each.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(t->updates, 0);
    EXPECT_EQ(engine.frameNumber(), 0);
    engine.director().startAnimation();
    // Frame numbers go on from 0, as the stopped steps counted for nothing.
    engine.stepFrame();
    EXPECT_EQ(t->updates, 1);
    EXPECT_EQ(engine.frameNumber(), 1);
}

} // namespace
} // namespace eng
