// The built-in player of a battle. Once a frame, before input is delivered, it looks at the
// battle the way a player looks at the screen and answers with the on-screen controls only:
// every action is a virtual finger on the joystick or a button (eng::VirtualControls), so
// the battle cannot tell it from a person and a recording of it replays like any other.
// It never calls a game function and never writes game state.
#pragma once

#include <vector>

#include <engine/geometry.h>
#include <engine/virtual_controls.h>

#include "battle/input_bindings.h"

class EnemyFighter;
class NewGamePage;

class BattlePilot {
public:
    // What it is doing this frame, for logs and tests.
    enum class Intent { Idle, Walk, Attack, Skill, Guard, Charge, Collect };

    // The running battle page, or null when no battle is on screen (a menu, a scene
    // change, or a battle that is over).
    static NewGamePage* runningBattle();

    // One look and one answer. Safe to call on any page: off a battle it lets go of everything.
    void think();
    // Lets go of every control (the battle ended or the pilot is switched off).
    void releaseAll();

    Intent intent() const { return m_intent; }
    eng::VirtualControls& controls() { return m_controls; }

private:
    // What the pilot reads off the screen of one enemy.
    struct Foe {
        const EnemyFighter* enemy = nullptr;
        eng::Vec2 shadow; // where its hits are tested
        bool boss = false;
        bool down = false;     // knocked down or dying: harmless and untouchable for now
        bool striking = false; // in an attack animation
    };
    struct Snapshot;
    struct Aim;

    // One concern each, asked in think's order; those that answer for the frame return true.
    void liftTappedFingers();
    // Whether the hero is still stepping out of the way of the first boss's bomb.
    bool watchForTheBomb(const Snapshot& s);
    bool guard(const Snapshot& s, bool danger);
    bool charge(const Snapshot& s);
    bool stepOutFromUnderTheBomb(const Snapshot& s);
    bool collectCoin(const Snapshot& s);
    void waitForFoes(const Snapshot& s);
    // The target's turn: guard ahead of a blow, a skill, the chain, or the walk up to it.
    void fight(const Snapshot& s, const Aim& aim, bool dodging);
    bool guardBeforeActing(const Snapshot& s, const Aim& aim);
    bool useSkill(const Snapshot& s, const Aim& aim);
    void approach(const Snapshot& s, const Aim& aim, bool dodging);

    void standAndTap(eng::ControlId control, Intent intent);
    void steer(float dx, float dy);
    void tap(eng::ControlId control);
    void hold(eng::ControlId control, bool down);

    eng::VirtualControls m_controls{battleControlLayout()};
    Intent m_intent = Intent::Idle;
    // A button tapped last frame is released this frame, so the next tap is a new touch.
    bool m_tapped[BattleControl::Count] = {};
    int m_guardFrames = 0; // keeps the guard up a little past the strike
    int m_dodgeFrames = 0; // staying out of reach of a bomb on its way
    int m_zig = 0;         // alternates the sideways lean of a straight up or down walk
    // The snapshot's foes, refilled every frame: kept so that a look allocates nothing.
    std::vector<Foe> m_foes;
};
