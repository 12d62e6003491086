#include "battle/Shake.h"

#include <cmath>
#include <unordered_map>

#include <engine/engine.h>
#include <engine/node.h>
#include <engine/random.h>

namespace {

// The home of every node that is shaking, and how many shakes hold it. A running action keeps
// its target alive, so a node cannot be freed while it has an entry here.
struct Home {
    float x = 0;
    float y = 0;
    int holders = 0;
};
std::unordered_map<const eng::Node*, Home>& homes() {
    static std::unordered_map<const eng::Node*, Home> map;
    return map;
}

bool g_screenShakeOn = true;

float unitRand() {
    return static_cast<float>(eng::random().unit());
}

} // namespace

void setScreenShakeOn(bool on) {
    g_screenShakeOn = on;
}

bool screenShakeOn() {
    return g_screenShakeOn;
}

float fgRangeRand(float min, float max) {
    const double value = min + (static_cast<double>(max) - min) * eng::random().unit();
    const auto result = static_cast<float>(value);
    // A draw just under 1 can round up to max itself in float; the range stays half-open.
    if (max > min && result >= max) return std::nextafter(max, min);
    return result;
}

Shake::Shake() : eng::IntervalAction(0) {}

Shake::~Shake() {
    leaveHome();
}

void Shake::leaveHome() {
    if (!m_home) return;
    auto it = homes().find(m_home);
    if (it != homes().end() && --it->second.holders <= 0) homes().erase(it);
    m_home = nullptr;
}

std::shared_ptr<Shake> Shake::create(float duration, float strength) {
    return create(duration, strength, strength);
}

std::shared_ptr<Shake> Shake::create(float duration, float strengthX, float strengthY) {
    auto shake = std::make_shared<Shake>();
    shake->initWithDuration(duration, strengthX, strengthY);
    return shake;
}

bool Shake::initWithDuration(float duration, float sx, float sy) {
    if (!eng::IntervalAction::initWithDuration(duration)) return false;
    strengthX = sx;
    strengthY = sy;
    return true;
}

eng::ActionPtr Shake::clone() const {
    return create(static_cast<float>(m_duration), strengthX, strengthY);
}

eng::ActionPtr Shake::reverse() const {
    return create(static_cast<float>(m_duration), -strengthX, -strengthY);
}

void Shake::startWithTarget(eng::Node* target) {
    eng::IntervalAction::startWithTarget(target);
    leaveHome();
    const auto it = homes().try_emplace(target, Home{target->positionX(), target->positionY(), 0}).first;
    ++it->second.holders;
    m_home = target;
    initialX = it->second.x;
    initialY = it->second.y;
}

void Shake::stop() {
    // Only the last shake puts the node back; the others leave it to the ones still running.
    const auto it = m_home ? homes().find(m_home) : homes().end();
    const bool last = it != homes().end() && it->second.holders == 1;
    if (m_target && (last || !m_home)) m_target->setPosition(initialX, initialY);
    leaveHome();
    eng::IntervalAction::stop();
}

void Shake::update(float t) {
    (void)t;
    if (!m_target) return;
    // Each frame jumps from home, not from the last frame's place, so the shake cannot drift.
    const float r1 = unitRand();
    const float r2 = unitRand();
    if (!g_screenShakeOn) {
        m_target->setPosition(initialX, initialY);
        return;
    }
    m_target->setPosition(initialX + (2 * strengthX * r1 - strengthX),
                          initialY + (2 * strengthY * r2 - strengthY));
}
