#include "sound_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

using measure::Sound;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;

Sound signal(double seconds, const std::function<double(double)>& at) {
    Sound s;
    s.rate = kRate;
    for (int i = 0; i < static_cast<int>(seconds * kRate); ++i)
        s.samples.push_back(static_cast<float>(at(static_cast<double>(i) / kRate)));
    return s;
}

Sound sine(double hz, double amplitude, double seconds = 1) {
    return signal(seconds, [=](double t) { return amplitude * std::sin(2 * kPi * hz * t); });
}

Sound whiteNoise(double seconds = 1) {
    std::uint32_t state = 12345;
    return signal(seconds, [&](double) {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state) / 4294967296.0 * 2 - 1;
    });
}

int bandsOver(const Sound& s, double floor) {
    int n = 0;
    for (double share : measure::octaveShares(s))
        n += share >= floor ? 1 : 0;
    return n;
}

// BS.1770 reads a full-scale 997 Hz sine as -3.01 LKFS, and every 20 dB down as 20 LU less.
TEST(SoundMeasure, SineReadsAtTheStandardsLevel) {
    for (double amplitude : {1.0, 0.1}) {
        SCOPED_TRACE(amplitude);
        const double expected = -3.01 + 20 * std::log10(amplitude);
        EXPECT_NEAR(measure::loudestMomentary(sine(997, amplitude)), expected, 0.1);
        EXPECT_NEAR(measure::loopLoudness(sine(997, amplitude)), expected, 0.1);
    }
}

TEST(SoundMeasure, KWeightingLiftsTheTrebleAndDropsTheBass) {
    EXPECT_NEAR(10 * std::log10(measure::kWeight(997)), 0.69, 0.1);
    EXPECT_NEAR(10 * std::log10(measure::kWeight(8000)), 4.0, 0.5);
    EXPECT_LT(10 * std::log10(measure::kWeight(20)), -10);
}

// A short sound is heard once: its loudest 400 ms hold silence as well.
TEST(SoundMeasure, ShortSoundIsMeasuredOverFourHundredMilliseconds) {
    EXPECT_NEAR(measure::loudestMomentary(sine(997, 1, 0.1)), -3.01 - 10 * std::log10(4.0), 0.2);
}

TEST(SoundMeasure, SharesOfPlainSignals) {
    const Sound tone = sine(1000, 0.5), hum = sine(60, 0.5), noise = whiteNoise();
    EXPECT_EQ(bandsOver(tone, 0.02), 1);
    EXPECT_LT(measure::shareBelow(tone, 110), 0.01);
    EXPECT_GT(measure::shareBelow(hum, 110), 0.95);
    // White noise spreads evenly up to half the rate: each octave holds twice the one under it,
    // so the five from 354 Hz up hold 2 % or more.
    EXPECT_EQ(bandsOver(noise, 0.02), 5);
    EXPECT_NEAR(measure::shareAbove(noise, 4000), (kRate / 2.0 - 4000) / (kRate / 2.0), 0.03);
}

TEST(SoundMeasure, RiseTimeFindsWhereTheSoundArrives) {
    const Sound late = signal(0.3, [](double t) { return t < 0.05 ? 0.0 : std::sin(2 * kPi * 500 * t); });
    const Sound swell =
        signal(0.4, [](double t) { return std::min(1.0, t / 0.2) * std::sin(2 * kPi * 500 * t); });
    EXPECT_NEAR(measure::riseTime(late), 0.05, 0.004);
    EXPECT_NEAR(measure::riseTime(swell), 0.1, 0.006);
}

} // namespace
