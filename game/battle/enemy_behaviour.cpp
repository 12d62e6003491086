// Every enemy decision and every hit on the hero: the enemies only animate themselves.
#include <algorithm>
#include <cmath>
#include <memory>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/random.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "battle/ProgressView.h"
#include "battle/enemy_rules.h"
#include "battle/hit_boxes.h"
#include "battle/state.h"
#include "fighters/EnemyFighter.h"
#include "fighters/EnemySkill.h"
#include "fighters/RoleFighterObject.h"
#include "profile/DateSave.h"
#include "profile/GameOptions.h"

namespace {

// The node whose position and scale stand for the hero throughout this code. It does not test for
// a missing fighter, so it may be called only while the battle has one.
eng::Node* heroNode() {
    return bs.roleGameFighter->roleFighterSkeletonNode;
}

void playEffect(const char* file) {
    if (DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// How a shot is placed relative to its enemy.
struct ShotPlacement {
    // Added to the record's own offset before mirroring, so a positive value moves the shot
    // further the way the enemy faces.
    float extraX = 0;
    // Picks which way the picture is turned: by default it is flipped when the enemy is not, with
    // true it is flipped when the enemy is.
    bool mirrorWhenLeft = false;
    // Puts the shot on the enemy's body itself; the record's offsets and extraX are then left out.
    bool atEnemy = false;
    int z = 1631;
};

// Makes a shot that stands where it is placed, as it gets no speed. The place is kept in world x,
// so it stays put in the street while the view scrolls. Example: a flipped enemy drawn at 600 with
// a scroll of 300 stands at 900; with offsetX 100 and extraX 150 the shot goes to 900 - 250 = 650.
void fireShot(NewGamePage& page, EnemyFighter& e, const EnemySkillPics& record, int frames, int kind,
              float scale, ShotPlacement how = {}) {
    const eng::Sprite& body = *e.enemySprite;
    float x = body.positionX() + bs.offSet_NewGame_X, y = body.positionY();
    if (!how.atEnemy) {
        const float ox = record.offsetX + how.extraX;
        x += e.isFlipX ? -ox : ox;
        y += record.offsetY;
    }
    auto shot = std::make_shared<EnemySkill>();
    shot->init();
    shot->initEnemyAnimationSkill(x, y, record.plist, record.png, record.prefix, 1, frames, kind, false, 0, 0,
                                  scale, e.attackDamage, record.delay);
    if (shot->skillSprite) shot->skillSprite->setFlipX(how.mirrorWhenLeft ? e.isFlipX : !e.isFlipX);
    page.addChild(shot, how.z);
    // The page draws the shot, but updateEnemySkills walks this list: without the entry the shot
    // would neither hit nor be removed.
    bs.enemyNewSkillList.push_back(shot);
}

void melee(EnemyFighter& e, float adx) {
    if (adx > e.attackRange) return;
    e.EnemyFighterAttack1();
    e.addAttack1Effect();
}

// Both ends belong to the band unless lowOpen leaves out the lower one. That lets two bands meet
// without overlap: with 150 to 350 and an open 350 to 550, a distance of exactly 350 falls in the
// first alone.
bool inBand(float adx, float low, float high, bool lowOpen = false) {
    return (lowOpen ? adx > low : adx >= low) && adx <= high;
}

} // namespace

// The state test keeps an enemy that is already running from having its run started again at each
// decision.
bool startsApproach(float adx, float attackRange, int state) {
    return adx > attackRange && state != EnemyState::Running;
}

// Type 3 is left out because it attacks from approachRule, while running, at a distance of its
// own.
bool attacksOnDecision(int type) {
    return type != 3 && ((type >= 1 && type <= 10) || isBossType(type));
}

// Up to type 59 the coins grow with the type: type 5 gives 10. Above that they go round in steps
// of ten between 50 and 100: type 61 gives 610 % 60 + 50 = 60, type 65 gives 100, and type 66 is
// back at 50.
int coinsOf(int type) {
    return type <= 59 ? 2 * type : (10 * type) % 60 + 50;
}

namespace {

// clang-format off
constexpr EnemyShotRule kShotRules[] = {
    // kind, damage, goesThrough, hurtsOnce, sparksOnGuard
    {1,  80,  false, false, false}, // the ordinary shot, first
    {61, 80,  true,  true,  false}, // the first boss's bomb
    {63, 35,  true,  false, false}, // lightning
    {64, 105, true,  false, false}, // lightning
    {68, 95,  true,  false, true},  // blast
};
// clang-format on

// One row a kind, ordinary first. Hurting once and sparking on the guard only mean something
// for a shot that goes through.
constexpr bool shotRulesHold() {
    // enemyShotRule falls back to the first row for a kind it does not find, so that row has to be
    // the ordinary shot.
    if (kShotRules[0].goesThrough) return false;
    for (std::size_t i = 0; i < std::size(kShotRules); ++i) {
        const EnemyShotRule& r = kShotRules[i];
        // Strictly rising kinds also rule out two rows for one kind, of which the lookup would
        // only ever find the first.
        if (i > 0 && r.kind <= kShotRules[i - 1].kind) return false;
        if ((r.hurtsOnce || r.sparksOnGuard) && !r.goesThrough) return false;
    }
    return true;
}
// A row that breaks these rules stops the build instead of showing up in a battle.
static_assert(shotRulesHold());

} // namespace

// A kind without a row counts as the ordinary shot: 62, for example, would do 80 and vanish on
// touch. The reference points into a constant table and stays valid.
const EnemyShotRule& enemyShotRule(int kind) {
    for (const EnemyShotRule& r : kShotRules)
        if (r.kind == kind) return r;
    return kShotRules[0];
}

bool isBossShot(int kind) {
    return enemyShotRule(kind).goesThrough;
}

// These types share the moving shot in addEnemySpecialMoveEffectByTime_1, which flies level from
// the enemy's attack offset.
bool shootsAlongItsRow(int type) {
    return type == 3 || type == 4 || type == 8;
}

// Relies on the order of the hero states: whatever is numbered up to Running can be hit. A new
// state put in before Running becomes open to hits, one after it does not. Guard is handled by the
// callers before they ask this.
bool heroOpenToHits(int heroState, bool skillLock) {
    return heroState <= HeroState::Running && !skillLock;
}

bool inSpecialAttack(int enemyState) {
    return enemyState == EnemyState::Special1 || enemyState == EnemyState::Special2;
}

bool hitsByContact(int enemyState) {
    return enemyState == EnemyState::Attack1 || enemyState == EnemyState::Attack2 ||
           inSpecialAttack(enemyState);
}

// Half the damage is taken off, then up to a fifth more by the roll r. With damage 100, r = 0
// gives 50, r = 0.5 gives 40, and r near 1 comes close to 30. The cast drops the fraction.
int enemyHitOnHero(float damage, double r) {
    return static_cast<int>(damage - 0.5 * damage - 0.2 * damage * r);
}

// An invisible sprite serves as a timer: how long its move lasts is the delay, and where it moves
// to does not matter. Being a child of the page, it goes when the page goes.
void NewGamePage::delayedEnemyEffect(EnemyFighter& enemy, float seconds) {
    auto delay = eng::Sprite::create("emptySprite.png");
    delay->setVisible(false);
    addChild(delay);
    // Only the effect needs the enemy: the timer is removed even when the enemy went first.
    auto fire = [who = eng::NodeRef<EnemyFighter>(&enemy)](NewGamePage* page, eng::Node* n) {
        // The locked pointer keeps the enemy alive until the effect has been placed.
        if (auto keep = who.lock()) page->addEnemySpecialMoveEffectByTime_1(n, keep.get());
        n->removeFromParent();
    };
    delay->runAction(eng::Sequence::create(eng::MoveTo::create(seconds, enemy.enemySprite->position()),
                                           eng::CallFuncN::create(eng::whileAlive(this, fire))));
}

namespace {

// Enemies walk in from beyond the street's ends; once one is on it, knock-backs, lunges and
// approaches stop at its ends, where the hero (who never leaves the street) can still reach it.
float stageX(const EnemyFighter& e) {
    // A falling enemy is moved through its fallMoveNode, so its place in the street is read there,
    // and from enemyWorldX otherwise.
    return e.isFallDown && e.fallMoveNode ? e.fallMoveNode->positionX() : e.enemyWorldX;
}

// The mark is set once and not taken back here. With a street 2000 wide, an enemy counts as on it
// from -1 to 2001.
void noteEntry(EnemyFighter& e, float stageWidth) {
    if (e.hasEnteredStage || stageWidth <= 0) return;
    // Walking in on a hero who stands at the very end, it only ever comes closer to the edge.
    constexpr float kAtTheEdge = 1;
    const float x = stageX(e);
    e.hasEnteredStage = x >= -kAtTheEdge && x <= stageWidth + kAtTheEdge;
}

// Entry is noted first, so an enemy still walking in is left alone. On a street 2000 wide, one
// that has entered and is thrown to 2080 is put back to 2000; one that has not yet entered may
// stand at 2080.
void keepOnStage(EnemyFighter& e, float stageWidth) {
    noteEntry(e, stageWidth);
    if (!e.hasEnteredStage) return;
    const float x = stageX(e);
    const float onStage = std::clamp(x, 0.0f, stageWidth);
    if (onStage == x) return;
    if (e.isFallDown && e.fallMoveNode)
        e.fallMoveNode->setPositionX(onStage);
    else
        e.enemyWorldX = onStage;
}

} // namespace

// What a running enemy does at its distance from the hero. updateAllEnemy calls it on each frame
// of the run, not just on decision frames, and only once the enemy is on the street. adx is the
// distance drawn before this frame's step, and each band is tested against that same value.
void NewGamePage::approachRule(EnemyFighter& e, float adx) {
    const float W = bs.newGamePageVisibleSize.width;
    switch (e.enemyType) {
    case 3:
        // On a screen 1000 wide this is 300. The muzzle picture appears at once, while the shot
        // itself follows 0.12 seconds later through delayedEnemyEffect.
        if (adx < 0.3f * W) {
            e.EnemyFighterAttack1();
            delayedEnemyEffect(e, 0.12f);
            const float ox = e.isFlipX ? -e.attack1Skill.offsetX : e.attack1Skill.offsetX;
            setNewHitAnimation(e.enemySprite->positionX() + ox,
                               e.enemySprite->positionY() + e.attack1Skill.offsetY, "mon3/meffect_3_1.plist",
                               "mon3/meffect_3_1.png", "meffect3_01", 26, false, e.isFlipX, 0.5f, 0.03f);
        }
        break;
    case 61:
        if (inBand(adx, 300, 500)) {
            e.EnemyFighterspecialEnemyAttack2();
            // The bomb falls 1.5 seconds after the warning. Its place is worked out when the timer
            // fires, so it lands where the hero is then, not where he was when the warning began.
            delayedEnemyEffect(e, 1.5f);
            e.addspecialEnemyAttack2Effect();
            playEffect("sound/Boss_Skill_Warning.mp3");
        }
        melee(e, adx);
        break;
    case 62:
        if (inBand(adx, 300, 500)) {
            e.EnemyFighterspecialEnemyAttack1();
            e.addspecialEnemyAttack1Effect(1);
            // For this type the delayed effect is just a sound, so the two timers play it twice.
            // The harm comes from the lunge and the contact test in updateAllEnemy.
            delayedEnemyEffect(e, 0.5f);
            delayedEnemyEffect(e, 1.5f);
        }
        melee(e, adx);
        break;
    case 63:
    case 64: {
        // 63 tries its far band first, 64 its near band.
        const bool far63 = e.enemyType == 63;
        for (int pass = 0; pass < 2; ++pass) {
            // Far is taken in the first pass for 63 and in the second for 64. The order matters
            // only at a distance of exactly 500, where both bands match. At 600, type 64 finds
            // nothing in its first pass and uses the far band in its second.
            const bool far = (pass == 0) == far63;
            if (!inBand(adx, far ? 500.0f : 300.0f, far ? 700.0f : 500.0f)) continue;
            if (far)
                e.EnemyFighterspecialEnemyAttack1();
            else
                e.EnemyFighterspecialEnemyAttack2();
            playEffect("sound/yiner_shandian.mp3");
            // The enemy's type is passed as the shot's kind, so damage comes from the row for 63
            // or 64, whichever band it was fired from.
            fireShot(*this, e, far ? e.special1Skill : e.special2Skill, 8, e.enemyType, 3);
        }
        break;
    }
    case 65:
    case 66:
        if (inBand(adx, 350, 550, true)) {
            e.EnemyFighterspecialEnemyAttack2();
            e.addspecialEnemyAttack2Effect();
        }
        if (inBand(adx, e.enemyType == 65 ? 150.0f : 200.0f, 350)) {
            e.EnemyFighterspecialEnemyAttack1();
            e.addspecialEnemyAttack1Effect(1);
            if (e.enemyType == 65) playEffect("sound/Boss_Skill_Warning.mp3");
        }
        melee(e, adx);
        break;
    case 67:
        if (inBand(adx, 350, 500, true)) {
            e.EnemyFighterspecialEnemyAttack1();
            playEffect("sound/yiner_shandian.mp3");
            // Fired as kind 63, so this shot follows the lightning row: it goes through the hero,
            // with 35 as its damage before the roll.
            fireShot(*this, e, e.special1Skill, 32, 63, 3);
        }
        melee(e, adx);
        break;
    case 68:
        melee(e, adx);
        if (inBand(adx, 350, 550, true)) {
            e.EnemyFighterspecialEnemyAttack2();
            fireShot(*this, e, e.special2Skill, 64, 68, 2, {150, false, false, 1631});
        }
        if (inBand(adx, 150, 350)) {
            e.EnemyFighterspecialEnemyAttack1();
            fireShot(*this, e, e.special1Skill, 18, 68, 3, {100, true, false, 1631});
            playEffect("sound/Boss_Skill_Warning.mp3");
        }
        break;
    case 69:
        melee(e, adx);
        if (inBand(adx, 350, 550, true)) {
            e.EnemyFighterspecialEnemyAttack1();
            e.addspecialEnemyAttack1Effect(1);
            playEffect("sound/Boss_Skill_Warning.mp3");
        }
        if (inBand(adx, 150, 350)) {
            e.EnemyFighterspecialEnemyAttack2();
            // Set on the enemy's own body without offsets, and at z 2 instead of 1631. Its kind is
            // 68, so it follows the blast row.
            fireShot(*this, e, e.special2Skill, 22, 68, 3, {0, false, true, 2});
            playEffect("sound/Boss_Skill_Warning.mp3");
        }
        break;
    default:
        if ((e.enemyType >= 1 && e.enemyType <= 10)) melee(e, adx);
        break;
    }
}

// Runs one frame for each enemy in a fixed order: facing, decision, contact hits, movement, the
// street's ends, then drawing or removal. The hit tests therefore use the place drawn at the end
// of the frame before.
void NewGamePage::updateAllEnemy() {
    const float H = bs.newGamePageVisibleSize.height;
    const float stageWidth = backgroundWidth(*this);
    eng::Node* hero = heroNode();
    const float heroX = hero->positionX(), heroY = hero->positionY();

    const auto& list = bs.enemyNewGamePageList;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A crowd's enemies and bodies lie all over the heap: fetch the ones a few steps ahead
        // while this one runs (the enemy first, its body once the enemy has arrived).
        if (i + 4 < list.size()) __builtin_prefetch(list[i + 4].get());
        if (i + 2 < list.size()) __builtin_prefetch(list[i + 2]->enemySprite);
        // Removal below takes the enemy off both the page and the list. This copy keeps it, and
        // the references e and body, valid to the end of the round.
        std::shared_ptr<EnemyFighter> keep = bs.enemyNewGamePageList[i];
        EnemyFighter& e = *keep;
        eng::Sprite& body = *e.enemySprite;
        e.aiFrameCount += 1;
        noteEntry(e, stageWidth);

        // An enemy that is falling, being hit or out of life keeps the way it faced; turning it
        // then would flip it in the middle of that animation.
        if (!e.isFallDown && !e.isBeHit && e.enemyLife > 0) {
            e.isFlipX = !(body.positionX() < heroX);
            body.setFlipX(e.isFlipX);
        }

        const float dx = body.positionX() - heroX, adx = std::abs(dx);
        // Decisions come once every kEnemyDecisionFrames of the enemy's own count, while hits and
        // movement below run on each frame.
        if (e.aiFrameCount % kEnemyDecisionFrames == 0) {
            // One still beyond the street's end walks onto it first, though the hero be in range:
            // from out there it would strike the air for ever.
            const bool walksIn = !e.hasEnteredStage && e.enemyState != EnemyState::Running;
            if (walksIn || startsApproach(adx, e.attackRange, e.enemyState)) {
                e.EnemyRun(body.positionX() < heroX ? 1 : 0);
            } else if (attacksOnDecision(e.enemyType) && adx <= e.attackRange) {
                e.EnemyFighterAttack1();
                e.addAttack1Effect();
            }
        }

        const BoxSize boss = bossContactBox(e.enemyType);
        // A width of 0 means the type has no box of its own for special attacks. A boss in a
        // special attack passes this test and the ordinary one below, each with its own box and
        // hit frames.
        if (inSpecialAttack(e.enemyState) && boss.w > 0) {
            if (isRectCollision(heroShadowBox(boss), enemyShadowBox(e, boss)) &&
                showsHitFrame(e, kSpecialHitFrames))
                doSometingWithHitHero(e.attackDamage);
        }
        if (hitsByContact(e.enemyState)) {
            if (isRectCollision(heroShadowBox(kHeroMeleeBox), enemyShadowBox(e, kEnemyShadowBox)) &&
                showsHitFrame(e, kContactHitFrames))
                doSometingWithHitHero(e.attackDamage);
        }

        const float dy = body.positionY() - heroY;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Moves the enemy by speed along the line to the hero. The vertical part works out as dy -
        // 80, so it aims at a point 80 above the hero's node. With dx 300, dy 400 and speed 15, d
        // is 500: x changes by 9 and y by 15 * 320 / 500 = 9.6.
        auto stepTowardsHero = [&](float speed) {
            if (d <= 0) return; // standing on the hero: no direction to go
            e.enemyWorldX -= speed * dx / d;
            e.enemyWorldY -= speed * (body.positionY() - 160 - heroY + 80) / d;
        };
        // During these special attacks the enemy itself moves at the hero, 15 a frame. Type 66
        // does so in both of its specials, the other types in one.
        const bool lunge5 = e.enemyState == EnemyState::Special1 &&
                            (e.enemyType == 62 || e.enemyType == 66 || e.enemyType == 69);
        const bool lunge6 = e.enemyState == EnemyState::Special2 && (e.enemyType == 65 || e.enemyType == 66);
        if (lunge5 || lunge6) stepTowardsHero(15);
        if (e.enemyState == EnemyState::Running && !e.isRemove) {
            stepTowardsHero(kEnemyRunSpeed);
            if (e.hasEnteredStage) approachRule(e, adx);
        }

        // Has to come after all movement and before drawing, or an enemy pushed past the end would
        // be seen there for a frame.
        keepOnStage(e, stageWidth);

        const float shadowDrop = isBossType(e.enemyType) ? 160.0f : 150.0f;
        if (!e.isRemove) {
            if (!e.isFallDown) {
                body.setPosition(e.enemyWorldX - bs.offSet_NewGame_X, e.enemyWorldY);
                e.enemyShadow->setPosition(body.positionX(), body.positionY() - shadowDrop);
                // Only the drawn height is held at 160; enemyWorldY keeps its value.
                if (body.positionY() < 160) body.setPositionY(160);
                // The lower an enemy stands, the further in front it is drawn: with H at 640, y
                // 200 gives 440 and y 300 gives 340.
                e.setLocalZOrder(static_cast<int>(H - body.positionY()));
            } else {
                // During a fall only x is taken over here; the body's height and its z order are
                // left as they are.
                body.setPositionX(e.fallMoveNode->positionX() - bs.offSet_NewGame_X);
                e.enemyShadow->setPosition(body.positionX(), body.positionY() - shadowDrop);
            }
        } else {
            // The coins are placed from the body's position, so this comes before the enemy is
            // taken off the page.
            dropCoins(body.positionX(), body.positionY(), coinsOf(e.enemyType));
            e.removeFromParent();
            bs.enemyNewGamePageList.erase(bs.enemyNewGamePageList.begin() + static_cast<std::ptrdiff_t>(i));
            bs.hasKillEnemyNumber += 1;
            if (bs.hasKillEnemyNumber == bs.needKillEnemyNumber) battleWon();
        }
    }
}

// Runs when a delay from delayedEnemyEffect is over. It reads the enemy's place and facing at that
// moment, so a shot leaves from where the enemy is now. Types without a branch do nothing.
void NewGamePage::addEnemySpecialMoveEffectByTime_1(eng::Node* node, EnemyFighter* enemy) {
    (void)node;
    const float W = bs.newGamePageVisibleSize.width;
    EnemyFighter& e = *enemy;
    const eng::Sprite& body = *e.enemySprite;
    const int type = e.enemyType;
    if (shootsAlongItsRow(type)) {
        playEffect(type == 8 ? "sound/enemy_fire.mp3" : "sound/role1/role1_special_3_1.mp3");
        const EnemySkillPics& rec = e.attack1Skill;
        const float x = body.positionX() + (e.isFlipX ? -rec.offsetX : rec.offsetX) + bs.offSet_NewGame_X;
        // World distance per step, 1.5 % of the screen width: 15 on a screen 1000 wide. The sign
        // sends the shot the way the enemy faces.
        const float speed = 0.015f * W * (e.isFlipX ? -1.0f : 1.0f);
        auto shot = std::make_shared<EnemySkill>();
        shot->init();
        shot->initEnemyAnimationSkill(x, body.positionY() + rec.offsetY, rec.plist, rec.png, rec.prefix,
                                      rec.first, rec.last, 1, true, speed, 0, e.attack1SkillScale,
                                      e.attackDamage, rec.delay);
        if (shot->skillSprite) shot->skillSprite->setFlipX(e.isFlipX);
        addChild(shot, 31);
        bs.enemyNewSkillList.push_back(shot);
    } else if (type == 61) {
        const EnemySkillPics& rec = e.special2Skill;
        auto bomb = std::make_shared<EnemySkill>();
        bomb->init();
        // The hero's position is on the screen, so the scroll is added to get the world x that
        // shots are kept in.
        bomb->initEnemyAnimationSkill(static_cast<float>(bs.roleSprite_X) + bs.offSet_NewGame_X,
                                      static_cast<float>(bs.roleSprite_Y + 200), rec.plist, rec.png,
                                      rec.prefix, 7, 20, 61, false, 0, 0, 2, e.attackDamage, rec.delay);
        if (bomb->skillSprite) bomb->skillSprite->setFlipX(true);
        addChild(bomb, 1631);
        bs.enemyNewSkillList.push_back(bomb);
        playEffect("sound/paodan_bom.mp3");
    } else if (type == 62) {
        eng::audio().playEffect("sound/tufu_1.mp3", false, 1.0f, 0.0f, 1.0f);
    }
}

// The assist is applied first, so the log, the number over the hero, the life and the bar all use
// the same figure. Falling and defeat are left to the callers, which test the life afterwards.
void NewGamePage::hurtHeroBy(int damage) {
    damage = gameOptions::heroDamageAfterAssist(damage);
    const float H = bs.newGamePageVisibleSize.height;
    eng::Node* hero = heroNode();
    eng::logLine("battle", "enemyHitDam = %d", damage);
    setNewHitNumber(damage, false, hero->positionX(), hero->positionY() + 0.1f * H);
    bs.life_NewRole -= damage;
    bs.redNewBlood_pProgressView->setCurrentProgress(static_cast<float>(bs.life_NewRole));
}

void NewGamePage::updateEnemySkills() {
    RoleFighterObject& role = *bs.roleGameFighter;
    eng::Node* hero = heroNode();
    for (std::size_t i = 0; i < bs.enemyNewSkillList.size(); ++i) {
        std::shared_ptr<EnemySkill> keep = bs.enemyNewSkillList[i];
        EnemySkill& s = *keep;
        // The shot moves in world x first and is then placed on the screen, so the hit test sees
        // this frame's position.
        s.skillWorldX += s.skillSpeedX;
        eng::Sprite* p = s.skillSprite;
        if (p) {
            p->setPositionX(s.skillWorldX - bs.offSet_NewGame_X);
            const int kind = s.skillKind;
            const EnemyShotRule& rule = enemyShotRule(kind);
            const EnemyShotTest test = enemyShotTest(kind, *p);
            const bool touches = isRectCollision(test.hero, test.shot);
            // On guard the hero loses no life to shots. An ordinary shot is used up with a spark;
            // one that goes through flies on, and kind 68 sparks on each frame it touches. The two
            // tests cannot both hold, as shotRulesHold allows sparksOnGuard only for shots that go
            // through.
            if (role.isMoveState == HeroState::Guard) {
                if (touches && !rule.goesThrough) {
                    s.isRemove = true;
                    addHitSpark(hero->positionX(), hero->positionY(), false, 1);
                }
                if (touches && rule.sparksOnGuard)
                    addHitSpark(hero->positionX(), hero->positionY(), false, 1);
            } else if (heroOpenToHits(role.isMoveState, role.isSkillLock)) {
                // Rolled for each shot while the hero is open to hits, whether it touches or not.
                // Moving it inside the test would change the sequence of all later random numbers.
                const double r = eng::random().unit();
                // The bomb, kind 61, hurts once and is then held back by isHitHero. The other
                // shots that go through can hurt again on later frames while the hero is open to
                // hits.
                if (touches && !(rule.hurtsOnce && s.isHitHero)) {
                    if (rule.goesThrough)
                        s.isHitHero = true;
                    else
                        s.isRemove = true;
                    // The damage comes from the kind's row, not from the enemy, less up to 10: for
                    // 80, a roll of 0.55 gives 74.5, cut to 74.
                    hurtHeroBy(static_cast<int>(rule.damage - 10 * r));
                    addHitSpark(hero->positionX(), hero->positionY(), true, 0.5f);
                    if (bs.life_NewRole < 1)
                        role.roleDown();
                    else
                        role.roleBeHited();
                    JudgeGameState();
                }
            }
            // A shot that flew a screen width past either edge can no longer reach the hero; left
            // alone, looping shots that missed would pile up for the rest of the battle.
            const float W = bs.newGamePageVisibleSize.width;
            if (p->positionX() < -W || p->positionX() > 2 * W) s.isRemove = true;
        }
        // Also reached by a shot without a sprite, which is not tested for hits but can still be
        // marked for removal. The copy in keep holds the shot until the round ends.
        if (s.isRemove) {
            s.removeFromParent();
            bs.enemyNewSkillList.erase(bs.enemyNewSkillList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The contact hits of updateAllEnemy end here. Unlike a shot, contact does nothing while isBeHited
// is set, so an attack that touches over several hit frames does not hurt on each of them. On
// guard there is a spark and no loss of life.
void NewGamePage::doSometingWithHitHero(float damage) {
    RoleFighterObject& role = *bs.roleGameFighter;
    if (role.isSkillLock || role.isBeHited) return;
    eng::Node* hero = heroNode();
    const bool left = hero->scaleX() < 0;
    if (role.isMoveState == HeroState::Guard) {
        addHitSpark(hero->positionX(), hero->positionY(), left, 1.5f);
        return;
    }
    if (!heroOpenToHits(role.isMoveState, role.isSkillLock)) return;
    hurtHeroBy(enemyHitOnHero(damage, eng::random().unit()));
    addHitSpark(hero->positionX(), hero->positionY(), left, 1);
    // The hero's fall is started before JudgeGameState, which puts up the defeat panel and stops
    // the battle's step.
    if (bs.life_NewRole < 1) {
        role.roleDown();
        JudgeGameState();
    } else {
        role.roleBeHited();
    }
}
