// Measures of a sound for the pack's tests, made without the generator's code: loudness from
// the spectrum weighted by BS.1770's published K filter, shares of energy by band, peaks and
// the envelope's rise. Files are read as the game's mixer would: WAV by its header, Ogg Vorbis
// through libvorbisfile.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace measure {

struct Sound {
    std::vector<float> samples; // mono, -1 .. 1
    int rate = 0;
    std::string error; // why it could not be read; empty when it was
    double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0; }
};

Sound readWav(const std::filesystem::path& path);
Sound readOgg(const std::filesystem::path& path);

// |H(f)|^2 of the K-weighting filter, from the coefficients BS.1770 publishes for 48 kHz.
double kWeight(double hz);

double peak(const Sound& s);
// K-weighted loudness (LUFS) of the loudest 400 ms, an effect as it is heard once.
double loudestMomentary(const Sound& s);
// K-weighted loudness (LUFS) of a whole loop, as it plays round and round.
double loopLoudness(const Sound& s);

// Shares of the sound's energy: below `hz`, above `hz`, and in each octave band centred on
// 63 Hz ... 8 kHz (the first band takes everything below it).
double shareBelow(const Sound& s, double hz);
double shareAbove(const Sound& s, double hz);
std::vector<double> octaveShares(const Sound& s);

// Seconds from the start until the 5 ms RMS envelope first comes within 6 dB of its maximum.
double riseTime(const Sound& s);

} // namespace measure
