// One enemy: a frame-animated body picture plus the type table (sheets, frame ranges, timings,
// life, damage, range) of its type. It only animates itself and keeps the flags and the state
// code the battle reads; the battle moves it, decides its actions and every hit.
//
// Ownership: the body, the knock-back carrier, the shadow and the effect pictures are children
// of the enemy; the pointers below do not own. The record strings are static text.
// Callbacks: every end handler runs from an action sequence on a child and only while the
// enemy exists, so a sequence that outlives the enemy calls nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/sprite.h>
#include <engine/texture.h>

// The codes of enemyState.
namespace EnemyState {
// Also the code of an enemy in its hurt reaction.
inline constexpr int Waiting = 0;
inline constexpr int Attack1 = 1;
// No action enters it, but a body in it would hurt on contact like an attack.
inline constexpr int Attack2 = 2;
inline constexpr int Special1 = 5;
inline constexpr int Special2 = 6;
inline constexpr int Running = 11;
inline constexpr int KnockedBack = 16;
inline constexpr int KnockedDown = 17;
} // namespace EnemyState

// Bosses are the types 61 to 69; every ordinary type is below them.
bool isBossType(int enemyType);

// The visible size captured by the latest InitEnemyFighterFirst.
extern eng::Size enemyVisibleSize;

// Frames 1 … count.
struct EnemyActionPics {
    const char* plist = "";
    const char* png = "";
    const char* prefix = "";
    int count = 0;
    float delay = 0;
};

// Frames first … last.
struct EnemyAttackPics {
    const char* plist = "";
    const char* png = "";
    const char* prefix = "";
    int first = 0;
    int last = 0;
    float delay = 0;
};

// Frames first … last; a last frame of 0 means the effect does not exist.
struct EnemySkillPics {
    const char* plist = "";
    const char* png = "";
    const char* prefix = "";
    int first = 0;
    int last = 0;
    float delay = 0;
    float offsetX = 0;
    float offsetY = 0;
};

class EnemyFighter : public eng::Node {
public:
    EnemyFighter();
    ~EnemyFighter() override;

    // flip and ignoredCount are not used: the body is mirrored by isFlipX, false here.
    void InitEnemyFighterFirst(float x, float y, const std::string& plist, const std::string& png,
                               const std::string& prefix, unsigned firstFrame, unsigned lastFrame, bool flip,
                               int enemyType, int ignoredCount, float frameDelay);
    void initStringOfPicName(int enemyType);

    // --- actions
    void EnemyToWait();
    // direction 1 faces right (unmirrored); any other value faces left.
    void EnemyRun(int direction);
    void EnemyFighterAttack1();
    void EnemyFighterspecialEnemyAttack1();
    void EnemyFighterspecialEnemyAttack2();
    void EnemyBehit();
    void EnemyFalldown(bool knockBack);
    void EnemyGetUp();
    void EnemyRemove();

    // --- end handlers and effects
    void EnemyAttackEnd();
    void addAttack1Effect();
    void addspecialEnemyAttack1Effect(float scale);
    void addspecialEnemyAttack2Effect();
    void effectEnd(eng::Node* node);

    // Frame `index` of `prefix` by the frame-name rule, the empty 2 x 2 frame when absent.
    static eng::SpriteFramePtr enemyFrame(const char* prefix, int index);
    // Loads the sheet and collects frames first … last by enemyFrame.
    static std::vector<eng::SpriteFramePtr> enemyFrames(const char* plist, const char* prefix, int first,
                                                        int last);

    const char* typeName() const override { return "EnemyFighter"; }

    bool isEnemyBusy = false;
    bool isFlipX = false;
    eng::Sprite* enemySprite = nullptr;
    eng::Sprite* fallMoveNode = nullptr;
    eng::Sprite* enemyShadow = nullptr;
    bool isBeHit = false;
    bool isRemove = false;
    bool isFallDown = false;
    int aiFrameCount = 0;
    // An EnemyState code.
    int enemyState = EnemyState::Waiting;
    float enemyLife = 0;
    float enemyWorldX = 0;
    // Set once the enemy has walked onto the street; from then on the battle keeps it there.
    bool hasEnteredStage = false;
    float enemyWorldY = 0;
    int enemyType = 0;
    float attackRange = 0;
    eng::Size enemyScreenSize{0, 0};
    float attack1SkillScale = 1.0f;
    float attackDamage = 10;
    int attack1HitIndex[6] = {};
    int special1HitIndex[16] = {};
    int special2HitIndex[16] = {};
    EnemyActionPics standAnim;
    EnemyActionPics runAnim;
    EnemyActionPics beHitAnim;
    EnemyActionPics fallDownAnim;
    EnemyActionPics getUpAnim;
    EnemyAttackPics attack1Anim;
    EnemySkillPics attack1Skill;
    EnemyAttackPics special1Anim;
    EnemySkillPics special1Skill;
    EnemyAttackPics special2Anim;
    EnemySkillPics special2Skill;
    eng::SpriteFramePtr hitFrames[16] = {};

private:
    // Runs frames `repeats` times (-1: for ever) on the body, then EnemyAttackEnd.
    void playBody(std::vector<eng::SpriteFramePtr> frames, float delay, int repeats);
    void playAction(const EnemyActionPics& pics, int repeats);
    // An attack: its state, its frames on the body, and which of them hurt (hitFrames).
    void playStrike(int state, const EnemyAttackPics& anim, std::span<const int> hitIndex, int repeats);
    // Null, and nothing done, for a record without frames.
    eng::Sprite* addEffectPicture(const EnemySkillPics& pics, float scale, int repeats);
    float fallArcSeconds() const;
};
