// What the placeholder pack holds. Names are exactly those the game asks for.
#pragma once

#include <vector>

struct PictureSpec {
    const char* name;
    int width;
    int height;
    unsigned char r, g, b;
    bool round = false;
};

struct SoundSpec {
    const char* name; // as the game names it; written as .wav beside that name
    double hz = 660;
    double seconds = 0.15;
    bool music = false;
};

const std::vector<PictureSpec>& pictures();
const std::vector<SoundSpec>& sounds();
const char* fontSource();
