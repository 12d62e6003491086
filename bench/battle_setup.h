// A loaded battle for the benchmarks: the mission started as the map starts it, then filled
// through the game's own functions with bosses, coins lying on the ground, enemy shots in
// flight and props, and kept at that load between measured frames.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/kv_store.h>
#include <engine/log.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "battle/waves.h"
#include "fighters/EnemyFighter.h"
#include "fighters/EnemySkill.h"
#include "props/Coin.h"

namespace bench {

// The generated pack the build writes beside the game; BRAWLER_RES_ROOT overrides it.
inline std::string resRoot() {
    if (const char* env = std::getenv("BRAWLER_RES_ROOT")) return env;
    return BRAWLER_BENCH_RES_ROOT;
}

// An engine set up as the game sets itself up at launch (minus the title page).
inline eng::EngineOptions engineOptions() {
    eng::EngineOptions o;
    o.frameSize = {960, 640};
    o.designSize = {960, 640};
    return o;
}

inline void prepareEngine(eng::Engine& engine) {
    engine.files().setRoot(resRoot());
    engine.files().addSearchPath("res");
    engine.setFrameInterval(0.025);
}

// Writes the map's and the roster's choice into the store, as they save it, and builds the
// battle scene.
inline std::shared_ptr<eng::Scene> buildBattle(eng::Engine& engine, int stage, int mission, int hero) {
    eng::KeyValueStore& store = engine.store();
    store.setInt("nowPlayBigStageNumber", stage);
    store.setInt("nowPlayLittleMissionNumber", mission);
    store.setInt("role_choose_index", hero);
    store.setInt("game_mode", 1);
    return NewGamePage::createNewGamePage();
}

// Starts the battle and steps until any transition is over. Returns the battle layer.
inline NewGamePage* startBattle(eng::Engine& engine, int stage, int mission, int hero) {
    auto sc = buildBattle(engine, stage, mission, hero);
    if (engine.director().runningScene())
        engine.director().replaceScene(sc);
    else
        engine.director().runWithScene(sc);
    do
        engine.stepFrame();
    while (engine.director().isInTransition());
    return static_cast<NewGamePage*>(sc->children()[0].get());
}

// The state of the battle on screen; a benchmark that has none is broken.
inline BattleState& liveState() {
    BattleState* battle = liveBattle();
    if (!battle) {
        std::fprintf(stderr, "bench: no battle is running\n");
        std::abort();
    }
    return *battle;
}

struct Load {
    int enemyScale = 1; // the mission's bosses and the opening wave, this many times over
    int coins = 100;
    int shots = 10;
};

// Keeps the battle at its load: the hero cannot fall, collected coins are replaced and the
// bench's own shots come back round when they leave the screen. Runs between measured frames.
class BattleLoad {
public:
    BattleLoad(eng::Engine& engine, NewGamePage& page, Load load)
        : m_engine(engine), m_page(page), m_battle(liveState()), m_load(load) {
        const int stage = 6, mission = 6;
        // Room for the extra enemies, so the waves neither run dry nor end the battle.
        m_battle.needKillEnemyNumber = 1000000;
        const std::vector<int> bosses = bossesOf(stage, mission);
        for (int k = 0; k < m_load.enemyScale; ++k) {
            for (int boss : bosses)
                m_page.addEnemy(1, boss);
            if (k > 0) m_page.addEnemy(3, 0);
        }
        // Stage 6 sets no props of its own; the three of the stage 3 row stand in.
        const int props[3] = {16, 2, 15};
        const float xs[3] = {180, 880, 1500}, ys[3] = {200, 200, 210};
        for (int i = 0; i < 3; ++i)
            m_page.AddBox(props[i], xs[i], ys[i]);
        // A boss's records name the shot sheets; an enemy off the field keeps them.
        m_shooter.init();
        m_shooter.enemyScreenSize = {m_battle.newGamePageVisibleSize.width,
                                     m_battle.newGamePageVisibleSize.height};
        m_shooter.initStringOfPicName(bosses.front());
        topUp();
        // Past the arrival signs, the boss warnings and the coins' throw.
        for (int i = 0; i < 300; ++i) {
            topUp();
            m_engine.stepFrame();
        }
        topUp();
    }

    void topUp() {
        m_battle.life_NewRole = 1000000;
        const float W = m_battle.newGamePageVisibleSize.width;
        while (static_cast<int>(m_battle.coinNewGameList.size()) < m_load.coins) {
            // Left and right of the hero, clear of the pick-up box around him.
            const int i = m_nextCoin++;
            const float x =
                (i % 2 == 0 ? 0.02f * W : 0.78f * W) + 0.2f * W * static_cast<float>(i % 97) / 97.0f;
            const float y = 0.45f * m_battle.newGamePageVisibleSize.height;
            m_page.addCoin(x, y, x + m_battle.offSet_NewGame_X, y, 1, 0);
        }
        // Only the bench's own shots come round again. The bosses' shots fly out and go as in
        // the game: wrapped too, they would pile up for as long as the benchmark runs, so the
        // load would hang on the run's length and grow faster than the bosses that fire them.
        std::erase_if(m_ownShots, [&](const std::shared_ptr<EnemySkill>& s) {
            const auto& live = m_battle.enemyNewSkillList;
            return std::find(live.begin(), live.end(), s) == live.end();
        });
        for (const auto& s : m_ownShots) {
            const float onScreen = s->skillWorldX - m_battle.offSet_NewGame_X;
            if (onScreen > 1.5f * W) s->skillWorldX = m_battle.offSet_NewGame_X - 0.5f * W;
            if (onScreen < -0.5f * W) s->skillWorldX = m_battle.offSet_NewGame_X + 1.5f * W;
        }
        while (static_cast<int>(m_ownShots.size()) < m_load.shots)
            addShot();
        // The records of sounds and log lines grow without bound otherwise.
        if (++m_rounds % 1000 == 0) {
            if (auto* rec = dynamic_cast<eng::RecordingAudio*>(&m_engine.audio())) rec->clearCalls();
            m_engine.log().clear();
        }
    }

private:
    // A flying fire shot as the fire-throwing enemies make it, high enough to pass over the hero.
    void addShot() {
        const float W = m_battle.newGamePageVisibleSize.width, H = m_battle.newGamePageVisibleSize.height;
        const EnemySkillPics& rec = m_shooter.attack1Skill;
        const int i = m_nextShot++;
        const bool left = i % 2 == 0;
        const float x = m_battle.offSet_NewGame_X + W * static_cast<float>(i % 10) / 10.0f;
        auto shot = std::make_shared<EnemySkill>();
        shot->init();
        shot->initEnemyAnimationSkill(x, 0.6f * H + 0.03f * H * static_cast<float>(i % 5), rec.plist, rec.png,
                                      rec.prefix, rec.first, rec.last, 1, true, 0.015f * W * (left ? -1 : 1),
                                      0, 1, 10, rec.delay);
        if (shot->skillSprite) shot->skillSprite->setFlipX(left);
        m_page.addChild(shot, 31);
        m_battle.enemyNewSkillList.push_back(shot);
        m_ownShots.push_back(std::move(shot));
    }

    eng::Engine& m_engine;
    NewGamePage& m_page;
    BattleState& m_battle;
    Load m_load;
    EnemyFighter m_shooter;
    std::vector<std::shared_ptr<EnemySkill>> m_ownShots; // in flight, kept at the load's count
    int m_nextCoin = 0;
    int m_nextShot = 0;
    long m_rounds = 0;
};

} // namespace bench
