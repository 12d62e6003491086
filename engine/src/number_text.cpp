#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng {

namespace {

bool startsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++word, ++p)
        if (p == last || (*p | 0x20) != *word) return false;
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the text std::from_chars would take as a number in general format, or nullptr.
const char* numberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (startsWithNoCase(p, last, "infinity")) return p + 8;
    if (startsWithNoCase(p, last, "inf")) return p + 3;
    if (startsWithNoCase(p, last, "nan")) {
        p += 3;
        // nan(chars) counts only when the parenthesis closes.
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (isDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'))
                ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    const char* digitsStart = p;
    while (p != last && isDigit(*p))
        ++p;
    bool any = p != digitsStart;
    if (p != last && *p == '.') {
        const char* frac = ++p;
        while (p != last && isDigit(*p))
            ++p;
        any = any || p != frac;
    }
    if (!any) return nullptr;
    if (p != last && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* expDigits = q;
        while (q != last && isDigit(*q))
            ++q;
        if (q != expDigits) p = q; // an exponent without digits is not part of the number
    }
    return p;
}

bool sameFloat(float a, float b) {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// digits × 10^exponent read back as a float.
float readBack(std::uint64_t digits, int exponent) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(digits), exponent);
    return std::strtof(text, nullptr);
}

std::to_chars_result put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

} // namespace

namespace fallback {

std::from_chars_result floatFromChars(const char* first, const char* last, float& out) {
    const char* end = numberEnd(first, last);
    if (!end) return {first, std::errc::invalid_argument};
    // strtof needs a terminated copy; with it the decimal is rounded correctly, as from_chars does.
    const std::string text(first, end);
    errno = 0;
    const float v = std::strtof(text.c_str(), nullptr);
    // Subnormal results are in range for from_chars; only overflow and total underflow are not.
    if (errno == ERANGE && (std::isinf(v) || v == 0.0f)) return {end, std::errc::result_out_of_range};
    out = v;
    return {end, std::errc()};
}

std::to_chars_result floatToCharsFixed(char* first, char* last, float v) {
    std::string text = std::signbit(v) ? "-" : "";
    if (std::isnan(v)) return put(first, last, text + "nan");
    if (std::isinf(v)) return put(first, last, text + "inf");
    if (v == 0.0f) return put(first, last, text + "0");
    const double a = std::fabs(static_cast<double>(v));
    // The fewest significant digits that read back as v: the correctly rounded ones (ties to even,
    // as printf rounds), or next to a power of two, where the gap below is half the gap above,
    // a neighbour that reads back when they do not.
    std::uint64_t digits = 0;
    int exponent = 0; // of the last digit
    for (int n = 1; n <= 9 && digits == 0; ++n) {
        char sci[48];
        std::snprintf(sci, sizeof sci, "%.*e", n - 1, a);
        std::uint64_t rounded = 0;
        for (const char* p = sci; *p && *p != 'e'; ++p)
            if (isDigit(*p)) rounded = rounded * 10 + static_cast<std::uint64_t>(*p - '0');
        const int exp = std::atoi(std::strchr(sci, 'e') + 1) - (n - 1);
        if (sameFloat(readBack(rounded, exp), std::fabs(v))) {
            digits = rounded;
            exponent = exp;
            break;
        }
        double bestDistance = 0;
        for (std::uint64_t candidate : {rounded - 1, rounded + 1}) {
            if (candidate == 0 || !sameFloat(readBack(candidate, exp), std::fabs(v))) continue;
            const double distance = std::fabs(
                std::strtod((std::to_string(candidate) + "e" + std::to_string(exp)).c_str(), nullptr) - a);
            if (digits == 0 || distance < bestDistance) {
                digits = candidate;
                exponent = exp;
                bestDistance = distance;
            }
        }
    }
    while (digits % 10 == 0) {
        digits /= 10;
        ++exponent;
    }
    const std::string d = std::to_string(digits);
    const int pointAt = static_cast<int>(d.size()) + exponent; // digits before the point
    if (exponent >= 0) {
        // A whole number is written out exactly, all its digits, as the standard function does.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", a);
        text += whole;
    } else if (pointAt <= 0) {
        text += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + d;
    } else {
        text += d.substr(0, static_cast<std::size_t>(pointAt)) + "." +
                d.substr(static_cast<std::size_t>(pointAt));
    }
    return put(first, last, text);
}

} // namespace fallback

// libstdc++ announces floating-point support with the feature macro; the WebAssembly
// toolchain's libc++ lacks both.
#if defined(__cpp_lib_to_chars)
std::from_chars_result floatFromChars(const char* first, const char* last, float& out) {
    return std::from_chars(first, last, out);
}
std::to_chars_result floatToCharsFixed(char* first, char* last, float v) {
    return std::to_chars(first, last, v, std::chars_format::fixed);
}
#else
std::from_chars_result floatFromChars(const char* first, const char* last, float& out) {
    return fallback::floatFromChars(first, last, out);
}
std::to_chars_result floatToCharsFixed(char* first, char* last, float v) {
    return fallback::floatToCharsFixed(first, last, v);
}
#endif

} // namespace eng
