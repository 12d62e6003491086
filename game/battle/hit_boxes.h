// Where the battle's hit tests put their boxes: the size and the reference point of every
// test, read by the hit code and by the debug overlay alike, so that what the overlay
// shows is what the rules test. Boxes are centre and size in the battle layer's points.
#pragma once

#include "battle/NewGamePage.h"

namespace eng {
class Node;
class Sprite;
} // namespace eng
class EnemyFighter;

struct BoxSize {
    double w = 0;
    double h = 0;
};

// The hero's shadow, where its body is tested, lies this far below its skeleton; its attack
// point (roleSprite_X) this far ahead of the shadow, on the side it faces.
inline constexpr float kHeroShadowDrop = 80;
inline constexpr float kHeroAttackAhead = 60;
// The hero's melee box at its attack point; the same size is its body at its shadow,
// which enemy bodies and most enemy shots test.
inline constexpr BoxSize kHeroMeleeBox{120, 70};
// An enemy at its shadow.
inline constexpr BoxSize kEnemyShadowBox{100, 70};
// A prop at its picture.
inline constexpr BoxSize kPropBox{100, 70};
// An ordinary enemy shot, below its picture.
inline constexpr BoxSize kEnemyShotBox{80, 50};
inline constexpr float kEnemyShotDrop = 60;
// Lightning (shots of types 63 and 64) at its picture, and the hero's box against it.
inline constexpr BoxSize kLightningBox{300, 200};
inline constexpr BoxSize kHeroLightningBox{200, 200};
// Type 68's shots: one size for the shot and the hero.
inline constexpr BoxSize kBlastBox{300, 300};
// A hero projectile at its picture; enemies meet it with a box of the same size at their
// body, shifted when they face left.
inline constexpr BoxSize kHeroShotBox{60, 180};
inline constexpr float kFacingLeftShotShift = 60;
// The beam (kind 21) reaches far ahead of its picture and meets a taller enemy box.
inline constexpr BoxSize kBeamBox{1200, 300};
inline constexpr BoxSize kBeamTargetBox{60, 250};
// The hero picks coins up with a box below its body.
inline constexpr BoxSize kHeroCoinBox{120, 80};
inline constexpr double kHeroCoinDrop = 80;
// An enemy body hits on these frames of its attack; bosses' specials on up to 16.
inline constexpr int kContactHitFrames = 6;
inline constexpr int kSpecialHitFrames = 16;

// The hero's animation frame, -1 without a timeline.
int heroTimelineFrame();
HitRect boxAt(const eng::Node& node, BoxSize size);
// At (roleSprite_X, the shadow's y): the hero's melee and skill boxes.
HitRect heroAttackBox(BoxSize size);
HitRect heroShadowBox(BoxSize size);
HitRect enemyShadowBox(const EnemyFighter& e, BoxSize size);
// The box of types 65 (wide), 66 and 69 in their specials, the same size at the hero's
// and the boss's shadows; zero for every other type.
BoxSize bossContactBox(int enemyType);
// The enemy body shows one of its first `count` hit frames.
bool showsHitFrame(const EnemyFighter& e, int count);

// One enemy shot's test: its box and the hero's.
struct EnemyShotTest {
    HitRect shot;
    HitRect hero;
};
EnemyShotTest enemyShotTest(int kind, const eng::Sprite& shot);
// A hero projectile of the kind, and where it looks for an enemy.
HitRect heroShotBox(int kind, const eng::Sprite& shot);
HitRect heroShotTarget(int kind, const EnemyFighter& e);

// Inline, as the coin loop tests every lying coin every frame. A coin at its picture.
inline HitRect coinBox(const eng::Node& coin) {
    return {coin.positionX(), coin.positionY(), coin.contentSize().width, coin.contentSize().height};
}
inline HitRect heroCoinBox(const eng::Node& hero) {
    return {hero.positionX(), hero.positionY() - kHeroCoinDrop, kHeroCoinBox.w, kHeroCoinBox.h};
}
