#include "engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/engine.h"

namespace eng {
namespace {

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
