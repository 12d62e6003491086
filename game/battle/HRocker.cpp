#include "battle/HRocker.h"

#include <algorithm>
#include <cmath>

#include <engine/actions.h>

#include "battle/input_bindings.h"

namespace {

constexpr float kReturnSeconds = 0.08f;

// The bounds are the game's own rounded quarter turns, not pi / 4 and its multiples, so a
// finger exactly level to the left (angle pi) falls between them and keeps the last direction.
constexpr double kQuarter = 0.785375;
constexpr double kThreeQuarters = 2.356125;
constexpr double kHalf = 3.1415;

enum Direction { kKeep = 0, kRight = 1, kUp = 2, kLeft = 3, kDown = 4 };

Direction classify(double a) {
    if (a >= -kQuarter && a < kQuarter) return kRight;
    if (a >= kQuarter && a < kThreeQuarters) return kUp;
    if ((a >= kThreeQuarters && a <= kHalf) || (a >= -kHalf && a < -kThreeQuarters)) return kLeft;
    if (a >= -kThreeQuarters && a < -kQuarter) return kDown;
    return kKeep;
}

} // namespace

std::shared_ptr<HRocker> HRocker::createHRocker(const std::string& thumbFile, const std::string& bgFile,
                                                eng::Vec2 position) {
    auto rocker = std::make_shared<HRocker>();
    if (!rocker->init()) return nullptr;
    rocker->rockerInit(thumbFile, bgFile, position);
    return rocker;
}

void HRocker::rockerInit(const std::string& thumbFile, const std::string& bgFile, eng::Vec2 position) {
    auto bg = eng::Sprite::create(bgFile);
    bg->setPosition(position);
    bg->setVisible(false);
    addChild(bg, 0, kBgTag);

    auto thumb = eng::Sprite::create(thumbFile);
    thumb->setPosition(position);
    thumb->setVisible(false);
    // The keyboard's direction keys drag a virtual finger from the node of this name.
    thumb->setName(battle_names::rockerThumb);
    rockerThumb = thumb.get();
    addChild(thumb, 1, kThumbTag);

    centerPoint = position;
    rockerDirection = -1;
    rockerBgR = bg->contentSize().width * 0.5f;

    auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    listener->onTouchesBegan = [this](const std::vector<eng::Touch>& t) { onTouchesBegan(t); };
    listener->onTouchesMoved = [this](const std::vector<eng::Touch>& t) { onTouchesMoved(t); };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch>& t) { onTouchesEnded(t); };
    listener->onTouchesCancelled = [this](const std::vector<eng::Touch>& t) { onTouchesCancelled(t); };
    addTouchListener(listener);
}

void HRocker::startRocker(bool isStopOther) {
    (void)isStopOther;
    if (eng::Node* bg = childByTag(kBgTag)) bg->setVisible(true);
    if (rockerThumb) rockerThumb->setVisible(true);
}

void HRocker::stopRocker() {
    if (eng::Node* bg = childByTag(kBgTag)) bg->setVisible(false);
    if (rockerThumb) rockerThumb->setVisible(false);
}

float HRocker::getRad(eng::Vec2 p1, eng::Vec2 p2) {
    const double dx = static_cast<double>(p2.x) - p1.x;
    const double dy = static_cast<double>(p2.y) - p1.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Coincident points have no angle; keeping the old one avoids storing NaN.
    if (length == 0) return rockerAngle;
    double angle = std::acos(std::clamp(dx / length, -1.0, 1.0));
    if (p2.y < p1.y) angle = -angle;
    rockerAngle = static_cast<float>(angle);
    return rockerAngle;
}

eng::Vec2 HRocker::getAngelePosition(float r, float angle) const {
    return {r * std::cos(angle), r * std::sin(angle)};
}

// Points of the base and knob live in this layer's space; the battle keeps the layer at its
// origin, where this is the touch location itself.
eng::Vec2 HRocker::localPoint(const eng::Touch& touch) const {
    return convertToNodeSpace(touch.location);
}

void HRocker::onTouchesBegan(const std::vector<eng::Touch>& touches) {
    if (!rockerThumb) return;
    for (const eng::Touch& touch : touches) {
        // No check for a finger already tracked: the newest finger on the knob wins.
        if (rockerThumb->boundingBox().containsPoint(localPoint(touch))) {
            isCanMove = true;
            touchId = touch.id;
        }
    }
}

void HRocker::onTouchesMoved(const std::vector<eng::Touch>& touches) {
    if (!rockerThumb) return;
    for (const eng::Touch& touch : touches) {
        if (touch.id != touchId) {
            if (!isCanMove) return;
            continue;
        }
        isCanMove = true;
        const eng::Vec2 point = localPoint(touch);
        currentPoint = point;
        const double dx = static_cast<double>(point.x) - centerPoint.x;
        const double dy = static_cast<double>(point.y) - centerPoint.y;
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance == 0) {
            // On the centre there is no direction to read; the last one stands.
            rockerThumb->setPosition(point);
            continue;
        }
        const float angle = getRad(centerPoint, point);
        if (distance >= rockerBgR)
            rockerThumb->setPosition(centerPoint + getAngelePosition(rockerBgR, angle));
        else
            rockerThumb->setPosition(point);

        switch (classify(angle)) {
        case kRight:
            rockerDirection = kRight;
            isFaceLeft = false;
            break;
        case kUp:
            rockerDirection = kUp;
            break;
        case kLeft:
            rockerDirection = kLeft;
            isFaceLeft = true;
            break;
        case kDown:
            rockerDirection = kDown;
            break;
        case kKeep:
            break;
        }
    }
}

void HRocker::onTouchesEnded(const std::vector<eng::Touch>& touches) {
    release(touches);
}

void HRocker::onTouchesCancelled(const std::vector<eng::Touch>& touches) {
    release(touches);
}

void HRocker::release(const std::vector<eng::Touch>& touches) {
    if (!isCanMove || !rockerThumb) return;
    for (const eng::Touch& touch : touches) {
        if (touch.id != touchId) continue;
        const eng::Node* bg = childByTag(kBgTag);
        rockerThumb->stopAllActions();
        rockerThumb->runAction(eng::MoveTo::create(kReturnSeconds, bg ? bg->position() : centerPoint));
        isCanMove = false;
        rockerDirection = 0;
        touchId = kNoTouch;
        return;
    }
}
