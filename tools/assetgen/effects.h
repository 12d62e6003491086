// The pack's sound effects: a row per sound the game names, with its family and the recipe
// that synthesises it from the layers of sound_kit.h. Every family is mastered to one
// loudness, and the families are set against each other as the game plays them: every effect
// at full gain, so the loudness written is the loudness heard.
#pragma once

#include <vector>

#include "sound_kit.h"

namespace sound {

enum class Family { Strike, Impact, EnemyAttack, Shot, Blast, Voice, Alert, Loop, Coin, Ui, Jingle };

struct EffectRow {
    const char* name; // as the game names it; written as .wav beside that name
    Family family = Family::Ui;
    double seconds = 0.2;
    void (*make)(Samples& out, Noise& noise) = nullptr; // adds into a buffer of that length
};

const std::vector<EffectRow>& effects();

// Loudest 400 ms, LUFS (mastering.h).
double loudnessOf(Family family);

} // namespace sound
