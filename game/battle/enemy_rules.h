// The enemy step's small rules, shared with the debug overlay, the built-in player and the tests.
#pragma once

// An enemy makes up its mind once in this many frames of its own clock (aiFrameCount).
inline constexpr int kEnemyDecisionFrames = 200;
// How far a running enemy walks towards the hero in a frame.
inline constexpr float kEnemyRunSpeed = 5;

// A decision starts an approach only beyond the reach; at the reach the enemy attacks.
bool startsApproach(float adx, float attackRange, int state);
// Types that attack when a decision finds the hero within reach.
bool attacksOnDecision(int type);
// Coins dropped by a removed enemy of the type.
int coinsOf(int type);
// What an enemy's melee or contact hit of `damage` takes from the hero, r in [0, 1).
int enemyHitOnHero(float damage, double r);
// States in which an enemy's body hurts the hero on contact (on its hit frames).
bool hitsByContact(int enemyState);
// The two specials, in which bosses 65, 66 and 69 also hit with a box of their own.
bool inSpecialAttack(int enemyState);
// What a kind of enemy shot does when it touches the hero.
struct EnemyShotRule {
    int kind = 0;
    // Taken from the hero, less up to 10 at random.
    int damage = 0;
    // Goes on through the guard and through the hero, marked as having hit; an ordinary shot
    // bursts on the guard and is removed by its hit.
    bool goesThrough = false;
    // Hurts only the first time it touches.
    bool hurtsOnce = false;
    // Shows a spark on the guard it goes through.
    bool sparksOnGuard = false;
};
// A kind without a row of its own is an ordinary shot.
const EnemyShotRule& enemyShotRule(int kind);
// Shots that go through the guard: the bosses' bombs, lightning and blasts.
bool isBossShot(int kind);
// Types whose strike ends in a shot along their row, where they face.
bool shootsAlongItsRow(int type);
// Outside the guard: whether an enemy's blow or shot can hurt the hero in this state.
bool heroOpenToHits(int heroState, bool skillLock);
