// Coins in battle.
#include "battle/NewGamePage.h"

void NewGamePage::dropCoins(float x, float y, int count) {
    (void)x, (void)y, (void)count; // the coins arrive with the Coin objects
}
