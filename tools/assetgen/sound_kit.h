// The building blocks of the pack's sounds, on mono float buffers at one rate: seeded noise,
// filters, oscillators, and the layers a recipe adds up (thumps, noise bursts, tones, metal
// rings, voices, crackle). A layer is an option struct placed at a time in seconds; it adds
// itself into the buffer and stops at the buffer's end. Nothing reads a clock or a shared
// generator, so a sound comes out the same on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace sound {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<float>;

int samplesOf(double seconds);
double semitones(double steps); // the frequency ratio of `steps` equal-tempered semitones

// splitmix64: the pack must not change from one run to the next.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : m_state(seed) {}
    double unit();  // [0, 1)
    double white(); // [-1, 1)

private:
    std::uint64_t m_state;
};

// Seeds by name, so two sounds of one recipe still differ.
std::uint64_t seedOf(const char* name);

// Zavalishin's topology-preserving state-variable filter: it stays stable at any cutoff, so a
// sweep may run up to Nyquist.
class Svf {
public:
    struct Out {
        double low = 0, band = 0, high = 0;
    };
    Out step(double in, double hz, double q);

private:
    double m_s1 = 0, m_s2 = 0;
    // The coefficients of the last cutoff: most steps keep it.
    double m_hz = -1, m_q = -1, m_g = 0, m_k = 0, m_a1 = 0;
};

enum class Wave { Sine, Triangle, Square, Saw };

// One band-limited cycle value at phase [0, 1) advancing by `step` per sample (polyBLEP on the
// edges, so high notes do not alias into noise).
double waveAt(Wave wave, double phase, double step);

// A body blow: a sine whose pitch falls from `hz` to `hzTo`, driven into saturation, so its
// harmonics carry it on small speakers that cannot play the fundamental.
struct Thump {
    double at = 0;
    double hz = 160, hzTo = 90;
    double drop = 0.03; // time constant of the pitch fall, s
    double decay = 0.08;
    double drive = 2.5;
    double level = 1;
};
void add(Samples& out, const Thump& t);

// Noise through a band-pass whose centre glides from `hz` to `hzTo` over the length: a crack
// when short and bright, a swish when it rises and falls, rumble when low. The envelope rises
// over `attack` (raised cosine), then falls exponentially by `decay`; it ends at the length.
struct Burst {
    double at = 0, length = 0.1;
    double hz = 1000, hzTo = 0; // 0: no glide
    double q = 0.7;
    double attack = 0.001, decay = 0.03;
    double highPass = 0; // an extra cut under this, Hz
    double level = 1;
};
void add(Samples& out, Noise& noise, const Burst& b);

// A pitched note: glides from `hz` toward `hzTo` by `glide`, optional vibrato and low-pass.
struct Tone {
    double at = 0, length = 0.2;
    double hz = 440, hzTo = 0, glide = 0.05;
    Wave wave = Wave::Sine;
    double attack = 0.003, decay = 0.1; // decay 0 holds the level to a short release at the end
    double vibrato = 0, vibratoHz = 6;  // depth in semitones
    double cutoff = 0;                  // low-pass, Hz; 0 = none
    double level = 1;
};
void add(Samples& out, const Tone& t);

// Struck metal: inharmonic partials, the higher ones dying sooner.
struct Ring {
    double at = 0;
    double hz = 2000;
    double decay = 0.2;
    std::vector<double> ratios{1, 2.76, 5.4};
    double level = 1;
};
void add(Samples& out, const Ring& r);

// A voiced cry: a buzzing source (with breath noise and an optional growl) through three
// formant bands that move from one vowel to another while the pitch falls.
enum class Vowel { A, E, O, U };
struct Voice {
    double at = 0, length = 0.3;
    double pitch = 220, pitchTo = 140;
    Vowel from = Vowel::A, to = Vowel::O;
    double breath = 0.15;
    double growl = 0; // depth of a rough amplitude flutter
    double attack = 0.012;
    double level = 1;
};
void add(Samples& out, Noise& noise, const Voice& v);

// Sparse clicks, thinning out over the length: debris, sparks.
struct Crackle {
    double at = 0, length = 0.3;
    double perSecond = 80;
    double hz = 3000;
    double level = 1;
};
void add(Samples& out, Noise& noise, const Crackle& c);

} // namespace sound
