// Text metrics from real font files (FreeType), for layout in the headless backend, and a
// font-free approximation for when no font can be read. Metrics are linear (unhinted), so
// they scale exactly with the pixel size.
//
// Text is UTF-8 split into lines at '\n'; other control characters take no room, and bytes
// that are not valid UTF-8 count as one U+FFFD each. Empty text has no lines and no size;
// ascent and descent are the font's at that size whatever the text. The approximation
// knows no glyphs and reports none missing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace eng {

struct TextMetrics {
    float width = 0;   // of the widest line
    float height = 0;  // lines × line height
    float ascent = 0;  // above the baseline
    float descent = 0; // below the baseline, positive
    int lines = 0;
    int missingGlyphs = 0; // characters the face has no glyph for: drawn as its empty box
};

// Owned by the engine context; caches opened faces by path. Game thread only.
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Size of utf8 at pixelSize (the em height in pixels). An unreadable font file, or one
    // without outlines, returns false and leaves out untouched (the caller logs it once and
    // falls back to approximate). A failed path is tried again on the next call.
    bool measure(const std::string& fontPath, float pixelSize, std::string_view utf8, TextMetrics& out);

    // Metrics without a font: 0.6 × size per character, 1.2 × size per line, of which
    // 0.96 × size is ascent and 0.24 × size descent.
    static TextMetrics approximate(float pixelSize, std::string_view utf8);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace eng
