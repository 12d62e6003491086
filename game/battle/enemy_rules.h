// The enemy step's small rules, shared with the tests.
#pragma once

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
// Shots that go through the guard: the bosses' bombs, lightning and blasts.
bool isBossShot(int kind);
