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

using Control = BattleControl;

// A skill is worth its energy on a target within this many points of the hero's row.
constexpr float kSkillRowDy = 120;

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

// One look at the battle, taken once a frame before anything is decided. The target points
// into the list of foes, which the pilot lends it and refills on the next look, so a
// snapshot is never copied nor kept past its frame.
struct BattlePilot::Snapshot {
    Snapshot(const BattleState& battle, std::vector<Foe>& foes);
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    // An enemy the hero's attack box covers now, which a hit would interrupt.
    bool inHeroReach(const Foe& f) const;
    // A strike under way that can land on the hero, and that its own attack will not cut short.
    bool strikeCanLand() const;
    // A strike or an ordinary shot that will land within `frames` and that the hero's own
    // attack would not cut short: what the guard is for.
    bool threatWithin(int frames) const;
    // Foes ahead of the hero, standing, within a long skill's reach.
    int foesInLine() const;
    // The nearest coin the hero can pick up on screen, or null.
    const Coin* coinToCollect() const;

    const BattleState& battle;
    const RoleFighterObject& role;
    float W = 0;
    // The highest the hero's shadow goes: the hero walks no higher than 0.35 of the screen.
    float topShadowY = 0;
    eng::Vec2 hero; // the skeleton
    eng::Vec2 heroShadow;
    float facing = 1;
    bool busy = false;
    const std::vector<Foe>& foes;
    // The nearest enemy that can be hit, rows counting double.
    const Foe* target = nullptr;
    // How far the nearest enemy is, down or not.
    float nearest = std::numeric_limits<float>::max();
    bool bossNear = false;
};

// Where the target stands from where the hero does.
struct BattlePilot::Aim {
    explicit Aim(const Snapshot& s);

    const Foe& foe;
    float dx = 0;
    float side = 1;
    float rowDy = 0;
    // From the attack point, which the boxes are tested at.
    float boxDx = 0;
    bool facing = false;
};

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

void BattlePilot::tap(eng::ControlId control) {
    auto i = static_cast<std::size_t>(control);
    if (m_tapped[i]) return; // still lifting the finger of the last tap
    m_controls.press(control);
    m_tapped[i] = true;
}

void BattlePilot::hold(eng::ControlId control, bool down) {
    if (down)
        m_controls.press(control);
    else
        m_controls.release(control);
}

void BattlePilot::standAndTap(eng::ControlId control, Intent intent) {
    steer(0, 0);
    tap(control);
    m_intent = intent;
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

BattlePilot::Snapshot::Snapshot(const BattleState& live, std::vector<Foe>& found)
    : battle(live), role(*live.roleGameFighter), foes(found) {
    const eng::Node* heroNode = role.roleFighterSkeletonNode;
    W = battle.newGamePageVisibleSize.width;
    topShadowY = 0.35f * battle.newGamePageVisibleSize.height - kHeroShadowDrop;
    hero = heroNode->position();
    heroShadow = {hero.x, hero.y - kHeroShadowDrop};
    facing = heroNode->scaleX() < 0 ? -1.0f : 1.0f;
    busy = role.isAttacking || role.isBeHited;

    found.clear();
    for (const auto& e : battle.enemyNewGamePageList) {
        if (!e->enemySprite || !e->enemyShadow || e->isRemove) continue;
        Foe f;
        f.enemy = e.get();
        f.shadow = e->enemyShadow->position();
        f.boss = isBossType(e->enemyType);
        f.down = e->isFallDown || e->enemyLife <= 0;
        f.striking = hitsByContact(e->enemyState) && !e->isBeHit && !f.down;
        found.push_back(f);
    }

    float best = std::numeric_limits<float>::max();
    for (const Foe& f : foes) {
        const float adx = std::abs(f.shadow.x - heroShadow.x), ady = std::abs(f.shadow.y - heroShadow.y);
        nearest = std::min(nearest, adx + ady);
        if (f.boss && adx < 650) bossNear = true;
        if (f.down) continue;
        const float score = adx + 2 * ady;
        if (score < best) {
            best = score;
            target = &f;
        }
    }
}

bool BattlePilot::Snapshot::inHeroReach(const Foe& f) const {
    const float dx = f.shadow.x - heroShadow.x, dy = f.shadow.y - heroShadow.y;
    return (dx > 0) == (facing > 0) && std::abs(battle.roleSprite_X - f.shadow.x) <= kReachX &&
           std::abs(dy) <= kReachY && !f.boss;
}

bool BattlePilot::Snapshot::strikeCanLand() const {
    for (const Foe& f : foes) {
        if (!f.striking) continue;
        const float dx = f.shadow.x - heroShadow.x, dy = f.shadow.y - heroShadow.y;
        const float reachX = f.boss ? kDangerX + 80 : kDangerX;
        if (std::abs(dx) > reachX || std::abs(dy) > (f.boss ? kDangerY + 40 : kDangerY)) continue;
        // The guard counts as attacking too, but its blow interrupts nobody.
        const bool interruptible = inHeroReach(f) && role.isAttacking && role.isMoveState != HeroState::Guard;
        if (!interruptible) return true;
    }
    return false;
}

bool BattlePilot::Snapshot::threatWithin(int frames) const {
    for (const Foe& f : foes) {
        if (f.down || f.enemy->isBeHit) continue;
        const float dx = f.shadow.x - heroShadow.x, dy = f.shadow.y - heroShadow.y;
        // Gunners fire a shot along their row at the end of a strike, aimed where they face.
        const bool gunner = shootsAlongItsRow(f.enemy->enemyType);
        const bool aimed = (dx > 0) == f.enemy->isFlipX;
        if (gunner && f.striking && aimed && std::abs(dx) < 0.35f * W && std::abs(dy) <= kDangerY)
            return true;
        if (std::abs(dx) > kDangerX || std::abs(dy) > kDangerY) continue;
        if (inHeroReach(f)) continue;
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
}

int BattlePilot::Snapshot::foesInLine() const {
    int inLine = 0;
    for (const Foe& f : foes)
        if (!f.down && ((f.shadow.x - heroShadow.x) > 0) == (facing > 0) &&
            std::abs(f.shadow.x - hero.x) < 900)
            ++inLine;
    return inLine;
}

const Coin* BattlePilot::Snapshot::coinToCollect() const {
    const Coin* coin = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& c : battle.coinNewGameList) {
        if (!c->isCanAdd || !c->coinSprite) continue;
        const eng::Vec2 p = c->coinSprite->position();
        const float h = c->coinSprite->contentSize().height;
        // The pick-up box reaches from 40 below the lowest shadow to 40 above the highest.
        if (p.x < 0 || p.x > W || p.y - h / 2 > topShadowY + 40 || p.y + h / 2 < -40) continue;
        const float d = std::abs(p.x - hero.x) + std::abs(p.y - heroShadow.y);
        if (d < best) {
            best = d;
            coin = c.get();
        }
    }
    return coin;
}

BattlePilot::Aim::Aim(const Snapshot& s) : foe(*s.target) {
    dx = foe.shadow.x - s.heroShadow.x;
    side = dx >= 0 ? 1.0f : -1.0f;
    rowDy = foe.shadow.y - s.heroShadow.y;
    // An enemy standing on the hero's own spot is in reach whichever way it faces.
    facing = side == s.facing || std::abs(dx) < 30;
    boxDx = foe.shadow.x - static_cast<float>(s.battle.roleSprite_X);
}

void BattlePilot::think() {
    liftTappedFingers();
    const BattleState* live = runningBattle() ? liveBattle() : nullptr;
    if (!live || live->life_NewRole < 1 || live->hasKillEnemyNumber >= live->needKillEnemyNumber) {
        releaseAll();
        return;
    }
    if (!live->roleGameFighter->roleFighterSkeletonNode) return;
    const Snapshot s(*live, m_foes);

    const bool danger = s.strikeCanLand() || (!s.busy && s.threatWithin(6));
    const bool dodging = watchForTheBomb(s);
    if (guard(s, danger)) return;
    hold(Control::Guard, false);
    if (charge(s)) return;
    hold(Control::Charge, false);
    if (dodging && stepOutFromUnderTheBomb(s)) return;
    if (!dodging && collectCoin(s)) return;
    if (!s.target) {
        waitForFoes(s);
        return;
    }
    fight(s, Aim(s), dodging);
}

void BattlePilot::liftTappedFingers() {
    for (std::size_t i = 0; i < std::size(m_tapped); ++i)
        if (m_tapped[i]) {
            m_controls.release(static_cast<eng::ControlId>(i));
            m_tapped[i] = false;
        }
}

bool BattlePilot::watchForTheBomb(const Snapshot& s) {
    // The first boss's bomb lands where the hero stands when its second special ends, and its
    // blast reaches only the upper part of the street: step down out of it and stay there.
    for (const Foe& f : s.foes)
        if (f.enemy->enemyType == 61 && f.enemy->enemyState == EnemyState::Special2) m_dodgeFrames = 75;
    const bool dodging = m_dodgeFrames > 0;
    if (dodging) --m_dodgeFrames;
    return dodging;
}

bool BattlePilot::guard(const Snapshot& s, bool danger) {
    const bool guarding = s.role.isMoveState == HeroState::Guard;
    if (!(danger || (guarding && m_guardFrames > 0))) return false;
    if (danger) m_guardFrames = 6; // hold a little past the strike
    --m_guardFrames;
    steer(0, 0);
    hold(Control::Charge, false);
    // Never while hurt: a guard raised in the middle of a hurt reaction cuts it short.
    if ((!s.role.isAttacking && !s.role.isBeHited) || guarding) hold(Control::Guard, true);
    m_intent = Intent::Guard;
    return true;
}

bool BattlePilot::charge(const Snapshot& s) {
    // While nothing is close and the energy is low.
    const bool charging = s.role.isChongNeng;
    const bool calm = !s.bossNear && s.nearest > (charging ? 260.0f : 380.0f);
    const int energy = s.battle.enegy_NewRole;
    if (!(calm && energy < 200 && (charging || energy < 150) && !s.busy)) return false;
    steer(0, 0);
    hold(Control::Charge, true);
    m_intent = Intent::Charge;
    return true;
}

bool BattlePilot::stepOutFromUnderTheBomb(const Snapshot& s) {
    if (s.busy || s.hero.y <= kBelowBombY) return false;
    const float away = s.target && s.target->shadow.x < s.heroShadow.x ? 1.0f : -1.0f;
    steer(-away * 20, kBelowBombY - 10 - s.hero.y);
    m_intent = Intent::Walk;
    return true;
}

bool BattlePilot::collectCoin(const Snapshot& s) {
    // Only when no enemy is near enough to matter.
    if (!((s.nearest > 300 || !s.target) && !s.bossNear && !s.busy)) return false;
    const Coin* coin = s.coinToCollect();
    if (!coin) return false;
    const eng::Vec2 p = coin->coinSprite->position();
    const float toX = p.x - s.hero.x;
    const float toY = std::clamp(p.y, 0.0f, s.topShadowY) - s.heroShadow.y;
    steer(std::abs(toX) < 30 ? 0 : toX, std::abs(toY) < 12 ? 0 : toY);
    m_intent = Intent::Collect;
    return true;
}

void BattlePilot::waitForFoes(const Snapshot& s) {
    // Between waves, or every enemy is down: wait in the middle of the street.
    const Foe* any = s.foes.empty() ? nullptr : &s.foes.front();
    if (any && !s.busy)
        steer(any->shadow.x - s.heroShadow.x, 0);
    else
        steer(0, 0);
    m_intent = Intent::Idle;
}

void BattlePilot::fight(const Snapshot& s, const Aim& aim, bool dodging) {
    if (s.busy) {
        steer(0, 0);
        m_intent = Intent::Attack;
        return;
    }
    if (guardBeforeActing(s, aim) || useSkill(s, aim)) return;
    // In reach and facing it: the chain.
    if (aim.facing && std::abs(aim.boxDx) <= kReachX - 25 && std::abs(aim.rowDy) <= kReachY - 20) {
        standAndTap(Control::Attack, Intent::Attack);
        return;
    }
    approach(s, aim, dodging);
}

bool BattlePilot::guardBeforeActing(const Snapshot& s, const Aim& aim) {
    // Too late to start a move that would still be running when a blow lands: guard for it.
    const bool wouldAct = aim.facing && std::abs(aim.boxDx) < skillReach(s.role.roleTypeIndex) &&
                          std::abs(aim.rowDy) < kSkillRowDy;
    if (!wouldAct || !s.threatWithin(18)) return false;
    steer(0, 0);
    hold(Control::Guard, true);
    m_guardFrames = 3;
    m_intent = Intent::Guard;
    return true;
}

bool BattlePilot::useSkill(const Snapshot& s, const Aim& aim) {
    // Skills before the chain: they hit hardest for their energy.
    if (!aim.facing || std::abs(aim.rowDy) >= kSkillRowDy) return false;
    const BattleState& battle = s.battle;
    if (battle.enegy_NewRole >= 50 && std::abs(aim.boxDx) < skillReach(s.role.roleTypeIndex) &&
        battle.btn_new_atk_skill_3 && battle.btn_new_atk_skill_3->isEnabled()) {
        standAndTap(Control::Skill3, Intent::Skill);
        return true;
    }
    if (battle.enegy_NewRole >= 150 && (s.foesInLine() >= 3 || aim.foe.boss) && battle.btn_new_skill_qigong &&
        battle.btn_new_skill_qigong->isEnabled()) {
        standAndTap(Control::Skill1, Intent::Skill);
        return true;
    }
    return false;
}

void BattlePilot::approach(const Snapshot& s, const Aim& aim, bool dodging) {
    // Walk to the spot where the attack box covers the target, facing it.
    // The street ends at the screen's edges: the spot may lie beyond them.
    const float goalX = std::clamp(aim.foe.shadow.x - aim.side * kHeroAttackAhead, 0.0f, s.W);
    float moveX = goalX - s.heroShadow.x;
    // Close enough but facing away: a step towards it turns the hero.
    if (!aim.facing && (std::abs(moveX) <= 8 || std::abs(aim.dx) < kHeroAttackAhead + kReachX))
        moveX = aim.side * 20;
    // At the spot and still out of reach: the spot lay beyond the street's edge, so the target
    // stands between the hero and the edge. Turning to it brings the attack point back over it.
    if (std::abs(moveX) <= 8 && std::abs(aim.boxDx) > kReachX - 25) moveX = aim.side * 20;
    float moveY = aim.rowDy;
    if (dodging) moveY = std::min(moveY, kBelowBombY - 4 - s.hero.y);
    steer(moveX, moveY);
    m_intent = Intent::Walk;
}
