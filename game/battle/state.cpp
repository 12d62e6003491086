#include "battle/state.h"

// Incomplete element types are fine here: each shared_ptr carries its own deleter.
BattleState bs;

BattleState* liveBattle() {
    return bs.scene.gone() ? nullptr : &bs;
}
