// Sums over values the saved profile may hold anything in (a balance, a stage number): they
// stop at the ends of int instead of overflowing, which is undefined behaviour and, in a
// release build, a balance that wraps negative.
#pragma once

#include <limits>

constexpr int clampToInt(long long value) {
    constexpr long long lo = std::numeric_limits<int>::min();
    constexpr long long hi = std::numeric_limits<int>::max();
    return static_cast<int>(value < lo ? lo : value > hi ? hi : value);
}

constexpr int saturatingAdd(int a, int b) {
    return clampToInt(static_cast<long long>(a) + b);
}
