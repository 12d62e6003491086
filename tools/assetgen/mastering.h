// Loudness and peaks of the pack's sounds. Loudness is the K-weighted mean square of ITU-R
// BS.1770 (its shelf and high-pass, made for our rate) in LUFS: an effect by its loudest
// 400 ms, a music loop gated over the whole. Mastering scales a sound to a loudness and holds
// its peaks under a ceiling with a look-ahead limiter, so every family can sit at its level.
#pragma once

#include "sound_kit.h"

namespace sound {

double peakOf(const Samples& s);
double momentaryLoudness(const Samples& s);
// A loop is measured around its seam, as it plays.
double integratedLoudness(const Samples& s, bool loop);

struct Mastering {
    double lufs = -20;
    double ceiling = 0.84; // -1.5 dBFS: room for the decoder's overshoot and a little for the mix
    bool loop = false;     // music: measure and limit around the seam
};
void master(Samples& s, const Mastering& m);

} // namespace sound
