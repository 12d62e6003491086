// The pack's music: loops of 30 to 60 s, each with a tempo, key, groove, sound and tune of its
// own. A style row says how a track goes; the tune is composed from it with a generator seeded
// by the track's name: a two-bar motif per section, answered by itself over the next chords
// and brought home on the key's root, over a section plan such as "AABA". A track is rendered
// around its seam (what rings past the end sounds again at the start), so it loops without a
// gap or a click.
#pragma once

#include <array>
#include <cstdint>

#include "sound_kit.h"

namespace sound {

enum class Groove { Walk, Bounce, Drive, Break, Gallop, Stomp, Punk, Tribal };
enum class Chords { Pad, Arpeggio, Power };

struct TrackStyle {
    double bpm = 120;
    int root = 45;                                  // MIDI note of the key's root in the bass octave
    std::array<int, 7> scale{0, 2, 3, 5, 7, 8, 10}; // semitones of the mode above the root
    const char* plan = "AABA";                      // four bars a letter; C is a thinner break
    std::array<int, 4> progressionA{0, 5, 2, 6};    // scale degrees of the chords, a bar each
    std::array<int, 4> progressionB{3, 4, 0, 0};
    Groove groove = Groove::Drive;
    Chords chords = Chords::Pad;
    Wave lead = Wave::Square;
    double leadCutoff = 3000;
    double busy = 0.5; // how many of the motif's eighths start a note
    double swing = 0;  // the off-beat eighths' delay, as a share of a sixteenth
};

Samples composeTrack(const TrackStyle& style, std::uint64_t seed);

} // namespace sound
