// One projectile or beam of the hero: a frame-animated picture. It only animates itself; the
// battle moves it by its speeds each frame, tests its hits and removes it once isRemove is
// set, which a one-shot animation does at its end and a looping one never does.
//
// Ownership: the picture is a child of the projectile node; roleSkill_Sprite does not own.
// Callbacks: SkillAnimationToRemove runs from the picture's action sequence.
#pragma once

#include <string>

#include <engine/node.h>
#include <engine/sprite.h>

class RoleSkill : public eng::Node {
public:
    ~RoleSkill() override;

    // damage is not kept: the battle uses its own skill damage values.
    void initAnimationSkill(float x, float y, const std::string& plist, const std::string& png,
                            const std::string& prefix, int frameCount, int kind, bool loop, float speedX,
                            float speedY, float scale, float damage, float frameDelay);
    void SkillAnimationToRemove();

    const char* typeName() const override { return "RoleSkill"; }

    eng::Sprite* roleSkill_Sprite = nullptr;
    // 21 the beam of skill 1, 1 a blast shot.
    int skillKind = 0;
    float skillSpeedX = 0;
    float skillSpeedY = 0;
    bool isRemove = false;
};
