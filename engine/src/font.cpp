/*
 * Measures UTF-8 text, either from a font's own metrics through FreeType or by a rough estimate
 * when no font can be used. Both ways share walkLines, which decodes the text and calls back for
 * each character that takes room and at each line end, so they agree on line counts and on which
 * characters matter. FontLibrary keeps opened faces by path until it is destroyed. Sums are kept
 * in whole units and turned into pixels only at the end.
 */
#include "engine/font.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace eng {
namespace {

constexpr char32_t replacement = 0xFFFD;

// One code point from s at i, advancing i; malformed, overlong and surrogate sequences yield
// U+FFFD and consume one byte so the rest of the text still measures.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // The lead byte gives the number of continuation bytes, its own payload bits, and the smallest
    // value that needs this length. E2 82 AC starts with 0x2 and two more bytes, and becomes 0x82,
    // then 0x20AC, the euro sign.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    }
    // i + extra is the index of the last byte of the sequence, so it has to lie below the size; a
    // sequence cut off by the end of the text fails here before it is read. An extra of 0 means a
    // stray continuation byte or an invalid lead byte.
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return replacement;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum of 0x80, so it is overlong: C0 yields one replacement,
    // and the stray 80 yields another on the next call.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return replacement;
    }
    i += extra + 1;
    return cp;
}

bool takesNoRoom(char32_t cp) {
    // C0 controls, DEL and C1 controls. The carriage return is among them, so "\r\n" measures like
    // "\n".
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// Calls advance(cp) for each character that takes room and lineDone() at the end of each line;
// returns the line count.
template <class Advance, class LineDone>
int walkLines(std::string_view utf8, Advance advance, LineDone lineDone) {
    // Empty text has no lines, but a trailing newline opens one more: "a\n" counts as 2.
    if (utf8.empty()) return 0;
    int lines = 1;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = nextCodePoint(utf8, i);
        if (cp == U'\n') {
            lineDone();
            ++lines;
        } else if (!takesNoRoom(cp)) {
            advance(cp);
        }
    }
    // The last line has no newline to close it, so its width is handed over here.
    lineDone();
    return lines;
}

float usableSize(float pixelSize) {
    // NaN, infinite, zero and negative sizes become 0, which gives zero dimensions instead of
    // spreading NaN through a layout.
    return std::isfinite(pixelSize) && pixelSize > 0 ? pixelSize : 0;
}

} // namespace

struct FontLibrary::Impl {
    FT_Library library = nullptr;
    std::unordered_map<std::string, FT_Face> faces;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~Impl() {
        if (library) FT_Done_FreeType(library); // also closes every face
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    FT_Face open(const std::string& path) {
        if (!library) return nullptr;
        // Only successful opens are cached; a bad path is tried again on each call. The returned
        // face belongs to the library, so callers do not close it.
        if (auto it = faces.find(path); it != faces.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
        // Linear metrics need outlines; bitmap-only faces are left to the fallback.
        if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        faces.emplace(path, face);
        return face;
    }
};

FontLibrary::FontLibrary() : m_impl(std::make_unique<Impl>()) {}

FontLibrary::~FontLibrary() = default;

bool FontLibrary::measure(const std::string& fontPath, float pixelSize, std::string_view utf8,
                          TextMetrics& out) {
    try {
        FT_Face face = m_impl->open(fontPath);
        if (!face) return false;
        // Font units throughout, scaled once per line, so results are exact multiples of size.
        const float scale = usableSize(pixelSize) / static_cast<float>(face->units_per_EM);
        const bool kerning = FT_HAS_KERNING(face);
        std::int64_t lineUnits = 0;
        std::int64_t widestUnits = 0;
        FT_UInt previous = 0;
        int missing = 0;
        auto advance = [&](char32_t cp) {
            FT_UInt glyph = FT_Get_Char_Index(face, cp);
            // Glyph 0 is the font's missing-glyph box. It is counted, and its advance still adds
            // to the line.
            missing += glyph == 0;
            FT_Fixed units = 0;
            if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &units) == 0) lineUnits += units;
            FT_Vector kern{};
            // Kerning needs a known glyph on both sides. previous is 0 at the start of a line and
            // after a missing glyph, so no pair reaches across either.
            if (kerning && previous && glyph &&
                FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0)
                lineUnits += kern.x;
            previous = glyph;
        };
        auto lineDone = [&] {
            widestUnits = std::max(widestUnits, lineUnits);
            lineUnits = 0;
            previous = 0;
        };
        TextMetrics m;
        m.lines = walkLines(utf8, advance, lineDone);
        // The descender is normally negative, so the difference is the full extent. With height
        // 2300, ascender 1900 and descender -500, the line takes 2400 units.
        const int lineUnitsHigh = std::max<int>(face->height, face->ascender - face->descender);
        // With 2048 units per em and a size of 32 the scale is 1/64, so a line of 1024 units is 16
        // pixels wide.
        m.width = static_cast<float>(widestUnits) * scale;
        m.height = static_cast<float>(m.lines) * static_cast<float>(lineUnitsHigh) * scale;
        m.ascent = static_cast<float>(face->ascender) * scale;
        m.descent = -static_cast<float>(face->descender) * scale;
        m.missingGlyphs = missing;
        out = m;
        return true;
    } catch (const std::exception&) {
        return false; // the face cache could not grow
    }
}

TextMetrics FontLibrary::approximate(float pixelSize, std::string_view utf8) {
    const float size = usableSize(pixelSize);
    std::int64_t count = 0;
    std::int64_t widest = 0;
    TextMetrics m;
    m.lines = walkLines(
        utf8, [&](char32_t) { ++count; },
        [&] {
            widest = std::max(widest, count);
            count = 0;
        });
    // At size 20, "abc\nde" has a widest line of 3 characters and 2 lines: 36 wide and 48 high.
    // Ascent and descent, 19.2 and 4.8, add up to one line of 24.
    m.width = 0.6f * size * static_cast<float>(widest);
    m.height = 1.2f * size * static_cast<float>(m.lines);
    m.ascent = 0.96f * size;
    m.descent = 0.24f * size;
    return m;
}

} // namespace eng
