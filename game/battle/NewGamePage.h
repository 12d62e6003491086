// The battle scene: one layer holding the stage, the hero, the HUD and, as they
// arrive, enemies, projectiles, coins and props. Its state is in battle/state.h.
// Split by concern: setup.cpp (scene and HUD), loop.cpp (the per-frame step),
// controls.cpp (the action buttons), waves.cpp (enemy waves and props), end.cpp
// (pause and the end of a battle), numbers.cpp (damage numbers, sparks, combo),
// hero_hits.cpp (the hero's hits), enemy_behaviour.cpp (enemy decisions and hits on
// the hero), coins.cpp (coins).
#pragma once

#include <memory>

#include <engine/node.h>
#include <engine/touch.h>

namespace eng {
class Sprite;
}
class BoxObject;
class Coin;
class EnemyFighter;
class RoleSkill;

// A box by centre and size, as every hit test of the battle takes it.
struct HitRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
};

class NewGamePage : public eng::Layer {
public:
    static std::shared_ptr<eng::Scene> createNewGamePage();
    bool init() override;
    void initNewGamePage();

    void update(float dt) override;
    void RoleSkillMove(float dx);

    // Battle controls (act on began; guard and charge also on ended).
    void btnSNormalCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnRoleSkill_1_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnRoleSkill_2_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnRoleSkill_3_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnRoleSkill_6_Callback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnDefenceCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnChongNengCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnGameNewPasueCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);

    // Pause panel, result panels and the rating prompt (act on ended).
    void btnNewRemuseCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnNewSoundCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnGameUpgradeCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnNewGameUpgradeCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnGameRetryCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnNewGameRetryCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnGameRateOkCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnGameRateNoCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void ratePageRemoveFuc(eng::Node* node);
    void runDefeatSequence();
    void runVictorySequence();
    void updateAllButtonState();

    // Enemy waves and props.
    void addEnemy(int count, int type);
    void AddBox(int type, float x, float y);
    void addEnemyWaveWhenEmpty();

    // The frame loop's steps that belong to enemies, hits, coins and props.
    void updateEnemySkills();
    void updateAllEnemy();
    void heroHitEnemies();
    void heroBlastShots();
    void updateCoins();
    void heroProjectileHits(RoleSkill& shot);
    void updateProps();

    // Damage numbers, sparks and the combo counter.
    void setNewHitNumber(int number, bool onEnemy, float x, float y);
    void setNewHitAnimation(float x, float y, const char* plist, const char* picture, const char* framePrefix,
                            int frameCount, bool loop, bool flipX, float scale, float frameDelay);
    void setNewVisibleSprite(eng::Node* node);
    void removeNewGoSprite(eng::Node* node);
    void addNewGoToLeft(eng::Node* node);
    void addNewGoToRight(eng::Node* node);
    void countComboHit();
    // The spark every hit shows: "AttackHit" at the given scale.
    void addHitSpark(float x, float y, bool flipX, float scale);

    // The hero's hits.
    // Inline: the coin loop asks it for every lying coin every frame.
    static bool isRectCollision(const HitRect& a, const HitRect& b) {
        if (a.x + a.w / 2 < b.x - b.w / 2 || a.x - a.w / 2 > b.x + b.w / 2) return false;
        if (a.y + a.h / 2 < b.y - b.h / 2 || a.y - a.h / 2 > b.y + b.h / 2) return false;
        return true;
    }
    void doSometingWithHitEnemy(int kind, EnemyFighter* enemy, float damage);
    void BoxHitedOrBroken(BoxObject* box);

    // Enemies and their hits on the hero.
    void addEnemySpecialMoveEffectByTime_1(eng::Node* node, EnemyFighter* enemy);
    void doSometingWithHitHero(float damage);
    void JudgeGameState();
    void battleWon();

    // Coins. z is not used.
    void dropCoins(float x, float y, int count);
    void addCoin(float x, float y, float worldX, float worldY, int count, int z);
    void coinCanAdd(eng::Node* node, Coin* coin);
    void coinAddToLabel(eng::Node* node, Coin* coin);
    void setLabelnor(eng::Node* node);

    const char* typeName() const override { return "NewGamePage"; }

    // The HUD's line saying the "Gentle enemies" assist is on; follows the option mid-battle.
    void showAssistBadge(bool on);

    eng::Sprite* battleBgSprite = nullptr;

private:
    void approachRule(EnemyFighter& enemy, float adx);
    // A hidden node tweens for `seconds`, then runs the enemy's delayed follow-up.
    void delayedEnemyEffect(EnemyFighter& enemy, float seconds);
    void hurtHeroBy(int damage);
    void buildHud();
    void chooseStage();
    void createHero();
    void createActionButtons();
};

// The street's extent in world points: the background picture's size (0 before it is built).
float backgroundWidth(const NewGamePage& page);
float backgroundHeight(const NewGamePage& page);

// The battle page of the running scene, or null (a menu is on screen, or the battle is gone).
// During a scene change it may be the incoming or the outgoing page.
NewGamePage* runningBattlePage();

// Everything a test or the driver wants to see of a running battle; {"result": "none"} once
// the battle is gone.
#include <nlohmann/json_fwd.hpp>
nlohmann::json battleDump();
