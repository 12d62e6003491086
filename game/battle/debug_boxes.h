// The hit-box overlay for people who make content: over the battle it draws every box
// the hit tests read, as they stand at the end of the battle's step, and the hero's state
// code and timeline frame. A box that a test reads this frame is drawn solid, one that can
// land a hit now (a hit window open, an enemy on a hit frame) is also filled, and where
// two such boxes touch the overlap is white. It only reads the battle.
//
// The switch is process-wide and off at start; it holds across battles. F3 in a battle
// and the driver's `debug boxes on|off` flip it.
#pragma once

#include <string>
#include <vector>

#include "battle/NewGamePage.h"

enum class DebugBoxKind { HeroAttack, HeroBody, Enemy, EnemyShot, HeroShot, Coin, Prop };

struct DebugBox {
    DebugBoxKind kind = DebugBoxKind::HeroAttack;
    HitRect rect;
    bool tested = false; // a hit test reads it this frame
    bool live = false;   // that test can land a hit this frame
};

struct DebugBoxes {
    std::vector<DebugBox> boxes;
    std::vector<HitRect> overlaps; // live pairs that touch
    std::string caption;
};

// Switches the overlay and brings the running battle's overlay in line at once.
void setBattleDebugBoxes(bool on);
bool battleDebugBoxesOn();
// What the overlay shows for the battle as it stands.
DebugBoxes battleDebugBoxes();
// Adds, refreshes or removes the page's overlay by the switch; the battle's step ends with it while
// the overlay is on, and the switch itself calls it for the running battle.
void updateBattleDebugBoxes(NewGamePage& page);
// The overlay's node on the page, null while it is off.
eng::Node* battleDebugBoxesNode(const NewGamePage& page);
