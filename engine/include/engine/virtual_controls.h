// Keyboard and controller input as virtual fingers: each control presses a visible node
// of the running scene, found by its name (node_finder.h), at its centre, through the same
// touch queue as a real finger, so a key and a finger cannot behave differently.
// The game numbers its controls itself (ControlId, 0..98) and lays them out: four of them
// are the joystick's directions, which drag one finger on the knob (down on the knob,
// then moved past its rim in the held direction, released when no direction is held);
// the others press a named button each. A control whose node is not on screen, or that
// the layout does not name, does nothing (Escape on a page without a pause button is
// harmless). Touch ids 900..999 are reserved for these fingers: 900 the joystick's,
// 901 + id a button control's.
// ControlBindings adds which keys and controller buttons work which control; a window
// backend reads them (sdl_platform.h), the engine core does not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace eng {

using ControlId = int;
inline constexpr ControlId kMaxControlId = 98;

struct ButtonControl {
    ControlId id = -1;
    std::string node; // the name of the button it presses
    // A press is a whole tap, down and up at once: for a button that acts on release,
    // so that the key does its work when pressed, as every other key does.
    bool tap = false;
};

struct ControlLayout {
    std::string joystick; // the name of the knob the directions drag
    ControlId up = -1, down = -1, left = -1, right = -1;
    std::vector<ButtonControl> buttons;
};

// One key or controller input working one control. Keys are named as key events name them
// ("J", "Escape", "Up"); controller buttons and triggers by their standard controller-map
// names ("a", "start", "dpup", "rightshoulder"; "righttrigger").
struct InputBinding {
    std::string input;
    ControlId control = -1;
};

struct ControlBindings {
    ControlLayout layout;
    std::vector<InputBinding> keys;
    std::vector<InputBinding> padButtons;
    std::vector<InputBinding> padTriggers; // held while pressed past the dead zone
};

class VirtualControls {
public:
    // Asserts that every id is in range and used once.
    explicit VirtualControls(ControlLayout layout = {});
    const ControlLayout& layout() const { return m_layout; }
    // How far past the knob's centre the joystick finger goes, in points.
    void setJoystickReach(float points) { m_reach = points; }

    void press(ControlId control);
    void release(ControlId control);
    // All four directions at once, as one finger move (pressing and releasing them one by one
    // drags the finger through the in-between directions).
    void setDirections(bool up, bool down, bool left, bool right);
    bool isHeld(ControlId control) const;
    // Lets go of everything (focus lost), in the order of the ids.
    void releaseAll();

private:
    enum class Kind { None, Direction, Button };
    struct Slot {
        Kind kind = Kind::None;
        std::size_t button = 0; // its place in m_layout.buttons
        bool held = false;
        bool down = false; // a touch is down for it
        Vec2 at;
    };
    Slot* slot(ControlId control);
    const Slot* slot(ControlId control) const;
    void updateJoystick();

    ControlLayout m_layout;
    std::vector<Slot> m_slots; // by id
    bool m_stickDown = false;
    float m_lastSide = 1; // the sideways direction held last: a straight up or down drag leans that way
    Vec2 m_stickCentre;
    float m_reach = 120;
};

} // namespace eng
