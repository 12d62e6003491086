// Writes every sound of the pack: the effects of effects.cpp as 16-bit mono WAV, the music
// loops of music.cpp as Ogg Vorbis (a minute of PCM per track would be megabytes). Each sound
// is synthesised, mastered to its family's loudness and written by a worker thread; the bytes
// do not depend on which thread took it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "effects.h"
#include "generators.h"
#include "mastering.h"
#include "music.h"
#include "ogg.h"
#include "wav.h"
#include "workers.h"

namespace fs = std::filesystem;

namespace sound {

namespace {

// Modes as semitones above the root.
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kDorian{0, 2, 3, 5, 7, 9, 10};
constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kPhrygian{0, 1, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kHarmonicMinor{0, 2, 3, 5, 7, 8, 11};

struct TrackRow {
    const char* name; // as the game names it; written as .ogg beside that name
    // The music volume the game sets where the track plays: the map and the battles 0.2 (a
    // battle keeps what the map left), the roster 0.5.
    double volume = 0.2;
    TrackStyle style;
};

const TrackRow kTracks[] = {
    {"sound/missionchoose_bg.mp3",
     0.2,
     {.bpm = 100,
      .root = 50,
      .scale = kDorian,
      .plan = "AABA",
      .progressionA = {0, 3, 6, 0},
      .progressionB = {2, 6, 3, 4},
      .groove = Groove::Walk,
      .chords = Chords::Arpeggio,
      .lead = Wave::Triangle,
      .leadCutoff = 2500,
      .busy = 0.35}},
    {"sound/shop_bg.mp3",
     0.5,
     {.bpm = 112,
      .root = 48,
      .scale = kMajor,
      .plan = "AABAB",
      .progressionA = {0, 5, 3, 4},
      .progressionB = {1, 4, 0, 0},
      .groove = Groove::Bounce,
      .chords = Chords::Pad,
      .lead = Wave::Triangle,
      .leadCutoff = 3000,
      .busy = 0.55,
      .swing = 0.35}},
    {"sound/bmg_fight1.mp3",
     0.2,
     {.bpm = 140,
      .root = 45,
      .scale = kMinor,
      .plan = "AABACA",
      .progressionA = {0, 5, 2, 6},
      .progressionB = {3, 0, 4, 4},
      .groove = Groove::Drive,
      .chords = Chords::Power,
      .lead = Wave::Square,
      .leadCutoff = 3200,
      .busy = 0.6}},
    {"sound/bmg_fight2.mp3",
     0.2,
     {.bpm = 128,
      .root = 43,
      .scale = kMinor,
      .plan = "ABABCB",
      .progressionA = {0, 6, 5, 4},
      .progressionB = {5, 2, 6, 0},
      .groove = Groove::Break,
      .chords = Chords::Pad,
      .lead = Wave::Saw,
      .leadCutoff = 2200,
      .busy = 0.5}},
    {"sound/bmg_fight3.mp3",
     0.2,
     {.bpm = 150,
      .root = 47,
      .scale = kPhrygian,
      .plan = "AABBACA",
      .progressionA = {0, 1, 0, 6},
      .progressionB = {5, 6, 0, 1},
      .groove = Groove::Gallop,
      .chords = Chords::Power,
      .lead = Wave::Saw,
      .leadCutoff = 2600,
      .busy = 0.45}},
    {"sound/bmg_fight4.mp3",
     0.2,
     {.bpm = 118,
      .root = 41,
      .scale = kMinor,
      .plan = "ABACB",
      .progressionA = {0, 5, 6, 0},
      .progressionB = {3, 5, 4, 4},
      .groove = Groove::Stomp,
      .chords = Chords::Power,
      .lead = Wave::Square,
      .leadCutoff = 1800,
      .busy = 0.3}},
    {"sound/bmg_fight5.mp3",
     0.2,
     {.bpm = 164,
      .root = 48,
      .scale = kMinor,
      .plan = "AABBAACB",
      .progressionA = {0, 2, 6, 3},
      .progressionB = {5, 6, 0, 0},
      .groove = Groove::Punk,
      .chords = Chords::Arpeggio,
      .lead = Wave::Square,
      .leadCutoff = 4000,
      .busy = 0.7}},
    {"sound/bmg_fight6.mp3",
     0.2,
     {.bpm = 136,
      .root = 40,
      .scale = kHarmonicMinor,
      .plan = "AABCAB",
      .progressionA = {0, 3, 4, 0},
      .progressionB = {5, 3, 4, 4},
      .groove = Groove::Tribal,
      .chords = Chords::Pad,
      .lead = Wave::Saw,
      .leadCutoff = 3000,
      .busy = 0.55}},
};

// Music heard under the fight: 6 LU under the blows at the volume the game plays it.
constexpr double kMusicAtPlay = -26;

std::vector<std::int16_t> toPcm(const Samples& s) {
    std::vector<std::int16_t> pcm;
    pcm.reserve(s.size());
    for (float v : s)
        pcm.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)));
    return pcm;
}

// One file a sound: a stale file of the other kind would shadow or double it.
void dropOther(const fs::path& keep, const char* otherExtension) {
    std::error_code ec;
    fs::remove(fs::path(keep).replace_extension(otherExtension), ec);
}

bool writeEffect(const fs::path& out, const EffectRow& row) {
    Samples s(static_cast<std::size_t>(std::max(1, samplesOf(row.seconds))));
    Noise noise(seedOf(row.name));
    row.make(s, noise);
    master(s, {.lufs = loudnessOf(row.family), .loop = row.family == Family::Loop});
    const fs::path path = out / fs::path(row.name).replace_extension(".wav");
    dropOther(path, ".ogg");
    return writeMonoWav(path, toPcm(s), kRate);
}

bool writeTrack(const fs::path& out, const TrackRow& row) {
    Samples s = composeTrack(row.style, seedOf(row.name));
    // Vorbis at this quality lifts the peaks by a decibel or so, hence the lower ceiling.
    master(s, {.lufs = kMusicAtPlay - 20 * std::log10(row.volume), .ceiling = 0.75, .loop = true});
    const fs::path path = out / fs::path(row.name).replace_extension(".ogg");
    dropOther(path, ".wav");
    return writeMonoOgg(path, s, kRate, 0.3f, static_cast<std::uint32_t>(seedOf(row.name)));
}

bool generate(const fs::path& out) {
    const std::vector<EffectRow>& rows = effects();
    const std::size_t tracks = std::size(kTracks);
    // The long tracks go first, so they do not end up last on one thread.
    const std::vector<std::size_t> failed = runOnWorkers(tracks + rows.size(), [&](std::size_t i) {
        return i < tracks ? writeTrack(out, kTracks[i]) : writeEffect(out, rows[i - tracks]);
    });
    for (std::size_t i : failed)
        std::fprintf(stderr, "sounds: cannot write %s\n",
                     i < tracks ? kTracks[i].name : rows[i - tracks].name);
    return failed.empty();
}

GeneratorRegistration reg{"sounds", &generate};

} // namespace

} // namespace sound
