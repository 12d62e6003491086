// The keyboard and the pad in a battle: every direction key walks the hero that way, and every
// control reaches a node of the battle.
#include "battle_fixture.h"

#include <algorithm>
#include <cmath>

#include <engine/button.h>
#include <engine/node_finder.h>
#include <engine/virtual_controls.h>

#include "battle/input_bindings.h"

namespace {

class KeyboardTest : public BattleFixture {};

TEST_F(KeyboardTest, EachDirectionWalksTheHero) {
    struct Case {
        eng::ControlId key;
        float dx; // sign of the expected move
        float dy;
    };
    const std::vector<std::vector<Case>> cases = {
        {{BattleControl::Right, 1, 0}},
        {{BattleControl::Left, -1, 0}},
        {{BattleControl::Up, 0, 1}},
        {{BattleControl::Down, 0, -1}},
        {{BattleControl::Left, -1, 0}, {BattleControl::Up, -1, 1}},
        {{BattleControl::Right, 1, 0}, {BattleControl::Down, 1, -1}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        start(1, 1);
        clearEnemies();
        hero().setPosition(0.5f * W(), 150);
        const eng::Vec2 before = hero().position();
        eng::VirtualControls controls(battleControlLayout());
        for (const Case& c : cases[i])
            controls.press(c.key);
        engine.runFrames(10);
        const eng::Vec2 moved = hero().position() - before;
        controls.releaseAll();
        engine.runFrames(2);
        const Case& last = cases[i].back();
        SCOPED_TRACE("case " + std::to_string(i));
        if (last.dx == 0)
            EXPECT_LT(std::abs(moved.x), 0.5f);
        else
            EXPECT_EQ(moved.x > 0 ? 1.0f : -1.0f, last.dx);
        if (last.dy == 0)
            EXPECT_LT(std::abs(moved.y), 0.5f); // a straight walk does not drift
        else
            EXPECT_EQ(moved.y > 0 ? 1.0f : -1.0f, last.dy);
    }
}

// The keys and the pad find the battle's nodes by name: a node named otherwise, or a control
// left without a key, would be lost without a word.
TEST_F(KeyboardTest, EveryControlReachesANodeOfTheBattleAndHasAKeyAndAPadInput) {
    start(1, 1);
    engine.runFrames(2);
    const eng::ControlBindings bindings = battleControlBindings();
    const eng::ControlLayout& layout = bindings.layout;
    EXPECT_NE(eng::findVisibleByName(layout.joystick), nullptr) << layout.joystick;
    std::vector<eng::ControlId> controls = {layout.up, layout.down, layout.left, layout.right};
    for (const eng::ButtonControl& b : layout.buttons) {
        EXPECT_NE(dynamic_cast<eng::Button*>(eng::findVisibleByName(b.node)), nullptr) << b.node;
        controls.push_back(b.id);
    }
    auto bound = [](const std::vector<eng::InputBinding>& inputs, eng::ControlId c) {
        return std::any_of(inputs.begin(), inputs.end(),
                           [c](const eng::InputBinding& b) { return b.control == c; });
    };
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c) {
        SCOPED_TRACE("control " + std::to_string(c));
        EXPECT_NE(std::find(controls.begin(), controls.end(), c), controls.end()) << "not laid out";
        EXPECT_TRUE(bound(bindings.keys, c)) << "no key";
        EXPECT_TRUE(bound(bindings.padButtons, c) || bound(bindings.padTriggers, c)) << "no pad input";
    }
    for (const auto* inputs : {&bindings.keys, &bindings.padButtons, &bindings.padTriggers})
        for (const eng::InputBinding& b : *inputs)
            EXPECT_NE(std::find(controls.begin(), controls.end(), b.control), controls.end()) << b.input;
}

} // namespace
