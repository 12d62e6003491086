// The battle's process-wide state, one object. It outlives a battle (the lists keep the last
// battle's objects until the next set-up) and set-up resets it.
//
// Two ways in:
//  - liveBattle(): the state while a battle scene lives, else null. Everything outside the
//    battle's own code (dumps, the overlay, the built-in player, summaries, benchmarks,
//    tests) reads it through this, so nobody reads a battle that is gone.
//  - bs: the battle's own code (set-up, the frame loop, fighters, props), which runs only
//    while its battle lives or while set-up builds it.
// Node fields are weak handles: the battle layer owns its nodes, and a handle answers null
// once its node is destroyed. The five lists own the battle objects for the battle's life.
#pragma once

#include <memory>
#include <vector>

#include <engine/geometry.h>
#include <engine/node.h>

namespace eng {
class Button;
class Label;
class Sprite;
} // namespace eng

class BoxObject;
class CareUserPage;
class Coin;
class EnemyFighter;
class EnemySkill;
class HRocker;
class ProgressView;
class RoleFighterObject;
class RoleSkill;

struct BattleState {
    // The hero and the five lists.
    eng::NodeRef<RoleFighterObject> roleGameFighter;
    std::vector<std::shared_ptr<EnemyFighter>> enemyNewGamePageList;
    std::vector<std::shared_ptr<EnemySkill>> enemyNewSkillList;
    std::vector<std::shared_ptr<RoleSkill>> roleNewGameSkillList;
    std::vector<std::shared_ptr<Coin>> coinNewGameList;
    std::vector<std::shared_ptr<BoxObject>> boxList;

    // Life, energy, waves and damage.
    int life_NewRole = 1000;
    int enegy_NewRole = 200;
    int needKillEnemyNumber = 0;
    int hasKillEnemyNumber = 0;
    int hasAddEnemyNumber = 0;
    int addEnemyWave = 0;
    int wave_Of_Enemy = 3;
    int heroNomorAttackDamage = 60;
    int heroSkill_1_Damage = 50;
    int heroSkill_2_Damage = 150;
    int heroSkill_3_Damage = 200;
    int heroSkill_4_Damage = 0;
    int comboNewNumber = 0;
    int comboNewNumberCount = 0;

    // Pause and the panels over the battle.
    bool isGameNewPasue = false;
    eng::NodeRef<eng::Sprite> gameNewPasue;
    eng::NodeRef<eng::Button> btn_new_sound;
    eng::NodeRef<CareUserPage> rateGamePageUi;

    // Movement and the camera.
    bool isNewRockerMove = false;
    float offSet_NewGame_X = 0;
    float offSet_NewGame_Y = 0;
    float offSet_NewGame_ShoudBe_X = 0;
    float offSet_NewGame_ShoudBe_Y = 0;
    int roleSprite_X = 0;
    int roleSprite_Y = 0;
    float roleMoveSpeed = 5.0f;
    eng::NodeRef<eng::Sprite> roleShadow;

    // The HUD and the controls.
    eng::NodeRef<HRocker> rocker_NewGamePage_Move;
    eng::NodeRef<ProgressView> redNewBlood_pProgressView;
    eng::NodeRef<ProgressView> blueNewEnegy_pProgressView;
    eng::NodeRef<eng::Label> newGamePage_Label_MoneyTotal;
    eng::NodeRef<eng::Label> label_comboNewNumber;
    eng::NodeRef<eng::Label> label_comboNewOnly;
    eng::NodeRef<eng::Button> btn_new_pause;
    eng::NodeRef<eng::Button> btn_new_atk_normor;
    eng::NodeRef<eng::Button> btn_new_skill_qigong;
    eng::NodeRef<eng::Button> btn_new_atk_skill_1;
    eng::NodeRef<eng::Button> btn_new_atk_skill_2;
    eng::NodeRef<eng::Button> btn_new_atk_skill_3;
    eng::NodeRef<eng::Button> btn_defence;
    eng::NodeRef<eng::Button> btn_enegy;

    // The screen the battle was laid out for, and its scene.
    eng::Size newGamePageVisibleSize{};
    eng::Vec2 newGamePageUiorigin{};
    eng::NodeRef<eng::Scene> scene;
};

extern BattleState bs;

// The battle state while the battle scene set up last still exists, else null (the player went
// back to the menus, or no battle was ever set up).
BattleState* liveBattle();
