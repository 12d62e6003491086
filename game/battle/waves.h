// Props asked for by the stage set-up, in the order asked.
#pragma once

#include <vector>

struct BoxRequest {
    int type = 0;
    float x = 0;
    float y = 0;
};

const std::vector<BoxRequest>& requestedBoxes();
void clearRequestedBoxes();

// The ordinary wave rule: the type of the index-th enemy of a wave, from the third random
// number drawn for it. May exceed 9 from stage 4 on.
int waveEnemyType(int stage, int mission, int wave, int index, double r3);
// The boss wave of a mission, first boss first; empty outside stages and missions 1 to 6.
std::vector<int> bossesOf(int stage, int mission);
