/*
 * Sets up a projectile's picture and flags the end of its animation. initAnimationSkill stores
 * kind and speeds, then runs the sheet's frames on a placeholder sprite, either forever or once
 * with SkillAnimationToRemove queued behind them. That handler only raises isRemove, so the node
 * stays in the tree until its owner acts.
 */
#include "fighters/RoleSkill.h"

#include "common/SheetFrames.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <engine/actions.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/texture.h>

namespace {} // namespace

RoleSkill::~RoleSkill() = default;

void RoleSkill::initAnimationSkill(float x, float y, const std::string& plist, const std::string& png,
                                   const std::string& prefix, int frameCount, int kind, bool loop,
                                   float speedX, float speedY, float scale, float damage, float frameDelay) {
    // The sheet names its own texture; png only documents which picture that is.
    (void)png;
    (void)damage;
    skillKind = kind;
    skillSpeedX = speedX;
    skillSpeedY = speedY;

    auto sprite = eng::Sprite::create("emptySprite.png");
    // Anchored at the middle of the left edge: x is where the picture starts, and a larger scale
    // extends it rightwards only.
    sprite->setAnchor({0.0f, 0.5f});
    sprite->stopAllActions();
    sprite->setPosition(x, y);
    sprite->setScale(scale);
    roleSkill_Sprite = sprite.get();
    addChild(sprite);

    eng::frames().addSpriteFramesWithFile(plist);
    std::vector<eng::SpriteFramePtr> frames = sheetFrames(prefix, 1, frameCount);

    // One pass lasts frames times frameDelay: 8 frames at 0.05 take 0.4 seconds.
    auto animate = eng::Animate::create(eng::Animation::create(std::move(frames), frameDelay));
    if (loop) {
        sprite->runAction(eng::RepeatForever::create(animate));
    } else {
        // The picture's action keeps the picture alive, not this node.
        auto ended = eng::CallFunc::create(eng::whileAlive(this, &RoleSkill::SkillAnimationToRemove));
        sprite->runAction(eng::Sequence::create(animate, ended));
    }
}

void RoleSkill::SkillAnimationToRemove() {
    isRemove = true;
}
