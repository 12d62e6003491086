/*
 * Synthesises sounds by summing layers into a caller's float buffer. Each add() overload turns its
 * start and length into a sample range with spanOf, then loops over it, making a source, shaping
 * it and adding it with +=, so layers never erase one another. Phases and filter states live
 * inside the call, while the Noise object is shared: noisy layers advance it, so changing the
 * order or length of one changes the noise of those after it. The sum is not limited here.
 */
#include "sound_kit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sound {

namespace {

// Rises over `attack` (raised cosine), then falls exponentially by `decay`, or holds when decay
// is 0; the last stretch tapers to zero so no layer ends on a step.
double envelope(double t, double length, double attack, double decay) {
    if (t < 0 || t >= length) return 0;
    double e = t < attack ? 0.5 - 0.5 * std::cos(kPi * t / attack) : 1.0;
    if (t >= attack && decay > 0) e = std::exp(-(t - attack) / decay);
    // A decaying layer is tapered over 5 ms or a fifth of its length, whichever is shorter; a held
    // one uses its last 30 %, so 0.3 s fades over the final 0.09 s.
    const double release = decay > 0 ? std::min(0.005, length * 0.2) : length * 0.3;
    const double left = length - t;
    if (left < release) e *= 0.5 - 0.5 * std::cos(kPi * left / release);
    return e;
}

// The first sample of a layer at `at` and how many it may write.
struct Span {
    std::size_t first = 0;
    int count = 0;
};

Span spanOf(const Samples& out, double at, double length) {
    const int first = std::max(0, samplesOf(at));
    // A layer at 0.9 s lasting 0.3 s in a buffer of 22050 samples gets 19845 up to 22050, so 2205
    // samples; a start past the end gives a count of 0.
    const int last = std::min(static_cast<int>(out.size()), samplesOf(at + length));
    return {static_cast<std::size_t>(first), std::max(0, last - first)};
}

// Smooths the jump at the phase wrap: it climbs from 0 to 1 in the last step before the wrap and
// from -1 back to 0 in the first step after it, which cancels a jump of 2.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

struct Formants {
    double f1, f2, f3;
};

Formants formantsOf(Vowel v) {
    switch (v) {
    case Vowel::A:
        return {730, 1090, 2440};
    case Vowel::E:
        return {530, 1840, 2480};
    case Vowel::O:
        return {570, 840, 2410};
    case Vowel::U:
        return {640, 1190, 2390};
    }
    return {730, 1090, 2440};
}

// Geometric, so equal times cover equal musical intervals: 1000 to 4000 passes 2000 halfway. Both
// ends must be above zero.
double glide(double from, double to, double u) {
    return from * std::pow(to / from, u);
}

} // namespace

int samplesOf(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

double semitones(double steps) {
    return std::pow(2.0, steps / 12.0);
}

double Noise::unit() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // The last shift keeps 53 bits, as many as a double holds exactly, and dividing by 2^53 keeps
    // the result below 1.
    return static_cast<double>((z ^ (z >> 31)) >> 11) / 9007199254740992.0;
}

double Noise::white() {
    return unit() * 2 - 1;
}

std::uint64_t seedOf(const char* name) {
    std::uint64_t h = 1469598103934665603ull;
    // The unsigned cast keeps bytes above 127 from sign-extending, so seeds agree between
    // platforms.
    for (const char* p = name; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    return h;
}

Svf::Out Svf::step(double in, double hz, double q) {
    // The tangent is recomputed only on a change. The clamp at 9922.5 Hz keeps it away from its
    // pole at half the rate.
    if (hz != m_hz || q != m_q) {
        m_hz = hz;
        m_q = q;
        m_g = std::tan(kPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate);
        m_k = 1 / q;
        m_a1 = 1 / (1 + m_g * (m_g + m_k));
    }
    const double g = m_g, k = m_k, a1 = m_a1, a2 = g * a1, a3 = g * a2;
    const double v3 = in - m_s2;
    const double v1 = a1 * m_s1 + a2 * v3, v2 = m_s2 + a2 * m_s1 + a3 * v3;
    // The outputs need the old states, so these are updated after v1 and v2. The band output peaks
    // at a gain of q, which callers divide out.
    m_s1 = 2 * v1 - m_s1;
    m_s2 = 2 * v2 - m_s2;
    return {v2, v1, in - k * v1 - v2};
}

double waveAt(Wave wave, double phase, double step) {
    switch (wave) {
    case Wave::Sine:
        return std::sin(2 * kPi * phase);
    case Wave::Triangle:
        return 4 * std::fabs(phase - 0.5) - 1;
    case Wave::Square: {
        // The falling edge sits at phase 0.5; shifting by half a cycle moves it to the wrap that
        // polyBlep works on.
        const double half = std::fmod(phase + 0.5, 1.0);
        return (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, step) - polyBlep(half, step);
    }
    case Wave::Saw:
        return 2 * phase - 1 - polyBlep(phase, step);
    }
    return 0;
}

void add(Samples& out, const Thump& t) {
    const double attack = 0.001, length = attack + t.decay * 7;
    const Span span = spanOf(out, t.at, length);
    // Dividing by tanh(drive) keeps a full-scale sine at `level` whatever the drive, which must
    // not be 0.
    const double norm = std::tanh(t.drive);
    double phase = 0;
    for (int i = 0; i < span.count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        // Summing the frequency sample by sample keeps the phase continuous while the pitch falls.
        phase += (t.hzTo + (t.hz - t.hzTo) * std::exp(-time / t.drop)) / kRate;
        const double v = std::sin(2 * kPi * phase) * envelope(time, length, attack, t.decay);
        out[span.first + static_cast<std::size_t>(i)] +=
            static_cast<float>(std::tanh(t.drive * v) / norm * t.level);
    }
}

void add(Samples& out, Noise& noise, const Burst& b) {
    const Span span = spanOf(out, b.at, b.length);
    Svf band, cut;
    const double k = 1 / b.q;
    for (int i = 0; i < span.count; ++i) {
        const double time = static_cast<double>(i) / kRate, u = time / b.length;
        const double hz = b.hzTo > 0 ? glide(b.hz, b.hzTo, u) : b.hz;
        double v = band.step(noise.white(), hz, b.q).band * k;
        if (b.highPass > 0) v = cut.step(v, b.highPass, 0.7071).high;
        out[span.first + static_cast<std::size_t>(i)] +=
            static_cast<float>(v * envelope(time, b.length, b.attack, b.decay) * b.level);
    }
}

void add(Samples& out, const Tone& t) {
    const Span span = spanOf(out, t.at, t.length);
    Svf filter;
    double phase = 0;
    for (int i = 0; i < span.count; ++i) {
        const double time = static_cast<double>(i) / kRate;
        // After `glide` seconds 37 % of the distance is left: 440 toward 220 stands near 301 Hz.
        double hz = t.hzTo > 0 ? t.hzTo + (t.hz - t.hzTo) * std::exp(-time / t.glide) : t.hz;
        if (t.vibrato > 0) hz *= semitones(t.vibrato * std::sin(2 * kPi * t.vibratoHz * time));
        const double step = hz / kRate;
        double v = waveAt(t.wave, phase, step);
        phase += step;
        phase -= std::floor(phase);
        if (t.cutoff > 0) v = filter.step(v, t.cutoff, 0.7071).low;
        out[span.first + static_cast<std::size_t>(i)] +=
            static_cast<float>(v * envelope(time, t.length, t.attack, t.decay) * t.level);
    }
}

void add(Samples& out, const Ring& r) {
    const double length = r.decay * 7;
    const Span span = spanOf(out, r.at, length);
    for (std::size_t k = 0; k < r.ratios.size(); ++k) {
        const double hz = r.hz * r.ratios[k];
        // Partials above half the rate would alias, so the limit stops short of it: the default
        // 2000 Hz times 5.4 is 10800, over 9922.5, and is skipped.
        if (hz >= kRate * 0.45) continue;
        const double amp = r.level / std::pow(1.0 + static_cast<double>(k), 0.7);
        const double decay = r.decay / (1 + 0.7 * static_cast<double>(k));
        for (int i = 0; i < span.count; ++i) {
            const double time = static_cast<double>(i) / kRate;
            out[span.first + static_cast<std::size_t>(i)] += static_cast<float>(
                std::sin(2 * kPi * hz * time) * envelope(time, length, 0.0005, decay) * amp);
        }
    }
}

void add(Samples& out, Noise& noise, const Voice& v) {
    const Span span = spanOf(out, v.at, v.length);
    const Formants a = formantsOf(v.from), b = formantsOf(v.to);
    std::array<Svf, 3> bands;
    double phase = 0, jitter = 0;
    for (int i = 0; i < span.count; ++i) {
        const double time = static_cast<double>(i) / kRate, u = time / v.length;
        // A voice wavers: a slow random walk on the pitch.
        jitter = 0.999 * jitter + 0.002 * noise.white();
        const double hz = glide(v.pitch, v.pitchTo, u) * (1 + jitter);
        const double step = hz / kRate;
        double source = waveAt(Wave::Saw, phase, step) + v.breath * noise.white();
        phase += step;
        phase -= std::floor(phase);
        if (v.growl > 0) source *= 1 - v.growl * std::fabs(std::sin(2 * kPi * 31 * time + 3 * jitter));
        const double f[3] = {glide(a.f1, b.f1, u), glide(a.f2, b.f2, u), glide(a.f3, b.f3, u)};
        const double gains[3] = {1.0, 0.55, 0.3};
        double s = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // The bandwidth grows with the frequency: 730 Hz gets 106.5 Hz, a q near 6.9.
            const double q = f[k] / (70 + 0.05 * f[k]);
            s += bands[k].step(source, f[k], q).band / q * gains[k];
        }
        const double fade = u > 0.6 ? 0.5 + 0.5 * std::cos(kPi * (u - 0.6) / 0.4) : 1.0;
        out[span.first + static_cast<std::size_t>(i)] +=
            static_cast<float>(s * fade * envelope(time, v.length, v.attack, 0) * v.level);
    }
}

void add(Samples& out, Noise& noise, const Crackle& c) {
    const Span span = spanOf(out, c.at, c.length);
    Svf band;
    double spark = 0;
    const double fall = std::exp(-1.0 / (0.0015 * kRate));
    for (int i = 0; i < span.count; ++i) {
        const double u = static_cast<double>(i) / span.count;
        // The chance per sample falls with the square of the time left: 80 a second becomes 20
        // halfway, about 8 clicks in 0.3 s. A hit draws once more for its strength.
        if (noise.unit() < c.perSecond * (1 - u) * (1 - u) / kRate) spark = 0.4 + 0.6 * noise.unit();
        spark *= fall;
        const double v = band.step(noise.white(), c.hz, 1.2).band / 1.2 * spark;
        out[span.first + static_cast<std::size_t>(i)] += static_cast<float>(v * c.level);
    }
}

} // namespace sound
