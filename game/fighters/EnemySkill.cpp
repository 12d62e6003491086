#include "fighters/EnemySkill.h"

#include "common/SheetFrames.h"

#include <cstdio>
#include <vector>

#include <engine/actions.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/texture.h>

namespace {

// Kinds whose one-shot animation stays on the field for three runs.
int runsOf(int kind) {
    return kind == 63 || kind == 64 ? 3 : 1;
}

} // namespace

EnemySkill::~EnemySkill() = default;

void EnemySkill::initEnemyAnimationSkill(float x, float y, const std::string& plist, const std::string& png,
                                         const std::string& prefix, int firstFrame, int lastFrame, int kind,
                                         bool loop, float speedX, float speedY, float scale, float damage,
                                         float frameDelay) {
    // The sheet names its own texture; png only documents which picture that is.
    (void)png;
    (void)speedY;
    (void)damage;
    skillKind = kind;
    skillSpeedX = speedX;

    auto sprite = eng::Sprite::create("emptySprite.png");
    sprite->stopAllActions();
    sprite->setPosition(x, y);
    sprite->setScale(scale);
    skillSprite = sprite.get();
    addChild(sprite);
    skillWorldX = x;

    eng::frames().addSpriteFramesWithFile(plist);
    std::vector<eng::SpriteFramePtr> frames = sheetFrames(prefix, firstFrame, lastFrame);

    if (loop) {
        auto animate = eng::Animate::create(eng::Animation::create(std::move(frames), frameDelay));
        sprite->runAction(eng::RepeatForever::create(animate));
        return;
    }
    auto animate = eng::Animate::create(eng::Animation::create(std::move(frames), frameDelay, runsOf(kind)));
    // The picture's action keeps the picture alive, not this node.
    auto ended = eng::CallFunc::create(eng::whileAlive(this, &EnemySkill::enemySkillAnimationToRemove));
    sprite->runAction(eng::Sequence::create(animate, ended));
}

void EnemySkill::enemySkillAnimationToRemove() {
    isRemove = true;
}
