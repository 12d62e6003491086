// The battle scene: one layer holding the stage, the hero, the HUD and, as they
// arrive, enemies, projectiles, coins and props. Its state is in battle/state.h.
// Split by concern: setup.cpp (scene and HUD), loop.cpp (the per-frame step),
// controls.cpp (the action buttons), waves.cpp (enemy waves and props), end.cpp
// (pause and the end of a battle).
#pragma once

#include <memory>

#include <engine/node.h>
#include <engine/touch.h>

namespace eng {
class Sprite;
}
class RoleSkill;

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

    const char* typeName() const override { return "NewGamePage"; }

    eng::Sprite* battleBgSprite = nullptr;

private:
    void buildHud();
    void chooseStage();
    void createHero();
    void createActionButtons();
};

// Everything a test or the driver wants to see of a running battle.
#include <nlohmann/json_fwd.hpp>
nlohmann::json battleDump();
