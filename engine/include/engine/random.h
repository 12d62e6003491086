// The game's one source of randomness: seedable, so a run repeats from its seed.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);
    // Uniform in [0, 2^31).
    std::int32_t next31();
    // next31() / 2^31, uniform in [0, 1).
    double unit() { return static_cast<double>(next31()) / 2147483648.0; }
    std::uint64_t state() const { return m_state; }

private:
    std::uint64_t m_state = 0;
    std::uint64_t m_inc = 0;
};

} // namespace eng
