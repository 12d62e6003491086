#include "autoplay/BattleWatch.h"

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/node.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// The battle page on screen, paused or decided ones included.
const NewGamePage* battleOnScreen() {
    eng::Director& d = eng::director();
    eng::Scene* running = d.runningScene();
    if (!running || !battleAlive() || running != ::scene || d.isInTransition() || !roleGameFighter ||
        running->childCount() == 0)
        return nullptr;
    return dynamic_cast<const NewGamePage*>(running->children()[0].get());
}

} // namespace

nlohmann::json BattleSummary::toJson() const {
    return {{"result", result}, {"frames", frames}, {"kills", kills},     {"coins", coins},
            {"life", life},     {"stage", stage},   {"mission", mission}, {"hero", hero}};
}

std::optional<BattleSummary> BattleWatch::look(std::int64_t frame) {
    const NewGamePage* page = battleOnScreen();
    if (page != m_page) {
        m_page = page;
        m_decided = false;
        m_startFrame = frame;
        m_moneyAtStart = DateSave::money;
    }
    if (!page || m_decided) return std::nullopt;
    const bool won = hasKillEnemyNumber >= needKillEnemyNumber;
    const bool lost = life_NewRole <= 0 && isGameNewPasue;
    if (!won && !lost) return std::nullopt;
    m_decided = true;
    BattleSummary s;
    s.result = won ? "won" : "lost";
    s.frames = frame - m_startFrame;
    s.kills = hasKillEnemyNumber;
    s.coins = DateSave::money - m_moneyAtStart;
    s.life = life_NewRole;
    s.stage = DateSave::nowPlayBigStageNumber;
    s.mission = DateSave::nowPlayLittleMissionNumber;
    s.hero = DataRole::role_choose_index;
    return s;
}
