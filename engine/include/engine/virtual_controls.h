// Keyboard and controller input as virtual fingers: each control presses the visible
// node of a given name in the running scene, at its centre, through the same touch
// queue as a real finger, so a key and a finger cannot behave differently.
// The direction controls drag one finger on the joystick knob: down on the knob, then
// moved past the rim in the held direction; released when no direction is held.
// A control whose node is not on screen does nothing (Escape on a page without a pause
// button is harmless). Touch ids 900..999 are reserved for these fingers.
#pragma once

#include <array>
#include <string>

#include "engine/geometry.h"

namespace eng {

class Node;

enum class Control {
    Up,
    Down,
    Left,
    Right,
    Attack,
    Skill1,
    Skill2,
    Skill3,
    Skill4,
    Guard,
    Charge,
    Pause,
    Count
};

class VirtualControls {
public:
    VirtualControls();
    // The node name each control presses (the battle names its buttons so).
    void setTarget(Control control, std::string nodeName);
    const std::string& target(Control control) const { return m_slots[index(control)].target; }
    // How far past the knob's centre the joystick finger goes, in points.
    void setJoystickReach(float points) { m_reach = points; }

    void press(Control control);
    void release(Control control);
    // All four directions at once, as one finger move (pressing and releasing them one by one
    // drags the finger through the in-between directions).
    void setDirections(bool up, bool down, bool left, bool right);
    bool isHeld(Control control) const { return m_slots[index(control)].held; }
    // Lets go of everything (focus lost).
    void releaseAll();

private:
    static std::size_t index(Control c) { return static_cast<std::size_t>(c); }
    void updateJoystick();
    struct Slot {
        std::string target;
        bool held = false;
        bool down = false; // a touch is down for it
        Vec2 at;
    };
    std::array<Slot, static_cast<std::size_t>(Control::Count)> m_slots;
    bool m_stickDown = false;
    float m_lastSide = 1; // the sideways direction held last: a straight up or down drag leans that way
    Vec2 m_stickCentre;
    float m_reach = 120;
};

} // namespace eng
