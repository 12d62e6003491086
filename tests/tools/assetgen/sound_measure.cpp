/*
 * Decodes a sound to mono floats, then measures it from its samples (peak, rise) or from its power
 * spectrum (loudness, band shares). Both spectral kinds go through energies(), which pads a
 * stretch and runs fft(); loudness then weights the bins by kWeight(), while shares add them
 * unweighted. A failed read is told through Sound::error and not thrown, so callers check it
 * before measuring.
 */
#include "sound_measure.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace measure {

namespace {

constexpr double kPi = 3.14159265358979323846;

// In place and unscaled; the length must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    // j is i with its bits reversed, counted up from the top bit: for n = 8 it goes 4, 2, 6, 1 as
    // i goes 1 to 4. Without i < j, the second visit to a pair would undo its swap.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<std::complex<double>> twiddles(n / 2);
    for (std::size_t len = 2; len <= n; len <<= 1) {
        // Every block of a stage turns by the same factors: made once, by the same products.
        const std::complex<double> w = std::polar(1.0, -2 * kPi / static_cast<double>(len));
        std::complex<double> wk = 1;
        for (std::size_t k = 0; k < len / 2; ++k, wk *= w)
            twiddles[k] = wk;
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * twiddles[k];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
    }
}

// One-sided energies of x[from, from + count) zero-padded to a power of two, whose sum is the
// stretch's energy times the transform's size; `size` is that power of two.
std::vector<double> energies(const std::vector<float>& x, std::size_t from, std::size_t count,
                             std::size_t& size) {
    size = 1;
    while (size < count)
        size <<= 1;
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < count && from + i < x.size(); ++i)
        a[i] = x[from + i];
    fft(a);
    std::vector<double> e(size / 2 + 1);
    // A real signal's upper bins mirror the lower ones, so a kept bin counts twice, except bin 0
    // and bin size / 2, which have no twin. For 5 samples, size is 8 and bins 0 to 4 are kept.
    for (std::size_t k = 0; k <= size / 2; ++k)
        e[k] = std::norm(a[k]) * (k == 0 || k == size / 2 ? 1 : 2);
    return e;
}

// The K weighting of each bin of a transform of `size` at `rate`. A sound's windows share one
// size, so the table is made once for all of them.
const std::vector<double>& binWeights(int rate, std::size_t size) {
    // One table per thread: a call with another rate or size rewrites what an earlier reference
    // points at.
    thread_local int lastRate = 0;
    thread_local std::size_t lastSize = 0;
    thread_local std::vector<double> weights;
    if (rate != lastRate || size != lastSize) {
        weights.resize(size / 2 + 1);
        for (std::size_t k = 0; k < weights.size(); ++k)
            weights[k] = kWeight(static_cast<double>(k) * rate / static_cast<double>(size));
        lastRate = rate;
        lastSize = size;
    }
    return weights;
}

// The K-weighted mean square of a stretch of `count` samples.
double weightedMeanSquare(const Sound& s, std::size_t from, std::size_t count) {
    std::size_t size = 0;
    const std::vector<double> e = energies(s.samples, from, count, size);
    const std::vector<double>& weights = binWeights(s.rate, size);
    double sum = 0;
    for (std::size_t k = 0; k < e.size(); ++k)
        sum += e[k] * weights[k];
    // Dividing by size undoes the transform's gain. count includes samples past the sound's end,
    // so 0.1 s of tone in a 0.4 s stretch reads a quarter, about 6 dB less.
    return sum / static_cast<double>(size) / static_cast<double>(count);
}

// -200 stands for silence, whose logarithm would be minus infinity. A full-scale 997 Hz sine has
// mean square 0.5, about 0.586 once weighted, and reads about -3.01.
double lufs(double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -200;
}

std::vector<double> wholeEnergies(const Sound& s, std::size_t& size) {
    return energies(s.samples, 0, std::max<std::size_t>(1, s.samples.size()), size);
}

// The share of the energies `e` (of a transform of `size` at `rate`) in [lo, hi) Hz.
double shareBetween(const std::vector<double>& e, std::size_t size, int rate, double lo, double hi) {
    double in = 0, total = 0;
    for (std::size_t k = 0; k < e.size(); ++k) {
        const double hz = static_cast<double>(k) * rate / static_cast<double>(size);
        total += e[k];
        if (hz >= lo && hz < hi) in += e[k];
    }
    return total > 0 ? in / total : 0;
}

double shareBetween(const Sound& s, double lo, double hi) {
    std::size_t size = 0;
    const std::vector<double> e = wholeEnergies(s, size);
    return shareBetween(e, size, s.rate, lo, hi);
}

// Little-endian, up to 4 bytes: hex 44 AC 00 00 gives 44100. The caller keeps the range inside b;
// the unsigned cast stops sign extension.
std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

Sound readWav(const std::filesystem::path& path) {
    Sound s;
    std::ifstream f(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        s.error = "not a RIFF/WAVE file";
        return s;
    }
    // Until a fmt chunk sets these, a data chunk is passed over, so fmt must come first.
    int channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string kind = b.substr(at, 4);
        const std::size_t length = le(b, at + 4, 4), body = at + 8;
        if (body + length > b.size()) break;
        if (kind == "fmt " && length >= 16) {
            channels = static_cast<int>(le(b, body + 2, 2));
            s.rate = static_cast<int>(le(b, body + 4, 4));
            bits = static_cast<int>(le(b, body + 14, 2));
        } else if (kind == "data" && bits == 16 && channels > 0) {
            // A frame holds one 16-bit value per channel, averaged to mono; a cut-off last frame
            // is dropped. Stereo 16384 and 0 give 8192 / 32768 = 0.25.
            for (std::size_t i = 0; i + 2 * static_cast<std::size_t>(channels) <= length;
                 i += 2 * static_cast<std::size_t>(channels)) {
                double sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += static_cast<std::int16_t>(le(b, body + i + 2 * static_cast<std::size_t>(c), 2));
                s.samples.push_back(static_cast<float>(sum / channels / 32768.0));
            }
        }
        // Chunks start on even offsets, so an odd length is followed by a pad byte.
        at = body + length + (length & 1);
    }
    if (s.samples.empty()) s.error = "no 16-bit PCM samples";
    return s;
}

Sound readOgg(const std::filesystem::path& path) {
    Sound s;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) {
        s.error = "not an Ogg Vorbis file";
        return s;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    s.rate = static_cast<int>(info->rate);
    const int channels = info->channels;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        // pcm points at buffers vf owns, one per channel. n is 0 at the end and negative on an
        // error; samples decoded before the error stay.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0) {
            if (n < 0) s.error = "damaged Vorbis stream";
            break;
        }
        for (long i = 0; i < n; ++i) {
            double sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += pcm[c][i];
            s.samples.push_back(static_cast<float>(sum / channels));
        }
    }
    ov_clear(&vf);
    return s;
}

// hz is placed on the unit circle at 48 kHz, where the coefficients hold, whatever the sound's
// rate. The filters run in series, so their responses multiply, and norm gives a power gain that
// fits energies.
double kWeight(double hz) {
    const std::complex<double> z = std::polar(1.0, 2 * kPi * hz / 48000), z1 = 1.0 / z, z2 = z1 * z1;
    const std::complex<double> shelf = (1.53512485958697 - 2.69169618940638 * z1 + 1.19839281085285 * z2) /
                                       (1.0 - 1.69065929318241 * z1 + 0.73248077421585 * z2);
    const std::complex<double> highPass =
        (1.0 - 2.0 * z1 + 1.0 * z2) / (1.0 - 1.99004745483398 * z1 + 0.99007225036621 * z2);
    return std::norm(shelf * highPass);
}

double peak(const Sound& s) {
    float top = 0;
    for (float v : s.samples)
        top = std::max(top, std::fabs(v));
    return top;
}

double loudestMomentary(const Sound& s) {
    const auto block = static_cast<std::size_t>(s.rate * 4 / 10), hop = static_cast<std::size_t>(s.rate / 10);
    double loudest = 0;
    // from == 0 lets an empty sound through once, as a silent block. At 22050 Hz, blocks of 8820
    // samples start every 2205, and late ones run past the end.
    for (std::size_t from = 0; from == 0 || from < s.samples.size(); from += hop)
        loudest = std::max(loudest, weightedMeanSquare(s, from, block));
    return lufs(loudest);
}

double loopLoudness(const Sound& s) {
    // The stretch is exactly the loop, so no silence dilutes it; the 1 avoids dividing by zero
    // when empty.
    return lufs(weightedMeanSquare(s, 0, std::max<std::size_t>(1, s.samples.size())));
}

double shareBelow(const Sound& s, double hz) {
    // -1 lies under bin 0, so a constant offset counts as below.
    return shareBetween(s, -1, hz);
}

double shareAbove(const Sound& s, double hz) {
    return shareBetween(s, hz, 1e9);
}

std::vector<double> octaveShares(const Sound& s) {
    std::size_t size = 0;
    const std::vector<double> e = wholeEnergies(s, size);
    std::vector<double> out;
    for (int band = 0; band < 8; ++band) {
        // Edges lie half an octave from the centre, so neighbours meet: 500 Hz takes about 353.6
        // to 707.1. The end bands are open to take in the rest.
        const double centre = 62.5 * std::pow(2.0, band);
        const double lo = band == 0 ? -1 : centre / std::sqrt(2.0),
                     hi = band == 7 ? 1e9 : centre * std::sqrt(2.0);
        out.push_back(shareBetween(e, size, s.rate, lo, hi));
    }
    return out;
}

double riseTime(const Sound& s) {
    const auto window = static_cast<std::size_t>(s.rate / 200), hop = static_cast<std::size_t>(s.rate / 1000);
    std::vector<double> env;
    for (std::size_t from = 0; from + window <= s.samples.size(); from += hop) {
        double sum = 0;
        for (std::size_t i = from; i < from + window; ++i)
            sum += static_cast<double>(s.samples[i]) * s.samples[i];
        env.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    if (env.empty()) return 0;
    const double top = *std::max_element(env.begin(), env.end());
    // Half the top is about 6 dB under it. The time is the window's start; silence has top 0 and
    // gives 0.
    const auto first = std::find_if(env.begin(), env.end(), [&](double v) { return v >= top / 2; });
    return static_cast<double>(first - env.begin()) * static_cast<double>(hop) / s.rate;
}

} // namespace measure
