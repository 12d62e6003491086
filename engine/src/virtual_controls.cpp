/*
 * Turns held directions and buttons into touches on the scene's on-screen controls. A control id
 * indexes a slot that records its kind and whether it is held. Buttons touch the centre of their
 * node, while directions meet in updateJoystick, which works out one drag from all four. The
 * touches are queued with the engine's EventDispatcher, so handlers run when it delivers them. The
 * stick and each button have their own touch ids and can be down together.
 */
#include "engine/virtual_controls.h"

#include <cassert>
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/node_finder.h"
#include "engine/touch.h"

namespace eng {

namespace {

constexpr int kStickTouchId = 900;
// Added to the control id: control 3 touches with id 904. Ids must stay distinct, as a second
// Began on the same id makes the dispatcher forget the first touch.
constexpr int kFirstButtonTouchId = 901;
constexpr float kAxisLean = 0.05f;

Vec2 centreOf(const Node& n) {
    Size s = n.contentSize();
    return n.convertToWorldSpace({s.width / 2, s.height / 2});
}

} // namespace

VirtualControls::VirtualControls(ControlLayout layout) : m_layout(std::move(layout)) {
    auto place = [this](ControlId id, Kind kind, std::size_t button) {
        if (id < 0) return; // not laid out
        assert(id <= kMaxControlId && "VirtualControls: a control id is out of range");
        // The table reaches to the highest id: ids 2 and 5 alone make six slots, and the gaps keep
        // Kind::None.
        if (m_slots.size() <= static_cast<std::size_t>(id)) m_slots.resize(static_cast<std::size_t>(id) + 1);
        Slot& s = m_slots[static_cast<std::size_t>(id)];
        assert(s.kind == Kind::None && "VirtualControls: two controls share an id");
        s.kind = kind;
        s.button = button;
    };
    for (ControlId d : {m_layout.up, m_layout.down, m_layout.left, m_layout.right})
        place(d, Kind::Direction, 0);
    for (std::size_t i = 0; i < m_layout.buttons.size(); ++i)
        place(m_layout.buttons[i].id, Kind::Button, i);
}

// Null for a negative id, one past the table or a gap, so callers treat a control that is not laid
// out as one that does nothing.
VirtualControls::Slot* VirtualControls::slot(ControlId control) {
    if (control < 0 || static_cast<std::size_t>(control) >= m_slots.size()) return nullptr;
    Slot& s = m_slots[static_cast<std::size_t>(control)];
    return s.kind == Kind::None ? nullptr : &s;
}

const VirtualControls::Slot* VirtualControls::slot(ControlId control) const {
    return const_cast<VirtualControls*>(this)->slot(control);
}

bool VirtualControls::isHeld(ControlId control) const {
    const Slot* s = slot(control);
    return s && s->held;
}

void VirtualControls::press(ControlId control) {
    Slot* s = slot(control);
    if (!s || s->held) return; // not laid out, or key repeat
    // Set before the node is looked up: with no visible node the button counts as held but sends
    // no touch, and release then sends no Ended.
    s->held = true;
    if (s->kind == Kind::Direction) {
        updateJoystick();
        return;
    }
    const ButtonControl& b = m_layout.buttons[s->button];
    Node* n = findVisibleByName(b.node);
    if (!n) return;
    // Remembered so that Ended lands where Began did, even if the node has moved or gone by then.
    s->at = centreOf(*n);
    s->down = true;
    EventDispatcher& events = Engine::current().events();
    const int id = kFirstButtonTouchId + control;
    events.queueTouch(TouchPhase::Began, id, s->at);
    // A tap ends at once but stays held until release, so key repeat does not tap again.
    if (b.tap) {
        events.queueTouch(TouchPhase::Ended, id, s->at);
        s->down = false;
    }
}

void VirtualControls::release(ControlId control) {
    Slot* s = slot(control);
    if (!s || !s->held) return;
    s->held = false;
    if (s->kind == Kind::Direction) {
        updateJoystick();
        return;
    }
    if (!s->down) return;
    s->down = false;
    Engine::current().events().queueTouch(TouchPhase::Ended, kFirstButtonTouchId + control, s->at);
}

void VirtualControls::setDirections(bool up, bool down, bool left, bool right) {
    const std::pair<ControlId, bool> wanted[] = {
        {m_layout.up, up}, {m_layout.down, down}, {m_layout.left, left}, {m_layout.right, right}};
    bool changed = false;
    for (const auto& [control, held] : wanted) {
        Slot* s = slot(control);
        if (!s) continue;
        changed = changed || s->held != held;
        s->held = held;
    }
    // One update after all four flags are set: going from left to right one flag at a time could
    // pass through the centre and lift the stick.
    if (changed) updateJoystick();
}

void VirtualControls::releaseAll() {
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        release(static_cast<ControlId>(i));
}

void VirtualControls::updateJoystick() {
    float dx = 0, dy = 0;
    if (isHeld(m_layout.right)) dx += 1;
    if (isHeld(m_layout.left)) dx -= 1;
    if (isHeld(m_layout.up)) dy += 1;
    if (isHeld(m_layout.down)) dy -= 1;
    EventDispatcher& events = Engine::current().events();
    // Opposite directions cancel, so left and right held together lift the stick just as letting
    // go does.
    if (dx == 0 && dy == 0) {
        if (m_stickDown) events.queueTouch(TouchPhase::Ended, kStickTouchId, m_stickCentre);
        m_stickDown = false;
        return;
    }
    if (!m_stickDown) {
        Node* knob = findVisibleByName(m_layout.joystick);
        // The held flags stay set, so the next change of direction looks for the joystick again.
        if (!knob) return;
        // The transform leaves float noise in the centre (143.99998 for 144): snap it, or a
        // straight drag would lean by that noise.
        const Vec2 c = centreOf(*knob);
        // Rounds to steps of 1/256, which a float holds exactly: 143.99998 * 256 is about
        // 36863.99, rounds to 36864 and gives 144.
        m_stickCentre = {std::round(c.x * 256) / 256, std::round(c.y * 256) / 256};
        m_stickDown = true;
        events.queueTouch(TouchPhase::Began, kStickTouchId, m_stickCentre);
    }
    if (dx != 0) m_lastSide = dx;
    // Never zero, as the centred case returned above. On a diagonal each axis gets 1 / 1.414,
    // about 0.707 of m_reach, so the drag is equally long in all eight directions.
    float len = std::sqrt(dx * dx + dy * dy);
    Vec2 to{m_stickCentre.x + dx / len * m_reach, m_stickCentre.y + dy / len * m_reach};
    // No real finger drags exactly along an axis. A joystick may treat straight left (an
    // angle of exactly pi) as a boundary, or read a straight up or down drag as no sideways
    // walk at all: lean a hair off the axis, too little to steer by, keeping the last side.
    if (dy == 0 && dx < 0) to.y += kAxisLean;
    // Straight up after walking left shifts x by -0.05, after walking right by +0.05.
    if (dx == 0) to.x += m_lastSide * kAxisLean;
    events.queueTouch(TouchPhase::Moved, kStickTouchId, to);
}

} // namespace eng
