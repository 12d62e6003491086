/*
 * Checks that sprite sheet plists of formats 0 to 3 parse into a PlistSheet, that malformed ones
 * are refused with a short reason, and that a sheet written back as format 2 parses to the same
 * content. The sample sheets are raw strings shared by the parse tests and the rewrite test, so a
 * change to one affects both. Smaller sheets are assembled by sheetWith. Comparisons go through
 * the str helpers, expectFrame and expectSameSheet, while the tests of vector and rect text call
 * the low-level parsers directly.
 */
#include "engine/plist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng {
namespace {

// Text forms so failures print readable values.
std::string str(Vec2 v) {
    // std::to_string prints six decimals, so values compare equal when they agree to that many
    // places. 1e-4f becomes 0.000100 and is still told apart from 0.
    return "{" + std::to_string(v.x) + "," + std::to_string(v.y) + "}";
}
std::string str(Size s) {
    return "{" + std::to_string(s.width) + "," + std::to_string(s.height) + "}";
}
std::string str(const Rect& r) {
    return "{" + str(r.origin) + "," + str(r.size) + "}";
}

// Uses EXPECT throughout, so one run reports each field that differs, under the name of the frame.
void expectFrame(const PlistFrame& f, const std::string& name, Rect rect, Vec2 offset, bool rotated,
                 Size source) {
    SCOPED_TRACE(name);
    EXPECT_EQ(f.name, name);
    EXPECT_EQ(str(f.rect), str(rect));
    EXPECT_EQ(str(f.offset), str(offset));
    EXPECT_EQ(f.rotated, rotated);
    EXPECT_EQ(str(f.sourceSize), str(source));
}

// Takes the actual sheet first and the expected one second. The format is left out on purpose of
// the comparison: the writer produces format 2 whatever the input was, so callers check it
// themselves.
void expectSameSheet(const PlistSheet& a, const PlistSheet& b) {
    EXPECT_EQ(a.textureFile, b.textureFile);
    EXPECT_EQ(str(a.textureSize), str(b.textureSize));
    // Stops here on a size mismatch, since the loop indexes both vectors by the size of the first.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const PlistFrame& f = b.frames[i];
        expectFrame(a.frames[i], f.name, f.rect, f.offset, f.rotated, f.sourceSize);
    }
}

// As a packer writes it: frames not in name order, one rotated, metadata keys we do not use.
constexpr const char* kFormat2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
    <dict>
        <key>frames</key>
        <dict>
            <key>hero_idle_01.png</key>
            <dict>
                <key>frame</key>
                <string>{{2,2},{64,96}}</string>
                <key>offset</key>
                <string>{-1,3}</string>
                <key>rotated</key>
                <false/>
                <key>sourceColorRect</key>
                <string>{{7,1},{64,96}}</string>
                <key>sourceSize</key>
                <string>{80,104}</string>
            </dict>
            <key>hero_punch_02.png</key>
            <dict>
                <key>frame</key>
                <string>{{68,2},{90,60}}</string>
                <key>offset</key>
                <string>{0,-2}</string>
                <key>rotated</key>
                <true/>
                <key>sourceColorRect</key>
                <string>{{3,7},{90,60}}</string>
                <key>sourceSize</key>
                <string>{96,70}</string>
            </dict>
            <key>coin.png</key>
            <dict>
                <key>frame</key>
                <string>{ {130, 2}, {16, 16} }</string>
                <key>offset</key>
                <string>{0,0}</string>
                <key>rotated</key>
                <false/>
                <key>sourceColorRect</key>
                <string>{{0,0},{16,16}}</string>
                <key>sourceSize</key>
                <string>{16,16}</string>
            </dict>
        </dict>
        <key>metadata</key>
        <dict>
            <key>format</key>
            <integer>2</integer>
            <key>realTextureFileName</key>
            <string>hero.png</string>
            <key>size</key>
            <string>{256,128}</string>
            <key>smartupdate</key>
            <string>$TexturePacker:SmartUpdate:0a1b2c$</string>
            <key>textureFileName</key>
            <string>hero.png</string>
        </dict>
    </dict>
</plist>
)";

// Format 3 names its frame keys differently: textureRect, spriteOffset, textureRotated and
// spriteSourceSize. One aliases array is filled and one is empty, so both shapes have to be
// skipped without upsetting the key and value pairing.
constexpr const char* kFormat3 = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>frames</key>
	<dict>
		<key>thug_walk_1.png</key>
		<dict>
			<key>aliases</key>
			<array>
				<string>thug_walk_5.png</string>
			</array>
			<key>spriteOffset</key>
			<string>{2,-1}</string>
			<key>spriteSize</key>
			<string>{40,70}</string>
			<key>spriteSourceSize</key>
			<string>{48,76}</string>
			<key>textureRect</key>
			<string>{{1,1},{40,70}}</string>
			<key>textureRotated</key>
			<true/>
		</dict>
		<key>thug_walk_2.png</key>
		<dict>
			<key>aliases</key>
			<array/>
			<key>spriteOffset</key>
			<string>{0,0}</string>
			<key>spriteSize</key>
			<string>{44,72}</string>
			<key>spriteSourceSize</key>
			<string>{48,76}</string>
			<key>textureRect</key>
			<string>{{72,1},{44,72}}</string>
			<key>textureRotated</key>
			<false/>
		</dict>
	</dict>
	<key>metadata</key>
	<dict>
		<key>format</key>
		<integer>3</integer>
		<key>pixelFormat</key>
		<string>RGBA8888</string>
		<key>premultiplyAlpha</key>
		<false/>
		<key>realTextureFileName</key>
		<string>thug.png</string>
		<key>size</key>
		<string>{128,128}</string>
	</dict>
</dict>
</plist>
)";

// Format 0 gives each number its own key instead of using brace text. The crate has a negative
// originalWidth, and the barrel leaves out the offset and original size and uses real where the
// crate uses integer, to cover the defaults and both number tags. The metadata has two different
// texture names and no size.
constexpr const char* kFormat0 = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>frames</key>
	<dict>
		<key>crate.png</key>
		<dict>
			<key>x</key><integer>10</integer>
			<key>y</key><integer>20</integer>
			<key>width</key><integer>30</integer>
			<key>height</key><integer>40</integer>
			<key>offsetX</key><real>1.5</real>
			<key>offsetY</key><real>-2</real>
			<key>originalWidth</key><integer>-34</integer>
			<key>originalHeight</key><integer>44</integer>
		</dict>
		<key>barrel.png</key>
		<dict>
			<key>x</key><real>50</real>
			<key>y</key><real>0</real>
			<key>width</key><real>12.5</real>
			<key>height</key><real>20</real>
		</dict>
	</dict>
	<key>metadata</key>
	<dict>
		<key>format</key><integer>0</integer>
		<key>textureFileName</key><string>props.png</string>
		<key>realTextureFileName</key><string>props-hd.png</string>
	</dict>
</dict>
</plist>
)";

// Format 1 shares its frame keys with format 2 but has no rotated key here. The text also starts
// without an XML declaration, which the parser must accept.
constexpr const char* kFormat1 = R"(<plist version="1.0"><dict>
<key>frames</key><dict>
  <key>spark.png</key><dict>
    <key>frame</key><string>{{4,8},{12,10}}</string>
    <key>offset</key><string>{1,1}</string>
    <key>sourceColorRect</key><string>{{3,1},{12,10}}</string>
    <key>sourceSize</key><string>{16,14}</string>
  </dict>
</dict>
<key>metadata</key><dict>
  <key>format</key><integer>1</integer>
  <key>textureFileName</key><string>fx.png</string>
  <key>size</key><string>{32,32}</string>
</dict>
</dict></plist>)";

TEST(PlistParse, ReadsFormat2SheetInFileOrder) {
    PlistSheet sheet;
    std::string error;
    ASSERT_TRUE(parseFramePlist(kFormat2, sheet, error)) << error;
    EXPECT_EQ(sheet.format, 2);
    EXPECT_EQ(sheet.textureFile, "hero.png");
    EXPECT_EQ(str(sheet.textureSize), str(Size(256, 128)));
    ASSERT_EQ(sheet.frames.size(), 3u);
    // The order is that of the file: coin.png stays last although it would sort first by name.
    expectFrame(sheet.frames[0], "hero_idle_01.png", {2, 2, 64, 96}, {-1, 3}, false, {80, 104});
    // A rotated frame keeps its rect as written, 90 by 60; width and height are not swapped on
    // reading.
    expectFrame(sheet.frames[1], "hero_punch_02.png", {68, 2, 90, 60}, {0, -2}, true, {96, 70});
    // This rect is written with spaces inside its braces in the sample, so it also covers white
    // space between the numbers.
    expectFrame(sheet.frames[2], "coin.png", {130, 2, 16, 16}, {0, 0}, false, {16, 16});
}

TEST(PlistParse, ReadsFormat3SheetIgnoringAliasesAndSpriteSize) {
    PlistSheet sheet;
    std::string error;
    ASSERT_TRUE(parseFramePlist(kFormat3, sheet, error)) << error;
    EXPECT_EQ(sheet.format, 3);
    EXPECT_EQ(sheet.textureFile, "thug.png"); // only realTextureFileName is present
    EXPECT_EQ(str(sheet.textureSize), str(Size(128, 128)));
    // Two frames, not three: the alias thug_walk_5.png does not become a frame of its own.
    ASSERT_EQ(sheet.frames.size(), 2u);
    expectFrame(sheet.frames[0], "thug_walk_1.png", {1, 1, 40, 70}, {2, -1}, true, {48, 76});
    expectFrame(sheet.frames[1], "thug_walk_2.png", {72, 1, 44, 72}, {0, 0}, false, {48, 76});
}

TEST(PlistParse, ReadsFormat0SheetWithNumbersAndDefaults) {
    PlistSheet sheet;
    std::string error;
    ASSERT_TRUE(parseFramePlist(kFormat0, sheet, error)) << error;
    EXPECT_EQ(sheet.format, 0);
    EXPECT_EQ(sheet.textureFile, "props.png"); // textureFileName wins
    // With no size key in the metadata, the texture size stays at its default and the parse still
    // succeeds.
    EXPECT_EQ(str(sheet.textureSize), str(Size()));
    ASSERT_EQ(sheet.frames.size(), 2u);
    // The source width is read as the absolute value: originalWidth -34 gives 34.
    expectFrame(sheet.frames[0], "crate.png", {10, 20, 30, 40}, {1.5f, -2}, false, {34, 44});
    // Without offset keys the offset is zero, and without original sizes the source size is that
    // of the rect, here 12.5 by 20.
    expectFrame(sheet.frames[1], "barrel.png", {50, 0, 12.5f, 20}, {0, 0}, false, {12.5f, 20});
}

TEST(PlistParse, ReadsFormat1Sheet) {
    PlistSheet sheet;
    std::string error;
    ASSERT_TRUE(parseFramePlist(kFormat1, sheet, error)) << error;
    EXPECT_EQ(sheet.format, 1);
    EXPECT_EQ(sheet.textureFile, "fx.png");
    ASSERT_EQ(sheet.frames.size(), 1u);
    expectFrame(sheet.frames[0], "spark.png", {4, 8, 12, 10}, {1, 1}, false, {16, 14});
}

// Builds a small sheet around the given frame entries. Both arguments go in as raw XML text with
// no escaping, so a test can pass broken entries, or a format such as "2.5" that is not a whole
// number.
std::string sheetWith(const std::string& frames, const std::string& format = "2") {
    return "<plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>" + format +
           "</integer></dict></dict></plist>";
}

TEST(PlistParse, OptionalFrameKeysTakeDefaults) {
    PlistSheet sheet;
    std::string error;
    ASSERT_TRUE(parseFramePlist(
        sheetWith("<key>a.png</key><dict><key>frame</key><string>{{1,2},{3,4}}</string></dict>"
                  "<key>b.png</key><dict><key>textureRect</key><string>{{5,6},{7,8}}</string>"
                  "<key>frame</key><string>{{0,0},{9,9}}</string><key>note</key><integer>1</integer></dict>"),
        sheet, error))
        << error;
    ASSERT_EQ(sheet.frames.size(), 2u);
    // Only the rect is given, so the offset is zero, the frame is not rotated and the source size
    // is taken from the rect, 3 by 4.
    expectFrame(sheet.frames[0], "a.png", {1, 2, 3, 4}, {0, 0}, false, {3, 4});
    // A format 2 sheet reads the format 2 key even when format 3 keys are also there.
    expectFrame(sheet.frames[1], "b.png", {0, 0, 9, 9}, {0, 0}, false, {9, 9});
    // A missing texture name is not an error; the field is simply left empty.
    EXPECT_TRUE(sheet.textureFile.empty());
}

TEST(PlistParse, SheetWithoutMetadataIsFormat0) {
    PlistSheet sheet;
    std::string error;
    // With no metadata there is no format key, so the frame must be read by the format 0 keys x,
    // y, width and height. Reading it as format 2 would fail for want of a frame key.
    const std::string xml = "<plist><dict><key>frames</key><dict><key>a</key><dict>"
                            "<key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
                            "<key>width</key><integer>3</integer><key>height</key><integer>4</integer>"
                            "</dict></dict></dict></plist>";
    ASSERT_TRUE(parseFramePlist(xml, sheet, error)) << error;
    EXPECT_EQ(sheet.format, 0);
    ASSERT_EQ(sheet.frames.size(), 1u);
    expectFrame(sheet.frames[0], "a", {1, 2, 3, 4}, {0, 0}, false, {3, 4});
}

TEST(PlistParse, EmptyFramesDictIsAnEmptySheet) {
    PlistSheet sheet;
    // A leftover frame shows that a successful parse replaces the old content of the sheet instead
    // of adding to it.
    sheet.frames.push_back({});
    std::string error;
    ASSERT_TRUE(parseFramePlist(sheetWith(""), sheet, error)) << error;
    EXPECT_TRUE(sheet.frames.empty());
}

TEST(PlistParse, MalformedInputFailsWithReason) {
    // Holds the dict alone, without its key, so that a case can put it under a name of its choice,
    // use it twice for a duplicate, or leave it with no key at all.
    const std::string goodFrame = "<dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>";
    struct Case {
        const char* what;
        std::string xml;
        std::string reason; // the whole reason, or a prefix of it when it ends with '*'
    };
    // The cases run roughly from the outside in: the XML, the root, the top-level dict, single
    // frames, then format and metadata. Reasons name the frame and the key and quote the bad
    // value. A format of 4 is a whole number but unsupported, while 2.5 is already a bad value, so
    // the two get different reasons. A negative width in format 0 is refused, unlike the negative
    // originalWidth in kFormat0.
    const std::vector<Case> cases = {
        {"empty text", "", "not XML*"},
        {"not XML", "frames: a.png 1 2 3 4", "not XML*"},
        {"unclosed XML", "<plist><dict><key>frames</key><dict>", "not XML*"},
        {"other root", "<html><dict/></html>", "not a plist"},
        {"plist without dict", "<plist><array/></plist>", "not a plist"},
        {"no frames key", "<plist><dict><key>metadata</key><dict/></dict></plist>", "no frames dict"},
        {"frames not a dict", "<plist><dict><key>frames</key><array/></dict></plist>", "no frames dict"},
        {"top key without value", "<plist><dict><key>frames</key></dict></plist>",
         "key 'frames' has no value"},
        {"bad rect text", sheetWith("<key>a.png</key><dict><key>frame</key><string>{{1,2}</string></dict>"),
         "frame 'a.png': bad rect '{{1,2}'"},
        {"rect not a string", sheetWith("<key>a.png</key><dict><key>frame</key><integer>4</integer></dict>"),
         "frame 'a.png': bad rect '4'"},
        {"negative rect size",
         sheetWith("<key>a.png</key><dict><key>frame</key><string>{{0,0},{-1,2}}</string></dict>"),
         "frame 'a.png': bad rect '{{0,0},{-1,2}}'"},
        {"missing frame key",
         sheetWith("<key>ok.png</key>" + goodFrame +
                   "<key>b.png</key><dict><key>offset</key><string>{0,0}</string></dict>"),
         "frame 'b.png': missing 'frame'"},
        {"bad offset",
         sheetWith("<key>a</key><dict><key>frame</key><string>{{0,0},{1,1}}</string>"
                   "<key>offset</key><string>{0;0}</string></dict>"),
         "frame 'a': bad offset '{0;0}'"},
        {"bad source size",
         sheetWith("<key>a</key><dict><key>frame</key><string>{{0,0},{1,1}}</string>"
                   "<key>sourceSize</key><string>{{1,1},{2,2}}</string></dict>"),
         "frame 'a': bad sourceSize '{{1,1},{2,2}}'"},
        {"rotated as text",
         sheetWith("<key>a</key><dict><key>frame</key><string>{{0,0},{1,1}}</string>"
                   "<key>rotated</key><string>yes</string></dict>"),
         "frame 'a': bad rotated 'yes'"},
        {"frame value not a dict", sheetWith("<key>a</key><string>{{0,0},{1,1}}</string>"),
         "frame 'a': not a dict"},
        {"frame key without value", sheetWith("<key>a</key>" + goodFrame + "<key>b</key>"),
         "frames: key 'b' has no value"},
        {"value without key", sheetWith(goodFrame), "frames: value <dict> without a key"},
        {"duplicate frame", sheetWith("<key>a</key>" + goodFrame + "<key>a</key>" + goodFrame),
         "duplicate frame 'a'"},
        {"empty frame name", sheetWith("<key></key>" + goodFrame), "frames: empty frame name"},
        {"format 0 bad number", sheetWith("<key>a</key><dict><key>x</key><string>ten</string></dict>", "0"),
         "frame 'a': bad x 'ten'"},
        {"format 0 missing height",
         sheetWith("<key>a</key><dict><key>x</key><integer>1</integer>"
                   "<key>y</key><integer>1</integer><key>width</key>"
                   "<integer>1</integer></dict>",
                   "0"),
         "frame 'a': missing 'height'"},
        {"format 0 negative width",
         sheetWith("<key>a</key><dict><key>x</key><integer>1</integer><key>y</key><integer>1</integer>"
                   "<key>width</key><integer>-3</integer><key>height</key><integer>1</integer></dict>",
                   "0"),
         "frame 'a': bad rect: negative size"},
        {"format 3 missing textureRect", sheetWith("<key>a</key>" + goodFrame, "3"),
         "frame 'a': missing 'textureRect'"},
        {"unsupported format", sheetWith("<key>a</key>" + goodFrame, "4"), "unsupported format '4'"},
        {"fractional format", sheetWith("<key>a</key>" + goodFrame, "2.5"), "metadata: bad format '2.5'"},
        {"bad texture size",
         "<plist><dict><key>frames</key><dict/><key>metadata</key><dict><key>size</key>"
         "<string>256x128</string></dict></dict></plist>",
         "metadata: bad size '256x128'"},
        {"metadata not a dict",
         "<plist><dict><key>frames</key><dict/><key>metadata</key><string>x</string>"
         "</dict></plist>",
         "metadata is not a dict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlistSheet sheet;
        // Marks the output so the checks below can prove that a failed parse leaves the caller's
        // sheet as it was, even when good frames came before the bad one, as in the missing frame
        // key case.
        sheet.textureFile = "untouched.png";
        std::string error;
        EXPECT_FALSE(parseFramePlist(c.xml, sheet, error));
        // A trailing '*' compares only the text before it: "not XML*" matches on its first seven
        // characters. What follows depends on the XML error and is not pinned down.
        if (c.reason.back() == '*')
            EXPECT_EQ(error.substr(0, c.reason.size() - 1), c.reason.substr(0, c.reason.size() - 1));
        else
            EXPECT_EQ(error, c.reason);
        // A reason must fit on one line, whatever the input contained.
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(sheet.textureFile, "untouched.png");
        EXPECT_TRUE(sheet.frames.empty());
    }
}

TEST(PlistParse, LongOrMultilineBadValueKeepsReasonShortAndOnOneLine) {
    // The line break sits near the start, so it falls within the part of the value that is quoted,
    // and the 500 extra characters force the quote to be cut.
    const std::string junk = "{{1,\n2}" + std::string(500, 'x');
    PlistSheet sheet;
    std::string error;
    ASSERT_FALSE(parseFramePlist(
        sheetWith("<key>a</key><dict><key>frame</key><string>" + junk + "</string></dict>"), sheet, error));
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_LT(error.size(), 120u);
    // rfind with position 0 returns 0 only if the reason starts with this text. The line break
    // inside the value has to appear as a single space.
    EXPECT_EQ(error.rfind("frame 'a': bad rect '{{1, 2}xxx", 0), 0u) << error;
}

TEST(PlistStrings, ParsesVec2AndRectText) {
    struct Good {
        const char* text;
        Vec2 v;
    };
    // White space, including a tab, is allowed around numbers and braces, and exponents count, so
    // 2e1 is 20. A leading plus is accepted too, although std::from_chars refuses one; the parser
    // must deal with it itself.
    for (const Good& g : std::vector<Good>{{"{1,2}", {1, 2}},
                                           {" { -1.5 ,\t2e1 } ", {-1.5f, 20}},
                                           {"{+3,0.25}", {3, 0.25f}},
                                           {"{0,-0.125}", {0, -0.125f}}}) {
        SCOPED_TRACE(g.text);
        Vec2 v;
        ASSERT_TRUE(parsePlistVec2(g.text, v));
        EXPECT_EQ(str(v), str(g.v));
    }
    Rect r;
    ASSERT_TRUE(parsePlistRect("{{1,2},{3,4}}", r));
    EXPECT_EQ(str(r), str(Rect(1, 2, 3, 4)));
    // Spaces and line breaks may stand between the inner groups as well as around the whole rect.
    ASSERT_TRUE(parsePlistRect(" {\n{ -1 , 2.5 } , {30,40.75} } ", r));
    EXPECT_EQ(str(r), str(Rect(-1, 2.5f, 30, 40.75f)));
}

TEST(PlistStrings, RejectsMalformedTextAndLeavesOutputAlone) {
    // Number readers in the manner of std::from_chars accept nan and inf, and read just the 1 of
    // "1e" or the 0 of "0x10". So the parser must refuse values that are not finite and insist
    // that a comma or brace follows each number.
    for (const char* text :
         {"", "{}", "{1}", "{1,2", "1,2", "{1;2}", "{1,2}x", "{1,,2}", "{,2}", "{1 2}", "{nan,1}", "{1,inf}",
          "{0x10,1}", "{1e,2}", "{--1,2}", "{{1,2},{3,4}}", "{1,2}}"}) {
        SCOPED_TRACE(text);
        // The 7s appear in none of the texts, so a partly written result would be noticed.
        Vec2 v(7, 7);
        EXPECT_FALSE(parsePlistVec2(text, v));
        EXPECT_EQ(str(v), str(Vec2(7, 7)));
    }
    // In "{{1,2},{3,1e999}}" only the last number fails, being too large for a float. The first
    // three are good by then, so the output may be written only once the whole text has been
    // accepted.
    for (const char* text : {"", "{1,2}", "{{1,2},{3,4}", "{{1,2}{3,4}}", "{{1,2},{3,4},{5,6}}",
                             "{{1,2},3,4}", "{{1,2},{3,4}} z", "{{1,2},{3,1e999}}", "[[1,2],[3,4]]"}) {
        SCOPED_TRACE(text);
        Rect r(7, 7, 7, 7);
        EXPECT_FALSE(parsePlistRect(text, r));
        EXPECT_EQ(str(r), str(Rect(7, 7, 7, 7)));
    }
}

TEST(PlistWrite, RoundTripsThroughParse) {
    PlistSheet sheet;
    sheet.textureFile = "fx & <hud>.png";
    sheet.textureSize = {512, 256};
    sheet.format = 2;
    // The frames are out of name order, to show that order is kept, and one name needs & and <
    // escaped while another has a letter outside ASCII. The numbers test precision: 1234567 has
    // seven digits, so output limited to six significant ones would give 1.23457e+06 and come back
    // changed.
    sheet.frames = {
        {"b_first.png", {0, 0, 31, 17}, {0, 0}, false, {31, 17}},
        {"a&<second>.png", {33.5f, 1, 90, 60}, {-0.75f, 2.125f}, true, {96, 70}},
        {"tiny.png", {200, 100, 0.1f, 1e-3f}, {1e-4f, -3}, false, {1234567, 0.3f}},
        {"héros/coup.png", {1, 2, 3, 4}, {0, 0}, true, {3, 4}},
    };
    const std::string xml = writeFramePlist(sheet);
    PlistSheet back;
    std::string error;
    // Prints the XML as well as the reason, because the input here is generated and cannot be
    // looked up in the test.
    ASSERT_TRUE(parseFramePlist(xml, back, error)) << error << "\n" << xml;
    EXPECT_EQ(back.format, 2);
    expectSameSheet(back, sheet);
}

TEST(PlistWrite, NamesOfWhiteSpaceAndCarriageReturnsRoundTrip) {
    PlistSheet sheet;
    sheet.textureFile = " ";
    // An XML parser turns a raw carriage return, alone or before a line feed, into a line feed,
    // and may drop text made only of white space. The writer has to encode such names so that they
    // come back exactly. A name of one space is valid; only an empty one is refused.
    for (const char* name :
         {"a\rb", "a\r\nb", "end\r", " ", "\t", "\n", " \r\n\t", " lead and trail ", "x\ny"})
        sheet.frames.push_back({name, {0, 0, 1, 1}, {0, 0}, false, {1, 1}});
    const std::string xml = writeFramePlist(sheet);
    PlistSheet back;
    std::string error;
    ASSERT_TRUE(parseFramePlist(xml, back, error)) << error << "\n" << xml;
    expectSameSheet(back, sheet);
}

TEST(PlistWrite, RewritesPackedSheetsAsFormat2WithColorRects) {
    // Covers each input format, since a sheet read from format 0, 1 or 3 must lose nothing when it
    // is written with the format 2 keys.
    for (const char* input : {kFormat2, kFormat3, kFormat0, kFormat1}) {
        PlistSheet sheet;
        std::string error;
        ASSERT_TRUE(parseFramePlist(input, sheet, error)) << error;
        const std::string xml = writeFramePlist(sheet);
        PlistSheet back;
        ASSERT_TRUE(parseFramePlist(xml, back, error)) << error;
        // Checked apart from the content, as expectSameSheet does not look at the format.
        EXPECT_EQ(back.format, 2);
        expectSameSheet(back, sheet);
    }
    // The colour rects the packer wrote follow from rect, offset and source size.
    PlistSheet sheet;
    std::string error;
    ASSERT_TRUE(parseFramePlist(kFormat2, sheet, error)) << error;
    const std::string xml = writeFramePlist(sheet);
    // The rect is centred in the source size and then moved by the offset, with y counted upwards.
    // For the first frame x is (80 - 64) / 2 - 1 = 7 and y is (104 - 96) / 2 - 3 = 1; for the
    // second, x is (96 - 90) / 2 + 0 = 3 and y is (70 - 60) / 2 + 2 = 7.
    for (const char* colorRect : {"{{7,1},{64,96}}", "{{3,7},{90,60}}", "{{0,0},{16,16}}"})
        EXPECT_NE(xml.find(std::string("<string>") + colorRect + "</string>"), std::string::npos)
            << colorRect;
    // Only hero_punch_02.png is rotated in this sheet, so its flag must have been written as a
    // boolean element, which is the form the parser demands.
    EXPECT_NE(xml.find("<true/>"), std::string::npos);
}

} // namespace
} // namespace eng
