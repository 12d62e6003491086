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

// Copies the running battle into one JSON object: first the counters, flags and positions held in
// the battle state, then one array for each list, in list order. It changes nothing in the battle.
// With no battle running, the answer holds just result set to none, so a reader has to look at
// result before it asks for another key. The hero and rocker keys are there only while those
// objects exist. Keys are plain strings, so renaming a field in the code leaves its key, and the
// scripts that read it, as they were.
nlohmann::json battleDump() {
    const BattleState* live = liveBattle();
    if (!live) return {{"result", "none"}};
    const BattleState& battle = *live;
    nlohmann::json j;
    j["life_NewRole"] = battle.life_NewRole;
    j["enegy_NewRole"] = battle.enegy_NewRole;
    j["needKillEnemyNumber"] = battle.needKillEnemyNumber;
    j["hasKillEnemyNumber"] = battle.hasKillEnemyNumber;
    j["hasAddEnemyNumber"] = battle.hasAddEnemyNumber;
    j["addEnemyWave"] = battle.addEnemyWave;
    j["wave_Of_Enemy"] = battle.wave_Of_Enemy;
    j["heroNomorAttackDamage"] = battle.heroNomorAttackDamage;
    j["heroSkill_1_Damage"] = battle.heroSkill_1_Damage;
    j["heroSkill_2_Damage"] = battle.heroSkill_2_Damage;
    j["heroSkill_3_Damage"] = battle.heroSkill_3_Damage;
    j["heroSkill_4_Damage"] = battle.heroSkill_4_Damage;
    j["comboNewNumber"] = battle.comboNewNumber;
    j["comboNewNumberCount"] = battle.comboNewNumberCount;
    // This flag is raised by the pause panel and by a defeat alike, so result below reads it
    // together with the life and the kill count. Life at 0 with the flag still down, before
    // JudgeGameState has run, is not yet lost and falls through to the later cases. A kill count
    // that has reached its goal reads as won even while the flag is up.
    j["isGameNewPasue"] = battle.isGameNewPasue;
    // How the battle stands, as a player would say it.
    j["result"] = battle.life_NewRole <= 0 && battle.isGameNewPasue         ? "lost"
                  : battle.hasKillEnemyNumber >= battle.needKillEnemyNumber ? "won"
                  : battle.isGameNewPasue                                   ? "paused"
                                                                            : "fighting";
    j["isNewRockerMove"] = battle.isNewRockerMove;
    // Needed to compare world and screen places in this dump: an enemy's screen x is its world x
    // less offSet_NewGame_X, so enemyWorldX 900 with an offset of 300 is drawn at 600.
    j["offSet_NewGame_X"] = battle.offSet_NewGame_X;
    j["offSet_NewGame_Y"] = battle.offSet_NewGame_Y;
    j["offSet_NewGame_ShoudBe_X"] = battle.offSet_NewGame_ShoudBe_X;
    j["offSet_NewGame_ShoudBe_Y"] = battle.offSet_NewGame_ShoudBe_Y;
    j["roleSprite_X"] = battle.roleSprite_X;
    j["roleSprite_Y"] = battle.roleSprite_Y;
    j["roleMoveSpeed"] = battle.roleMoveSpeed;
    // Sizes of the lists as they stand. An enemy leaves its list only after isRemove is set and
    // updateAllEnemy has handled it, so one whose life is used up can still be counted here.
    j["lists"] = {{"enemyNewGamePageList", battle.enemyNewGamePageList.size()},
                  {"enemyNewSkillList", battle.enemyNewSkillList.size()},
                  {"roleNewGameSkillList", battle.roleNewGameSkillList.size()},
                  {"coinNewGameList", battle.coinNewGameList.size()},
                  {"boxList", battle.boxList.size()}};
    // A default json value is null and would stay null if nothing were pushed. Starting from
    // json::array() makes an empty list come out as an empty array, which a reader can loop over.
    nlohmann::json boxes = nlohmann::json::array();
    for (const BoxRequest& b : requestedBoxes())
        boxes.push_back({{"type", b.type}, {"x", b.x}, {"y", b.y}});
    j["requestedBoxes"] = boxes;
    nlohmann::json coins = nlohmann::json::array();
    for (const auto& c : battle.coinNewGameList) {
        // The sprite may be missing. Both coordinates are then written as 0, so 0, 0 can mean no
        // sprite as well as the corner.
        const eng::Sprite* p = c->coinSprite;
        coins.push_back({{"isCanAdd", c->isCanAdd},
                         {"isAddToLabel", c->isAddToLabel},
                         {"coinWorld_X", c->coinWorld_X},
                         {"x", p ? p->positionX() : 0},
                         {"y", p ? p->positionY() : 0}});
    }
    j["coins"] = coins;
    nlohmann::json props = nlohmann::json::array();
    for (const auto& b : battle.boxList)
        props.push_back({{"boxType", b->boxType},
                         {"boxLife", b->boxLife},
                         {"isBroken", b->isBroken},
                         {"isBeHit", b->isBeHit},
                         {"isPlayBroken", b->isPlayBroken},
                         {"isCarEffect4Added", b->isCarEffect4Added}});
    j["props"] = props;
    if (battle.roleGameFighter) {
        const RoleFighterObject& r = *battle.roleGameFighter;
        // The skeleton node and the timeline are tested apart, as either may be missing while the
        // fighter exists. facing is the node's scaleX: a negative value is facing left, as the hit
        // code reads it, and its size is the drawing scale.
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
    if (battle.rocker_NewGamePage_Move) {
        // currentPoint is written as an array of two numbers, x then y, since braces around plain
        // numbers make a json array and not an object.
        const HRocker& k = *battle.rocker_NewGamePage_Move;
        j["rocker"] = {{"rockerDirection", k.rockerDirection},
                       {"isFaceLeft", k.isFaceLeft},
                       {"currentPoint", {k.currentPoint.x, k.currentPoint.y}}};
    }
    nlohmann::json shots = nlohmann::json::array();
    for (const auto& s : battle.roleNewGameSkillList)
        shots.push_back({{"skillKind", s->skillKind}, {"isRemove", s->isRemove}});
    j["roleSkills"] = shots;
    nlohmann::json enemies = nlohmann::json::array();
    for (const auto& e : battle.enemyNewGamePageList) {
        // x and y are where the body is drawn, while enemyWorldX and enemyWorldY are the place the
        // movement code works on. They can differ by more than the scroll: a falling enemy is
        // drawn at its fallMoveNode, and a standing body is not drawn below y 160.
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
    for (const auto& s : battle.enemyNewSkillList) {
        // skillWorldX grows by skillSpeedX at each updateEnemySkills, and x is that value less the
        // scroll as of the last step. isHitHero is set there for shots that go through the hero;
        // the others get isRemove instead.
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
