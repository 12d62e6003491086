#include "mastering.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double step(double in) {
        const double out = b0 * in + z1;
        z1 = b1 * in - a1 * out + z2;
        z2 = b2 * in - a2 * out;
        return out;
    }
};

// The two BS.1770 stages from their analogue prototypes (the cookbook's shelf and high-pass).
Biquad shelf() {
    const double a = std::pow(10.0, 3.99984 / 40), w = 2 * kPi * 1681.974 / kRate;
    const double alpha = std::sin(w) / (2 * 0.7071752), c = std::cos(w), r = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) - (a - 1) * c + r;
    Biquad q;
    q.b0 = a * ((a + 1) + (a - 1) * c + r) / a0;
    q.b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0;
    q.b2 = a * ((a + 1) + (a - 1) * c - r) / a0;
    q.a1 = 2 * ((a - 1) - (a + 1) * c) / a0;
    q.a2 = ((a + 1) - (a - 1) * c - r) / a0;
    return q;
}

Biquad highPass() {
    const double w = 2 * kPi * 38.13547 / kRate, alpha = std::sin(w) / (2 * 0.5003270), c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad q;
    q.b0 = (1 + c) / 2 / a0;
    q.b1 = -(1 + c) / a0;
    q.b2 = (1 + c) / 2 / a0;
    q.a1 = -2 * c / a0;
    q.a2 = (1 - alpha) / a0;
    return q;
}

// K-weighted squares; a loop runs through once first so the filters start in its own state.
std::vector<double> weightedSquares(const Samples& s, bool loop) {
    Biquad a = shelf(), b = highPass();
    if (loop)
        for (float v : s)
            b.step(a.step(v));
    std::vector<double> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double v = b.step(a.step(s[i]));
        out[i] = v * v;
    }
    return out;
}

double lufsOf(double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -120;
}

constexpr int kBlock = kRate * 4 / 10;

// Mean squares of 400 ms blocks every `hop` samples; past the end a block wraps (a loop) or
// reads silence (an effect, which is heard once).
std::vector<double> blocks(const std::vector<double>& sq, int hop, bool loop) {
    const int n = static_cast<int>(sq.size());
    std::vector<double> prefix(sq.size() + 1, 0.0);
    for (std::size_t i = 0; i < sq.size(); ++i)
        prefix[i + 1] = prefix[i] + sq[i];
    auto sum = [&](int from, int to) {
        return prefix[static_cast<std::size_t>(std::min(to, n))] -
               prefix[static_cast<std::size_t>(std::min(from, n))];
    };
    std::vector<double> out;
    const int starts = loop ? n : std::max(1, n - kBlock + hop);
    for (int start = 0; start < starts; start += hop) {
        double total = sum(start, start + kBlock);
        if (loop && start + kBlock > n) total += sum(0, start + kBlock - n);
        out.push_back(total / kBlock);
    }
    return out;
}

} // namespace

double peakOf(const Samples& s) {
    float top = 0;
    for (float v : s)
        top = std::max(top, std::fabs(v));
    return top;
}

double momentaryLoudness(const Samples& s) {
    const std::vector<double> b = blocks(weightedSquares(s, false), kRate / 100, false);
    return lufsOf(*std::max_element(b.begin(), b.end()));
}

double integratedLoudness(const Samples& s, bool loop) {
    const std::vector<double> b = blocks(weightedSquares(s, loop), kBlock / 4, loop);
    auto gatedMean = [&](double gate) {
        double total = 0;
        int count = 0;
        for (double v : b)
            if (lufsOf(v) > gate) {
                total += v;
                ++count;
            }
        return count ? total / count : 0.0;
    };
    return lufsOf(gatedMean(lufsOf(gatedMean(-70)) - 10));
}

namespace {

// Gain that keeps every sample under the ceiling: each sample's need, spread over a short
// window either side (the look-ahead), then eased: fast into a peak, slowly out of it. Both
// passes only ever lower the gain, so no sample overshoots. A loop wraps around its seam.
void limit(Samples& s, double ceiling, bool loop) {
    const int n = static_cast<int>(s.size()), reach = kRate / 600;
    auto at = [&](int i) { return static_cast<std::size_t>(((i % n) + n) % n); };
    std::vector<double> need(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        need[i] = std::min(1.0, ceiling / std::max(1e-9, static_cast<double>(std::fabs(s[i]))));
    std::vector<double> gain(s.size(), 1.0);
    for (int i = 0; i < n; ++i) {
        const double v = need[static_cast<std::size_t>(i)];
        if (v >= 1) continue;
        for (int j = i - reach; j <= i + reach; ++j)
            if (loop || (j >= 0 && j < n)) gain[at(j)] = std::min(gain[at(j)], v);
    }
    const double release = 1 - std::exp(-1.0 / (0.08 * kRate)),
                 attack = 1 - std::exp(-1.0 / (0.0008 * kRate));
    const int laps = loop ? 2 : 1;
    double g = 1;
    for (int i = 0; i < n * laps; ++i) {
        const std::size_t k = at(i);
        g = std::min(gain[k], g + (1 - g) * release);
        gain[k] = g;
    }
    g = 1;
    for (int i = n * laps - 1; i >= 0; --i) {
        const std::size_t k = at(i);
        g = std::min(gain[k], g + (1 - g) * attack);
        gain[k] = g;
    }
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(std::clamp(s[i] * gain[i], -ceiling, ceiling));
}

} // namespace

void master(Samples& s, const Mastering& m) {
    if (s.empty() || peakOf(s) == 0) return;
    const Samples dry = s;
    auto measure = [&](const Samples& x) {
        return m.loop ? integratedLoudness(x, true) : momentaryLoudness(x);
    };
    // The limiter takes a little loudness back, so the gain is found in a few rounds.
    double gainDb = m.lufs - measure(dry);
    for (int round = 0; round < 4; ++round) {
        const double g = std::pow(10.0, gainDb / 20);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<float>(dry[i] * g);
        if (peakOf(s) > m.ceiling) limit(s, m.ceiling, m.loop);
        const double miss = m.lufs - measure(s);
        if (std::fabs(miss) < 0.05) break;
        gainDb += miss;
    }
}

} // namespace sound
