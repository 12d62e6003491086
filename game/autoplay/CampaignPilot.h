// The built-in player of the whole game: from the title page through the roster (unlock a
// hero, buy upgrades with what it earned), the map (the highest open mission) and the
// battles (BattlePilot), retrying what it lost, until the last mission of the last stage is
// won. Menus are played by tapping their pictures and buttons with a virtual finger, so it
// walks exactly the path a person walks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <engine/geometry.h>
#include <nlohmann/json.hpp>

#include "autoplay/BattlePilot.h"
#include "autoplay/BattleWatch.h"

class CampaignPilot {
public:
    // One look and at most one tap (or one battle move).
    void think();

    // The last mission of the last stage has been won.
    bool finished() const { return m_finished; }
    // How long the battle on screen has gone undecided; 0 on the menus.
    std::int64_t battleUndecidedFor(std::int64_t frame) const { return m_watch.undecidedFor(frame); }
    // Battles decided since the last call, in order.
    std::vector<BattleSummary> takeSummaries();
    const BattlePilot& battlePilot() const { return m_battle; }
    // The campaign so far: battles, wins, the furthest mission won.
    nlohmann::json report(std::int64_t frames) const;

private:
    void onRoster();
    void onUpgradePanel();
    void onMap();
    void onBattleOver();
    // Touch down on the visible node of that name (inside the node named `within`, when
    // given) now, up next frame. False when not on screen.
    bool tap(const std::string& name, int settleFrames, const std::string& within = {});
    bool affordableUpgrade(int hero, int& item) const;

    void measure();

    BattlePilot m_battle;
    // The most seen at once, sampled every few frames: the scene's nodes and the battle's lists.
    std::size_t m_peakNodes = 0;
    std::size_t m_peakEnemies = 0;
    std::size_t m_peakEnemyShots = 0;
    std::size_t m_peakHeroShots = 0;
    std::size_t m_peakCoins = 0;
    std::size_t m_peakProps = 0;
    BattleWatch m_watch;
    std::vector<BattleSummary> m_pending;
    bool m_fingerDown = false;
    eng::Vec2 m_fingerAt;
    int m_wait = 0; // frames to let a page settle before the next tap
    bool m_finished = false;
    bool m_lastLost = false;
    bool m_shopped = false; // upgrades looked at since the last battle
    int m_panelTaps = 0;    // taps in the upgrade panel this visit, to give up on a stuck one
    int m_battles = 0;
    int m_wins = 0;
    int m_furthestStage = 0;
    int m_furthestMission = 0;
};
