// One projectile, bomb or area effect of an enemy: a frame-animated picture. It only animates
// itself; the battle advances skillWorldX by skillSpeedX each frame, tests it against the hero
// and removes it once isRemove is set, which a one-shot animation does at its end.
//
// Ownership: the picture is a child of the projectile node; skillSprite does not own.
// Callbacks: enemySkillAnimationToRemove runs from the picture's action sequence.
#pragma once

#include <string>

#include <engine/node.h>
#include <engine/sprite.h>

class EnemySkill : public eng::Node {
public:
    ~EnemySkill() override;

    // speedY is ignored (enemy shots fly level) and damage is not kept (fixed per kind).
    void initEnemyAnimationSkill(float x, float y, const std::string& plist, const std::string& png,
                                 const std::string& prefix, int firstFrame, int lastFrame, int kind,
                                 bool loop, float speedX, float speedY, float scale, float damage,
                                 float frameDelay);
    void enemySkillAnimationToRemove();

    const char* typeName() const override { return "EnemySkill"; }

    eng::Sprite* skillSprite = nullptr;
    float skillWorldX = 0;
    // 1 an ordinary shot, 61 to 68 boss shots.
    int skillKind = 0;
    bool isHitHero = false;
    float skillSpeedX = 0;
    bool isRemove = false;
};
