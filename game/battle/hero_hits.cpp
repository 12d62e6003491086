// The hero's hits: melee windows by timeline frame, skill boxes, blast shots, projectiles, and
// what one hit does to an enemy or a prop.
#include <cmath>
#include <initializer_list>

#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/random.h>
#include <engine/skeleton_node.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "battle/Shake.h"
#include "battle/hit_boxes.h"
#include "battle/hit_windows.h"
#include "battle/state.h"
#include "fighters/EnemyFighter.h"
#include "fighters/RoleFighterObject.h"
#include "fighters/RoleSkill.h"
#include "props/BoxObject.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct BlastRow {
    const char* plist;
    const char* picture;
    const char* prefix;
    int frames;
    float scale;
};

// Any index other than 2 or 3 falls back to row 0, so the lookup stays inside the three rows: hero
// 2 gets row 1 with four frames, hero 3 gets row 2 with nine.
const BlastRow& blastOf(int hero) {
    static const BlastRow rows[3] = {
        {"effect/hero1_sa3a.plist", "effect/hero1_sa3a.png", "hero1_sa3a_00", 3, 1},
        {"effect/mons102_attacka.plist", "effect/mons102_attacka.png", "mons102_attacka_00", 4, 2},
        {"effectNew/meffect_11_2.plist", "effectNew/meffect_11_2.png", "meffect11_01", 9, 2},
    };
    return rows[hero == 2 ? 1 : hero == 3 ? 2 : 0];
}

} // namespace

// No two windows overlap, so a frame matches at most one row and a blow has a single damage and
// factor. Frame 589 with a normal damage of 100 gives 120 before the random cut in
// doSometingWithHitEnemy.
const std::vector<MeleeWindow>& meleeWindows() {
    static const std::vector<MeleeWindow> rows = {
        {{7, 10}, MeleeDamage::Normal, 1.0f},    {{15, 19}, MeleeDamage::Normal, 1.0f},
        {{27, 31}, MeleeDamage::Normal, 1.0f},   {{310, 362}, MeleeDamage::Skill1, 1.0f},
        {{588, 590}, MeleeDamage::Normal, 1.2f}, {{605, 608}, MeleeDamage::Normal, 1.5f},
        {{617, 623}, MeleeDamage::Skill1, 1.0f}, {{650, 670}, MeleeDamage::Skill1, 1.0f},
    };
    return rows;
}

// Windows such as 220 to 256 stand here but not in meleeWindows: during skills 4, 5 and 7 props
// are struck through the melee box, while enemies are struck through skillBoxes.
const std::vector<FrameWindow>& propWindows() {
    static const std::vector<FrameWindow> rows = {{7, 10},    {15, 19},   {27, 31},   {220, 256},
                                                  {268, 275}, {283, 290}, {298, 305}, {310, 382},
                                                  {510, 580}, {588, 590}, {605, 608}, {617, 623}};
    return rows;
}

// Because both sides get the same box, w and h are also the reach between centres: in Skill4, half
// of 200 plus half of 200 reaches 200 sideways. The last number is the hit kind, which decides
// whether a surviving enemy flinches (1) or falls (2).
const std::vector<SkillBoxRow>& skillBoxes() {
    static const std::vector<SkillBoxRow> rows = {
        {HeroState::Skill4, 200, 150, {{220, 256}}, MeleeDamage::Skill3, 1},
        {HeroState::Skill5, 280, 150, {{268, 275}, {283, 290}, {298, 305}}, MeleeDamage::Skill3, 1},
        {HeroState::Skill6, 180, 150, {{306, 362}}, MeleeDamage::Skill1, 2},
        {HeroState::Skill7, 200, 150, {{510, 580}}, MeleeDamage::Skill3, 1},
        {HeroState::PunchSkill, 150, 100, {{650, 670}}, MeleeDamage::Skill1, 2},
        {HeroState::GroundSkill, 250, 150, {{688, 695}}, MeleeDamage::Skill1, 2},
    };
    return rows;
}

float damageOf(MeleeDamage d) {
    switch (d) {
    case MeleeDamage::Normal:
        return static_cast<float>(bs.heroNomorAttackDamage);
    case MeleeDamage::Skill1:
        return static_cast<float>(bs.heroSkill_1_Damage);
    case MeleeDamage::Skill3:
        return static_cast<float>(bs.heroSkill_3_Damage);
    }
    return 0;
}

// A frame of -1, which heroTimelineFrame gives without a timeline, matches no row of the tables,
// as their earliest window starts at 7.
bool within(int frame, const FrameWindow& w) {
    return frame >= w.first && frame <= w.last;
}

// Skill6, PunchSkill and GroundSkill are left out, so in heroHitEnemies they strike through their
// skillBoxes rows alone and leave props untouched.
bool isMeleeState(int state) {
    for (int s : {HeroState::Attack1Or4, HeroState::Attack2Or3, HeroState::Attack5, HeroState::Skill4,
                  HeroState::Skill5, HeroState::Skill7})
        if (state == s) return true;
    return false;
}

// Tests the melee box first, against enemies and then props, and the skill's own box after that.
// Skills 4, 5 and 7 go through both passes, but meleeWindows has no row at their skill frames, so
// one frame doesn't strike an enemy twice. A window spans several frames and asks for a hit on
// each call within it; the isBeHit checks in the hit methods drop the repeats.
void NewGamePage::heroHitEnemies() {
    const RoleFighterObject& role = *bs.roleGameFighter;
    const int frame = heroTimelineFrame();
    const int state = role.isMoveState;

    if (isMeleeState(state)) {
        const HitRect hero = heroAttackBox(kHeroMeleeBox);
        for (std::size_t i = 0; i < bs.enemyNewGamePageList.size(); ++i) {
            EnemyFighter* e = bs.enemyNewGamePageList[i].get();
            if (e->isFallDown || !isRectCollision(hero, enemyShadowBox(*e, kEnemyShadowBox))) continue;
            for (const MeleeWindow& w : meleeWindows())
                if (within(frame, w.frames)) doSometingWithHitEnemy(1, e, damageOf(w.damage) * w.factor);
        }
        for (std::size_t i = 0; i < bs.boxList.size(); ++i) {
            BoxObject* box = bs.boxList[i].get();
            if (box->isBroken || !isRectCollision(hero, boxAt(*box->boxSprite, kPropBox))) continue;
            for (const FrameWindow& w : propWindows())
                if (within(frame, w)) BoxHitedOrBroken(box);
        }
    }

    // This return must stay below the melee block, since props can be hit when no enemy is left.
    if (bs.enemyNewGamePageList.empty()) return;
    for (const SkillBoxRow& row : skillBoxes()) {
        if (row.state != state) continue;
        for (std::size_t i = 0; i < bs.enemyNewGamePageList.size(); ++i) {
            EnemyFighter* e = bs.enemyNewGamePageList[i].get();
            const BoxSize size{row.w, row.h};
            if (e->isFallDown || !isRectCollision(heroAttackBox(size), enemyShadowBox(*e, size))) continue;
            for (const FrameWindow& w : row.windows)
                if (within(frame, w)) doSometingWithHitEnemy(row.kind, e, damageOf(row.damage));
        }
    }
}

// Fires up to two shots per use of Skill2, one in each frame window. The windows span several
// frames, so a flag per shot keeps a later call from firing it again; the flags are only set here
// and have to be cleared before the next use.
void NewGamePage::heroBlastShots() {
    RoleFighterObject& role = *bs.roleGameFighter;
    if (role.isMoveState != HeroState::Skill2) return;
    const int frame = heroTimelineFrame();
    const bool first = frame >= 7 && frame <= 9 && !role.isSkill3Shot1;
    const bool second = frame >= 15 && frame <= 18 && !role.isSkill3Shot2;
    if (!first && !second) return;
    if (first)
        role.isSkill3Shot1 = true;
    else
        role.isSkill3Shot2 = true;
    eng::audio().playEffect("sound/role1_special_2.mp3", false, 1.0f, 0.0f, 1.0f);

    eng::Node* hero = role.roleFighterSkeletonNode;
    const float facing = hero->scaleX();
    // The comparison is exact: a horizontal scale other than 1 or -1 gets a speed of 10 to the
    // right.
    const float speedX = facing == 1 ? 15.0f : facing == -1 ? -15.0f : 10.0f;
    // The rotation is in degrees and its sign is turned round: 30 gives 12 * sin(-30°) = -6, and
    // -30 gives 6.
    const float speedY = static_cast<float>(12 * std::sin(-hero->rotation() * kPi / 180));
    const BlastRow& row = blastOf(role.roleTypeIndex);
    auto shot = std::make_shared<RoleSkill>();
    shot->init();
    shot->initAnimationSkill(hero->positionX(), hero->positionY(), row.plist, row.picture, row.prefix,
                             row.frames, 1, true, speedX, speedY, row.scale, 100, 0.06f);
    if (eng::Sprite* p = shot->roleSkill_Sprite) {
        p->setRotation(hero->rotation());
        if (second) p->setAnchor({0.5f, 0.5f});
        if (facing < 0) p->setFlipX(true);
    }
    addChild(shot, 666);
    // The shot is shared between the node tree and this list, so dropping it from one alone
    // doesn't free it.
    bs.roleNewGameSkillList.push_back(shot);
}

// Kind 21 pierces: it is never marked for removal here and can strike again once isBeHit is down.
// Any other shot is marked at its first contact, yet the loop runs on, so it strikes each standing
// enemy it overlaps in this call. It is spent even on an enemy whose isBeHit makes the hit itself
// count for nothing.
void NewGamePage::heroProjectileHits(RoleSkill& shot) {
    eng::Sprite* p = shot.roleSkill_Sprite;
    if (!p) return;
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    for (std::size_t i = 0; i < bs.enemyNewGamePageList.size(); ++i) {
        EnemyFighter* e = bs.enemyNewGamePageList[i].get();
        if (e->enemyLife <= 0) continue;
        const HitRect shotBox = heroShotBox(shot.skillKind, *p), target = heroShotTarget(shot.skillKind, *e);
        const float ex = static_cast<float>(target.x), ey = static_cast<float>(target.y);
        if (shot.skillKind == 21) {
            eng::logLine("battle", "skillInList->roleSkill_Sprite->getPositionX() = %f",
                         static_cast<double>(p->positionX()));
            if (!isRectCollision(shotBox, target)) continue;
            // Checked before the number and the spark, which would otherwise appear again on each
            // call while the beam covers the enemy.
            if (e->isBeHit) continue;
            setNewHitNumber(20, true, ex, ey);
            // A fallen enemy still shows the fixed 20 and the spark but loses no life.
            if (!e->isFallDown) doSometingWithHitEnemy(2, e, static_cast<float>(bs.heroSkill_4_Damage));
            addHitSpark(ex, ey, e->isFlipX, 0.5f);
        } else if (!e->isFallDown && isRectCollision(shotBox, target)) {
            doSometingWithHitEnemy(2, e, static_cast<float>(bs.heroSkill_4_Damage));
            shot.isRemove = true;
        }
    }
    // A shot that flew a screen width past either edge can no longer hit anything on screen.
    if (shot.skillKind != 21 &&
        (p->positionX() < -W || p->positionX() > 2 * W || p->positionY() < -W || p->positionY() > H + W))
        shot.isRemove = true;
}

// The single place in these hit tests where an enemy loses life. A refused hit leaves before the
// combo is counted. Fallen enemies are not filtered here, so callers check isFallDown themselves.
void NewGamePage::doSometingWithHitEnemy(int kind, EnemyFighter* enemy, float damage) {
    if (enemy->isBeHit) return;
    countComboHit();
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    // Takes off up to a fifth at random: damage 100 with a draw of 0.5 leaves 90. The number shown
    // drops the fraction, while the life loses the exact value.
    const float taken = static_cast<float>(damage - 0.2 * damage * eng::random().unit());
    enemy->enemyLife -= taken;

    const float x = enemy->enemySprite->positionX(), y = enemy->enemySprite->positionY();
    auto feedback = [&] {
        setNewHitNumber(static_cast<int>(taken), true, x, y + 0.1f * H);
        addHitSpark(x, y, enemy->isFlipX, 1);
    };
    auto shake = [&] {
        if (bs.scene) bs.scene->runAction(Shake::create(0.05f, 0.005f * W));
    };
    // Exactly 0 life counts as defeated.
    if (enemy->enemyLife > 0) {
        // The hero's state is read at the moment of impact and comes before the kind, so a
        // projectile landing during Attack5 also causes the finisher's fall.
        if (bs.roleGameFighter->isMoveState == HeroState::Attack5) {
            // Cleared so that the finisher's fall is never refused.
            enemy->isFallDown = false;
            shake();
            feedback();
            enemy->EnemyFalldown(false);
        } else {
            if (kind == 2)
                enemy->EnemyFalldown(true);
            else
                enemy->EnemyBehit();
            feedback();
        }
    } else {
        shake();
        feedback();
        enemy->EnemyFalldown(true);
    }
}

// Each accepted hit costs 100 life: a box with 200 is left with 100 and only reacts, then reaches
// 0, breaks and drops its coin. isBroken is not tested here, so the caller must skip broken boxes
// or they would pay out again.
void NewGamePage::BoxHitedOrBroken(BoxObject* box) {
    if (box->isBeHit) return;
    box->boxLife -= 100;
    if (box->boxLife >= 1) {
        box->BoxBeHit();
        return;
    }
    box->boxBrokenAnimation();
    const eng::Sprite& picture = *box->boxSprite;
    addCoin(picture.positionX(), picture.positionY() + 80, box->boxSprite_X, box->boxSprite_Y + 80,
            box->boxType + 16, picture.localZ());
}
