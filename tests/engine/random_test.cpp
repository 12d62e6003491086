#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/engine.h"

namespace eng {
namespace {

// PCG32 as its author publishes it (the minimal C library: pcg32_srandom_r and
// pcg32_random_r), written out here so that the known answers below do not come from the
// code under test.
struct ReferencePcg32 {
    std::uint64_t state = 0;
    std::uint64_t inc = 0;

    ReferencePcg32(std::uint64_t initState, std::uint64_t initSequence) {
        inc = (initSequence << 1u) | 1u;
        next();
        state += initState;
        next();
    }
    std::uint32_t next() {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ULL + inc;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (xorShifted >> rotation) | (xorShifted << ((0u - rotation) & 31u));
    }
};

// The engine's generator is PCG32 on this one stream.
constexpr std::uint64_t kEngineStream = 0xda3e39cb94b95bdbULL;

TEST(RandomTest, ReferenceGivesThePublishedDemoOutput) {
    // The library's demo program seeds with 42 on stream 54 and prints these.
    ReferencePcg32 pcg(42, 54);
    for (std::uint32_t expected :
         {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
        EXPECT_EQ(pcg.next(), expected);
}

struct KnownAnswer {
    std::uint64_t seed;
    std::array<std::int32_t, 6> next31;
};

// The top 31 bits of the reference's first outputs on the engine's stream. A change here
// changes every battle, every golden replay and every recorded game.
const KnownAnswer kKnownAnswers[] = {
    {1, {2016538149, 1485967304, 2082568545, 1395504842, 654354112, 1636694943}},
    {42, {949498741, 507315883, 2048004277, 316950690, 569636767, 1214774022}},
    {0, {87222078, 1271970719, 1612679453, 2024973970, 1120943177, 759126951}},
    {0xffffffffffffffffULL, {485735383, 192551609, 267946296, 1588752831, 194399689, 7523866}},
};

TEST(RandomTest, Next31IsTheTopOfPcg32OnTheEngineStream) {
    for (const KnownAnswer& k : kKnownAnswers) {
        SCOPED_TRACE(k.seed);
        Random random(k.seed);
        ReferencePcg32 reference(k.seed, kEngineStream);
        for (std::int32_t expected : k.next31) {
            EXPECT_EQ(static_cast<std::int32_t>(reference.next() >> 1), expected);
            EXPECT_EQ(random.next31(), expected);
        }
    }
}

TEST(RandomTest, DefaultsToSeedOne) {
    const KnownAnswer& seedOne = kKnownAnswers[0];
    Random plain;
    Engine engine;
    for (std::int32_t expected : seedOne.next31) {
        EXPECT_EQ(plain.next31(), expected);
        EXPECT_EQ(engine.random().next31(), expected);
    }
}

TEST(RandomTest, UnitKnownAnswers) {
    struct UnitCase {
        std::uint64_t seed;
        std::array<double, 3> unit;
    };
    const UnitCase cases[] = {
        {1, {0.9390237503685057, 0.6919574476778507, 0.9697715495713055}},
        {42, {0.4421448060311377, 0.23623736714944243, 0.9536763080395758}},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.seed);
        Random random(c.seed);
        for (double expected : c.unit)
            EXPECT_EQ(random.unit(), expected);
    }
}

std::vector<std::int32_t> draws(Random& r, int n) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.next31());
    return out;
}

TEST(RandomTest, SameSeedSameSequence) {
    for (std::uint64_t seed : {0ull, 1ull, 42ull, 0xffffffffffffffffull}) {
        SCOPED_TRACE(seed);
        Random a(seed), b(seed), other(seed + 1);
        auto first = draws(a, 500);
        EXPECT_EQ(first, draws(b, 500));
        EXPECT_NE(first, draws(other, 500));
        a.reseed(seed);
        EXPECT_EQ(draws(a, 500), first);
    }
    // Every bit of the seed counts.
    Random low(5), high(5 + (std::uint64_t{1} << 40));
    EXPECT_NE(draws(low, 100), draws(high, 100));
}

TEST(RandomTest, EngineGeneratorFollowsTheSeedOption) {
    Random expected(1234);
    EngineOptions options;
    options.seed = 1234;
    Engine engine(options);
    EXPECT_EQ(draws(engine.random(), 100), draws(expected, 100));
    EXPECT_EQ(&random(), &engine.random());
}

TEST(RandomTest, Next31CoversItsRange) {
    Random r(7);
    constexpr std::int64_t kTop = std::int64_t{1} << 31;
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max(), highest = 0;
    int odd = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        std::int32_t v = r.next31();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, kTop);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        odd += v & 1;
    }
    // Both ends of the range are reached and the low bit is not stuck.
    EXPECT_LT(lowest, kTop / 1000);
    EXPECT_GT(highest, kTop - kTop / 1000);
    EXPECT_NEAR(odd, n / 2, n / 20);
}

TEST(RandomTest, UnitIsNext31OverTwoToThe31) {
    Random r(99), same(99);
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        double u = r.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        ASSERT_EQ(u, static_cast<double>(same.next31()) / 2147483648.0);
        sum += u;
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
}

} // namespace
} // namespace eng
