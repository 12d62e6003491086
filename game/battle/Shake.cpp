#include "battle/Shake.h"

#include <cmath>

#include <engine/engine.h>
#include <engine/node.h>
#include <engine/random.h>

namespace {

float unitRand() {
    return static_cast<float>(eng::random().unit());
}

} // namespace

float fgRangeRand(float min, float max) {
    const double value = min + (static_cast<double>(max) - min) * eng::random().unit();
    const auto result = static_cast<float>(value);
    // A draw just under 1 can round up to max itself in float; the range stays half-open.
    if (max > min && result >= max) return std::nextafter(max, min);
    return result;
}

Shake::Shake() : eng::IntervalAction(0) {}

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
    initialX = target->positionX();
    initialY = target->positionY();
}

void Shake::stop() {
    if (m_target) m_target->setPosition(initialX, initialY);
    eng::IntervalAction::stop();
}

void Shake::update(float t) {
    (void)t;
    if (!m_target) return;
    // Each frame jumps from home, not from the last frame's place, so the shake cannot drift.
    const float r1 = unitRand();
    const float r2 = unitRand();
    m_target->setPosition(initialX + (2 * strengthX * r1 - strengthX),
                          initialY + (2 * strengthY * r2 - strengthY));
}
