// The running battle's state, as tests read it: through liveBattle(), so a test that reads a
// battle that is gone fails instead of reading stale state.
#pragma once

#include <gtest/gtest.h>

#include "battle/state.h"

inline BattleState& battle() {
    if (BattleState* live = liveBattle()) return *live;
    ADD_FAILURE() << "no battle is alive";
    // A blank state, so the test can still report what it saw.
    static BattleState none;
    none = BattleState{};
    return none;
}
