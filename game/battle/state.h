// The battle's process-wide state. Every battle file reads and writes these; set-up
// resets them. Node pointers are non-owning: the battle layer owns its nodes, and the
// five lists hold the battle objects for the battle's whole life.
#pragma once

#include <memory>
#include <vector>

#include <engine/geometry.h>

namespace eng {
class Button;
class Label;
class Scene;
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

extern RoleFighterObject* roleGameFighter;
extern std::vector<std::shared_ptr<EnemyFighter>> enemyNewGamePageList;
extern std::vector<std::shared_ptr<EnemySkill>> enemyNewSkillList;
extern std::vector<std::shared_ptr<RoleSkill>> roleNewGameSkillList;
extern std::vector<std::shared_ptr<Coin>> coinNewGameList;
extern std::vector<std::shared_ptr<BoxObject>> boxList;

extern int life_NewRole;
extern int enegy_NewRole;
extern int needKillEnemyNumber;
extern int hasKillEnemyNumber;
extern int hasAddEnemyNumber;
extern int addEnemyWave;
extern int wave_Of_Enemy;
extern int heroNomorAttackDamage;
extern int heroSkill_1_Damage;
extern int heroSkill_2_Damage;
extern int heroSkill_3_Damage;
extern int heroSkill_4_Damage;
extern int comboNewNumber;
extern int comboNewNumberCount;
extern bool isGameNewPasue;
extern eng::Sprite* gameNewPasue;
extern eng::Button* btn_new_sound;
extern CareUserPage* rateGamePageUi;
extern bool isNewRockerMove;
extern float offSet_NewGame_X;
extern float offSet_NewGame_Y;
extern float offSet_NewGame_ShoudBe_X;
extern float offSet_NewGame_ShoudBe_Y;
extern int roleSprite_X;
extern int roleSprite_Y;
extern float roleMoveSpeed;
extern eng::Sprite* roleShadow;
extern HRocker* rocker_NewGamePage_Move;
extern ProgressView* redNewBlood_pProgressView;
extern ProgressView* blueNewEnegy_pProgressView;
extern eng::Label* newGamePage_Label_MoneyTotal;
extern eng::Label* label_comboNewNumber;
extern eng::Label* label_comboNewOnly;
extern eng::Button* btn_new_pause;
extern eng::Button* btn_new_atk_normor;
extern eng::Button* btn_new_skill_qigong;
extern eng::Button* btn_new_atk_skill_1;
extern eng::Button* btn_new_atk_skill_2;
extern eng::Button* btn_new_atk_skill_3;
extern eng::Button* btn_defence;
extern eng::Button* btn_enegy;
extern eng::Size newGamePageVisibleSize;
extern eng::Vec2 newGamePageUiorigin;
extern eng::Scene* scene;
