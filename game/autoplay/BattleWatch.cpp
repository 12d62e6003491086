/*
 * Notices a new battle by a change of the running page pointer and its end by polling the live
 * battle's counters. Each page yields at most one summary. Its frames and coins are differences
 * from the values stored when that page appeared.
 */
#include "autoplay/BattleWatch.h"

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/node.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

nlohmann::json BattleSummary::toJson() const {
    return {{"result", result}, {"frames", frames}, {"kills", kills},     {"coins", coins},
            {"life", life},     {"stage", stage},   {"mission", mission}, {"hero", hero}};
}

std::optional<BattleSummary> BattleWatch::look(std::int64_t frame) {
    // A scene change shows two pages at once; the battle counts from when it is alone.
    const NewGamePage* page = eng::director().isInTransition() ? nullptr : runningBattlePage();
    // Losing the page counts as a change too, so the next battle starts afresh even if its page
    // reuses the old address.
    if (page != m_page) {
        m_page = page;
        m_decided = false;
        m_startFrame = frame;
        m_moneyAtStart = DateSave::money;
    }
    const BattleState* battle = liveBattle();
    if (!page || m_decided || !battle) return std::nullopt;
    const bool won = battle->hasKillEnemyNumber >= battle->needKillEnemyNumber;
    const bool lost = battle->life_NewRole <= 0 && battle->isGameNewPasue;
    if (!won && !lost) return std::nullopt;
    m_decided = true;
    BattleSummary s;
    // A frame that meets both conditions counts as a win.
    s.result = won ? "won" : "lost";
    s.frames = frame - m_startFrame;
    s.kills = battle->hasKillEnemyNumber;
    s.coins = DateSave::money - m_moneyAtStart;
    s.life = battle->life_NewRole;
    s.stage = DateSave::nowPlayBigStageNumber;
    s.mission = DateSave::nowPlayLittleMissionNumber;
    s.hero = DataRole::role_choose_index;
    return s;
}
