/*
 * Holds the eng::fallback float and text conversions to fixed answers and then, where the standard
 * library has std::to_chars and std::from_chars for floats, to the results of those functions.
 * Reads are compared by error code, characters consumed and value; writes by their text, which is
 * also read back. Finite values are matched by their bits. The last test checks that the eng
 * function itself gives the standard text.
 */
#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Comparing bits tells -0 from 0, which == on floats treats as equal.
std::uint32_t bitsOf(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float floatOf(std::uint32_t b) {
    float v = 0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The text ends at the returned pointer, not at a terminator, so the string is built from that
// range. 128 characters leave ample room: the largest float takes 39 digits and a sign.
std::string fixedText(float v) {
    char buf[128];
    auto [p, ec] = eng::fallback::floatToCharsFixed(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, p);
}

// Known answers: the shortest text that reads back, never an exponent; a whole number in all
// its digits.
TEST(NumberText, FallbackWritesShortestFixedText) {
    struct Case {
        float v;
        const char* text;
    };
    // A whole number shows the value stored, not the literal typed. Floats near 1.2e12 are 131072
    // apart, so 1.2345678e12f is held as 1234567823360 and all those digits are expected.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {-2.5f, "-2.5"},
        {100.0f, "100"},
        {1e10f, "10000000000"},
        {0.000123f, "0.000123"},
        {123.456f, "123.456"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "340282346638528859811704183484516925440"},
        {1.2345678e12f, "1234567823360"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fixedText(c.v), c.text);
    }
}

TEST(NumberText, FallbackWriteRefusesASmallBuffer) {
    // "123.5" needs five characters. On failure the returned pointer must be the end of the
    // buffer, as with std::to_chars.
    char buf[3];
    auto r = eng::fallback::floatToCharsFixed(buf, buf + sizeof buf, 123.5f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}

// Where the standard library has the functions, the fallback must give the same answers.
#if defined(__cpp_lib_to_chars)

void expectSameRead(const std::string& text) {
    SCOPED_TRACE("'" + text + "'");
    // Both outputs start from the same odd value, so a failed read that leaves its output alone on
    // one side but writes on the other shows up as a difference.
    float fromStd = -7.0f;
    float fromFallback = -7.0f;
    const char* first = text.data();
    const char* last = first + text.size();
    auto a = std::from_chars(first, last, fromStd);
    auto b = eng::fallback::floatFromChars(first, last, fromFallback);
    EXPECT_EQ(a.ec, b.ec);
    EXPECT_EQ(a.ptr - first, b.ptr - first);
    // NaN never equals itself and its bits may vary, so only being NaN is compared.
    if (std::isnan(fromStd))
        EXPECT_TRUE(std::isnan(fromFallback));
    else
        EXPECT_EQ(bitsOf(fromStd), bitsOf(fromFallback));
}

TEST(NumberText, FallbackReadsAsFromChars) {
    // The long decimals test rounding. 1.00000017881393432617187499 lies just under the midpoint 1
    // + 3 * 2^-24 and must round down; going through double would land on the midpoint and round
    // up. 16777217 is an exact tie and goes to the even 16777216.
    const char* cases[] = {
        "0",
        "-0",
        "1",
        "1.5",
        "-2.25",
        ".5",
        "5.",
        "-.5",
        "1e3",
        "1E-3",
        "2.5e+2",
        "1e",
        "1e+",
        "1e-x",
        "12abc",
        "3.14159265358979",
        "0.1",
        "340282346638528859811704183484516925440",
        "1e39",
        "-1e39",
        "1e-50",
        "1e-40",
        "1.17549435e-38",
        "inf",
        "-Infinity",
        "INFINITYx",
        "nan",
        "nan(123)",
        "nan(",
        "-nan",
        "",
        "-",
        ".",
        "+1",
        " 1",
        "e5",
        "0x10",
        "00012.50",
        "1.00000005960464477539062",
        "1.00000017881393432617187499",
        "16777217",
        "123456789012345678901234567890",
        "0.000000001",
        "7.006492e-46",
        "1,5",
        "1.2.3",
    };
    for (const char* c : cases)
        expectSameRead(c);
}

// Many floats across the whole range, and the game's own kind of numbers (positions, scales,
// timings): the same text out, and that text read back the same.
TEST(NumberText, FallbackAgreesWithStandardOnManyFloats) {
    std::vector<float> values;
    std::mt19937 rng(20240601);
    // Random bit patterns spread the values over the exponents; infinities and NaNs are dropped
    // because their bits need not survive a round trip.
    for (int i = 0; i < 20000; ++i) {
        const float v = floatOf(static_cast<std::uint32_t>(rng()));
        if (std::isfinite(v)) values.push_back(v);
    }
    for (int i = -4000; i <= 4000; ++i) {
        values.push_back(static_cast<float>(i) / 8.0f);
        values.push_back(static_cast<float>(i) / 100.0f);
        values.push_back(static_cast<float>(i) * 0.025f);
        values.push_back(static_cast<float>(i) * 1.1f);
    }
    // The exponents run from the smallest subnormal to the top of the float range. Below a normal
    // power of two floats lie closer together than above it, which makes the shortest text easy to
    // get wrong there.
    for (int e = -149; e <= 127; ++e) { // powers of two and their neighbours
        const float p = std::ldexp(1.0f, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)});
    }
    int mismatches = 0;
    for (float v : values) {
        char a[128];
        char b[128];
        auto ra = std::to_chars(a, a + sizeof a, v, std::chars_format::fixed);
        auto rb = eng::fallback::floatToCharsFixed(b, b + sizeof b, v);
        const std::string sa(a, ra.ptr);
        const std::string sb(b, rb.ptr);
        // Both checks share one counter, raised only on a mismatch. The first ten are printed and
        // the rest only counted, so a broad failure stays readable.
        if (sa != sb && ++mismatches <= 10)
            ADD_FAILURE() << "bits " << bitsOf(v) << ": " << sa << " vs " << sb;
        float back = 0;
        auto rr = eng::fallback::floatFromChars(sb.data(), sb.data() + sb.size(), back);
        if ((rr.ec != std::errc() || bitsOf(back) != bitsOf(v)) && ++mismatches <= 10)
            ADD_FAILURE() << "bits " << bitsOf(v) << " does not read back from " << sb;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberText, EngineUsesTheStandardFunctionsWhereTheyExist) {
    char buf[64];
    const float v = 0.3f;
    auto r = eng::floatToCharsFixed(buf, buf + sizeof buf, v);
    char expected[64];
    auto e = std::to_chars(expected, expected + sizeof expected, v, std::chars_format::fixed);
    EXPECT_EQ(std::string(buf, r.ptr), std::string(expected, e.ptr));
}

#endif

} // namespace
