#include "engine/random.h"

namespace eng {

// PCG32 (O'Neill): small, fast and of good quality; one fixed stream.
void Random::reseed(std::uint64_t seed) {
    m_state = 0;
    m_inc = (0xda3e39cb94b95bdbULL << 1u) | 1u;
    next31();
    m_state += seed;
    next31();
}

std::int32_t Random::next31() {
    std::uint64_t old = m_state;
    m_state = old * 6364136223846793005ULL + m_inc;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    std::uint32_t out = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    return static_cast<std::int32_t>(out >> 1);
}

} // namespace eng
