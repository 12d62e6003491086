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
