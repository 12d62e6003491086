#include "fighters/EnemyFighter.h"

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <set>
#include <span>
#include <string>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/log.h>

#include "profile/DateSave.h"

eng::Size enemyVisibleSize;

namespace {

constexpr int kForever = -1;
// The knock-back and get-up arcs take this share of the fall sequence.
constexpr float kArcShare = 0.6f;

// Names built from the type number must outlive every record that points at them.
const char* keepText(const std::string& text) {
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

std::string format(const char* fmt, int number) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, number);
    return text;
}

EnemyActionPics actionPics(const std::string& sheet, const std::string& prefix, int count, float delay) {
    return {keepText(sheet + ".plist"), keepText(sheet + ".png"), keepText(prefix), count, delay};
}

EnemyAttackPics attackPics(const std::string& sheet, const std::string& prefix, int first, int last,
                           float delay) {
    return {keepText(sheet + ".plist"), keepText(sheet + ".png"), keepText(prefix), first, last, delay};
}

EnemySkillPics skillPics(const std::string& sheet, const char* prefix, int first, int last, float delay,
                         float offsetX, float offsetY) {
    return {
        keepText(sheet + ".plist"), keepText(sheet + ".png"), prefix, first, last, delay, offsetX, offsetY};
}

template <std::size_t N> void setHitIndex(int (&target)[N], std::initializer_list<int> frames) {
    std::size_t i = 0;
    for (int frame : frames)
        if (i < N) target[i++] = frame;
}

// "3, 5 … 13" of the boss special tables.
constexpr std::initializer_list<int> kThreeFiveToThirteen = {3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr std::initializer_list<int> kTwoToNine = {2, 3, 4, 5, 6, 7, 8, 9};

struct Stats {
    int type;
    float attackDamage;
    float enemyLife;
    float rangeOfWidth;
};

// clang-format off
constexpr Stats kStats[] = {
    {1, 100, 500, 0.1f},    {2, 115, 660, 0.1f},    {3, 125, 800, 0.1f},     {4, 135, 1380, 0.1f},
    {5, 138, 1580, 0.1f},   {6, 150, 1680, 0.1f},   {7, 150, 1790, 0.1f},    {8, 158, 1880, 0.12f},
    {9, 158, 1980, 0.25f},  {61, 160, 3000, 0.1f},  {62, 300, 3500, 0.1f},   {63, 500, 6000, 0.1f},
    {64, 600, 8000, 0.1f},  {65, 800, 9000, 0.1f},  {66, 800, 10000, 0.1f},  {67, 800, 12000, 0.1f},
    {68, 800, 15000, 0.1f}, {69, 800, 17000, 0.1f},
};
// clang-format on

bool isOrdinary(int type) {
    return type >= 1 && type <= 9;
}

void playEffectSound(const char* file) {
    if (file && DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

const char* attack1Sound(int type) {
    switch (type) {
    case 1:
        return "sound/huangmao/huangmao_putong.mp3";
    case 2:
        return "sound/konglong/konglong_putong.mp3";
    case 3:
        return "sound/qiangshou/lvren_bom.mp3";
    case 4:
    case 5:
        return "sound/pangzi/huangpaongzi_putong.mp3";
    case 6:
        return "sound/monster6/ZH_putong_hit.mp3";
    default:
        return "sound/enemy_attack.mp3";
    }
}

const char* hurtSound(int type) {
    return type % 2 != 0 ? "sound/enemy_hited_2.mp3" : "sound/enemy_hited_1.mp3";
}

// Type 6's own death cry belongs to the knock-back only; in place it dies as an even type.
const char* deathSound(int type, bool knockBack) {
    switch (type) {
    case 1:
        return "sound/huangmao/M_huangmao_die.mp3";
    case 2:
        return "sound/konglong/M_konglong_die.mp3";
    case 4:
    case 5:
        return "sound/pangzi/M_pangzi_die.mp3";
    case 6:
        if (knockBack) return "sound/monster6/B_boshibianshen_die.mp3";
        break;
    default:
        break;
    }
    return type % 2 != 0 ? "sound/enemy_dead_2.mp3" : "sound/enemy_dead_1.mp3";
}

const char* fallSound(int type, float life, bool knockBack) {
    if (life <= 0) return deathSound(type, knockBack);
    if (knockBack && type == 2) return nullptr;
    return hurtSound(type);
}

} // namespace

bool isBossType(int enemyType) {
    return enemyType >= 61 && enemyType <= 69;
}

EnemyFighter::EnemyFighter() = default;
EnemyFighter::~EnemyFighter() = default;

// --- frames

eng::SpriteFramePtr EnemyFighter::enemyFrame(const char* prefix, int index) {
    char twoDigits[160];
    char plain[160];
    std::snprintf(twoDigits, sizeof twoDigits, "%s0%d.png", prefix, index);
    std::snprintf(plain, sizeof plain, "%s%d.png", prefix, index);
    const char* primary = index <= 9 ? twoDigits : plain;
    if (auto frame = eng::frames().findFrame(primary)) return frame;
    if (index <= 9)
        if (auto frame = eng::frames().findFrame(plain)) return frame;
    // Reported so that a gap in the art shows, but the sequence keeps its length.
    eng::frames().frameByName(primary);
    return eng::SpriteFrame::create("emptySprite.png", {0, 0, 2, 2});
}

std::vector<eng::SpriteFramePtr> EnemyFighter::enemyFrames(const char* plist, const char* prefix, int first,
                                                           int last) {
    std::vector<eng::SpriteFramePtr> frames;
    // Records a type does not have are empty: nothing to load.
    if (first > last || !*plist) return frames;
    eng::frames().addSpriteFramesWithFile(plist);
    for (int i = first; i <= last; ++i)
        frames.push_back(enemyFrame(prefix, i));
    return frames;
}

namespace {

void storeHitFrames(eng::SpriteFramePtr (&hitFrames)[16], std::span<const int> hitIndex, int first,
                    const std::vector<eng::SpriteFramePtr>& frames) {
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const int number = first + static_cast<int>(k);
        for (std::size_t p = 0; p < hitIndex.size(); ++p)
            if (hitIndex[p] == number) {
                hitFrames[p] = frames[k];
                break;
            }
    }
}

} // namespace

// --- set-up

void EnemyFighter::InitEnemyFighterFirst(float x, float y, const std::string& plist, const std::string& png,
                                         const std::string& prefix, unsigned firstFrame, unsigned lastFrame,
                                         bool flip, int type, int ignoredCount, float frameDelay) {
    // The sheet names its own texture; png only documents which picture that is.
    (void)png;
    (void)flip;
    (void)ignoredCount;
    enemyVisibleSize = eng::director().visibleSize();
    enemyScreenSize = enemyVisibleSize;
    const float w = enemyScreenSize.width;
    enemyType = type;
    attackDamage = 100;
    attackRange = 0.1f * w;
    for (const Stats& s : kStats)
        if (s.type == type) {
            attackDamage = s.attackDamage;
            enemyLife = s.enemyLife;
            attackRange = s.rangeOfWidth * w;
        }
    eng::logLine("enemy", "enemyType = %d", enemyType);
    initStringOfPicName(type);

    auto sprite = eng::Sprite::create("emptySprite.png");
    enemySprite = sprite.get();
    if (!isEnemyBusy) {
        enemyState = EnemyState::Waiting;
        sprite->setFlipX(isFlipX);
        sprite->stopAllActions();
        enemyWorldX = x;
        enemyWorldY = y;
        sprite->setPosition(x, y);
        addChild(sprite);
    }

    auto carrier = eng::Sprite::create("emptySprite.png");
    carrier->setPosition(x, y);
    fallMoveNode = carrier.get();
    addChild(carrier);

    auto shadow = eng::Sprite::create("shadow.png");
    shadow->setPosition(x + 0.25f * w, y + 120);
    enemyShadow = shadow.get();
    addChild(shadow, -1);

    auto frames =
        enemyFrames(plist.c_str(), prefix.c_str(), static_cast<int>(firstFrame), static_cast<int>(lastFrame));
    playBody(std::move(frames), frameDelay, 1);
}

void EnemyFighter::initStringOfPicName(int type) {
    standAnim = runAnim = beHitAnim = fallDownAnim = getUpAnim = {};
    attack1Anim = special1Anim = special2Anim = {};
    attack1Skill = special1Skill = special2Skill = {};
    for (int& i : attack1HitIndex)
        i = 0;
    for (int& i : special1HitIndex)
        i = 0;
    for (int& i : special2HitIndex)
        i = 0;
    const float w = enemyScreenSize.width;
    const float h = enemyScreenSize.height;

    if (isOrdinary(type)) {
        const int n = type == 7 ? 6 : type;
        const std::string dir = format("mon%d/", n);
        standAnim =
            actionPics(dir + format("mstand_%d", n), format("m%d01", n), 30, type == 1 ? 0.05f : 0.03f);
        runAnim = actionPics(dir + format("mrun_%d", n), format("m%d02", n), 24, 0.03f);
        beHitAnim = actionPics(dir + format("mhit_%d", n), format("m%d05", n), 15, 0.015f);
        fallDownAnim = actionPics(dir + format("mdown_%d", n), format("m%d04", n), 20, 0.03f);
        getUpAnim = actionPics(dir + format("mup_%d", n), format("m%d11", n), 11, 0.03f);
        // The fourth and later types keep type 3's effect sheet but show no effect.
        const EnemySkillPics noEffect =
            skillPics("mon3/meffect_3_2", "meffect3_02", 1, 0, 0.05f, 0.12f * w, -0.08f * h);
        switch (n) {
        case 1:
            attack1Anim = attackPics(dir + "mattack_1", "m106", 1, 19, 0.03f);
            setHitIndex(attack1HitIndex, {7, 8, 9});
            attack1Skill = skillPics("mon1/mons101_attacka", "mons101_attacka_01", 1, 0, 0.05f, 0.06f * w, 0);
            break;
        case 2:
            attack1Anim = attackPics(dir + "mattack_2", "m206", 1, 15, 0.03f);
            setHitIndex(attack1HitIndex, {7, 8, 9});
            attack1Skill = skillPics("mon2/mons102_attacka", "mons201_attacka_01", 1, 0, 0.05f, 0.06f * w, 0);
            break;
        case 3:
            attack1Anim = attackPics(dir + "mattack_3", "m306", 1, 15, 0.03f);
            setHitIndex(attack1HitIndex, {7, 8, 9});
            attack1Skill = noEffect;
            attack1Skill.last = 1;
            break;
        case 4:
        case 5:
            attack1Anim = attackPics(dir + format("mattack_%d", n), format("m%d06", n), 1, 22, 0.03f);
            setHitIndex(attack1HitIndex, {7, 8, 20});
            attack1Skill = noEffect;
            break;
        case 6:
            attack1Anim = attackPics(dir + "mattack_6", "m606", 1, 20, 0.03f);
            setHitIndex(attack1HitIndex, {7, 8, 15});
            attack1Skill = noEffect;
            break;
        case 8:
            attack1Anim = attackPics(dir + "mattack_8", "m806", 1, 17, 0.03f);
            setHitIndex(attack1HitIndex, {7, 8, 11});
            attack1Skill = noEffect;
            break;
        case 9:
            attack1Anim = attackPics(dir + "mskill_9_1", "m907", 1, 25, 0.03f);
            setHitIndex(attack1HitIndex, {13, 18, 19});
            attack1Skill = skillPics("mon9/meffect_9_2", "meffect9_02", 1, 0, 0.03f, 0.12f * w, -0.08f * h);
            break;
        default:
            break;
        }
        return;
    }
    if (!isBossType(type)) return;

    const int k = type - 60;
    const std::string dir = format("%d/", k);
    const int standFrames = type >= 65 && type <= 68 ? 24 : 30;
    standAnim = actionPics(dir + format("bstand_%d", k), format("b%d01", k), standFrames, 0.02f);
    runAnim = actionPics(dir + format("brun_%d", k), format("b%d02", k), 24, 0.02f);
    beHitAnim = actionPics(dir + format("bhit_%d", k), format("b%d05", k), 15, 0.02f);
    fallDownAnim = actionPics(dir + format("bdown_%d", k), format("b%d04", k), 20, 0.02f);
    getUpAnim = actionPics(dir + format("bup_%d", k), format("b%d11", k), 11, 0.02f);
    const std::string attackSheet = dir + format("battack_%d", k);
    const std::string attackPrefix = format("b%d06", k);
    auto attack1 = [&](int last, std::initializer_list<int> hits, const char* effect, const char* prefix,
                       int first, int lastEffect, float ox, float oy) {
        attack1Anim = attackPics(attackSheet, attackPrefix, 1, last, 0.03f);
        setHitIndex(attack1HitIndex, hits);
        attack1Skill = skillPics(dir + effect, prefix, first, lastEffect, 0.03f, ox, oy);
    };
    auto anim = [&](const char* sheet, const char* prefix, int last) {
        return attackPics(dir + sheet, prefix, 1, last, 0.03f);
    };
    auto skill = [&](const char* sheet, const char* prefix, int first, int last, float delay, float ox,
                     float oy) { return skillPics(dir + sheet, prefix, first, last, delay, ox, oy); };

    switch (type) {
    case 61:
        attack1(28, {6, 7, 8, 25, 26, 27}, "beffect_1_3", "beffect1_03", 1, 12, 150, 0);
        special1Anim = anim("bskill_1_1", "b107", 56);
        setHitIndex(special1HitIndex, kTwoToNine);
        special1Skill = skill("beffect_1_1", "beffect1_01", 1, 18, 0.05f, 0, 0);
        special2Anim = special1Anim;
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_1_2", "beffect1_02", 1, 7, 0.05f, 0.08f * w, -0.05f * h);
        break;
    case 62:
        attack1(57, {2, 3, 4}, "beffect_2_1", "beffect2_01", 1, 20, 250, -70);
        special1Anim = anim("bskill_2_1", "b207", 24);
        setHitIndex(special1HitIndex, {8, 9, 11, 12, 16, 18, 21, 22});
        special1Skill = skill("beffect_2_4", "beffect2_04", 1, 9, 0.07f, 0, 0);
        special2Anim = anim("bskill_2_2", "b208", 24);
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_2_5", "beffect2_05", 1, 18, 0.05f, 0.08f * w, -0.05f * h);
        break;
    case 63:
        attack1(16, {2, 3, 4}, "beffect_3_1", "beffect3_01", 1, 8, 60, -80);
        special1Anim = anim("bskill_3_1", "b307", 20);
        setHitIndex(special1HitIndex, kTwoToNine);
        special1Skill = skill("beffect_3_4", "beffect3_04", 1, 18, 0.03f, 300, -60);
        special2Anim = anim("bskill_3_2", "b308", 35);
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_3_5", "beffect3_05", 1, 8, 0.03f, 390, -30);
        break;
    case 64:
        attack1(16, {2, 3, 4}, "beffect_4_1", "beffect4_01", 1, 8, 70, -70);
        special1Anim = anim("bskill_4_1", "b407", 20);
        setHitIndex(special1HitIndex, kTwoToNine);
        special1Skill = skill("beffect_4_4", "beffect4_04", 1, 18, 0.05f, 300, -60);
        special2Anim = anim("bskill_4_2", "b408", 35);
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_4_5", "beffect4_05", 1, 8, 0.03f, 390, -30);
        break;
    case 65:
        attack1(23, {5, 7, 9, 15, 16, 18}, "beffect_5_3", "beffect5_03", 1, 18, 150, -30);
        special1Anim = anim("bskill_5_1", "b507", 40);
        setHitIndex(special1HitIndex, {5, 6, 7, 8, 16, 17, 18, 19, 25, 26, 27, 28, 35, 36, 37, 38});
        special1Skill = skill("beffect_5_1", "beffect5_01", 1, 0, 0.03f, 100, 0);
        special2Anim = anim("bskill_5_2", "b508", 26);
        setHitIndex(special2HitIndex, {3, 5, 6, 7, 8, 9, 11, 13, 15, 17, 19, 21, 22, 23, 25, 26});
        special2Skill = skill("beffect_5_4", "beffect5_04", 1, 0, 0.03f, 120, 0);
        break;
    case 66:
        attack1(25, {2, 3, 4}, "beffect_6_5", "beffect6_05", 1, 16, 50, -30);
        special1Anim = anim("bskill_6_2", "b608", 40);
        setHitIndex(special1HitIndex, {3, 5, 7, 9, 11, 16, 18, 21, 23, 25, 27, 29, 31, 36, 38, 39});
        // "As type 65": the same sheets in folder 5.
        special1Skill = skillPics("5/beffect_5_1", "beffect5_01", 1, 0, 0.03f, 100, 0);
        special2Anim = anim("bskill_6_3", "b609", 8);
        setHitIndex(special2HitIndex, {1, 2, 3, 4, 5, 6, 7, 8});
        special2Skill = skillPics("5/beffect_5_4", "beffect5_04", 1, 0, 0.03f, 120, 0);
        break;
    case 67:
        attack1(38, {5, 9, 16, 19, 26, 32}, "beffect_7_1", "beffect7_01", 1, 24, 170, -50);
        special1Anim = anim("bskill_7_1", "b707", 32);
        setHitIndex(special1HitIndex, kTwoToNine);
        special1Skill = skill("beffect_7_2", "beffect7_02", 1, 32, 0.03f, 300, -50);
        special2Anim = special1Anim;
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_7_3", "beffect7_03", 1, 14, 0.03f, 120, -50);
        break;
    case 68:
        attack1(28, {6, 9, 16, 19, 22, 26}, "beffect_8_1", "beffect8_01", 0, 0, 70, -50);
        special1Anim = anim("bskill_8_1", "b807", 31);
        setHitIndex(special1HitIndex, kTwoToNine);
        special1Skill = skill("beffect_8_1", "beffect8_01", 1, 18, 0.03f, 230, 30);
        special2Anim = anim("bskill_8_2", "b808", 32);
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_8_2", "beffect8_02", 1, 64, 0.03f, 160, -80);
        break;
    case 69:
        attack1(25, {5, 6, 15, 18, 21, 22}, "beffect_9_3", "beffect9_03", 1, 16, 120, -150);
        special1Anim = anim("bskill_9_1", "b907", 40);
        setHitIndex(special1HitIndex, {2, 3, 5, 7, 8, 11, 13, 15, 18, 23, 26, 28, 33, 35, 38, 39});
        special1Skill = skill("beffect_9_1", "beffect9_01", 1, 0, 0.03f, 0, -100);
        special2Anim = anim("bskill_9_2", "b908", 22);
        setHitIndex(special2HitIndex, kThreeFiveToThirteen);
        special2Skill = skill("beffect_9_2", "beffect9_02", 1, 22, 0.03f, 120, -50);
        break;
    default:
        break;
    }
}

// --- playing

std::function<void()> EnemyFighter::whileAlive(void (EnemyFighter::*handler)()) {
    return [this, alive = weak_from_this(), handler] {
        if (auto keep = alive.lock()) (this->*handler)();
    };
}

void EnemyFighter::playBody(std::vector<eng::SpriteFramePtr> frames, float delay, int repeats) {
    if (!enemySprite) return;
    enemySprite->stopAllActions();
    auto animate = eng::Animate::create(eng::Animation::create(std::move(frames), delay));
    if (repeats == kForever) {
        enemySprite->runAction(eng::RepeatForever::create(animate));
        return;
    }
    enemySprite->runAction(
        eng::Sequence::create(eng::Repeat::create(animate, repeats),
                              eng::CallFunc::create(whileAlive(&EnemyFighter::EnemyAttackEnd))));
}

void EnemyFighter::playAction(const EnemyActionPics& pics, int repeats) {
    playBody(enemyFrames(pics.plist, pics.prefix, 1, pics.count), pics.delay, repeats);
}

eng::Sprite* EnemyFighter::addEffectPicture(const EnemySkillPics& pics, float scale, int repeats) {
    if (pics.last == 0 || !enemySprite) return nullptr;
    auto effect = eng::Sprite::create("emptySprite.png");
    effect->setFlipX(isFlipX);
    effect->stopAllActions();
    const float dx = isFlipX ? -pics.offsetX : pics.offsetX;
    effect->setPosition(enemySprite->positionX() + dx, enemySprite->positionY() + pics.offsetY);
    effect->setScale(scale);
    addChild(effect);
    auto animate = eng::Animate::create(
        eng::Animation::create(enemyFrames(pics.plist, pics.prefix, pics.first, pics.last), pics.delay));
    auto ended = eng::CallFuncN::create([this, alive = weak_from_this()](eng::Node* node) {
        if (auto keep = alive.lock()) effectEnd(node);
    });
    effect->runAction(eng::Sequence::create(eng::Repeat::create(animate, repeats), ended));
    isEnemyBusy = true;
    return effect.get();
}

// --- actions

void EnemyFighter::EnemyToWait() {
    enemyState = EnemyState::Waiting;
    isEnemyBusy = false;
    playAction(standAnim, kForever);
}

void EnemyFighter::EnemyRun(int direction) {
    if (isEnemyBusy) return;
    enemyState = EnemyState::Running;
    isFlipX = direction != 1;
    if (enemySprite) enemySprite->setFlipX(isFlipX);
    playAction(runAnim, kForever);
}

void EnemyFighter::playStrike(int state, const EnemyAttackPics& anim, std::span<const int> hitIndex,
                              int repeats) {
    enemyState = state;
    isEnemyBusy = true;
    auto frames = enemyFrames(anim.plist, anim.prefix, anim.first, anim.last);
    storeHitFrames(hitFrames, hitIndex, anim.first, frames);
    playBody(std::move(frames), anim.delay, repeats);
}

void EnemyFighter::EnemyFighterAttack1() {
    if (isEnemyBusy) return;
    playEffectSound(attack1Sound(enemyType));
    playStrike(EnemyState::Attack1, attack1Anim, attack1HitIndex, 1);
}

void EnemyFighter::EnemyFighterspecialEnemyAttack1() {
    if (isEnemyBusy) return;
    playStrike(EnemyState::Special1, special1Anim, special1HitIndex, enemyType == 62 ? 3 : 1);
}

void EnemyFighter::EnemyFighterspecialEnemyAttack2() {
    if (isEnemyBusy) return;
    playStrike(EnemyState::Special2, special2Anim, special2HitIndex, enemyType == 66 ? 7 : 1);
}

void EnemyFighter::EnemyBehit() {
    if (isBeHit) return;
    enemyState = EnemyState::Waiting;
    isEnemyBusy = true;
    isBeHit = true;
    playEffectSound(hurtSound(enemyType));
    playAction(beHitAnim, 1);
}

void EnemyFighter::EnemyFalldown(bool knockBack) {
    if (isFallDown || !enemySprite || !fallMoveNode) return;
    enemySprite->stopAllActions();
    enemyState = EnemyState::KnockedBack;
    fallMoveNode->setPosition(enemyWorldX, enemyWorldY);
    auto frames = enemyFrames(fallDownAnim.plist, fallDownAnim.prefix, 1, fallDownAnim.count);
    isEnemyBusy = true;
    isFallDown = true;
    if (knockBack) {
        enemyState = EnemyState::KnockedBack;
        const eng::Vec2 from = fallMoveNode->position();
        const float x1 =
            isFlipX ? from.x + 0.1f * enemyVisibleSize.width : from.x - 0.1f * enemyVisibleSize.width;
        const eng::BezierConfig arc{
            from,
            {(from.x + x1) / 2, (from.y + enemyWorldY) / 2 + 0.5f * enemyVisibleSize.height},
            {x1, enemyWorldY}};
        fallMoveNode->runAction(eng::BezierTo::create(fallArcSeconds(), arc));
    } else {
        enemyState = EnemyState::KnockedDown;
    }
    playEffectSound(fallSound(enemyType, enemyLife, knockBack));
    playBody(std::move(frames), fallDownAnim.delay, 1);
}

void EnemyFighter::EnemyGetUp() {
    if (isEnemyBusy) return;
    isEnemyBusy = true;
    isFallDown = false;
    playAction(getUpAnim, 1);
}

void EnemyFighter::EnemyRemove() {
    isRemove = true;
}

float EnemyFighter::fallArcSeconds() const {
    return static_cast<float>(fallDownAnim.count) * fallDownAnim.delay * kArcShare;
}

// --- end handlers and effects

void EnemyFighter::EnemyAttackEnd() {
    if (enemyLife > 0) {
        const bool wasDown = isFallDown;
        isBeHit = false;
        isEnemyBusy = false;
        if (!wasDown) {
            EnemyToWait();
            return;
        }
        eng::logLine("enemy", "EnemyGetUp");
        EnemyGetUp();
        if (enemyState == EnemyState::KnockedDown && enemySprite) {
            const eng::Vec2 from = enemySprite->position();
            const eng::BezierConfig arc{from,
                                        {from.x, (from.y + enemyWorldY) / 2 + 0.5f * enemyVisibleSize.height},
                                        {from.x, enemyWorldY}};
            enemySprite->runAction(eng::BezierTo::create(fallArcSeconds(), arc));
        }
        if (enemyState == EnemyState::KnockedBack && fallMoveNode) enemyWorldX = fallMoveNode->positionX();
        return;
    }
    if (enemyState == EnemyState::KnockedBack && fallMoveNode) enemyWorldX = fallMoveNode->positionX();
    isBeHit = true;
    isFallDown = false;
    if (enemySprite)
        enemySprite->runAction(eng::Sequence::create(
            eng::Blink::create(2.0, 20), eng::CallFunc::create(whileAlive(&EnemyFighter::EnemyRemove))));
}

void EnemyFighter::addAttack1Effect() {
    addEffectPicture(attack1Skill, attack1SkillScale, 1);
}

void EnemyFighter::addspecialEnemyAttack1Effect(float scale) {
    eng::Sprite* effect = addEffectPicture(special1Skill, scale, enemyType == 62 ? 3 : 1);
    if (!effect || enemyType != 62) return;
    // Type 62's burst fills a fixed spot of the screen rather than following the body.
    effect->setPosition(isFlipX ? 200.0f : 300.0f, 300.0f);
    playEffectSound("sound/tufu_2.mp3");
}

void EnemyFighter::addspecialEnemyAttack2Effect() {
    addEffectPicture(special2Skill, 1.0f, 1);
}

void EnemyFighter::effectEnd(eng::Node* node) {
    if (node) node->removeFromParent();
}
