/*
 * Checks text measurement, both from real font files through FontLibrary::measure and by the fixed
 * ratios of FontLibrary::approximate. Most expectations compare one measurement with another, such
 * as a text against its parts or a size against its triple, so they do not depend on exact glyph
 * widths. The fixture keeps one FontLibrary for the length of a test, which lets repeated calls
 * show whether faces or failures carry over.
 */
#include "engine/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace eng {
namespace {

namespace fs = std::filesystem;

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FontTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so an absent font gives this one message
    // rather than a row of wrong measurements.
    void SetUp() override { ASSERT_TRUE(fs::exists(kSans)) << "fonts-dejavu-core is needed"; }

    TextMetrics measure(std::string_view text, float size = 32, const std::string& font = kSans) {
        TextMetrics m;
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed measurement
        // is recorded here and the metrics are returned all the same.
        EXPECT_TRUE(m_fonts.measure(font, size, text, m)) << text;
        return m;
    }
    float width(std::string_view text, float size = 32) { return measure(text, size).width; }

    FontLibrary m_fonts;
};

TEST_F(FontTest, MeasuresRealisticSizesForOneLine) {
    const TextMetrics m = measure("Hello", 32);
    EXPECT_EQ(m.lines, 1);
    // DejaVu Sans "Hello" is about 2.5 em wide; catches unit mix-ups (26.6, 16.16, font units).
    EXPECT_GT(m.width, 70);
    // At 32 pixels, 2.5 em is 80, inside the window of 70 to 95. A width left in 26.6 units would
    // be 64 times too large.
    EXPECT_LT(m.width, 95);
    EXPECT_GT(m.ascent, 0.8f * 32);
    EXPECT_LT(m.ascent, 1.0f * 32);
    EXPECT_GT(m.descent, 0.1f * 32);
    EXPECT_LT(m.descent, 0.3f * 32);
    // The line height may exceed ascent plus descent, since a face can ask for a gap between
    // lines; the 0.01 allows for float rounding.
    EXPECT_GE(m.height, m.ascent + m.descent - 0.01f);
    EXPECT_LT(m.height, 1.5f * 32);
}

TEST_F(FontTest, WiderTextIsWider) {
    // Each entry extends the one before it, so every step must add width, beginning with the step
    // from empty text.
    const std::vector<std::string> growing = {"", "W", "Wa", "Wave", "Wave 1", "Wave 1 cleared!"};
    for (std::size_t i = 1; i < growing.size(); ++i)
        EXPECT_GT(width(growing[i]), width(growing[i - 1])) << growing[i];
    EXPECT_GT(width("WWWW"), width("iiii"));
    EXPECT_LT(width("AV"), width("A") + width("V")); // the face's kerning pulls the pair together
    EXPECT_GT(width("Score", 48), width("Score", 24));
}

TEST_F(FontTest, ScalesLinearlyWithPixelSize) {
    const TextMetrics small = measure("KO! Round 2", 16);
    const TextMetrics large = measure("KO! Round 2", 48);
    // 48 is three times 16. The tolerance is tight enough to show advances rounded to whole
    // pixels, whose error would be tripled.
    EXPECT_NEAR(large.width, 3 * small.width, 0.01f);
    EXPECT_NEAR(large.height, 3 * small.height, 0.01f);
    EXPECT_NEAR(large.ascent, 3 * small.ascent, 0.01f);
}

TEST_F(FontTest, LinesStackAndTheWidestLineSetsWidth) {
    const TextMetrics one = measure("Hello");
    const TextMetrics two = measure("Hello\nWorld, again");
    EXPECT_EQ(two.lines, 2);
    EXPECT_FLOAT_EQ(two.height, 2 * one.height);
    // The width is that of the widest line, neither the sum nor the last line's; the next check
    // swaps the lines to show that their order does not matter.
    EXPECT_FLOAT_EQ(two.width, width("World, again"));
    EXPECT_FLOAT_EQ(measure("World, again\nHello").width, two.width);
    EXPECT_FLOAT_EQ(two.ascent, one.ascent);

    // A newline at the end opens a second, empty line, which counts towards lines but adds no
    // width.
    const TextMetrics trailing = measure("Hello\n");
    EXPECT_EQ(trailing.lines, 2);
    EXPECT_FLOAT_EQ(trailing.width, one.width);
    // "\r\n" is one line break, and the carriage return adds no width to the line it ends.
    EXPECT_FLOAT_EQ(measure("a\r\nb").height, 2 * one.height);
    EXPECT_FLOAT_EQ(width("a\r\nb"), width("b") > width("a") ? width("b") : width("a"));
}

TEST_F(FontTest, EmptyTextHasNoLinesButKeepsFontMetrics) {
    // Empty text has no line at all, unlike the empty line after a trailing newline, yet the
    // ascent is still filled in because it belongs to the face and size.
    const TextMetrics m = measure("");
    EXPECT_EQ(m.lines, 0);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_FLOAT_EQ(m.ascent, measure("x").ascent);
}

TEST_F(FontTest, MultibyteUtf8MeasuresAsCharacters) {
    // One glyph per code point: measuring bytes would give a different width.
    EXPECT_NEAR(width("\xC3\xA9\xC3\xA9\xC3\xA9"), 3 * width("\xC3\xA9"), 0.01f); // ééé
    EXPECT_NEAR(width("h\xC3\xA9llo"), width("hello"), 0.5f);                     // é as wide as e
    for (const char* text : {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",  // Привет
                             "\xE2\x82\xAC 5",                                    // € 5
                             "\xF0\x9F\x91\x8A"}) {                               // U+1F44A, no glyph
        SCOPED_TRACE(text);
        const TextMetrics m = measure(text);
        EXPECT_EQ(m.lines, 1);
        EXPECT_GT(m.width, 0);
    }
    // A euro sign is one glyph, narrower than the three glyphs its bytes would be alone.
    EXPECT_LT(width("\xE2\x82\xAC"), 2 * width("0"));
}

TEST_F(FontTest, CountsTheCharactersTheFaceHasNoGlyphFor) {
    struct Case {
        const char* what;
        std::string_view text;
        int missing;
    };
    // The count is per occurrence, not per distinct character, so the same one on two lines gives
    // 2. The literal with "B" is split because B is a hex digit and would otherwise be read as
    // part of the \x8A escape.
    const std::vector<Case> cases = {
        {"plain text", "SOUND OFF 12", 0},
        {"accents and Cyrillic the face has", "\xC3\xA9t\xC3\xA9 \xD0\x9F", 0},
        {"one character outside the face",
         "A\xF0\x9F\x91\x8A"
         "B",
         1}, // U+1F44A
        {"the same one twice, on two lines", "\xF0\x9F\x91\x8A\n\xF0\x9F\x91\x8A", 2},
        {"a bad byte is the face's replacement character", "\xFF", 0},
        {"control characters take no room and need no glyph", "a\tb\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(measure(c.text).missingGlyphs, c.missing);
    }
    // The approximation consults no face, so it reports 0 for a character that measure() counts as
    // missing.
    EXPECT_EQ(FontLibrary::approximate(32, "\xF0\x9F\x91\x8A").missingGlyphs, 0);
}

TEST_F(FontTest, EachInvalidUtf8ByteMeasuresAsOneReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    // The view passed below ends between the two bytes of é, with the second still next in memory.
    // A decoder that looked past the view's end would find a valid character there.
    const std::string cut = "x\xC3\xA9";  // "xé", of which only "x\xC3" is passed below
    struct Case {
        const char* what;
        std::string_view bad;
        std::string same;
    };
    // Replacement is per byte, not per broken sequence: the three bytes of an encoded surrogate
    // give three replacement characters, and the four bytes above U+10FFFF give four. After a bad
    // lead byte, decoding resumes at the very next byte, so "(b" keeps both its characters.
    const std::vector<Case> cases = {
        {"bytes that never lead", "\xFF\xFE abc", r + r + " abc"},
        {"lead at the end", "abc\xC3", "abc" + r},
        {"sequence cut by the end", "\xE2\x82", r + r},
        {"sequence cut by the view", std::string_view(cut).substr(0, 2), "x" + r},
        {"lead then ASCII", "\xE2(b", r + "(b"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "a\xF4\x90\x80\x80", "a" + r + r + r + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextMetrics m = measure(c.bad);
        EXPECT_EQ(m.lines, 1);
        EXPECT_GT(m.width, 0);
        EXPECT_FLOAT_EQ(m.width, width(c.same));
    }
}

TEST_F(FontTest, FacesAreKeptApartByPath) {
    // In a monospaced face every glyph has one advance; in a proportional one it does not.
    TextMetrics narrowMono, wideMono;
    // These call the library directly because the width() helper measures in kSans.
    ASSERT_TRUE(m_fonts.measure(kMono, 20, "iiii", narrowMono));
    ASSERT_TRUE(m_fonts.measure(kMono, 20, "WWWW", wideMono));
    EXPECT_FLOAT_EQ(narrowMono.width, wideMono.width);
    EXPECT_LT(width("iiii", 20), width("WWWW", 20));
    // Asking again after another face answers the same.
    TextMetrics again;
    // The sans face was used in between, so a library that held on to the last face without
    // checking its path would answer with the wrong widths here.
    ASSERT_TRUE(m_fonts.measure(kMono, 20, "iiii", again));
    EXPECT_FLOAT_EQ(again.width, narrowMono.width);
}

TEST_F(FontTest, UnusableSizeMeasuresAsNothing) {
    // NaN compares false with everything, so a plain test for size <= 0 would let it through. The
    // call still succeeds for these sizes, as measure() expects, and the lines are counted without
    // any extent.
    for (float size : {0.0f, -12.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const TextMetrics m = measure("Hello\nWorld", size);
        EXPECT_EQ(m.lines, 2);
        EXPECT_EQ(m.width, 0);
        EXPECT_EQ(m.height, 0);
    }
}

TEST_F(FontTest, UnreadableFontFilesFailWithoutTouchingOutput) {
    const fs::path dir = fs::temp_directory_path() / ("font_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string garbage = (dir / "garbage.ttf").string();
    const std::string empty = (dir / "empty.ttf").string();
    const std::string truncated = (dir / "truncated.ttf").string();
    std::ofstream(garbage, std::ios::binary) << std::string(4096, '\x5A');
    // Flushing an unwritten stream leaves a file of zero bytes, which opens normally but holds no
    // font.
    std::ofstream(empty, std::ios::binary).flush();
    {
        // The first 64 bytes of a real font give a file that starts correctly and ends before any
        // glyph data.
        std::ifstream in(kSans, std::ios::binary);
        std::string head(64, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        std::ofstream(truncated, std::ios::binary) << head;
    }
    // Besides the damaged files, the list holds a path that does not exist, a directory and an
    // empty path.
    for (const std::string& bad :
         {garbage, empty, truncated, (dir / "missing.ttf").string(), dir.string(), std::string()}) {
        SCOPED_TRACE(bad);
        TextMetrics m;
        // Values no measurement of "Hello" at this size would give, so a write to the output
        // before the failure shows.
        m.width = 123;
        m.lines = 7;
        EXPECT_FALSE(m_fonts.measure(bad, 20, "Hello", m));
        EXPECT_FALSE(m_fonts.measure(bad, 20, "Hello", m)); // a failure is not cached as a face
        EXPECT_EQ(m.width, 123);
        EXPECT_EQ(m.lines, 7);
    }
    // Good faces keep working after failures.
    EXPECT_GT(width("Hello"), 0);
    fs::remove_all(dir);
}

TEST(FontApproximate, FollowsTheFixedRatios) {
    struct Case {
        const char* what;
        const char* text;
        float size;
        float width;
        float height;
        int lines;
    };
    const std::vector<Case> cases = {
        {"empty", "", 10, 0, 0, 0},
        {"one line", "abc", 10, 18, 12, 1},
        {"widest line wins", "ab\ncde", 10, 18, 24, 2},
        {"first line widest", "abcd\nx", 20, 48, 48, 2},
        {"characters, not bytes", "h\xC3\xA9llo", 20, 60, 24, 1},
        {"lone newline", "\n", 10, 0, 24, 2},
        {"controls take no room", "a\r\nb\tc", 10, 12, 24, 2},
        {"negative size", "abc", -5, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextMetrics m = FontLibrary::approximate(c.size, c.text);
        EXPECT_FLOAT_EQ(m.width, c.width);
        EXPECT_FLOAT_EQ(m.height, c.height);
        EXPECT_EQ(m.lines, c.lines);
    }
    const TextMetrics m = FontLibrary::approximate(10, "x");
    // Ascent and descent add up to the line height: 9.6 + 2.4 = 12 at size 10.
    EXPECT_FLOAT_EQ(m.ascent, 9.6f);
    EXPECT_FLOAT_EQ(m.descent, 2.4f);
}

} // namespace
} // namespace eng
