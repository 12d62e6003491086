// Reading and writing floats as text for the engine's file formats, with std::from_chars and
// std::to_chars where the C++ library has them for floating point, and a fallback with the
// same results where it does not (the WebAssembly toolchain's library). Both are plain
// functions of their arguments: no locale, no allocation.
//
// The fallback is always compiled, so the tests can hold it to the standard functions.
#pragma once

#include <charconv>

namespace eng {

// Reads the longest prefix of [first, last) that std::from_chars (general format) would: an
// optional '-', digits with an optional point and exponent, or inf/infinity/nan. No leading
// '+' or space. On a value out of float's range, ec is result_out_of_range and out is untouched.
std::from_chars_result floatFromChars(const char* first, const char* last, float& out);

// Writes the shortest text that reads back as v, in fixed notation (no exponent), as
// std::to_chars(first, last, v, std::chars_format::fixed) does.
std::to_chars_result floatToCharsFixed(char* first, char* last, float v);

namespace fallback {
std::from_chars_result floatFromChars(const char* first, const char* last, float& out);
std::to_chars_result floatToCharsFixed(char* first, char* last, float v);
} // namespace fallback

} // namespace eng
