// The battle's per-frame step. Everything counts frames; dt is not used.
#include <cmath>

#include <engine/button.h>
#include <engine/sprite.h>

#include "battle/HRocker.h"
#include "battle/NewGamePage.h"
#include "battle/ProgressView.h"
#include "battle/debug_boxes.h"
#include "battle/hit_boxes.h"
#include "battle/state.h"
#include "fighters/RoleFighterObject.h"
#include "fighters/RoleSkill.h"

namespace {

eng::Node* heroNode() {
    return bs.roleGameFighter->roleFighterSkeletonNode;
}

} // namespace

// Without a background sprite the width is 0, so the camera limit in update becomes negative and
// the target offset is held at 0.
float backgroundWidth(const NewGamePage& page) {
    return page.battleBgSprite ? page.battleBgSprite->contentSize().width : 0;
}
float backgroundHeight(const NewGamePage& page) {
    return page.battleBgSprite ? page.battleBgSprite->contentSize().height : 0;
}

namespace {

// The camera moves 15 points a frame and lands exactly on its target.
float chase(float current, float target) {
    float candidate;
    if (current < target)
        candidate = current + 15;
    else if (current > target)
        candidate = current - 15;
    else
        return current;
    return std::abs(static_cast<int>(candidate - target)) < 16 ? target : candidate;
}

// The sign of the x scale is the hero's facing, and update reads it back for dashes and moving
// skills. roleSprite_X is measured from the shadow, which update moves only after walking, so
// during a walk it still refers to the previous frame's place.
void faceRight() {
    heroNode()->setScaleX(1);
    bs.roleSprite_X = static_cast<int>(bs.roleShadow->positionX() + kHeroAttackAhead);
}

void faceLeft() {
    heroNode()->setScaleX(-1);
    bs.roleSprite_X = static_cast<int>(bs.roleShadow->positionX() - kHeroAttackAhead);
}

} // namespace

// Moves the hero on screen inside the middle band and the camera target outside it. With W 960 and
// dx 15, a hero at 600 goes to 615, but at 630, past 624, the target grows instead. At the
// background's end the hero walks on towards the screen edge. The exact comparisons with the
// limits work because update clamps the target to those same values every frame.
void NewGamePage::RoleSkillMove(float dx) {
    const float W = bs.newGamePageVisibleSize.width;
    eng::Node* hero = heroNode();
    if (dx > 0) {
        faceRight();
        if (hero->positionX() < 0.65f * W)
            hero->setPositionX(hero->positionX() + dx);
        else if (bs.offSet_NewGame_ShoudBe_X != backgroundWidth(*this) - W)
            bs.offSet_NewGame_ShoudBe_X += dx;
        else
            hero->setPositionX(hero->positionX() + dx);
    } else if (dx < 0) {
        faceLeft();
        if (hero->positionX() > 0.35f * W)
            hero->setPositionX(hero->positionX() + dx);
        else if (bs.offSet_NewGame_ShoudBe_X != 0)
            bs.offSet_NewGame_ShoudBe_X += dx;
        else
            hero->setPositionX(hero->positionX() + dx);
    }
}

// The hero, its skeleton node, the shadow, the joystick and the background are used without null
// checks, so initNewGamePage creates them before it calls scheduleUpdate.
void NewGamePage::update(float) {
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    RoleFighterObject& role = *bs.roleGameFighter;
    eng::Node* hero = heroNode();

    // 1. combo clock
    ++bs.comboNewNumberCount;
    // countComboHit sets the counter back to 1, so the combo drops to 0 on the 99th frame after
    // the last hit.
    if (bs.comboNewNumberCount % 100 == 0) bs.comboNewNumber = 0;

    // 2. normal-attack chain window
    if (role.norAtkLianXu - 1 < 0)
        role.norAtkStep = 0;
    else
        role.norAtkLianXu -= 1;

    // 3. background follows the camera
    battleBgSprite->setPosition(backgroundWidth(*this) * 0.5f - bs.offSet_NewGame_X,
                                0.5f * H - bs.offSet_NewGame_Y);

    // 4. wave refill
    if (bs.enemyNewGamePageList.empty()) addEnemyWaveWhenEmpty();

    // 5. charging
    if (role.isChongNeng) {
        // One point a frame, so an empty store fills in 200 frames. The cap equals the total that
        // buildHud gives the blue bar.
        bs.enegy_NewRole = std::min(bs.enegy_NewRole + 1, 200);
        bs.blueNewEnegy_pProgressView->setCurrentProgress(static_cast<float>(bs.enegy_NewRole));
        updateAllButtonState();
    }

    // 6. hero 3's dash, without scrolling
    const float facing = hero->scaleX();
    // Step 7 handles Skill6 as well, so hero 3 gets both moves: 6 points here plus 15 from
    // RoleSkillMove, 21 in one frame while the camera target stays put.
    if (role.roleTypeIndex == 3 && role.isMoveState == HeroState::Skill6) {
        if (facing == 1)
            hero->setPositionX(hero->positionX() + 6);
        else if (facing == -1)
            hero->setPositionX(hero->positionX() - 6);
    }

    // 7. moving skills
    for (int state : {HeroState::Attack5, HeroState::PunchSkill, HeroState::Skill6}) {
        if (role.isMoveState != state) continue;
        if (hero->scaleX() == 1)
            RoleSkillMove(15);
        else if (hero->scaleX() == -1)
            RoleSkillMove(-15);
    }

    // 8. joystick walking (decided at the end of the previous frame)
    if (bs.isNewRockerMove) {
        // Only the direction of the pull counts, not its length. A pull of (30, 40) has length 50
        // and gives (0.6, 0.8), so at speed 6.5 the hero moves 3.9 across and 5.2 up. A thumb at
        // the centre gives zero instead of a division by zero.
        const eng::Vec2 d =
            bs.rocker_NewGamePage_Move->currentPoint - bs.rocker_NewGamePage_Move->centerPoint;
        const float len = d.length();
        const float ux = len > 0 ? d.x / len : 0, uy = len > 0 ? d.y / len : 0;
        const float s = bs.roleMoveSpeed;
        const float dx = s * ux;
        // The hero turns and moveRun is called even while isRoleMove forbids the step itself.
        if (dx > 0) {
            faceRight();
            role.moveRun();
            if (role.isRoleMove) RoleSkillMove(dx);
        } else if (dx < 0) {
            faceLeft();
            role.moveRun();
            if (role.isRoleMove) RoleSkillMove(dx);
        }
        if (role.isRoleMove) {
            const float dy = s * uy;
            // The upper limit is tested before the step, so the hero can end up to one step above
            // it; the lower limit of 80 is enforced after the step.
            if (dy > 0 && hero->positionY() < 0.35f * H) hero->setPositionY(hero->positionY() + dy);
            if (dy < 0) {
                if (hero->positionY() > 0) hero->setPositionY(hero->positionY() + dy);
                if (hero->positionY() < 80) hero->setPositionY(80);
            }
            // A hero lower on the screen gets a higher order and is drawn in front: with H 640, y
            // 128 gives 412 and y 80 gives 460.
            bs.roleGameFighter->setLocalZOrder(static_cast<int>(H - hero->positionY() - 100));
        }
    }

    // 9. keep the hero on screen
    if (hero->positionX() > W) hero->setPositionX(W);
    if (hero->positionX() < 0) hero->setPositionX(0);

    // 10. shadow
    bs.roleShadow->setPosition(hero->positionX(), hero->positionY() - kHeroShadowDrop);

    // 11. camera
    const float bgW = backgroundWidth(*this), bgH = backgroundHeight(*this);
    // Only the target is clamped, before chase follows it. A background 1800 wide on a 960 screen
    // allows 0 to 840; one narrower than the screen allows only 0.
    if (bs.offSet_NewGame_ShoudBe_X > bgW - W) {
        bs.offSet_NewGame_ShoudBe_X = bgW - W;
        if (bs.offSet_NewGame_ShoudBe_X < 0) bs.offSet_NewGame_ShoudBe_X = 0;
    } else if (bs.offSet_NewGame_ShoudBe_X < 0) {
        bs.offSet_NewGame_ShoudBe_X = 0;
    }
    if (bs.offSet_NewGame_ShoudBe_Y > bgH - 0.5f * H) bs.offSet_NewGame_ShoudBe_Y = bgH - 0.5f * H;
    if (bs.offSet_NewGame_ShoudBe_Y < 0.5f * H - bgH) bs.offSet_NewGame_ShoudBe_Y = 0.5f * H - bgH;
    // Step 3 has already placed the background, so these offsets show on the next frame.
    bs.offSet_NewGame_X = chase(bs.offSet_NewGame_X, bs.offSet_NewGame_ShoudBe_X);
    bs.offSet_NewGame_Y = chase(bs.offSet_NewGame_Y, bs.offSet_NewGame_ShoudBe_Y);

    // 12. enemy projectiles and their hits on the hero
    updateEnemySkills();
    // 13. enemies
    updateAllEnemy();
    // 14. hero melee and skill hits
    heroHitEnemies();
    // 15. the blast skill's shots
    heroBlastShots();
    // 16. coins
    updateCoins();

    // 17. hero projectiles: move, hit, and drop the finished ones
    for (std::size_t i = 0; i < bs.roleNewGameSkillList.size(); ++i) {
        // A plain pointer into the list's object; it must not be used after the erase below.
        RoleSkill* shot = bs.roleNewGameSkillList[i].get();
        // The picture's position is the projectile's position.
        if (eng::Sprite* p = shot->roleSkill_Sprite)
            p->setPosition(p->positionX() + shot->skillSpeedX, p->positionY() + shot->skillSpeedY);
        heroProjectileHits(*shot);
        if (shot->isRemove) {
            shot->removeFromParent();
            bs.roleNewGameSkillList.erase(bs.roleNewGameSkillList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // 18. props
    updateProps();

    // 19. joystick state for the next frame
    const int dir = bs.rocker_NewGamePage_Move->rockerDirection;
    // Only directions 1 to 4 count as walking. Any other value calls toWait on every such frame,
    // not just when the thumb is released.
    if (dir >= 1 && dir <= 4) {
        bs.isNewRockerMove = true;
    } else {
        bs.isNewRockerMove = false;
        role.toWait();
    }

    // 20. the hit-box overlay, when it is on: the boxes as this step left them (switching it
    // off takes the overlay away at once)
    if (battleDebugBoxesOn()) updateBattleDebugBoxes(*this);
}
