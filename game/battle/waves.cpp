// Enemy waves and props. The enemies themselves and the prop objects are not part of
// the game yet: the waves spawn nobody, and props are remembered where they were
// asked for so the stage set-up can be checked.
#include "battle/waves.h"

#include "battle/NewGamePage.h"
#include "battle/state.h"

namespace {
std::vector<BoxRequest> g_boxRequests;
} // namespace

const std::vector<BoxRequest>& requestedBoxes() { return g_boxRequests; }
void clearRequestedBoxes() { g_boxRequests.clear(); }

void NewGamePage::addEnemy(int count, int type) {
    (void)count, (void)type; // enemies arrive with the enemy fighters
}

void NewGamePage::addEnemyWaveWhenEmpty() {}

void NewGamePage::AddBox(int type, float x, float y) { g_boxRequests.push_back({type, x, y}); }

void NewGamePage::updateEnemySkills() {}
void NewGamePage::updateAllEnemy() {}
void NewGamePage::heroHitEnemies() {}
void NewGamePage::heroBlastShots() {}
void NewGamePage::updateCoins() {}
void NewGamePage::heroProjectileHits(RoleSkill&) {}
void NewGamePage::updateProps() {}
