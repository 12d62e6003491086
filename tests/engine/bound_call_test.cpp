/*
 * Binds callbacks to a node through whileAlive and checks when they run, what they are passed and
 * who keeps the node alive. A wrapped call does nothing once its node is gone, does not own the
 * node between calls, and holds it for the length of a call. Target notes each hit in a list and
 * raises a flag in its destructor, so the tests can tell a skipped call from a late destruction.
 * The last test runs such callbacks from timed actions in a live scene.
 */
#include "engine/bound_call.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace eng {
namespace {

// Notes every call it gets; tells a flag when it is destroyed.
class Target : public Node {
public:
    explicit Target(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    // The flag belongs to the test and must outlive the node; with no flag given the destructor
    // does nothing.
    ~Target() override {
        if (m_destroyed) *m_destroyed = true;
    }
    void hit() { calls.push_back("hit"); }
    void hitBy(Node* from) { calls.push_back("hitBy " + from->name()); }
    void hitWith(Node* from, int times, std::string what) {
        calls.push_back("hitWith " + from->name() + " " + std::to_string(times) + " " + what);
    }
    void hitOther(Node* from, Target* other) {
        calls.push_back("hitOther " + from->name() + " " + other->name());
    }

    std::vector<std::string> calls;

private:
    bool* m_destroyed = nullptr;
};

std::shared_ptr<Node> named(const std::string& name) {
    auto n = Node::make();
    n->setName(name);
    return n;
}

TEST(WhileAlive, CallsTheBoundNodeWithTheCallsThenTheBoundArguments) {
    auto target = Node::make<Target>();
    auto from = named("from");
    eng::whileAlive(target.get(), &Target::hit)();
    eng::whileAlive(target.get(), &Target::hitBy)(from.get());
    // The node passed at the call comes first and the bound 3 and "hard" follow it, which gives
    // "hitWith from 3 hard".
    eng::whileAlive(target.get(), &Target::hitWith, 3, std::string("hard"))(from.get());
    eng::whileAlive(target.get(), [](Target* t, Node* f, int times) {
        t->calls.push_back("lambda " + f->name() + " " + std::to_string(times));
    })(from.get(), 2);
    EXPECT_EQ(target->calls,
              (std::vector<std::string>{"hit", "hitBy from", "hitWith from 3 hard", "lambda from 2"}));
}

TEST(WhileAlive, IsSkippedOnceTheNodeIsDestroyed) {
    int calls = 0;
    auto target = Node::make<Target>();
    // Kept as a std::function, the form in which a callback is stored, so the same wrapper can be
    // called before and after the node goes.
    std::function<void()> call = eng::whileAlive(target.get(), [&calls](Target*) { ++calls; });
    call();
    target.reset();
    call();
    call();
    EXPECT_EQ(calls, 1);
}

TEST(WhileAlive, DoesNotKeepTheNodeAlive) {
    bool destroyed = false;
    auto target = Node::make<Target>(&destroyed);
    std::function<void()> call = eng::whileAlive(target.get(), &Target::hit);
    // This is the only shared_ptr to the node. If the stored callback held another, the destructor
    // would not run here and the flag would stay false.
    target.reset();
    EXPECT_TRUE(destroyed);
}

TEST(WhileAlive, HoldsTheNodeWhileTheCallbackDropsItsLastOwner) {
    bool destroyed = false;
    // Starts as true so that the test also fails if the callback is skipped altogether.
    bool destroyedDuringCall = true;
    auto target = Node::make<Target>(&destroyed);
    auto call = eng::whileAlive(target.get(), [&](Target* t) {
        // Drops the last outside owner in the middle of the call. The hit below still uses the
        // node, which is valid only because the wrapper holds it until the callback returns.
        target.reset();
        destroyedDuringCall = destroyed;
        t->hit();
    });
    call();
    EXPECT_FALSE(destroyedDuringCall);
    EXPECT_TRUE(destroyed);
}

TEST(WhileAlive, ABoundNodeRefIsPassedWhileItLivesAndSkipsTheCallOnceGone) {
    auto target = Node::make<Target>();
    auto other = Node::make<Target>();
    other->setName("other");
    auto from = named("from");
    auto call = eng::whileAlive(target.get(), &Target::hitOther, NodeRef<Target>(other));
    call(from.get());
    // The target is still alive here, so it is the bound argument's death alone that skips the
    // second call. Without that, hitOther would read the name of a destroyed node.
    other.reset();
    call(from.get());
    EXPECT_EQ(target->calls, (std::vector<std::string>{"hitOther from other"}));
}

TEST(WhileAlive, ANodeNoSharedPtrOwnsIsNeverCalled) {
    // A node on the stack has no shared_ptr to watch, so the wrapper can't tell whether it lives
    // and treats it as gone.
    Target unowned;
    eng::whileAlive(&unowned, &Target::hit)();
    EXPECT_TRUE(unowned.calls.empty());
}

// As the game uses it: an action on one node calls into another that may go first.
TEST(WhileAlive, AnActionOutlivingTheBoundNodeCallsNothing) {
    Engine engine;
    auto scene = std::make_shared<Scene>();
    engine.director().runWithScene(scene);
    auto carrier = named("carrier");
    auto target = Node::make<Target>();
    scene->addChild(carrier);
    scene->addChild(target);
    int calls = 0;
    auto count = [&calls](Target*, Node*) { ++calls; };
    carrier->runAction(
        Sequence::create(DelayTime::create(0.05), CallFuncN::create(eng::whileAlive(target.get(), count))));
    carrier->runAction(
        Sequence::create(DelayTime::create(0.15), CallFuncN::create(eng::whileAlive(target.get(), count))));
    // The two steps make up the first delay of 0.05 s, at 0.025 s a frame. The second action is
    // due at 0.15 s, the sixth frame.
    for (int frame = 0; frame < 2; ++frame)
        engine.stepFrame();
    EXPECT_EQ(calls, 1);
    // Removed, the node is freed at the end of the frame, before the second call comes due.
    const std::weak_ptr<Node> gone = target;
    // The parent and the local pointer are both owners, so both have to let go before the node can
    // be freed.
    target->removeFromParent();
    target.reset();
    engine.stepFrame();
    EXPECT_TRUE(gone.expired());
    // Brings the total to seven frames, or 0.175 s, past the second call's time. The carrier's
    // action must finish even though its callback had nothing to call.
    for (int frame = 0; frame < 4; ++frame)
        engine.stepFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(carrier->runningActionCount(), 0);
}

} // namespace
} // namespace eng
