// The keyboard's joystick: every direction key must walk the hero that way in a battle.
#include "battle_fixture.h"

#include <cmath>

#include <engine/virtual_controls.h>

namespace {

class KeyboardTest : public BattleFixture {};

TEST_F(KeyboardTest, EachDirectionWalksTheHero) {
    struct Case {
        eng::Control key;
        float dx; // sign of the expected move
        float dy;
    };
    const std::vector<std::vector<Case>> cases = {
        {{eng::Control::Right, 1, 0}},
        {{eng::Control::Left, -1, 0}},
        {{eng::Control::Up, 0, 1}},
        {{eng::Control::Down, 0, -1}},
        {{eng::Control::Left, -1, 0}, {eng::Control::Up, -1, 1}},
        {{eng::Control::Right, 1, 0}, {eng::Control::Down, 1, -1}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        start(1, 1);
        clearEnemies();
        hero().setPosition(0.5f * W(), 150);
        const eng::Vec2 before = hero().position();
        eng::VirtualControls controls;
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

} // namespace
