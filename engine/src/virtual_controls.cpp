#include "engine/virtual_controls.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/node_finder.h"
#include "engine/touch.h"

namespace eng {

namespace {

constexpr int kStickTouchId = 900;
constexpr int kFirstButtonTouchId = 901;
constexpr float kAxisLean = 0.05f;

Vec2 centreOf(const Node& n) {
    Size s = n.contentSize();
    return n.convertToWorldSpace({s.width / 2, s.height / 2});
}

bool isDirection(Control c) {
    return c == Control::Up || c == Control::Down || c == Control::Left || c == Control::Right;
}

} // namespace

VirtualControls::VirtualControls() {
    setTarget(Control::Up, "rockerThumb");
    setTarget(Control::Down, "rockerThumb");
    setTarget(Control::Left, "rockerThumb");
    setTarget(Control::Right, "rockerThumb");
    setTarget(Control::Attack, "btn_new_atk_normor");
    setTarget(Control::Skill1, "btn_new_skill_qigong");
    setTarget(Control::Skill2, "btn_new_atk_skill_2");
    setTarget(Control::Skill3, "btn_new_atk_skill_3");
    setTarget(Control::Skill4, "btn_new_atk_skill_1");
    setTarget(Control::Guard, "btn_defence");
    setTarget(Control::Charge, "btn_enegy");
    setTarget(Control::Pause, "btn_new_pause");
}

void VirtualControls::setTarget(Control control, std::string nodeName) {
    m_slots[index(control)].target = std::move(nodeName);
}

void VirtualControls::press(Control control) {
    Slot& s = m_slots[index(control)];
    if (s.held) return; // key repeat
    s.held = true;
    if (isDirection(control)) {
        updateJoystick();
        return;
    }
    Node* n = findVisibleByName(s.target);
    if (!n) return;
    s.at = centreOf(*n);
    s.down = true;
    EventDispatcher& events = Engine::current().events();
    const int id = kFirstButtonTouchId + static_cast<int>(index(control));
    events.queueTouch(TouchPhase::Began, id, s.at);
    // The pause button acts on release: a key press is a whole tap.
    if (control == Control::Pause) {
        events.queueTouch(TouchPhase::Ended, id, s.at);
        s.down = false;
    }
}

void VirtualControls::release(Control control) {
    Slot& s = m_slots[index(control)];
    if (!s.held) return;
    s.held = false;
    if (isDirection(control)) {
        updateJoystick();
        return;
    }
    if (!s.down) return;
    s.down = false;
    Engine::current().events().queueTouch(TouchPhase::Ended,
                                          kFirstButtonTouchId + static_cast<int>(index(control)), s.at);
}

void VirtualControls::setDirections(bool up, bool down, bool left, bool right) {
    const std::pair<Control, bool> wanted[] = {
        {Control::Up, up}, {Control::Down, down}, {Control::Left, left}, {Control::Right, right}};
    bool changed = false;
    for (const auto& [control, held] : wanted) {
        Slot& s = m_slots[index(control)];
        changed = changed || s.held != held;
        s.held = held;
    }
    if (changed) updateJoystick();
}

void VirtualControls::releaseAll() {
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        release(static_cast<Control>(i));
}

void VirtualControls::updateJoystick() {
    float dx = 0, dy = 0;
    if (m_slots[index(Control::Right)].held) dx += 1;
    if (m_slots[index(Control::Left)].held) dx -= 1;
    if (m_slots[index(Control::Up)].held) dy += 1;
    if (m_slots[index(Control::Down)].held) dy -= 1;
    EventDispatcher& events = Engine::current().events();
    if (dx == 0 && dy == 0) {
        if (m_stickDown) events.queueTouch(TouchPhase::Ended, kStickTouchId, m_stickCentre);
        m_stickDown = false;
        return;
    }
    if (!m_stickDown) {
        Node* knob = findVisibleByName(m_slots[index(Control::Right)].target);
        if (!knob) return;
        // The transform leaves float noise in the centre (143.99998 for 144): snap it, or a
        // straight drag would lean by that noise.
        const Vec2 c = centreOf(*knob);
        m_stickCentre = {std::round(c.x * 256) / 256, std::round(c.y * 256) / 256};
        m_stickDown = true;
        events.queueTouch(TouchPhase::Began, kStickTouchId, m_stickCentre);
    }
    if (dx != 0) m_lastSide = dx;
    float len = std::sqrt(dx * dx + dy * dy);
    Vec2 to{m_stickCentre.x + dx / len * m_reach, m_stickCentre.y + dy / len * m_reach};
    // No real finger drags exactly along an axis. A joystick may treat straight left (an
    // angle of exactly pi) as a boundary, or read a straight up or down drag as no sideways
    // walk at all: lean a hair off the axis, too little to steer by, keeping the last side.
    if (dy == 0 && dx < 0) to.y += kAxisLean;
    if (dx == 0) to.x += m_lastSide * kAxisLean;
    events.queueTouch(TouchPhase::Moved, kStickTouchId, to);
}

} // namespace eng
