/*
 * Checks the rule that one Engine is current at a time: a second one is reported and changes
 * nothing for the first, and asking for the current engine without one ends the process.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {
namespace {

TEST(Engine, SecondEngineIsLoggedOnceAndTheFirstStaysCurrent) {
    Engine engine;
    auto scene = std::make_shared<Scene>();
    engine.director().runWithScene(scene);
    // Two rounds create and destroy a second engine, yet the message is counted once. The checks
    // after the loop show that its destruction does not unset the first.
    for (int i = 0; i < 2; ++i) {
        Engine second;
        EXPECT_EQ(&Engine::current(), &engine);
    }
    EXPECT_EQ(engine.log().count("misuse: only one engine may exist at a time"), 1u);
    ASSERT_TRUE(Engine::exists());
    EXPECT_EQ(&Engine::current(), &engine);

    auto node = Node::make();
    scene->addChild(node);
    node->runAction(MoveBy::create(0.05, {10, 0}));
    engine.runFrames(2);
    EXPECT_EQ(node->position(), Vec2(10, 0));
}

TEST(EngineDeathTest, CurrentWithNoEngineStopsWithItsMessage) {
    ASSERT_FALSE(Engine::exists());
    // The death test's pattern is a regular expression, so the two dots match the parentheses in
    // the message.
    EXPECT_DEATH((void)Engine::current(), "misuse: Engine::current.. with no engine");
}

} // namespace
} // namespace eng
