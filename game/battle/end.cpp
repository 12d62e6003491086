// Pausing and the end of a battle.
#include <engine/log.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"

void NewGamePage::btnGameNewPasueCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || isGameNewPasue) return;
    // The pause panel arrives with the end-of-battle panels; halting the loop without
    // a panel to resume from would strand the player, so the press is only logged.
    eng::logLine("battle", "pause pressed");
}
