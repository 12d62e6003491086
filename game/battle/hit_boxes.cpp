/*
 * Turns live positions into the centred boxes that the hit tests compare. Bodies are mostly placed
 * at their shadows, shots at their pictures, and the hero's blows at its attack point. Nothing is
 * cached, so a box holds only for the moment of the call, and the hero and its shadow must exist
 * in the shared battle state.
 */
#include "battle/hit_boxes.h"

#include <engine/skeleton_node.h>
#include <engine/sprite.h>

#include "battle/state.h"
#include "fighters/EnemyFighter.h"
#include "fighters/RoleFighterObject.h"

int heroTimelineFrame() {
    const RoleFighterObject& role = *bs.roleGameFighter;
    return role.actionTimeline ? role.actionTimeline->currentFrame() : -1;
}

HitRect boxAt(const eng::Node& node, BoxSize size) {
    return {node.positionX(), node.positionY(), size.w, size.h};
}

HitRect heroAttackBox(BoxSize size) {
    return {static_cast<double>(bs.roleSprite_X), bs.roleShadow->positionY(), size.w, size.h};
}

HitRect heroShadowBox(BoxSize size) {
    return boxAt(*bs.roleShadow, size);
}

HitRect enemyShadowBox(const EnemyFighter& e, BoxSize size) {
    return boxAt(*e.enemyShadow, size);
}

BoxSize bossContactBox(int enemyType) {
    switch (enemyType) {
    case 65:
        return {380, 150};
    case 66:
    case 69:
        return {150, 120};
    default:
        return {};
    }
}

// Frames are compared by identity, and empty slots are skipped. The count must not exceed the
// length of hitFrames.
bool showsHitFrame(const EnemyFighter& e, int count) {
    const eng::SpriteFramePtr& shown = e.enemySprite->spriteFrame();
    if (!shown) return false;
    for (int i = 0; i < count; ++i)
        if (e.hitFrames[i] && e.hitFrames[i] == shown) return true;
    return false;
}

EnemyShotTest enemyShotTest(int kind, const eng::Sprite& shot) {
    if (kind == 63 || kind == 64) return {boxAt(shot, kLightningBox), heroShadowBox(kHeroLightningBox)};
    if (kind == 68) return {boxAt(shot, kBlastBox), heroShadowBox(kBlastBox)};
    // The box hangs below the picture: a shot at y 300 is tested at 240.
    return {{shot.positionX(), shot.positionY() - kEnemyShotDrop, kEnemyShotBox.w, kEnemyShotBox.h},
            heroShadowBox(kHeroMeleeBox)};
}

HitRect heroShotBox(int kind, const eng::Sprite& shot) {
    if (kind != 21) return boxAt(shot, kHeroShotBox);
    const RoleFighterObject& role = *bs.roleGameFighter;
    const bool right = role.roleFighterSkeletonNode->scaleX() == 1;
    const bool third = role.roleTypeIndex == 3;
    // The offset moves the box's centre: facing right with 1180, the 1200 wide beam covers 580 to
    // 1780 past its picture. Facing is read from the hero now, not from when the shot was made.
    const float offset = right ? (third ? 1080.0f : 1180.0f) : (third ? 3000.0f : 2600.0f);
    return {shot.positionX() + offset, shot.positionY(), kBeamBox.w, kBeamBox.h};
}

HitRect heroShotTarget(int kind, const EnemyFighter& e) {
    // An enemy at x 500 that faces left is looked for at 440.
    const float ex = e.enemySprite->positionX() - (e.isFlipX ? kFacingLeftShotShift : 0.0f);
    const BoxSize size = kind == 21 ? kBeamTargetBox : kHeroShotBox;
    return {ex, e.enemySprite->positionY(), size.w, size.h};
}
