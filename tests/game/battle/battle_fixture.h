// A battle started as the mission map starts it, with helpers to set enemies up by hand.
#pragma once

#include "game_fixture.h"
#include "live_battle.h"

#include <string>

#include <engine/director.h>
#include <engine/kv_store.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "battle/waves.h"
#include "fighters/EnemyFighter.h"
#include "fighters/EnemySkill.h"
#include "fighters/RoleFighterObject.h"

class BattleFixture : public GameFixture {
protected:
    explicit BattleFixture(eng::Size frame = {960, 640}, const std::string& resources = "res")
        : GameFixture(frame) {
        engine.files().addSearchPath(resources);
    }

    // Builds the battle as the map would start it: the choice is in the store first.
    NewGamePage* start(int stage, int mission, int hero = 1, bool music = true) {
        eng::KeyValueStore& s = engine.store();
        s.setInt("nowPlayBigStageNumber", stage);
        s.setInt("nowPlayLittleMissionNumber", mission);
        s.setInt("role_choose_index", hero);
        s.setBool("isPlayBMG", music);
        clearRequestedBoxes();
        auto sc = NewGamePage::createNewGamePage();
        if (engine.director().runningScene())
            engine.director().replaceScene(sc);
        else
            engine.director().runWithScene(sc);
        engine.stepFrame();
        page = static_cast<NewGamePage*>(sc->children()[0].get());
        return page;
    }
    // No enemy on the field and none due.
    void clearEnemies() {
        for (const auto& e : battle().enemyNewGamePageList)
            e->removeFromParent();
        battle().enemyNewGamePageList.clear();
        battle().hasAddEnemyNumber = battle().needKillEnemyNumber + 1;
    }
    // An idle enemy of the type, its shadow on the hero's attack point.
    EnemyFighter* addEnemyAtHero(int type, float dxFromAttackPoint = 0) {
        auto e = std::make_shared<EnemyFighter>();
        e->init();
        const float x = static_cast<float>(battle().roleSprite_X) + dxFromAttackPoint;
        const float shadowDrop = type >= 61 ? 160.0f : 150.0f;
        e->InitEnemyFighterFirst(x, battle().roleShadow->positionY() + shadowDrop, "mon1/mstand_1.plist",
                                 "mon1/mstand_1.png", "m101", 1, 30, false, type, 2, 0.05f);
        e->enemySprite->setPosition(x, battle().roleShadow->positionY() + shadowDrop);
        e->enemyShadow->setPosition(x, battle().roleShadow->positionY());
        e->enemyWorldX = x + battle().offSet_NewGame_X;
        e->enemyWorldY = e->enemySprite->positionY();
        page->addChild(e, 10);
        battle().enemyNewGamePageList.push_back(e);
        return e.get();
    }
    // A standing enemy shot of the kind, its box on the hero's body.
    std::shared_ptr<EnemySkill> shotOnHero(int kind) {
        auto s = std::make_shared<EnemySkill>();
        s->init();
        s->initEnemyAnimationSkill(hero().positionX() + battle().offSet_NewGame_X,
                                   battle().roleShadow->positionY() + 60, "AttackHit.plist", "AttackHit.png",
                                   "hit00", 1, 19, kind, true, 0, 0, 1, 100, 0.03f);
        page->addChild(s, 1631);
        battle().enemyNewSkillList.push_back(s);
        return s;
    }
    eng::Node& hero() { return *battle().roleGameFighter->roleFighterSkeletonNode; }
    float W() const { return battle().newGamePageVisibleSize.width; }
    float H() const { return battle().newGamePageVisibleSize.height; }

    NewGamePage* page = nullptr;
};
