/*
 * Plays the game as a loop of small looks, each of which reads the current page afresh and makes
 * at most one tap, so no plan has to survive between frames. think() lifts the previous finger,
 * lets the watch book a decided battle, and then hands the frame to the battle pilot or to the
 * handler of the page on screen. The handlers share one finger and one countdown, m_wait, which
 * keeps menus untouched while a page settles. A tap that finds no target leaves the countdown
 * alone and is tried again on a later look.
 */
#include "autoplay/CampaignPilot.h"

#include <algorithm>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/node.h>
#include <engine/node_finder.h>
#include <engine/touch.h>

#include "app/SceneFlow.h"
#include "battle/state.h"
#include "meta/MissionChoosePage.h"
#include "meta/RoleChoosePage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

constexpr int kFingerId = 800;
constexpr int kLastStage = 6;
constexpr int kLastMission = 6;
// Upgrades in the order they help a fighter most: life, attack, then the rest.
constexpr int kUpgradeOrder[] = {1, 2, 3, 4, 5, 6};

// An overlay that takes every touch (the desktop's stand-in advert) is up.
bool overlayUp() {
    // Only the direct children of the scene's first child are examined, so an overlay attached
    // elsewhere in the tree is not noticed.
    eng::Scene* s = eng::director().runningScene();
    if (!s || s->childCount() == 0) return false;
    for (const auto& child : s->children()[0]->children())
        if (child->typeName() == std::string("AdvertOverlay")) return true;
    return false;
}

} // namespace

std::vector<BattleSummary> CampaignPilot::takeSummaries() {
    std::vector<BattleSummary> out;
    // The swap leaves the pending list empty, so each summary is handed out once.
    out.swap(m_pending);
    return out;
}

nlohmann::json CampaignPilot::report(std::int64_t frames) const {
    return {{"campaign", m_finished ? "finished" : "stopped"},
            {"frames", frames},
            {"battles", m_battles},
            {"wins", m_wins},
            {"furthest", {{"stage", m_furthestStage}, {"mission", m_furthestMission}}},
            {"unlocked",
             {{"stage", DateSave::unlockBigStageNumber}, {"mission", DateSave::unlockLittleMissionNumber}}},
            {"money", DateSave::money},
            {"peak",
             {{"sceneNodes", m_peakNodes},
              {"enemies", m_peakEnemies},
              {"enemyShots", m_peakEnemyShots},
              {"heroShots", m_peakHeroShots},
              {"coins", m_peakCoins},
              {"props", m_peakProps}}}};
}

void CampaignPilot::measure() {
    eng::Scene* scene = eng::director().runningScene();
    if (!scene) return;
    // Nodes are sampled on menus as well; the battle lists below count only while the watch has a
    // battle on screen.
    m_peakNodes = std::max(m_peakNodes, scene->treeSize());
    const BattleState* battle = liveBattle();
    if (!m_watch.inBattle() || !battle) return;
    m_peakEnemies = std::max(m_peakEnemies, battle->enemyNewGamePageList.size());
    m_peakEnemyShots = std::max(m_peakEnemyShots, battle->enemyNewSkillList.size());
    m_peakHeroShots = std::max(m_peakHeroShots, battle->roleNewGameSkillList.size());
    m_peakCoins = std::max(m_peakCoins, battle->coinNewGameList.size());
    m_peakProps = std::max(m_peakProps, battle->boxList.size());
}

bool CampaignPilot::tap(const std::string& name, int settleFrames, const std::string& within) {
    eng::Node* root = eng::director().runningScene();
    if (!within.empty()) root = eng::findVisibleByLook(root, within);
    eng::Node* node = eng::findVisibleByLook(root, name);
    if (!node) return false;
    const eng::Size s = node->contentSize();
    const eng::Vec2 at = node->convertToWorldSpace({s.width / 2, s.height / 2});
    // Still sliding in from beyond the screen's edge: no finger reaches it there.
    const eng::Size screen = eng::director().visibleSize();
    if (at.x < 0 || at.y < 0 || at.x > screen.width || at.y > screen.height) return false;
    eng::logLine("autoplay", "tap %s", name.c_str());
    // The position is kept because the lift in the next think() must end the touch where it began,
    // even if the node has moved by then.
    m_fingerAt = at;
    eng::Engine::current().events().queueTouch(eng::TouchPhase::Began, kFingerId, m_fingerAt);
    m_fingerDown = true;
    // The wait starts counting on the next look: with 3, three looks pass idle and the fourth may
    // tap again.
    m_wait = settleFrames;
    return true;
}

// Picks the first item in the order that can be paid for now, not the first one wanted. With 500
// coins, item 1 at 600 and item 2 at 400, it picks item 2. Items without a level or already at
// their top are skipped, and item is left untouched when the answer is false.
bool CampaignPilot::affordableUpgrade(int hero, int& item) const {
    for (int k : kUpgradeOrder) {
        const int* level = roster::upgradeLevel(hero, k);
        if (!level || *level >= roster::upgradeTopLevel(k)) continue;
        const int price = roster::upgradePrice(hero, k, *level);
        if (price > 0 && price <= DateSave::money) {
            item = k;
            return true;
        }
    }
    return false;
}

void CampaignPilot::think() {
    // This comes before every early return below, so a finger never stays down longer than one
    // frame, whatever page follows.
    if (m_fingerDown) {
        eng::Engine::current().events().queueTouch(eng::TouchPhase::Ended, kFingerId, m_fingerAt);
        m_fingerDown = false;
    }
    const std::int64_t frame = eng::Engine::current().frameNumber();
    if (frame % 50 == 0) measure();
    // The result is booked before the page is handled, because onBattleOver() chooses its button
    // from m_lastLost.
    if (auto summary = m_watch.look(frame)) {
        ++m_battles;
        m_lastLost = summary->result != "won";
        if (!m_lastLost) {
            ++m_wins;
            // Stage outranks mission: winning stage 2 mission 1 replaces stage 1 mission 6, while
            // replaying an earlier mission changes nothing.
            if (summary->stage > m_furthestStage ||
                (summary->stage == m_furthestStage && summary->mission > m_furthestMission)) {
                m_furthestStage = summary->stage;
                m_furthestMission = summary->mission;
            }
            if (summary->stage == kLastStage && summary->mission == kLastMission) m_finished = true;
        }
        m_shopped = false;
        m_wait = 60; // the result panel, its jingle and the interstitial come first
        m_pending.push_back(*summary);
    }

    const std::string page = SceneFlow::runningPageType();
    const BattleState* battle = liveBattle();
    // A battle that is paused or has reached its kill target falls through to the menu handling
    // below, where the result panel is answered.
    if (page == "NewGamePage" && m_watch.inBattle() && battle && !battle->isGameNewPasue &&
        battle->hasKillEnemyNumber < battle->needKillEnemyNumber) {
        m_battle.think();
        return;
    }
    // Runs on every look outside a fight, so no joystick or button stays held into a menu or the
    // next battle.
    m_battle.releaseAll();
    if (m_wait > 0) {
        --m_wait;
        return;
    }
    if (eng::director().isInTransition() || overlayUp()) return;

    if (page == "FirstPage") {
        tap("btn_first.png", 20);
    } else if (page == "RoleChoosePage") {
        onRoster();
    } else if (page == "MissionChoosePage") {
        onMap();
    } else if (page == "NewGamePage") {
        onBattleOver();
    }
}

void CampaignPilot::onRoster() {
    const nlohmann::json d = rosterPageDump();
    if (d.value("isMoving", false)) return;
    // The offer of coins for an advert (shown when a purchase falls short): no thanks.
    if (d.value("isHasAddBuyCoinTip", false)) {
        tap("user_ui/btn_close_tip.png", 10);
        return;
    }
    if (d.value("isNowUpgradePage", false)) {
        onUpgradePanel();
        return;
    }
    m_panelTaps = 0;
    const int hero = d.value("roleIndex", 1);
    if (d.value("lockRole", false)) {
        // With too few coins for a locked hero, it walks left while that arrow is enabled and
        // turns right only at the end of the row, looking for one already unlocked.
        if (DateSave::money >= roster::unlockPrice) {
            tap("UNLOCK", 5);
        } else if (d["btn_left"].value("enabled", false)) {
            tap("choose_to_left.png", 20);
        } else {
            tap("choose_to_right.png", 20);
        }
        return;
    }
    int item = 0;
    if (!m_shopped && affordableUpgrade(hero, item)) {
        // Set before the panel opens: once it closes, the next look goes on to the mission button
        // even if coins remain, instead of reopening the panel until another battle is decided.
        m_shopped = true;
        tap("UPGRADE", 5);
        return;
    }
    tap("btn_mission_play_2.png", 20);
}

void CampaignPilot::onUpgradePanel() {
    const nlohmann::json d = rosterPageDump();
    const int hero = d.value("roleIndex", 1);
    int item = 0;
    // A panel that will not sell (or a tap that misses) must not hold the campaign up.
    if (m_panelTaps > 40 || !affordableUpgrade(hero, item)) {
        tap("select_mission_close.png", 10);
        return;
    }
    bool tapped = false;
    // A purchase takes two looks: the first selects the item's picture, and a later one finds it
    // shown in the detail view and taps the buy button. The item is chosen anew each time, since a
    // purchase changes both coins and price.
    if (d.value("detailIconIndex", 0) != item) {
        // The left panel shows the same pictures: look for it in the upgrade panel only.
        tapped = tap(roster::itemPicture(hero, item), 3, "role_upgrade_banner_bg.png");
    } else {
        tapped = tap("UPGRADE", 10);
    }
    if (tapped) ++m_panelTaps;
}

void CampaignPilot::onMap() {
    const nlohmann::json d = missionPageDump();
    const int stage = DateSave::unlockBigStageNumber;
    const int mission = DateSave::unlockLittleMissionNumber;
    // Each look corrects the first thing that differs from the newest unlocked mission. For stage
    // 3 mission 2 it opens the stage's point, then highlights little_mission3_2.png, then plays. A
    // panel open on another stage is closed first, which leads back to the first branch.
    if (!d.value("isAddSmallMissionUi", false)) {
        tap("big_mission_point_" + std::to_string(stage) + ".png", 5);
    } else if (d.value("bigStageNumber", 0) != stage) {
        tap("select_mission_close.png", 5);
    } else if (d.value("highlightedMission", 0) != mission) {
        tap("little_mission" + std::to_string(stage) + "_" + std::to_string(mission) + ".png", 3);
    } else {
        tap("btn_mission_play.png", 20);
    }
}

void CampaignPilot::onBattleOver() {
    // The rating prompt comes with some victories; this player declines it.
    const BattleState* battle = liveBattle();
    // Returns only if the tap landed; while the decline button cannot be reached, the result
    // panel's own buttons are tried instead.
    if (battle && battle->rateGamePageUi && tap("user_ui/btn_no.png", 20)) return;
    if (!m_lastLost) {
        tap("CONTINUE", 20);
        return;
    }
    // Lost: spend what it earned on upgrades first when it can, else straight back in.
    int item = 0;
    // Asks about the hero who fought, whereas the roster asks about the hero its page is showing.
    if (affordableUpgrade(DataRole::role_choose_index, item))
        tap("UPGRADE", 20);
    else
        tap("RETRY", 20);
}
