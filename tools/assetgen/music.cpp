/*
 * Composes a looping music track from a style and a seed, as samples. composeTrack reads the plan
 * as one letter per four-bar part, writes the phrases first, then has a Renderer add drums, bass,
 * chords and melody for each part into one shared buffer. Phrases and percussion take their
 * randomness from the same Noise in turn, so adding, dropping or reordering a draw changes what
 * follows for a given seed. The renderer's finish comes last, because it closes the loop and gives
 * the buffer away.
 */
#include "music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace sound {

namespace {

// A bar of sixteenths per instrument: a letter where it plays, a dot where it rests. The bass
// letters say which note: r the chord's root, o its octave, f its fifth.
struct GrooveBar {
    // Each pattern needs 16 characters: drums and bass index 0 to 15 without looking for the end
    // of the string.
    const char* kick;
    const char* snare;
    const char* hat;
    const char* tom;
    // A letter other than o or f also plays the root.
    const char* bass;
};

GrooveBar grooveOf(Groove g) {
    switch (g) {
    case Groove::Walk:
        return {"x.......x.......", "....x.......x...", "..x...x...x...x.", "................",
                "r.......f......."};
    case Groove::Bounce:
        return {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", "................",
                "r...f...o...f..."};
    case Groove::Drive:
        return {"x...x...x...x...", "....x.......x...", "xxxxxxxxxxxxxxxx", "................",
                "r.r.o.r.r.r.o.r."};
    case Groove::Break:
        return {"x.....x...x.....", "....x..x.x..x...", "x.x.x.x.x.x.x.x.", "................",
                "r..r..o...r..f.."};
    case Groove::Gallop:
        return {"x.xxx.xxx.xxx.xx", "........x.......", "x.x.x.x.x.x.x.x.", "................",
                "r.rrr.rro.rrf.rr"};
    case Groove::Stomp:
        return {"x.........x.....", "........x.......", "..x...x...x...x.", "......x......xx.",
                "r.......r...f..."};
    case Groove::Punk:
        return {"x.....x.x.....x.", "....x.......x...", "x.x.x.x.x.x.x.x.", "................",
                "r.r.r.r.f.f.o.r."};
    case Groove::Tribal:
        return {"x..x..x...x..x..", "............x...", "x.x.x.x.x.x.x.x.", "..x..x..x.x.x.xx",
                "r.rr.rr.r.rr.fo."};
    }
    // Reached only by a value outside the enum; Drive has a case above, so the recursion ends
    // after one call.
    return grooveOf(Groove::Drive);
}

// Equal temperament around note 69 at 440 Hz: 12 notes down halves it, so 57 gives 220 Hz.
double hzOf(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A note of the melody: when it starts and how long it lasts in sixteenths, which scale step.
struct Note {
    // The start counts from the beginning of the phrase, not of the track. Steps count scale
    // degrees, seven to the octave, so 7 is the root one octave up.
    int at = 0, length = 2, step = 0;
};

// The motif of a section: two bars over the first two chords, leaping to chord tones on the
// bars' downbeats and walking by steps between them.
std::vector<Note> motifOf(const TrackStyle& style, const std::array<int, 4>& chords, Noise& noise) {
    // The loop walks the 16 eighths of two bars, while onsets are kept in sixteenths, hence e * 2.
    // Downbeats have chance 1, which gives the motif a note at 0 and at 16; phraseOf relies on it
    // not being empty.
    std::vector<int> onsets;
    for (int e = 0; e < 16; ++e) {
        const bool downbeat = e % 8 == 0;
        const double chance = downbeat ? 1.0 : e % 2 == 0 ? style.busy : style.busy * 0.7;
        if (noise.unit() < chance) onsets.push_back(e * 2);
        // Now and then a sixteenth pickup, so the tunes do not all move in eighths.
        if (!downbeat && noise.unit() < style.busy * 0.25) onsets.push_back(e * 2 + 1);
    }
    std::sort(onsets.begin(), onsets.end());
    onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
    std::vector<Note> notes;
    // Starts on the first chord's root or third, an octave up. The draw is scaled and cut to 0 or
    // 1, so unit() has to stay below 1, as it does for the index into moves.
    int step = chords[0] + 7 + 2 * static_cast<int>(noise.unit() * 2);
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        // The last note runs to 32, the end of the two bars.
        const int at = onsets[k], next = k + 1 < onsets.size() ? onsets[k + 1] : 32;
        // Position 0 takes the first chord and 16 the second. The nearest chord tone wins and a
        // tie keeps the lower: for degree 3 the tones are 10, 12 and 14, so step 9 moves to 10 and
        // step 11 also goes to 10.
        if (at % 16 == 0) {
            const int root = chords[at / 16] + 7;
            const int tones[3] = {root, root + 2, root + 4};
            int best = tones[0];
            for (int t : tones)
                if (std::abs(t - step) < std::abs(best - step)) best = t;
            step = best;
        } else {
            // One step up is listed twice, so the walk leans slightly upward. The clamp binds
            // walking notes only: a downbeat may land above 14, and the next walking note is
            // pulled back into range.
            const int moves[5] = {-2, -1, 1, 1, 2};
            step += moves[static_cast<int>(noise.unit() * 5)];
            step = std::clamp(step, 4, 14);
        }
        // Some notes are let go early, so the line breathes.
        const int length = std::max(1, noise.unit() < 0.3 ? (next - at) / 2 : next - at);
        // Halving a gap of one sixteenth gives 0, which the lower bound of 1 turns back into an
        // audible note.
        notes.push_back({at, length, step});
    }
    return notes;
}

// Rounds the octave down for negative steps too, where plain division would round towards zero.
// Step 9 is scale[2] + 12; step -1 is scale[6] - 12. The scale must have seven entries.
int semitoneOf(const TrackStyle& style, int step) {
    const int octave = step >= 0 ? step / 7 : (step - 6) / 7;
    return style.scale[((step % 7) + 7) % 7] + 12 * octave;
}

struct Section {
    // Scale degrees counted from 0, one chord per bar.
    std::array<int, 4> chords;
    std::vector<Note> phrase; // four bars of melody
};

// The motif, then its answer over the next two chords, landing on the root.
std::vector<Note> phraseOf(const TrackStyle& style, const std::array<int, 4>& chords, Noise& noise) {
    std::vector<Note> motif = motifOf(style, chords, noise), phrase = motif;
    // The whole answer moves by one interval, from the first chord to the third, and is not fitted
    // again to the fourth. With chords 0 and 3 there, step 9 is answered by 12.
    const int shift = chords[2] - chords[0];
    for (Note n : motif) {
        n.at += 32;
        n.step += shift;
        phrase.push_back(n);
    }
    // Taken only after the last push_back, which could move the notes and leave the reference
    // dangling.
    Note& last = phrase.back();
    // Picks the closer root by height: up to step 10 it lands on 7, above that on 14. The note is
    // then held to the end of the 64 sixteenths, so one starting at 58 lasts 6.
    last.step = 7 + (last.step > 10 ? 7 : 0);
    last.length = std::max(last.length, 64 - last.at);
    return phrase;
}

// Mixes one track. Each part is added on top of what the buffer already holds, so layers may
// overlap freely.
class Renderer {
public:
    // The buffer has 2.5 seconds beyond the last bar for notes still ringing there. At 120 bpm a
    // sixteenth is 0.125 s, so 16 bars take 32 s and the buffer 34.5 s.
    Renderer(const TrackStyle& style, int bars, std::uint64_t seed)
        : m_style(style), m_sixteenth(60.0 / style.bpm / 4), m_noise(seed),
          m_out(static_cast<std::size_t>(samplesOf(bars * 16 * (60.0 / style.bpm / 4) + 2.5))) {}

    // Swing delays only the eighth between two beats, by a fraction of a sixteenth: with 0.3,
    // position 6 sounds at 6.3. All layers take their start times from here, so they swing
    // together.
    double timeOf(int sixteenth) const {
        const bool offbeat = sixteenth % 4 == 2;
        return (sixteenth + (offbeat ? m_style.swing : 0.0)) * m_sixteenth;
    }

    // A thin bar keeps the hats and the kick on its first sixteenth. A fill puts a snare on each
    // of the last four sixteenths, even in a thin bar.
    void drums(const GrooveBar& g, int bar, bool thin, bool fill) {
        const int base = bar * 16;
        // A busy kick pattern plays each kick softer, so the low end stays in proportion.
        const auto kicks =
            static_cast<double>(std::count_if(g.kick, g.kick + 16, [](char c) { return c != '.'; }));
        // Up to four kicks play at 0.8; Gallop's twelve drop to about 0.46. The count is of the
        // full pattern, also when the bar is thin.
        const double kickLevel = 0.8 * std::min(1.0, std::sqrt(4 / kicks));
        for (int k = 0; k < 16; ++k) {
            const double t = timeOf(base + k);
            const bool inFill = fill && k >= 12;
            if (g.kick[k] != '.' && (!thin || k == 0))
                add(m_out, Thump{.at = t,
                                 .hz = 170,
                                 .hzTo = 62,
                                 .drop = 0.02,
                                 .decay = 0.08,
                                 .drive = 3,
                                 .level = kickLevel});
            if ((g.snare[k] != '.' && !thin) || inFill) {
                // The fill swells from 0.3 to 0.6 and replaces the pattern's own level on those
                // sixteenths.
                const double level = inFill ? 0.3 + 0.1 * (k - 12) : 0.55;
                add(m_out, m_noise,
                    Burst{.at = t,
                          .length = 0.2,
                          .hz = 1900,
                          .q = 0.5,
                          .attack = 0.001,
                          .decay = 0.07,
                          .highPass = 350,
                          .level = level});
                // The pitched body under the snare's noise, tied to its level so both swell
                // together.
                add(m_out, Tone{.at = t,
                                .length = 0.1,
                                .hz = 200,
                                .hzTo = 170,
                                .glide = 0.03,
                                .attack = 0.001,
                                .decay = 0.04,
                                .level = level * 0.6});
            }
            if (g.hat[k] != '.') {
                // Beats are loudest, the eighths between them softer, the remaining sixteenths
                // softest.
                const double accent = k % 4 == 0 ? 1.0 : k % 2 == 0 ? 0.75 : 0.5;
                add(m_out, m_noise,
                    Burst{.at = t,
                          .length = 0.05,
                          .hz = 8000,
                          .q = 0.7,
                          .attack = 0.0005,
                          .decay = 0.012,
                          .highPass = 5000,
                          .level = 0.28 * accent});
            }
            // Toms drop in pitch as the bar goes on, from 240 Hz at its start to 150 Hz at its
            // last sixteenth, so a run of them descends.
            if (g.tom[k] != '.' && !thin)
                add(m_out, Thump{.at = t,
                                 .hz = 240 - 6.0 * k,
                                 .hzTo = 130 - 3.0 * k,
                                 .drop = 0.03,
                                 .decay = 0.12,
                                 .drive = 1.5,
                                 .level = 0.45});
        }
    }

    void bass(const GrooveBar& g, int bar, int degree) {
        const int base = bar * 16, root = m_style.root + semitoneOf(m_style, degree);
        for (int k = 0; k < 16; ++k) {
            if (g.bass[k] == '.') continue;
            // A note lasts until the next letter or the bar's end, but no more than four
            // sixteenths: Walk's first r has eight to itself and sounds for under four.
            int end = k + 1;
            while (end < 16 && g.bass[end] == '.' && end - k < 4)
                ++end;
            // The fifth is a fixed 7 semitones, whatever the scale.
            const int midi = root + (g.bass[k] == 'o' ? 12 : g.bass[k] == 'f' ? 7 : 0);
            const double length = (end - k) * m_sixteenth * 0.9;
            add(m_out, Tone{.at = timeOf(base + k),
                            .length = length,
                            .hz = hzOf(midi),
                            .wave = Wave::Saw,
                            .attack = 0.004,
                            .decay = 0.18,
                            .cutoff = 1100,
                            .level = 0.5});
            add(m_out, Tone{.at = timeOf(base + k),
                            .length = length,
                            .hz = hzOf(midi),
                            .attack = 0.004,
                            .decay = 0.25,
                            .level = 0.12});
        }
    }

    void chords(int bar, int degree) {
        const double t = timeOf(bar * 16), barLength = 16 * m_sixteenth;
        // Stacks every other scale step on the degree, so the scale itself decides whether a chord
        // is major or minor.
        int tones[3];
        for (int k = 0; k < 3; ++k)
            tones[k] = m_style.root + 12 + semitoneOf(m_style, degree + 2 * k);
        switch (m_style.chords) {
        case Chords::Pad:
            // Each tone sounds twice, slightly sharp and slightly flat, and the pair beats against
            // itself for a wider sound.
            for (int midi : tones)
                for (double detune : {-0.08, 0.08})
                    add(m_out, Tone{.at = t,
                                    .length = barLength,
                                    .hz = hzOf(midi) * semitones(detune),
                                    .wave = Wave::Saw,
                                    .attack = 0.15,
                                    .decay = 0,
                                    .cutoff = 1300,
                                    .level = 0.07});
            break;
        case Chords::Arpeggio:
            for (int k = 0; k < 8; ++k) {
                // Goes up and back in eighths, then repeats an octave higher in the second half of
                // the bar.
                const int order[4] = {0, 1, 2, 1};
                const int midi = tones[order[k % 4]] + (k >= 4 ? 12 : 0);
                add(m_out, Tone{.at = timeOf(bar * 16 + 2 * k),
                                .length = 2 * m_sixteenth,
                                .hz = hzOf(midi),
                                .wave = Wave::Triangle,
                                .attack = 0.002,
                                .decay = 0.09,
                                .level = 0.22});
            }
            break;
        case Chords::Power:
            // Uses only the root, with its fifth and octave, so the chord has no third. The -12
            // undoes the octave added to the tones above.
            for (int k = 0; k < 8; ++k)
                for (int interval : {0, 7, 12}) {
                    const double hz = hzOf(tones[0] - 12 + interval);
                    add(m_out, Tone{.at = timeOf(bar * 16 + 2 * k),
                                    .length = 2 * m_sixteenth * 0.85,
                                    .hz = hz,
                                    .wave = Wave::Saw,
                                    .attack = 0.003,
                                    .decay = 0.2,
                                    .cutoff = 1600,
                                    .level = 0.09});
                }
            break;
        }
    }

    void melody(const std::vector<Note>& phrase, int firstBar, int octave) {
        for (const Note& n : phrase) {
            const int midi = m_style.root + 12 * octave + semitoneOf(m_style, n.step);
            add(m_out, Tone{.at = timeOf(firstBar * 16 + n.at),
                            .length = n.length * m_sixteenth * 0.92,
                            .hz = hzOf(midi),
                            .wave = m_style.lead,
                            .attack = 0.006,
                            .decay = 0,
                            .vibrato = 0.12,
                            .vibratoHz = 5.5,
                            .cutoff = m_style.leadCutoff,
                            .level = 0.3});
        }
    }

    // Folds what rings past the loop's end back onto its start, then saturates the bus gently.
    Samples finish(int bars) {
        // Must get the same bar count as the constructor, and at least one bar, since the loop
        // length is a divisor below. The modulo also wraps a tail longer than the loop itself.
        const std::size_t loop = static_cast<std::size_t>(samplesOf(bars * 16 * m_sixteenth));
        for (std::size_t i = loop; i < m_out.size(); ++i)
            m_out[i % loop] += m_out[i];
        m_out.resize(loop);
        // Done after the fold, so the overlapped start is shaped with the rest. Quiet samples pass
        // almost unchanged, and the output stays within 1 / 1.3, about 0.77.
        for (float& v : m_out)
            v = static_cast<float>(std::tanh(1.3 * v) / 1.3);
        // A member is not moved implicitly on return; the renderer has no usable buffer
        // afterwards.
        return std::move(m_out);
    }

    Noise& noise() { return m_noise; }

private:
    // Held by reference, so the style must outlive the renderer.
    const TrackStyle& m_style;
    double m_sixteenth;
    Noise m_noise;
    Samples m_out;
};

} // namespace

Samples composeTrack(const TrackStyle& style, std::uint64_t seed) {
    const std::string plan = style.plan;
    const int bars = static_cast<int>(plan.size()) * 4;
    Renderer r(style, bars, seed);
    // A and C share their chords but each gets a tune of its own.
    std::array<Section, 3> sections = {Section{style.progressionA, {}}, Section{style.progressionB, {}},
                                       Section{style.progressionA, {}}};
    // All three phrases are written even if the plan skips a letter, so for one style and seed the
    // tunes do not depend on the plan.
    for (Section& s : sections)
        s.phrase = phraseOf(style, s.chords, r.noise());
    const GrooveBar groove = grooveOf(style.groove);
    for (std::size_t p = 0; p < plan.size(); ++p) {
        // Letters past C count as C, and characters before A as A.
        const int letter = std::clamp(plan[p] - 'A', 0, 2);
        const Section& s = sections[static_cast<std::size_t>(letter)];
        const bool thin = letter == 2;
        const int first = static_cast<int>(p) * 4;
        for (int b = 0; b < 4; ++b) {
            r.drums(groove, first + b, thin, b == 3);
            // In a thin part the bass waits for the third bar, which leads back to the full sound.
            if (!thin || b >= 2) r.bass(groove, first + b, s.chords[b]);
            r.chords(first + b, s.chords[b]);
        }
        // A section heard again is sung an octave up the second time round.
        const bool again = plan.find(plan[p]) < p;
        // Only A rises: in the plan ABAB the part at index 2 is sung in octave 2, while the
        // repeated B stays in octave 1.
        r.melody(s.phrase, first, again && letter == 0 ? 2 : 1);
    }
    return r.finish(bars);
}

} // namespace sound
