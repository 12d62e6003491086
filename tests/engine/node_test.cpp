/*
 * Drives the node tree through a real Engine with a running scene and compares what the tree shows
 * with results worked out by hand or by a small reference model. Tests build nodes, change them,
 * step frames, then read back child order, drawn quads, box and point conversions, lifecycle
 * counts and lifetimes. Removal is split over time: a removed node stops and exits at once, but
 * its memory is released at the end of a frame, so many checks depend on where a frame step falls.
 * Parameterised suites run one body over several removal, transform and misuse cases.
 */
#include "engine/node.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/touch.h"

#include "recording_renderer.h"

namespace eng {
namespace {

// A drawable sprite without a file: a texture with a path is not a placeholder.
std::shared_ptr<Sprite> picture(const std::string& name, Size size = {4, 4}) {
    // The name goes to the texture and its path, not to the node. Draw tests read it back through
    // the recording renderer, while a test that compares Node::name() has to call setName as well.
    auto s = Sprite::create();
    s->setTexture(std::make_shared<Texture>(name, "/virtual/" + name, size));
    return s;
}

// Counts its lifecycle calls and runs an optional hook from update.
class Probe : public Node {
public:
    // The hook runs after Node::onEnter has returned, so it acts on a node whose own enter is
    // done. The counter goes up first, so it counts calls even when the hook changes the tree.
    void onEnter() override {
        ++enters;
        Node::onEnter();
        if (onEnterHook) onEnterHook(*this);
    }
    void onExit() override {
        ++exits;
        Node::onExit();
    }
    // Counts before running the hook, so a node that removes itself from its hook still has that
    // update on record. The sibling removal cases rely on this. Nothing here touches the node
    // after the hook returns.
    void update(float) override {
        ++updates;
        if (journal) journal->push_back(name());
        if (onUpdate) onUpdate(*this);
    }

    int enters = 0;
    int exits = 0;
    int updates = 0;
    std::vector<std::string>* journal = nullptr;
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onEnterHook;
};

std::shared_ptr<Probe> probe(const std::string& name, std::vector<std::string>* journal = nullptr) {
    auto p = Node::make<Probe>();
    p->setName(name);
    p->journal = journal;
    return p;
}

// Reads through children(), so the names come in the sorted order that the accessor has to
// deliver, whatever changes came before.
std::vector<std::string> childNames(const Node& n) {
    std::vector<std::string> out;
    for (const auto& c : n.children())
        out.push_back(c->name());
    return out;
}

std::shared_ptr<Node> named(const std::string& name) {
    auto n = Node::make();
    n->setName(name);
    return n;
}

void expectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Compares the origin and the size, so a box of the right size in the wrong place fails, as does
// one mirrored to a negative width.
void expectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    expectNear(actual.origin, expected.origin, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

// Makes the scene the running one before each test body, so nodes added to it enter at once.
// Members are destroyed in reverse order: the fixture lets go of its scene pointer first and the
// engine goes last.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override { engine.director().runWithScene(scene); }

    Engine engine;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
};

// --- order

TEST_F(NodeTest, ChildrenSortByZThenArrival) {
    // With no z given, a fresh node sorts as z 0. So "a" stands level with "b" and "c" and comes
    // before them because it arrived first.
    scene->addChild(named("a"));
    scene->addChild(named("b"), 0);
    scene->addChild(named("back"), -1);
    scene->addChild(named("front"), 1);
    scene->addChild(named("c"), 0);
    scene->addChild(named("back2"), -1);
    EXPECT_EQ(childNames(*scene), (std::vector<std::string>{"back", "back2", "a", "b", "c", "front"}));
}

TEST_F(NodeTest, ChangingZMovesBehindNewEquals) {
    for (const char* n : {"a", "b", "c", "d"})
        scene->addChild(named(n), n[0] == 'd' ? 1 : 0);
    // "a" goes from 0 to 1, where "d" already is, and lands behind it although "a" was added
    // earlier. The change of z counts as a new arrival.
    scene->childByName("a")->setLocalZOrder(1);
    EXPECT_EQ(childNames(*scene), (std::vector<std::string>{"b", "c", "d", "a"}));
    // Back to an old value is still a change: behind its equals, not at its old place.
    scene->childByName("a")->setLocalZOrder(0);
    EXPECT_EQ(childNames(*scene), (std::vector<std::string>{"b", "c", "a", "d"}));
    scene->childByName("d")->setLocalZOrder(-5);
    EXPECT_EQ(childNames(*scene), (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_EQ(scene->childByName("d")->localZ(), -5);
}

TEST_F(NodeTest, ManyZChangesKeepTheOrderOfAStableSort) {
    // A reference kept by hand: a node whose z changes goes to the end of the arrival order,
    // then everything is stably sorted by z.
    struct Ref {
        std::string name;
        int z;
    };
    std::vector<Ref> arrival;
    for (int i = 0; i < 40; ++i) {
        // Appended: `"n" + std::string` draws a false -Wrestrict from GCC 12 at -O2.
        const std::string name = std::string("n").append(std::to_string(i));
        // Cycles through 0, 2, 4, 1, 3, so each of the five z values starts with eight nodes and
        // ties are common from the first change on.
        const int z = (i * 7) % 5;
        scene->addChild(named(name), z);
        arrival.push_back({name, z});
    }
    unsigned seed = 12345;
    for (int change = 0; change < 300; ++change) {
        // Unsigned arithmetic wraps by definition, so the fixed seed gives the same run of changes
        // each time and a failing change number can be reproduced.
        seed = seed * 1103515245u + 12345u;
        const std::size_t pick = (seed >> 8) % arrival.size();
        const int z = static_cast<int>((seed >> 20) % 9) - 4; // sometimes the same z: no change
        // A copy, since the erase below shifts the elements and a reference into the vector would
        // then name another node.
        Ref moved = arrival[pick];
        scene->childByName(moved.name)->setLocalZOrder(z);
        if (moved.z != z) {
            arrival.erase(arrival.begin() + static_cast<std::ptrdiff_t>(pick));
            arrival.push_back({moved.name, z});
        }
        // Sorts a copy. The arrival order has to survive, because later ties are broken by it;
        // sorting it in place would mix in the z order of this round.
        std::vector<Ref> sorted = arrival;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Ref& a, const Ref& b) { return a.z < b.z; });
        std::vector<std::string> expected;
        for (const Ref& r : sorted)
            expected.push_back(r.name);
        ASSERT_EQ(childNames(*scene), expected) << "after change " << change;
    }
}

// Adds, removals and z changes in runs between reads, against a reference kept by hand: a
// node that arrives or changes its z goes to the end of the arrival order, and the children
// are that order stably sorted by z. Each read goes through a different way in (the list,
// lookups by tag, drawing, the dump), as each must see the order mended.
TEST_F(NodeTest, OrderAfterRunsOfChangesMatchesAStableSortWhateverReadsIt) {
    RecordingRenderer renderer;
    engine.setRenderer(&renderer);
    struct Ref {
        std::shared_ptr<Node> node;
        int z;
    };
    std::vector<Ref> arrival;
    std::vector<std::shared_ptr<Node>> outside; // removed, some with a z set while away
    int made = 0;
    unsigned seed = 2024;
    // Advances the shared seed and returns a value from 0 to n - 1. n must not be 0, as it is the
    // divisor.
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto expected = [&arrival] {
        std::vector<Ref> sorted = arrival;
        std::stable_sort(sorted.begin(), sorted.end(), [](const Ref& a, const Ref& b) { return a.z < b.z; });
        return sorted;
    };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Now and then a long run, long enough for removals alone to close up the list.
        const unsigned changes = next(8) == 0 ? 40 + next(40) : 1 + next(6);
        for (unsigned c = 0; c < changes; ++c) {
            // With no children left the step is forced to an add, because picking a victim would
            // call next(0). Otherwise 0 and 1 add, 2 removes, and 3 to 9 change a z, so z changes
            // dominate.
            const unsigned kind = arrival.empty() ? 0 : next(10);
            const int z = static_cast<int>(next(9)) - 4; // sometimes the same z: no change
            if (kind <= 1) { // a newcomer, or one back from outside with the z it was given there
                std::shared_ptr<Node> n;
                if (!outside.empty() && next(2) == 0) {
                    // This node keeps the z it was given when it was removed; the z drawn for this
                    // round is not applied to it.
                    n = outside.back();
                    outside.pop_back();
                } else {
                    const std::string name = std::string("n").append(std::to_string(made++));
                    n = picture(name);
                    n->setName(name);
                    // Seven tags over many nodes means that several share one, so lookup and
                    // removal by tag have to choose the first in sorted order rather than find a
                    // unique match.
                    n->setTag(static_cast<int>(next(7)));
                    n->setLocalZOrder(z);
                }
                scene->addChild(n);
                // Takes the z from the node and not from the local z, which is wrong for a node
                // that came back from outside.
                arrival.push_back({n, n->localZ()});
            } else if (kind == 2) { // removed, in one of the three ways
                const std::size_t pick = next(static_cast<unsigned>(arrival.size()));
                std::shared_ptr<Node> n = arrival[pick].node;
                const unsigned how = next(3);
                if (how == 0) n->removeFromParent();
                if (how == 1) scene->removeChild(n.get());
                if (how == 2) {
                    // By tag removes the first child in order with that tag.
                    const std::vector<Ref> order = expected();
                    // Always finds something, since n itself is in the list and carries the tag.
                    // The match may be a different node that sorts earlier, so n is replaced by it
                    // before the reference model is updated.
                    auto first = std::find_if(order.begin(), order.end(),
                                              [&](const Ref& r) { return r.node->tag() == n->tag(); });
                    n = first->node;
                    scene->removeChildByTag(n->tag());
                }
                std::erase_if(arrival, [&](const Ref& r) { return r.node == n; });
                // Sets a z on a node without a parent. It has to hold until the node is added
                // again, and the pointer kept in outside stops the node from being released at the
                // end of a frame.
                n->setLocalZOrder(z);
                outside.push_back(n);
            } else { // a z change
                Ref& r = arrival[next(static_cast<unsigned>(arrival.size()))];
                r.node->setLocalZOrder(z);
                if (r.z != z) {
                    // r refers into arrival, so its content is copied out before the erase moves
                    // the elements. An unchanged z skips this block and the node keeps its place
                    // among its equals.
                    Ref moved{r.node, z};
                    std::erase_if(arrival, [&](const Ref& a) { return a.node == moved.node; });
                    arrival.push_back(moved);
                }
            }
        }
        ASSERT_EQ(scene->childCount(), arrival.size());
        const std::vector<Ref> order = expected();
        std::vector<std::string> names;
        for (const Ref& r : order)
            names.push_back(r.node->name());
        // One way of reading per step, chosen at random. A reader that relies on another one
        // having put the list in order would therefore be caught.
        switch (next(4)) {
        case 0: {
            std::vector<std::string> seen;
            for (const auto& c : scene->children())
                seen.push_back(c->name());
            ASSERT_EQ(seen, names);
            break;
        }
        case 1:
            for (int tag = 0; tag < 7; ++tag) {
                auto first = std::find_if(order.begin(), order.end(),
                                          [&](const Ref& r) { return r.node->tag() == tag; });
                ASSERT_EQ(scene->childByTag(tag), first == order.end() ? nullptr : first->node.get()) << tag;
            }
            break;
        case 2:
            // Stepping a frame draws the scene. The scene has no picture of its own, so the
            // recorded names are those of the children, negative z first.
            engine.stepFrame();
            ASSERT_EQ(renderer.names(), names);
            break;
        default: {
            std::vector<std::string> dumped;
            const nlohmann::json tree = scene->describeTree();
            for (const auto& c : tree["children"])
                dumped.push_back(c["name"]);
            ASSERT_EQ(dumped, names);
        }
        }
    }
    // The renderer is a local while the engine belongs to the fixture and outlives it, so the
    // engine's pointer to it is cleared here.
    engine.setRenderer(nullptr);
}

// Headless, nothing may read a busy layer for a long time; removals alone then close its
// list up now and then, and what is left keeps its order.
TEST_F(NodeTest, ManyRemovalsWithNoReadBetweenKeepTheOrder) {
    // Holds on to the nodes so that they can be reached by index, with no lookup in the scene that
    // would count as a read between the removals.
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 120; ++i) {
        nodes.push_back(named(std::string("n").append(std::to_string(i))));
        scene->addChild(nodes.back(), i % 7);
    }
    // Of these 24 nodes, 10, 45, 80 and 115 already have z 3 and so keep their places; the other
    // 20 move behind the nodes that had z 3 from the start.
    for (int i = 0; i < 120; i += 5)
        nodes[static_cast<std::size_t>(i)]->setLocalZOrder(3); // changed ones go behind their new equals
    std::vector<std::string> expected;
    for (int z = 0; z < 7; ++z) {
        for (int pass = 0; pass < 2; ++pass) // unchanged first, then the changed in order of change
            for (int i = 0; i < 120; ++i) {
                // Set to the z it already has is no change.
                const bool changed = i % 5 == 0 && i % 7 != 3, kept = i % 4 == 3;
                // Node 35 started at z 0 and was changed, so it is listed at z 3 in the second
                // pass. Node 115 had z 3 already and is listed in the first pass. Both are kept,
                // as 35 % 4 and 115 % 4 are 3.
                const int zi = changed ? 3 : i % 7;
                if (zi == z && kept && changed == (pass == 1))
                    expected.push_back(std::string("n").append(std::to_string(i)));
            }
    }
    for (int i = 0; i < 120; ++i)
        if (i % 4 != 3) nodes[static_cast<std::size_t>(i)]->removeFromParent();
    // One node in four stays, so 30 of the 120. The count is checked first, so that a wrong number
    // of children shows up apart from a wrong order.
    EXPECT_EQ(scene->childCount(), 30u);
    EXPECT_EQ(childNames(*scene), expected);
}

TEST_F(NodeTest, ZGivenBeforeAddingIsKept) {
    auto late = named("late");
    late->setLocalZOrder(-2);
    scene->addChild(named("first"));
    // Added without a z, so the node's own -2 counts and puts it before "first" at 0. Were the
    // missing z treated as 0, "late" would come second.
    scene->addChild(late);
    EXPECT_EQ(childNames(*scene), (std::vector<std::string>{"late", "first"}));
}

// Drawing is recursive: children with negative z and their subtrees, then the node itself, then
// the rest. The rule holds again inside "back", so "behindBack" precedes it while both precede
// "parent". An invisible node takes its whole subtree with it, so neither "hidden" nor "inHidden"
// appears.
TEST_F(NodeTest, DrawOrderPutsNegativeZBeforeTheParent) {
    RecordingRenderer renderer;
    engine.setRenderer(&renderer);
    auto parent = picture("parent");
    scene->addChild(parent);
    parent->addChild(picture("front"), 1);
    parent->addChild(picture("zero"), 0);
    auto back = picture("back");
    parent->addChild(back, -1);
    parent->addChild(picture("furthest"), -2);
    back->addChild(picture("behindBack"), -1);
    back->addChild(picture("onBack"), 3);
    auto hidden = picture("hidden");
    hidden->setVisible(false);
    hidden->addChild(picture("inHidden"));
    parent->addChild(hidden, 2);

    engine.stepFrame();
    EXPECT_EQ(renderer.names(), (std::vector<std::string>{"furthest", "behindBack", "back", "onBack",
                                                          "parent", "zero", "front"}));

    // Moves the whole subtree to the end, while "behindBack" still comes directly before "back":
    // its z is compared with its siblings and its own parent, not across the tree.
    back->setLocalZOrder(5);
    engine.stepFrame();
    EXPECT_EQ(renderer.names(), (std::vector<std::string>{"furthest", "parent", "zero", "front", "behindBack",
                                                          "back", "onBack"}));
    engine.setRenderer(nullptr);
}

TEST_F(NodeTest, DrawCarriesTransformOpacityAndFlip) {
    RecordingRenderer renderer;
    engine.setRenderer(&renderer);
    auto parent = Node::make();
    parent->setPosition(100, 50);
    // The child sets no opacity, yet its quad must arrive with 102 / 255 = 0.4, so the parent's
    // value is passed down while drawing.
    parent->setOpacity(102);
    scene->addChild(parent);
    auto s = picture("s", {4, 2});
    s->setPosition(10, 10); // anchor at the centre: the box starts at (8, 9)
    parent->addChild(s);

    engine.stepFrame();
    ASSERT_EQ(renderer.quads.size(), 1u);
    // The box corner (8, 9) plus the parent's position (100, 50) gives (108, 59).
    expectNear(renderer.quads[0].toWorld.apply({0, 0}), {108, 59});
    EXPECT_NEAR(renderer.quads[0].opacity, 102.0f / 255.0f, 1e-4f);

    // The flip mirrors the picture inside the same box.
    s->setFlipX(true);
    engine.stepFrame();
    ASSERT_EQ(renderer.quads.size(), 1u);
    // The picture's left edge now lands on the right side of the box, 108 + 4 = 112, and its right
    // edge on 108. The y values stay at 59 and 61, so only the horizontal axis is mirrored.
    expectNear(renderer.quads[0].toWorld.apply({0, 0}), {112, 59});
    expectNear(renderer.quads[0].toWorld.apply({4, 2}), {108, 61});
    engine.setRenderer(nullptr);
}

// --- transforms

struct BoxCase {
    const char* name;
    Vec2 anchor;
    Vec2 position;
    float scaleX, scaleY;
    float rotation;
    Rect expected;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BoxCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundingBoxTest : public NodeTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoundingBoxTest, MatchesTheTransformedContent) {
    const BoxCase& c = GetParam();
    auto n = Node::make();
    n->setContentSize({100, 50});
    n->setAnchor(c.anchor);
    n->setPosition(c.position);
    n->setScaleX(c.scaleX);
    n->setScaleY(c.scaleY);
    n->setRotation(c.rotation);
    scene->addChild(n);
    expectNear(n->boundingBox(), c.expected);
}

// For "quarterTurn", the 100 by 50 box turned about its centre (200, 100) is 50 wide and 100 high,
// so it starts at (175, 50). "quarterTurnAtOrigin" turns about the corner: (100, 0) goes to (0,
// -100) and (0, 50) to (50, 0), hence {0, -100, 50, 100}. The case names become parts of test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Transforms, BoundingBoxTest,
    ::testing::Values(BoxCase{"plain", {0, 0}, {10, 20}, 1, 1, 0, {10, 20, 100, 50}},
                      BoxCase{"centred", {0.5f, 0.5f}, {200, 100}, 1, 1, 0, {150, 75, 100, 50}},
                      BoxCase{"topRightAnchor", {1, 1}, {200, 100}, 1, 1, 0, {100, 50, 100, 50}},
                      BoxCase{"scaled", {0.5f, 0.5f}, {200, 100}, 2, 2, 0, {100, 50, 200, 100}},
                      BoxCase{"stretched", {0, 0}, {0, 0}, 0.5f, 3, 0, {0, 0, 50, 150}},
                      BoxCase{"mirrored", {0, 0}, {0, 0}, -1, 1, 0, {-100, 0, 100, 50}},
                      BoxCase{"quarterTurn", {0.5f, 0.5f}, {200, 100}, 1, 1, 90, {175, 50, 50, 100}},
                      BoxCase{"quarterTurnAtOrigin", {0, 0}, {0, 0}, 1, 1, 90, {0, -100, 50, 100}},
                      BoxCase{"halfTurn", {0, 0}, {0, 0}, 1, 1, 180, {-100, -50, 100, 50}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(NodeTest, RotationIsClockwise) {
    auto n = Node::make();
    n->setRotation(90);
    scene->addChild(n);
    // With y pointing up, a clockwise quarter turn takes the x axis to straight down and the y
    // axis to the right. An anticlockwise turn would swap both signs.
    expectNear(n->convertToWorldSpace({1, 0}), {0, -1});
    expectNear(n->convertToWorldSpace({0, 1}), {1, 0});
}

TEST_F(NodeTest, FlipDoesNotMoveTheBoxOrTheChildren) {
    auto n = Node::make();
    n->setContentSize({40, 20});
    n->setPosition(100, 100);
    auto child = Node::make();
    child->setPosition(30, 5);
    n->addChild(child);
    scene->addChild(n);
    Rect before = n->boundingBox();
    Vec2 childBefore = child->convertToWorldSpace({0, 0});
    // A flip belongs to the picture alone. It differs from a negative scaleX, which is part of the
    // transform and does move the box, as the "mirrored" case shows.
    n->setFlipX(true);
    expectNear(n->boundingBox(), before);
    expectNear(child->convertToWorldSpace({0, 0}), childBefore);
}

TEST_F(NodeTest, NestedSpacesComposeAndRoundTrip) {
    auto outer = Node::make();
    outer->setPosition(100, 100);
    outer->setScale(2);
    auto inner = Node::make();
    inner->setPosition(10, 5);
    outer->addChild(inner);
    scene->addChild(outer);
    // The outer scale applies to the inner position: 100 + 2 * 10 = 120 and 100 + 2 * 5 = 110. One
    // unit inside the inner node is therefore two in the world.
    expectNear(inner->convertToWorldSpace({0, 0}), {120, 110});
    expectNear(inner->convertToWorldSpace({1, 1}), {122, 112});
    expectNear(inner->convertToNodeSpace({120, 110}), {0, 0});

    // Every kind of transform at every level.
    outer->setRotation(30);
    // Leaves scaleX at 2, so the scale is uneven above a rotated child. Together they shear, which
    // a conversion that merely adds up angles and multiplies scales would get wrong.
    outer->setScaleY(0.5f);
    outer->setContentSize({50, 80});
    outer->setAnchor({0.25f, 0.75f});
    inner->setRotation(-45);
    inner->setScale(1.5f);
    inner->setContentSize({20, 10});
    inner->setAnchor({0.5f, 0.5f});
    auto leaf = Node::make();
    leaf->setPosition(-7, 3);
    leaf->setRotation(200);
    leaf->setScaleX(-0.75f);
    inner->addChild(leaf);
    for (Vec2 p : {Vec2{0, 0}, Vec2{13, -4}, Vec2{-250, 600}, Vec2{1000, 1000}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // Both directions are tried, so each conversion is checked as the inverse of the other.
        // The tolerance is wider because rounding over three levels grows with coordinates as
        // large as 1000.
        expectNear(leaf->convertToNodeSpace(leaf->convertToWorldSpace(p)), p, 1e-2f);
        expectNear(leaf->convertToWorldSpace(leaf->convertToNodeSpace(p)), p, 1e-2f);
        // World space is the parent's space applied level by level.
        Vec2 viaParents =
            outer->nodeToParent().apply(inner->nodeToParent().apply(leaf->nodeToParent().apply(p)));
        expectNear(leaf->convertToWorldSpace(p), viaParents, 1e-2f);
    }
}

// --- removal

TEST_F(NodeTest, RemovingStopsActionsAndUpdatesOfTheWholeSubtree) {
    auto top = probe("top");
    auto mid = probe("mid");
    auto leaf = probe("leaf");
    mid->addChild(leaf);
    top->addChild(mid);
    scene->addChild(top);
    // Each node gets its own update and action. Work left behind by any level of the subtree would
    // then show up in the counters or in the scheduler and action totals.
    for (auto* p : {top.get(), mid.get(), leaf.get()}) {
        p->scheduleUpdate();
        p->runAction(MoveBy::create(1.0, {100, 0}));
    }
    engine.runFrames(2);
    for (auto* p : {top.get(), mid.get(), leaf.get()})
        ASSERT_EQ(p->updates, 2) << p->name();

    top->removeFromParent();
    engine.runFrames(3);
    for (auto* p : {top.get(), mid.get(), leaf.get()}) {
        SCOPED_TRACE(p->name());
        EXPECT_EQ(p->updates, 2);
        EXPECT_EQ(p->runningActionCount(), 0);
        EXPECT_FALSE(p->isUpdateScheduled());
        // Two frames carry each node 5 of its 100 units, measured from its own parent. Still being
        // at 5 three frames later shows that the action stopped and did not jump to its end.
        EXPECT_NEAR(p->positionX(), 5, 1e-3f);
        EXPECT_EQ(p->exits, 1);
    }
    // Checks the registers themselves, since an entry for a removed node could linger without
    // calling it.
    EXPECT_EQ(engine.scheduler().size(), 0u);
    EXPECT_EQ(engine.actions().size(), 0u);
}

TEST_F(NodeTest, RemovedNodeLivesUntilTheEndOfTheFrame) {
    std::weak_ptr<Node> parentSeen, childSeen;
    bool aliveAfterRemoval = false;
    {
        auto parent = probe("parent");
        auto child = probe("child");
        parent->addChild(child);
        scene->addChild(parent);
        parentSeen = parent;
        childSeen = child;
        child->runAction(RepeatForever::create(DelayTime::create(0.1)));
        parent->scheduleUpdate();
        // Captures only locals of the test body, which outlive the frame. Capturing the parent's
        // shared pointer here would make the node own itself, and it would not expire.
        parent->onUpdate = [&](Probe& self) {
            self.removeFromParent();
            aliveAfterRemoval = !parentSeen.expired() && !childSeen.expired();
        };
    }
    engine.stepFrame();
    EXPECT_TRUE(aliveAfterRemoval);
    // The block above has dropped its pointers, so from there on the tree was the owner. The
    // endless action on the child must not keep it alive either.
    EXPECT_TRUE(parentSeen.expired());
    EXPECT_TRUE(childSeen.expired());
}

TEST_F(NodeTest, NodeRemovedBetweenFramesGoesAtTheEndOfTheNextFrame) {
    std::weak_ptr<Node> seen;
    NodeRef<Sprite> ref;
    {
        auto s = picture("s");
        scene->addChild(s);
        seen = s;
        // A NodeRef does not own its node: it follows the node's lifetime and turns to null once
        // the node is destroyed, not when it is removed from the tree.
        ref = NodeRef<Sprite>(s.get());
    }
    EXPECT_FALSE(ref.gone());
    ASSERT_NE(ref.get(), nullptr);
    EXPECT_EQ(ref.get()->shownName(), "s");
    scene->removeAllChildren();
    EXPECT_FALSE(seen.expired());
    engine.stepFrame();
    EXPECT_TRUE(seen.expired());
    EXPECT_TRUE(ref.gone());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(ref.lock(), nullptr);
}

TEST_F(NodeTest, LiveCountFollowsCreationAndTheEndOfFrameRelease) {
    // Only differences from this number are checked, because the fixture's scene is a live node
    // too.
    const std::size_t before = Node::liveCount();
    {
        auto parent = picture("parent");
        parent->addChild(picture("child"));
        scene->addChild(parent);
    }
    EXPECT_EQ(Node::liveCount(), before + 2);
    scene->removeAllChildren();
    EXPECT_EQ(Node::liveCount(), before + 2) << "removed nodes live until the end of the frame";
    engine.stepFrame();
    EXPECT_EQ(Node::liveCount(), before);
    {
        auto loose = Node::make();
        EXPECT_EQ(Node::liveCount(), before + 1) << "a node outside any tree counts too";
    }
    // A node that was in no tree goes with its last shared pointer, with no frame step needed.
    EXPECT_EQ(Node::liveCount(), before);
}

TEST_F(NodeTest, NodeRefOfALiveNodeStaysUntilReset) {
    auto n = Node::make();
    scene->addChild(n);
    NodeRef<> ref(n);
    engine.runFrames(2);
    EXPECT_EQ(ref.get(), n.get());
    // Gone here means that the reference points nowhere; the node itself is still in the scene. An
    // empty reference and one made from a null pointer count as gone as well.
    ref.reset();
    EXPECT_TRUE(ref.gone());
    EXPECT_TRUE(NodeRef<>().gone());
    EXPECT_TRUE(NodeRef<>(static_cast<Node*>(nullptr)).gone());
}

// Which node a callback removes: its own, or its parent (with the caller inside).
enum class Victim { Self, Parent };

struct SelfRemovalCase {
    const char* name;
    Victim victim;
    bool fromUpdate; // else from a CallFuncN in a sequence
};

void PrintTo(const SelfRemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class SelfRemovalTest : public NodeTest, public ::testing::WithParamInterface<SelfRemovalCase> {};

TEST_P(SelfRemovalTest, IsSafeAndStopsEverythingAfterIt) {
    const SelfRemovalCase& c = GetParam();
    std::weak_ptr<Node> parentSeen, selfSeen;
    int callbacks = 0;
    int laterInSequence = 0;
    {
        auto parent = probe("parent");
        auto self = probe("self");
        parent->addChild(self);
        scene->addChild(parent);
        parentSeen = parent;
        selfSeen = self;
        // Takes the victim by value and refers only to a counter outside the block. It owns
        // neither probe, so a hook or action that holds it cannot keep its own node alive.
        auto remove = [&, victim = c.victim](Node* n) {
            ++callbacks;
            Node* gone = victim == Victim::Self ? n : n->parent();
            gone->removeFromParent();
            // Still usable for the rest of the callback.
            n->setPosition(1, 1);
        };
        if (c.fromUpdate) {
            self->onUpdate = [remove](Probe& p) { remove(&p); };
            self->scheduleUpdate();
        } else {
            // The delay makes the removal happen from inside a running sequence. The counter after
            // it must stay at 0, even though the sequence still has a step left when its node
            // goes.
            self->runAction(Sequence::create(DelayTime::create(0.05), CallFuncN::create(remove),
                                             CallFunc::create([&] { ++laterInSequence; })));
        }
        // A second action that would not end by itself, so the final check for 0 actions fails
        // unless the removal stops it.
        self->runAction(RepeatForever::create(MoveBy::create(0.1, {1, 0})));
    }
    // Enough frames for the delay to run out and for a second callback to show, should the removed
    // node still be served.
    engine.runFrames(4);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(laterInSequence, 0);
    // The node itself is released in all four cases, since it goes with its parent when the parent
    // is the victim. The parent expires only when it was the one removed.
    EXPECT_TRUE(selfSeen.expired());
    EXPECT_EQ(parentSeen.expired(), c.victim == Victim::Parent);
    EXPECT_EQ(scene->childCount(), c.victim == Victim::Parent ? 0u : 1u);
    EXPECT_EQ(engine.actions().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Removal, SelfRemovalTest,
                         ::testing::Values(SelfRemovalCase{"selfFromAction", Victim::Self, false},
                                           SelfRemovalCase{"parentFromAction", Victim::Parent, false},
                                           SelfRemovalCase{"selfFromUpdate", Victim::Self, true},
                                           SelfRemovalCase{"parentFromUpdate", Victim::Parent, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct SiblingCase {
    const char* name;
    int remover; // index of the node whose first update removes `removed`
    int removed;
    std::vector<int> updatesAfterOneFrame;
};

void PrintTo(const SiblingCase& c, std::ostream* os) {
    *os << c.name;
}

class SiblingRemovalTest : public NodeTest, public ::testing::WithParamInterface<SiblingCase> {};

TEST_P(SiblingRemovalTest, OthersStillUpdate) {
    const SiblingCase& c = GetParam();
    std::vector<std::shared_ptr<Probe>> nodes;
    for (const char* n : {"a", "b", "c", "d"}) {
        nodes.push_back(probe(n));
        scene->addChild(nodes.back());
        nodes.back()->scheduleUpdate();
    }
    Probe* removed = nodes[static_cast<std::size_t>(c.removed)].get();
    // Clearing the hook destroys the closure that is running, so it has to stay the last
    // statement; the captured pointer is used before it. It also limits the removal to the first
    // frame.
    nodes[static_cast<std::size_t>(c.remover)]->onUpdate = [removed](Probe& self) {
        removed->removeFromParent();
        self.onUpdate = nullptr;
    };
    engine.stepFrame();
    std::vector<int> counts;
    for (const auto& n : nodes)
        counts.push_back(n->updates);
    EXPECT_EQ(counts, c.updatesAfterOneFrame);
    engine.stepFrame();
    // The second frame adds one update to each node except the removed one, so removal during the
    // walk neither drops a sibling nor lets the removed node back in. The vector keeps that node
    // readable.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->updates, c.updatesAfterOneFrame[i] + (static_cast<int>(i) == c.removed ? 0 : 1))
            << nodes[i]->name();
}

// Updates run in the order of scheduling. In "laterSibling" a removes b before its turn, so b
// stays at 0. In "earlierSibling" a has already run when c removes it, so it has 1. In "last" d
// removes itself during its own update, which still counts.
INSTANTIATE_TEST_SUITE_P(Removal, SiblingRemovalTest,
                         ::testing::Values(SiblingCase{"laterSibling", 0, 1, {1, 0, 1, 1}},
                                           SiblingCase{"earlierSibling", 2, 0, {1, 1, 1, 1}},
                                           SiblingCase{"nextButOne", 1, 3, {1, 1, 1, 0}},
                                           SiblingCase{"last", 3, 3, {1, 1, 1, 1}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// --- scene membership

TEST_F(NodeTest, EnterAndExitFollowTheRunningScene) {
    auto detached = probe("detached");
    auto child = probe("child");
    auto grandchild = probe("grandchild");
    child->addChild(grandchild);
    detached->addChild(child);
    // Nothing enters while the tree is not in a running scene.
    for (auto* p : {detached.get(), child.get(), grandchild.get()}) {
        EXPECT_EQ(p->enters, 0) << p->name();
        EXPECT_FALSE(p->isRunning());
    }

    // One addChild enters the whole prepared subtree, each node once.
    scene->addChild(detached);
    for (auto* p : {detached.get(), child.get(), grandchild.get()}) {
        EXPECT_EQ(p->enters, 1) << p->name();
        EXPECT_TRUE(p->isRunning());
    }

    // A node added to a running parent enters at once.
    auto late = probe("late");
    grandchild->addChild(late);
    EXPECT_EQ(late->enters, 1);

    child->removeFromParent();
    for (auto* p : {child.get(), grandchild.get(), late.get()}) {
        EXPECT_EQ(p->exits, 1) << p->name();
        EXPECT_FALSE(p->isRunning());
    }
    // Only the removed branch exits; the node above it is still in the running scene.
    EXPECT_EQ(detached->exits, 0);

    // Removing from a parent that is not running exits nothing again.
    grandchild->removeFromParent();
    EXPECT_EQ(grandchild->exits, 1);
    EXPECT_EQ(grandchild->enters, 1);
}

TEST_F(NodeTest, TreeChangedDuringOnEnterEntersEachNodeOnce) {
    auto parent = probe("parent");
    auto first = probe("first");
    auto second = probe("second");
    auto extra = probe("extra");
    parent->addChild(first);
    parent->addChild(second);
    // Runs after the parent's own enter, so extra is added to a running node and has to enter
    // through addChild rather than through the walk over the children.
    parent->onEnterHook = [extra](Probe& self) { self.addChild(extra); };
    // Moves its sibling while the parent's walk has not reached it yet.
    first->onEnterHook = [&parent, &second](Probe&) {
        std::shared_ptr<Node> keep = second;
        // second has not entered yet, so taking it out must not cause an exit. Put back, it could
        // be entered both by addChild and by the walk still going on; the count of 1 rules that
        // out.
        second->removeFromParent();
        parent->addChild(keep);
    };
    scene->addChild(parent);
    for (auto* p : {parent.get(), first.get(), second.get(), extra.get()}) {
        EXPECT_EQ(p->enters, 1) << p->name();
        EXPECT_EQ(p->exits, 0) << p->name();
        EXPECT_TRUE(p->isRunning()) << p->name();
    }
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"first", "second", "extra"}));
}

// --- misuse: logged once, refused, and the tree runs on

// Every node below root as "parent>child (listeners)", in tree order.
void collectShape(const Node& node, std::vector<std::string>& out) {
    for (const auto& c : node.children()) {
        out.push_back(node.name() + ">" + c->name() + " (" + std::to_string(c->touchListeners().size()) +
                      ")");
        collectShape(*c, out);
    }
}

std::vector<std::string> shape(const Node& root) {
    std::vector<std::string> out;
    collectShape(root, out);
    return out;
}

struct MisuseTree {
    std::shared_ptr<Scene> scene;
    std::shared_ptr<Node> a = named("a");
    std::shared_ptr<Node> kid = named("kid");
    std::shared_ptr<Node> b = named("b");
    std::shared_ptr<TouchListener> listener = std::make_shared<TouchListener>(TouchListener::Kind::AllAtOnce);
};

struct MisuseCase {
    const char* name;
    const char* message;
    std::function<void(MisuseTree&)> misuse;
};

void PrintTo(const MisuseCase& c, std::ostream* os) {
    *os << c.name;
}

class NodeMisuseTest : public NodeTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(NodeMisuseTest, IsLoggedOnceAndLeavesTheTreeAsItWas) {
    const MisuseCase& c = GetParam();
    // Sets only the scene; the other members come from their default initialisers, so each case
    // gets fresh nodes and a fresh listener.
    MisuseTree t{scene};
    scene->setName("scene");
    scene->addChild(t.a);
    scene->addChild(t.b);
    t.a->addChild(t.kid);
    t.a->addTouchListener(t.listener);
    const std::vector<std::string> before = shape(*scene);

    // The misuse is done twice so that the count of 1 below tests the once-only logging as well.
    // In "OwnChild" each call makes a new node and one entry is still expected, so repeats are not
    // told apart by node.
    c.misuse(t);
    c.misuse(t);
    EXPECT_EQ(engine.log().count(std::string("misuse: ") + c.message), 1u);
    EXPECT_EQ(shape(*scene), before);
    // The refused call must not have taken the listener away from its first node.
    EXPECT_EQ(t.listener->node(), t.a.get());

    // The same nodes still take correct calls.
    t.b->addChild(named("late"));
    t.kid->runAction(MoveBy::create(0.05, {10, 0}));
    engine.runFrames(2);
    // Compared exactly: the move lasts 0.05 and has ended within the two frames, so the node has
    // to stand on its target.
    EXPECT_EQ(t.kid->position(), Vec2(10, 0));
    EXPECT_EQ(t.b->childCount(), 1u);
}

// In "RootBelowItsGrandchild" the scene has no parent, so the check for an existing parent cannot
// refuse it. It takes a look at the ancestors of kid, which lead through a to the scene.
INSTANTIATE_TEST_SUITE_P(
    Node, NodeMisuseTest,
    ::testing::Values(MisuseCase{"NoChild", "addChild with no child",
                                 [](MisuseTree& tree) { tree.b->addChild(nullptr, 3, 7); }},
                      MisuseCase{"ChildWithAParent", "addChild: the node already has a parent",
                                 [](MisuseTree& tree) { tree.b->addChild(tree.kid); }},
                      MisuseCase{"OwnChild", "addChild: a node cannot be added below itself",
                                 [](MisuseTree&) {
                                     auto loose = named("loose");
                                     loose->addChild(loose);
                                     // This node is outside the scene, so the comparison of shapes
                                     // cannot see it and the result is checked here.
                                     EXPECT_EQ(loose->childCount(), 0u);
                                 }},
                      MisuseCase{"RootBelowItsGrandchild", "addChild: a node cannot be added below itself",
                                 [](MisuseTree& tree) { tree.kid->addChild(tree.scene); }},
                      MisuseCase{"NoAction", "runAction with no action",
                                 [](MisuseTree& tree) { EXPECT_EQ(tree.kid->runAction(nullptr), nullptr); }},
                      MisuseCase{"NoListener", "addTouchListener with no listener",
                                 [](MisuseTree& tree) { tree.b->addTouchListener(nullptr); }},
                      MisuseCase{"ListenerOfAnotherNode",
                                 "addTouchListener: the listener already belongs to a node",
                                 [](MisuseTree& tree) { tree.b->addTouchListener(tree.listener); }}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Uses no fixture, because the engine has to be destroyed inside the test body. The counters are
// shared with the nodes and outlive them, so they can still be read afterwards. Each node counts
// one enter when added and must count one exit during shutdown, giving 2 and 2 for the pair.
TEST(NodeShutdownTest, EngineShutdownExitsTheRunningScene) {
    auto counts = std::make_shared<std::pair<int, int>>();
    struct Counting : Node {
        std::shared_ptr<std::pair<int, int>> counts;
        void onEnter() override {
            ++counts->first;
            Node::onEnter();
        }
        void onExit() override {
            ++counts->second;
            Node::onExit();
        }
    };
    {
        // Declared before the node pointers, so those are released first at the end of the block
        // and the nodes are still in the running scene when the engine is destroyed.
        Engine engine;
        engine.director().runWithScene(std::make_shared<Scene>());
        auto n = Node::make<Counting>();
        n->counts = counts;
        auto inner = Node::make<Counting>();
        inner->counts = counts;
        n->addChild(inner);
        engine.director().runningScene()->addChild(n);
        engine.runFrames(2);
    }
    EXPECT_EQ(counts->first, 2);
    EXPECT_EQ(counts->second, 2);
}

} // namespace
} // namespace eng
