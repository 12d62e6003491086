/*
 * Builds a prop from an empty sprite and the sheets its kind selects, then runs the hit and
 * breaking animations on that sprite. initBoxObjectFirst has to come first, because the other
 * animations use boxSprite and the sheet names and delays it stores. BoxBeHit reads boxLife to
 * choose the car's picture and effects but does not change it, so the caller takes the life off
 * before the call. Frames come from the shared cache through sheetFrames and animateOf, and extra
 * effects hang on boxSprite and take themselves off when they end, unless looped.
 */
#include "props/BoxObject.h"

#include "common/FrameName.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <engine/actions.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/spine.h>
#include <engine/texture.h>

#include "battle/Shake.h"

namespace {

constexpr int kCar = 61;
constexpr float kFrameDelay = 0.03f;

// Loads the sheet first, since frameByName can only find frames that are already in the cache.
// Both first and last are included.
std::vector<eng::SpriteFramePtr> sheetFrames(const std::string& plist, const std::string& prefix, int first,
                                             int last) {
    eng::frames().addSpriteFramesWithFile(plist);
    std::vector<eng::SpriteFramePtr> frames;
    for (int i = first; i <= last; ++i) {
        // A missing frame is reported by the cache and left out, so the rest still plays.
        if (eng::SpriteFramePtr frame = eng::frames().frameByName(boxFrameName(prefix, i)))
            frames.push_back(std::move(frame));
    }
    return frames;
}

// The delay is seconds per frame, so 12 frames at 0.03 play for 0.36 seconds.
std::shared_ptr<eng::Animate> animateOf(const std::string& plist, const std::string& prefix, int first,
                                        int last, float delay) {
    return eng::Animate::create(eng::Animation::create(sheetFrames(plist, prefix, first, last), delay));
}

// A one-shot skeletal effect goes once played, so many hits do not pile up sparks.
void addOneShotEffect(eng::Node& parent, const char* json, const char* atlas, float scale, eng::Vec2 at,
                      const char* animation) {
    auto effect = eng::SkeletonAnimation::createWithJsonFile(json, atlas, scale);
    effect->setPosition(at);
    effect->setAnimation(0, animation, false);
    parent.addChild(effect);
    // The length is asked after setAnimation because it belongs to the chosen animation; the delay
    // then lets it play through before RemoveSelf.
    const double seconds = effect->animationDuration();
    effect->runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::RemoveSelf::create()));
}

} // namespace

std::string boxFrameName(const std::string& prefix, int index) {
    return frameName(prefix, index);
}

void BoxObject::initBoxObjectFirst(float x, float y, const std::string& picture, int kind) {
    (void)picture;
    boxType = kind;
    const bool car = kind == kCar;
    auto sprite = eng::Sprite::create("emptySprite.png");
    sprite->setAnchor({0.5f, 1.0f});
    sprite->setPosition(x, y);
    boxSprite_X = x;
    boxSprite_Y = y;
    boxSprite = sprite.get();
    addChild(sprite);

    auto shadow = eng::Sprite::create("shadow.png");
    shadow->setPosition(x, y - 50);
    if (car) {
        shadow->setScale(1.6f);
        shadow->setPosition(x, y - 35);
    }
    boxShadow = shadow.get();
    addChild(shadow, -1);

    // These names are prefixes, and boxFrameName adds the index: kind 3 stands on s30101.png and
    // breaks through s30501.png to s30508.png, while the car uses car10101.png and car40101.png.
    if (car) {
        standPlist = "car1.plist", standPng = "car1.png", standFrameName = "car101", standFrameCount = 1;
        downPlist = "car4.plist", downPng = "car4.png", downFrameName = "car401", downFrameCount = 1;
    } else {
        const std::string n = std::to_string(kind);
        standPlist = "sstand_" + n + ".plist", standPng = "sstand_" + n + ".png";
        standFrameName = "s" + n + "01", standFrameCount = 1;
        downPlist = "sdown_" + n + ".plist", downPng = "sdown_" + n + ".png";
        downFrameName = "s" + n + "05", downFrameCount = 8;
    }
    standFrameDelay = kFrameDelay;
    downFrameDelay = kFrameDelay;
    boxSprite->setTexture(standPng);

    boxSprite->runAction(eng::RepeatForever::create(
        animateOf(standPlist, standFrameName, 1, standFrameCount, standFrameDelay)));
    // Replaces the anchor set at creation, so the point x, y now lies 30% up the picture.
    boxSprite->setAnchor({0.5f, 0.3f});
}

void BoxObject::BoxBeHit() {
    const bool car = boxType == kCar;
    if (car) {
        const char* sheet = "car4.plist";
        const char* prefix = "car401";
        // Life is a whole number, so the bands meet without a gap: 2600 still shows car1, 2599
        // shows car2.
        if (boxLife >= 2600 && boxLife <= 2999) {
            sheet = "car1.plist", prefix = "car101";
            CarBeHitEffect(160, 180, "careffect1.plist", "careffect1.png", "careffect101", 1, 12, false,
                           0.03f);
        } else if (boxLife >= 1000 && boxLife <= 2599) {
            sheet = "car2.plist", prefix = "car201";
            CarBeHitEffect(160, 180, "careffect2.plist", "careffect2.png", "careffect201", 1, 12, false,
                           0.03f);
        } else if (boxLife >= 200 && boxLife <= 999) {
            sheet = "car3.plist", prefix = "car301";
            // The flag lets careffect4 play on the first hit in this band only; the two effects
            // below play on each hit in it.
            if (!isCarEffect4Added) {
                isCarEffect4Added = true;
                CarBeHitEffect(160, 200, "careffect4.plist", "careffect4.png", "careffect401", 1, 10, false,
                               0.03f);
            }
            CarBeHitEffect(160, 200, "careffect2.plist", "careffect2.png", "careffect201", 1, 12, false,
                           0.03f);
            CarBeHitEffect(160, 200, "careffect3.plist", "careffect3.png", "careffect301", 1, 30, false,
                           0.03f);
        } else {
            CarBeHitEffect(160, 200, "careffect3.plist", "careffect3.png", "careffect301", 1, 30, true,
                           0.03f);
        }
        // Ends the repeat of the old picture, which would otherwise keep setting its own frame
        // against the new one. An unfinished shake and its end callback go too; the sequence below
        // brings new ones.
        boxSprite->stopAllActions();
        boxSprite->runAction(eng::RepeatForever::create(animateOf(sheet, prefix, 1, 1, standFrameDelay)));
    }

    // Stays true until the sequence has finished the shake and calls BoxBeHitEnd.
    isBeHit = true;
    auto ended = eng::CallFunc::create(eng::whileAlive(this, &BoxObject::BoxBeHitEnd));
    boxSprite->runAction(eng::Sequence::create(Shake::create(0.2f, car ? 6.0f : 3.0f, 3.0f), ended));

    addOneShotEffect(*boxSprite, "effectNew/common/hitBig.json", "effectNew/common/hitBig.atlas", 0.5f,
                     {300, 200}, "spell");
}

// Coordinates are in boxSprite's space, so an effect shakes and moves with the picture.
void BoxObject::CarBeHitEffect(float x, float y, const std::string& plist, const std::string& png,
                               const std::string& prefix, int first, int last, bool loop, float delay) {
    (void)png; // the sheet names its own texture
    auto effect = eng::Sprite::create("emptySprite.png");
    effect->setPosition(x, y);
    boxSprite->addChild(effect);
    auto animate = animateOf(plist, prefix, first, last, delay);
    // A looped effect has no end, so it gets no removal step and stays a child of boxSprite.
    if (loop) {
        effect->runAction(eng::RepeatForever::create(animate));
        return;
    }
    // CallFuncN hands the callback the node that runs the action, which is how CarEffectEnd knows
    // which effect to remove.
    auto ended = eng::CallFuncN::create(eng::whileAlive(this, &BoxObject::CarEffectEnd));
    effect->runAction(eng::Sequence::create(animate, ended));
}

void BoxObject::boxBrokenAnimation() {
    // isPlayBroken is not cleared here, so a second call neither restarts the animation nor adds
    // another blast.
    if (isPlayBroken) return;
    // Without this the endless standing animation would go on changing the frame during the
    // breaking one.
    boxSprite->stopAllActions();
    auto animate = animateOf(downPlist, downFrameName, 1, downFrameCount, downFrameDelay);
    isPlayBroken = true;
    auto ended = eng::CallFunc::create(eng::whileAlive(this, &BoxObject::BoxBrokenEnd));
    boxSprite->runAction(eng::Sequence::create(animate, ended));
    // Set as the breaking starts, not when it ends, so code that reads it sees the prop as broken
    // at once.
    isBroken = true;

    addOneShotEffect(*boxSprite, "effectNew/robot/msiileBlast.json", "effectNew/robot/msiileBlast.atlas",
                     1.0f, {250, 200}, "spell1");
}

void BoxObject::BoxBeHitEnd() {
    isBeHit = false;
}

void BoxObject::BoxBrokenEnd() {
    // Nothing to undo: the picture keeps the last breaking frame.
}

void BoxObject::CarEffectEnd(eng::Node* node) {
    if (node) node->removeFromParent();
}
