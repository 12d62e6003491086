// The battle as the driver and the tests see it.
#include <nlohmann/json.hpp>

#include <engine/skeleton_node.h>
#include <engine/sprite.h>

#include "battle/HRocker.h"
#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "battle/waves.h"
#include "fighters/EnemyFighter.h"
#include "fighters/EnemySkill.h"
#include "fighters/RoleFighterObject.h"
#include "fighters/RoleSkill.h"
#include "props/BoxObject.h"
#include "props/Coin.h"

nlohmann::json battleDump() {
    if (!battleAlive()) return {{"result", "none"}};
    nlohmann::json j;
    j["life_NewRole"] = life_NewRole;
    j["enegy_NewRole"] = enegy_NewRole;
    j["needKillEnemyNumber"] = needKillEnemyNumber;
    j["hasKillEnemyNumber"] = hasKillEnemyNumber;
    j["hasAddEnemyNumber"] = hasAddEnemyNumber;
    j["addEnemyWave"] = addEnemyWave;
    j["wave_Of_Enemy"] = wave_Of_Enemy;
    j["heroNomorAttackDamage"] = heroNomorAttackDamage;
    j["heroSkill_1_Damage"] = heroSkill_1_Damage;
    j["heroSkill_2_Damage"] = heroSkill_2_Damage;
    j["heroSkill_3_Damage"] = heroSkill_3_Damage;
    j["heroSkill_4_Damage"] = heroSkill_4_Damage;
    j["comboNewNumber"] = comboNewNumber;
    j["comboNewNumberCount"] = comboNewNumberCount;
    j["isGameNewPasue"] = isGameNewPasue;
    // How the battle stands, as a player would say it.
    j["result"] = life_NewRole <= 0 && isGameNewPasue         ? "lost"
                  : hasKillEnemyNumber >= needKillEnemyNumber ? "won"
                  : isGameNewPasue                            ? "paused"
                                                              : "fighting";
    j["isNewRockerMove"] = isNewRockerMove;
    j["offSet_NewGame_X"] = offSet_NewGame_X;
    j["offSet_NewGame_Y"] = offSet_NewGame_Y;
    j["offSet_NewGame_ShoudBe_X"] = offSet_NewGame_ShoudBe_X;
    j["offSet_NewGame_ShoudBe_Y"] = offSet_NewGame_ShoudBe_Y;
    j["roleSprite_X"] = roleSprite_X;
    j["roleSprite_Y"] = roleSprite_Y;
    j["roleMoveSpeed"] = roleMoveSpeed;
    j["lists"] = {{"enemyNewGamePageList", enemyNewGamePageList.size()},
                  {"enemyNewSkillList", enemyNewSkillList.size()},
                  {"roleNewGameSkillList", roleNewGameSkillList.size()},
                  {"coinNewGameList", coinNewGameList.size()},
                  {"boxList", boxList.size()}};
    nlohmann::json boxes = nlohmann::json::array();
    for (const BoxRequest& b : requestedBoxes())
        boxes.push_back({{"type", b.type}, {"x", b.x}, {"y", b.y}});
    j["requestedBoxes"] = boxes;
    nlohmann::json coins = nlohmann::json::array();
    for (const auto& c : coinNewGameList) {
        const eng::Sprite* p = c->coinSprite;
        coins.push_back({{"isCanAdd", c->isCanAdd},
                         {"isAddToLabel", c->isAddToLabel},
                         {"coinWorld_X", c->coinWorld_X},
                         {"x", p ? p->positionX() : 0},
                         {"y", p ? p->positionY() : 0}});
    }
    j["coins"] = coins;
    nlohmann::json props = nlohmann::json::array();
    for (const auto& b : boxList)
        props.push_back({{"boxType", b->boxType},
                         {"boxLife", b->boxLife},
                         {"isBroken", b->isBroken},
                         {"isBeHit", b->isBeHit},
                         {"isPlayBroken", b->isPlayBroken},
                         {"isCarEffect4Added", b->isCarEffect4Added}});
    j["props"] = props;
    if (roleGameFighter) {
        const RoleFighterObject& r = *roleGameFighter;
        const eng::Node* node = r.roleFighterSkeletonNode;
        j["hero"] = {{"roleTypeIndex", r.roleTypeIndex},
                     {"isMoveState", r.isMoveState},
                     {"isAttacking", r.isAttacking},
                     {"isSkillLock", r.isSkillLock},
                     {"isRoleMove", r.isRoleMove},
                     {"isChongNeng", r.isChongNeng},
                     {"isBeHited", r.isBeHited},
                     {"norAtkLianXu", r.norAtkLianXu},
                     {"norAtkStep", r.norAtkStep},
                     {"x", node ? node->positionX() : 0},
                     {"y", node ? node->positionY() : 0},
                     {"facing", node ? node->scaleX() : 1},
                     {"z", r.localZ()},
                     {"animation", r.actionTimeline ? r.actionTimeline->currentAnimation() : ""},
                     {"frame", r.actionTimeline ? r.actionTimeline->currentFrame() : 0}};
    }
    if (rocker_NewGamePage_Move) {
        const HRocker& k = *rocker_NewGamePage_Move;
        j["rocker"] = {{"rockerDirection", k.rockerDirection},
                       {"isFaceLeft", k.isFaceLeft},
                       {"currentPoint", {k.currentPoint.x, k.currentPoint.y}}};
    }
    nlohmann::json shots = nlohmann::json::array();
    for (const auto& s : roleNewGameSkillList)
        shots.push_back({{"skillKind", s->skillKind}, {"isRemove", s->isRemove}});
    j["roleSkills"] = shots;
    nlohmann::json enemies = nlohmann::json::array();
    for (const auto& e : enemyNewGamePageList) {
        const eng::Sprite* body = e->enemySprite;
        enemies.push_back({{"enemyType", e->enemyType},
                           {"enemyState", e->enemyState},
                           {"enemyLife", e->enemyLife},
                           {"enemyWorldX", e->enemyWorldX},
                           {"enemyWorldY", e->enemyWorldY},
                           {"x", body ? body->positionX() : 0},
                           {"y", body ? body->positionY() : 0},
                           {"isFlipX", e->isFlipX},
                           {"isEnemyBusy", e->isEnemyBusy},
                           {"isBeHit", e->isBeHit},
                           {"isFallDown", e->isFallDown},
                           {"isRemove", e->isRemove},
                           {"aiFrameCount", e->aiFrameCount}});
    }
    j["enemies"] = enemies;
    nlohmann::json enemyShots = nlohmann::json::array();
    for (const auto& s : enemyNewSkillList) {
        const eng::Sprite* p = s->skillSprite;
        enemyShots.push_back({{"skillKind", s->skillKind},
                              {"skillWorldX", s->skillWorldX},
                              {"skillSpeedX", s->skillSpeedX},
                              {"x", p ? p->positionX() : 0},
                              {"y", p ? p->positionY() : 0},
                              {"isHitHero", s->isHitHero},
                              {"isRemove", s->isRemove}});
    }
    j["enemySkills"] = enemyShots;
    return j;
}
