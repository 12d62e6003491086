#include "autoplay/BattlePilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "battle/enemy_rules.h"
#include "battle/hit_boxes.h"
#include "battle/state.h"
#include "fighters/EnemyFighter.h"
#include "fighters/EnemySkill.h"
#include "fighters/RoleFighterObject.h"
#include "props/Coin.h"

namespace {

using eng::Control;

// What the pilot reads off the screen of one enemy.
struct Foe {
    const EnemyFighter* enemy = nullptr;
    eng::Vec2 shadow; // where its hits are tested
    bool boss = false;
    bool down = false;     // knocked down or dying: harmless and untouchable for now
    bool striking = false; // in an attack animation
};

// Half-extents of the boxes the battle tests, as a player learns them: the hero's body and
// attack boxes against an enemy's body box, all at the shadows.
// The attack box against an enemy's box: how far apart their centres may be and still touch.
constexpr float kReachX = static_cast<float>((kHeroMeleeBox.w + kEnemyShadowBox.w) / 2);
constexpr float kReachY = static_cast<float>((kHeroMeleeBox.h + kEnemyShadowBox.h) / 2);
constexpr float kDangerX = 130; // contact box, with a margin for the enemy's step
constexpr float kDangerY = 80;
// Below this height the hero is out of reach of the bomb that falls on the street.
constexpr float kBelowBombY = 158;

// How wide the box of the third skill reaches for each hero (box sizes per hero's move).
float skillReach(int hero) {
    return hero == 2 ? 260.0f : 190.0f;
}

} // namespace

NewGamePage* BattlePilot::runningBattle() {
    NewGamePage* page = runningBattlePage();
    const BattleState* battle = liveBattle();
    if (!page || !battle || eng::director().isInTransition() || !battle->roleGameFighter ||
        battle->isGameNewPasue)
        return nullptr;
    return page;
}

void BattlePilot::releaseAll() {
    m_controls.releaseAll();
    for (bool& t : m_tapped)
        t = false;
    m_intent = Intent::Idle;
    m_guardFrames = 0;
    m_dodgeFrames = 0;
}

void BattlePilot::tap(Control control) {
    auto i = static_cast<std::size_t>(control);
    if (m_tapped[i]) return; // still lifting the finger of the last tap
    m_controls.press(control);
    m_tapped[i] = true;
}

void BattlePilot::hold(Control control, bool down) {
    if (down)
        m_controls.press(control);
    else
        m_controls.release(control);
}

void BattlePilot::steer(float dx, float dy) {
    // A dead zone keeps the hero from dithering around its goal.
    const bool vertical = std::abs(dy) > 6;
    bool right = dx > 8, left = dx < -8;
    // The hero only walks up or down while it also walks sideways: lean towards the goal.
    if (vertical && !right && !left) {
        right = dx > 0 || (dx == 0 && (++m_zig / 4) % 2 == 0);
        left = !right;
    }
    m_controls.setDirections(dy > 6, dy < -6, left, right);
}

void BattlePilot::think() {
    // Fingers that tapped last frame come up first.
    for (std::size_t i = 0; i < std::size(m_tapped); ++i)
        if (m_tapped[i]) {
            m_controls.release(static_cast<Control>(i));
            m_tapped[i] = false;
        }

    const BattleState* live = runningBattle() ? liveBattle() : nullptr;
    if (!live || live->life_NewRole < 1 || live->hasKillEnemyNumber >= live->needKillEnemyNumber) {
        releaseAll();
        return;
    }
    const BattleState& battle = *live;
    const RoleFighterObject& role = *battle.roleGameFighter;
    const eng::Node* heroNode = role.roleFighterSkeletonNode;
    if (!heroNode) return;
    const float W = battle.newGamePageVisibleSize.width;
    // The hero walks no higher than this; its shadow is 80 below it.
    const float topShadowY = 0.35f * battle.newGamePageVisibleSize.height - kHeroShadowDrop;
    const eng::Vec2 hero = heroNode->position();
    const eng::Vec2 heroShadow{hero.x, hero.y - kHeroShadowDrop};
    const float facing = heroNode->scaleX() < 0 ? -1.0f : 1.0f;
    const bool busy = role.isAttacking || role.isBeHited;

    std::vector<Foe> foes;
    for (const auto& e : battle.enemyNewGamePageList) {
        if (!e->enemySprite || !e->enemyShadow || e->isRemove) continue;
        Foe f;
        f.enemy = e.get();
        f.shadow = e->enemyShadow->position();
        f.boss = isBossType(e->enemyType);
        f.down = e->isFallDown || e->enemyLife <= 0;
        f.striking = hitsByContact(e->enemyState) && !e->isBeHit && !f.down;
        foes.push_back(f);
    }

    // Guard: an enemy whose strike can land on the hero, or an ordinary shot about to arrive.
    bool danger = false;
    for (const Foe& f : foes) {
        if (!f.striking) continue;
        const float dx = f.shadow.x - heroShadow.x, dy = f.shadow.y - heroShadow.y;
        const float reachX = f.boss ? kDangerX + 80 : kDangerX;
        if (std::abs(dx) > reachX || std::abs(dy) > (f.boss ? kDangerY + 40 : kDangerY)) continue;
        // One the hero is hitting right now is interrupted by the hit; guard only against the others.
        const bool inFront = (dx > 0) == (facing > 0);
        const bool interruptible =
            inFront && std::abs(battle.roleSprite_X - f.shadow.x) <= kReachX && std::abs(dy) <= kReachY &&
            !f.boss && role.isAttacking &&
            role.isMoveState != HeroState::Guard; // the guard counts as "attacking" too
        if (!interruptible) danger = true;
    }
    // A strike or an ordinary shot that will land within `frames` and that the hero's own
    // attack would not cut short: what the guard is for.
    auto threatWithin = [&](int frames) {
        for (const Foe& f : foes) {
            if (f.down || f.enemy->isBeHit) continue;
            const float dx = f.shadow.x - heroShadow.x, dy = f.shadow.y - heroShadow.y;
            // Gunners fire a shot along their row at the end of a strike, aimed where they face.
            const bool gunner = shootsAlongItsRow(f.enemy->enemyType);
            const bool aimed = (dx > 0) == f.enemy->isFlipX;
            if (gunner && f.striking && aimed && std::abs(dx) < 0.35f * W && std::abs(dy) <= kDangerY)
                return true;
            if (std::abs(dx) > kDangerX || std::abs(dy) > kDangerY) continue;
            const bool inBox = (dx > 0) == (facing > 0) &&
                               std::abs(battle.roleSprite_X - f.shadow.x) <= kReachX &&
                               std::abs(dy) <= kReachY && !f.boss;
            if (inBox) continue;
            const EnemyFighter& e = *f.enemy;
            const float reach = std::abs(e.enemySprite->positionX() - hero.x);
            // One standing strikes at its next decision; one walking up as soon as it is in range.
            const int toDecision = kEnemyDecisionFrames - e.aiFrameCount % kEnemyDecisionFrames;
            if (e.enemyState == EnemyState::Waiting && reach <= e.attackRange && toDecision <= frames)
                return true;
            if (e.enemyState == EnemyState::Running &&
                reach <= e.attackRange + kEnemyRunSpeed * static_cast<float>(frames))
                return true;
        }
        for (const auto& s : battle.enemyNewSkillList) {
            if (!s->skillSprite || s->isRemove || s->isHitHero || s->skillSpeedX == 0) continue;
            if (isBossShot(s->skillKind)) continue; // the guard does not stop these
            const eng::Vec2 p = s->skillSprite->position();
            const float dx = p.x - hero.x;
            if (std::abs(p.y - 60 - heroShadow.y) > 90) continue;
            // Still overlapping the hero after its centre went past: not gone yet.
            if ((dx > 0) == (s->skillSpeedX > 0) && std::abs(dx) > 110) continue;
            if (std::abs(dx) - 100 <= std::abs(s->skillSpeedX) * static_cast<float>(frames)) return true;
        }
        return false;
    };
    if (!busy && threatWithin(6)) danger = true;

    // The first boss's bomb lands where the hero stands when its second special ends, and its
    // blast reaches only the upper part of the street: step down out of it and stay there.
    for (const Foe& f : foes)
        if (f.enemy->enemyType == 61 && f.enemy->enemyState == EnemyState::Special2) m_dodgeFrames = 75;
    const bool dodging = m_dodgeFrames > 0;
    if (dodging) --m_dodgeFrames;

    const bool guarding = role.isMoveState == HeroState::Guard;
    if (danger || (guarding && m_guardFrames > 0)) {
        if (danger) m_guardFrames = 6; // hold a little past the strike
        --m_guardFrames;
        steer(0, 0);
        hold(Control::Charge, false);
        // Never while hurt: a guard raised in the middle of a hurt reaction cuts it short.
        if ((!role.isAttacking && !role.isBeHited) || guarding) hold(Control::Guard, true);
        m_intent = Intent::Guard;
        return;
    }
    hold(Control::Guard, false);

    // The target: the nearest enemy that can be hit, rows counting double.
    const Foe* target = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const Foe& f : foes) {
        if (f.down) continue;
        const float score = std::abs(f.shadow.x - heroShadow.x) + 2 * std::abs(f.shadow.y - heroShadow.y);
        if (score < best) {
            best = score;
            target = &f;
        }
    }
    float nearest = std::numeric_limits<float>::max();
    for (const Foe& f : foes)
        nearest =
            std::min(nearest, std::abs(f.shadow.x - heroShadow.x) + std::abs(f.shadow.y - heroShadow.y));

    // Charge while nothing is close and the energy is low.
    const bool charging = role.isChongNeng;
    bool bossNear = false;
    for (const Foe& f : foes)
        if (f.boss && std::abs(f.shadow.x - heroShadow.x) < 650) bossNear = true;
    const bool calm = !bossNear && nearest > (charging ? 260.0f : 380.0f);
    if (calm && battle.enegy_NewRole < 200 && (charging || battle.enegy_NewRole < 150) && !busy) {
        steer(0, 0);
        hold(Control::Charge, true);
        m_intent = Intent::Charge;
        return;
    }
    hold(Control::Charge, false);

    // Out from under the bomb before anything else.
    if (dodging && !busy && hero.y > kBelowBombY) {
        const float away = target && target->shadow.x < heroShadow.x ? 1.0f : -1.0f;
        steer(-away * 20, kBelowBombY - 10 - hero.y);
        m_intent = Intent::Walk;
        return;
    }

    // Coins on the ground, when no enemy is near enough to matter.
    if ((nearest > 300 || !target) && !bossNear && !dodging && !busy) {
        const Coin* coin = nullptr;
        float coinBest = std::numeric_limits<float>::max();
        for (const auto& c : battle.coinNewGameList) {
            if (!c->isCanAdd || !c->coinSprite) continue;
            const eng::Vec2 p = c->coinSprite->position();
            const float h = c->coinSprite->contentSize().height;
            // The pick-up box reaches from 40 below the lowest shadow to 40 above the highest.
            if (p.x < 0 || p.x > W || p.y - h / 2 > topShadowY + 40 || p.y + h / 2 < -40) continue;
            const float d = std::abs(p.x - hero.x) + std::abs(p.y - heroShadow.y);
            if (d < coinBest) {
                coinBest = d;
                coin = c.get();
            }
        }
        if (coin) {
            const eng::Vec2 p = coin->coinSprite->position();
            const float toX = p.x - hero.x;
            const float toY = std::clamp(p.y, 0.0f, topShadowY) - heroShadow.y;
            steer(std::abs(toX) < 30 ? 0 : toX, std::abs(toY) < 12 ? 0 : toY);
            m_intent = Intent::Collect;
            return;
        }
    }

    if (!target) {
        // Between waves, or every enemy is down: wait in the middle of the street.
        const Foe* any = foes.empty() ? nullptr : &foes.front();
        if (any && !busy)
            steer(any->shadow.x - heroShadow.x, 0);
        else
            steer(0, 0);
        m_intent = Intent::Idle;
        return;
    }

    const float dx = target->shadow.x - heroShadow.x;
    const float side = dx >= 0 ? 1.0f : -1.0f;
    const float rowDy = target->shadow.y - heroShadow.y;
    // An enemy standing on the hero's own spot is in reach whichever way it faces.
    const bool facingTarget = side == facing || std::abs(dx) < 30;
    const float boxDx = target->shadow.x - static_cast<float>(battle.roleSprite_X);

    if (busy) {
        steer(0, 0);
        m_intent = Intent::Attack;
        return;
    }
    // Too late to start a move that would still be running when a blow lands: guard for it.
    const bool wouldAct =
        facingTarget && std::abs(boxDx) < skillReach(role.roleTypeIndex) && std::abs(rowDy) < 120;
    if (wouldAct && threatWithin(18)) {
        steer(0, 0);
        hold(Control::Guard, true);
        m_guardFrames = 3;
        m_intent = Intent::Guard;
        return;
    }

    // Skills first: they hit hardest for their energy.
    if (facingTarget && std::abs(rowDy) < 120) {
        const int heroType = role.roleTypeIndex;
        if (battle.enegy_NewRole >= 50 && std::abs(boxDx) < skillReach(heroType) &&
            battle.btn_new_atk_skill_3 && battle.btn_new_atk_skill_3->isEnabled()) {
            steer(0, 0);
            tap(Control::Skill3);
            m_intent = Intent::Skill;
            return;
        }
        int inLine = 0;
        for (const Foe& f : foes)
            if (!f.down && ((f.shadow.x - heroShadow.x) > 0) == (facing > 0) &&
                std::abs(f.shadow.x - hero.x) < 900)
                ++inLine;
        if (battle.enegy_NewRole >= 150 && (inLine >= 3 || target->boss) && battle.btn_new_skill_qigong &&
            battle.btn_new_skill_qigong->isEnabled()) {
            steer(0, 0);
            tap(Control::Skill1);
            m_intent = Intent::Skill;
            return;
        }
    }

    // In reach and facing it: the chain.
    if (facingTarget && std::abs(boxDx) <= kReachX - 25 && std::abs(rowDy) <= kReachY - 20) {
        steer(0, 0);
        tap(Control::Attack);
        m_intent = Intent::Attack;
        return;
    }

    // Walk to the spot where the attack box covers the target, facing it.
    // The street ends at the screen's edges: the spot may lie beyond them.
    const float goalX = std::clamp(target->shadow.x - side * kHeroAttackAhead, 0.0f, W);
    float moveX = goalX - heroShadow.x;
    // Close enough but facing away: a step towards it turns the hero.
    if (!facingTarget && (std::abs(moveX) <= 8 || std::abs(dx) < kHeroAttackAhead + kReachX))
        moveX = side * 20;
    float moveY = rowDy;
    if (dodging) moveY = std::min(moveY, kBelowBombY - 4 - hero.y);
    steer(moveX, moveY);
    m_intent = Intent::Walk;
}
