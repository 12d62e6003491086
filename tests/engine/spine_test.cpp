/*
 * Tests reading Spine atlas and skeleton text and playing it through `SkeletonAnimation` nodes.
 * The parser tests pass strings straight to the parse functions and compare the result or the
 * error text. The node tests write the same strings and a plain picture into a folder of their
 * own, load them through the engine's search path, advance time by `update` or by whole frames,
 * and compare the quads and triangles a recording renderer collects with positions worked out by
 * hand. The order matters: files must exist before a node is created, time must advance before a
 * draw, and recorded output must be cleared before it is counted.
 */
#include "engine/spine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/image_info.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/texture.h"

#include "recording_renderer.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

constexpr float kPi = 3.14159265358979f;

// --- files shaped like a real export

// The older libgdx form: a blank first line, xy/size/orig/offset.
const char* kAtlasOld = R"(
fx.png
size: 64,32
format: RGBA8888
filter: Linear,Linear
repeat: none
glow
  rotate: false
  xy: 2, 2
  size: 20, 16
  orig: 24, 20
  offset: 1, 3
  index: -1
spark
  rotate: true
  xy: 30, 2
  size: 10, 24
  orig: 10, 24
  offset: 0, 0
  index: -1
)";

// The same page in the 4.x form.
const char* kAtlasNew = "fx.png\n"
                        "\tsize: 64, 32\n"
                        "\tfilter: Linear, Linear\n"
                        "\tpma: true\n"
                        "glow\n"
                        "\tbounds: 2, 2, 20, 16\n"
                        "\toffsets: 1, 3, 24, 20\n"
                        "spark\n"
                        "\tbounds: 30, 2, 10, 24\n"
                        "\trotate: 90\n";

// Three bones, two slots, region attachments and one animation with every supported timeline.
const char* kSkeleton = R"({
"skeleton": { "hash": "Zq3f0dW0x1", "spine": "3.8.99", "x": -12, "y": -10, "width": 48, "height": 60,
              "images": "./images/" },
"bones": [
    { "name": "root" },
    { "name": "arm", "parent": "root", "length": 30, "x": 10, "y": 5, "rotation": 90 },
    { "name": "tip", "parent": "arm", "x": 30, "scaleX": 2, "scaleY": 0.5 }
],
"slots": [
    { "name": "back", "bone": "arm", "attachment": "glow", "color": "ff8040ff", "blend": "additive" },
    { "name": "front", "bone": "tip", "attachment": "spark" }
],
"skins": {
    "default": {
        "back": {
            "glow": { "width": 24, "height": 20 },
            "flash": { "path": "spark", "width": 10, "height": 24 }
        },
        "front": {
            "spark": { "rotation": -90, "width": 10, "height": 24, "color": "ffffff80" }
        }
    }
},
"animations": {
    "swing": {
        "slots": {
            "back": {
                "attachment": [ { "time": 0.5, "name": "flash" }, { "time": 0.75, "name": null } ],
                "color": [ { "time": 0, "color": "ffffffff" }, { "time": 1, "color": "ffffff00" } ]
            }
        },
        "bones": {
            "arm": {
                "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ],
                "translate": [
                    { "time": 0, "x": 0, "y": 0, "curve": "stepped" },
                    { "time": 0.5, "x": 20, "y": -10 }
                ]
            },
            "tip": {
                "scale": [ { "time": 0, "x": 1, "y": 1 }, { "time": 1, "x": 3, "y": 1 } ]
            }
        }
    },
    "still": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 } ] } } }
}
})";

// Appended rather than `"(" + std::string`: GCC 12 at -O2 reports a false -Wrestrict there.
std::string str(Vec2 v) {
    // `std::to_string` writes six decimals, so comparing two of these strings ignores smaller
    // float noise and a failure shows both coordinates at once. A negative zero prints as
    // "-0.000000" and would not match "0.000000", so coordinates expected near zero are better
    // compared with a tolerance.
    std::string s = "(";
    s += std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
    return s;
}
std::string str(const Rect& r) {
    // The order is origin x, origin y, width, height, the same as in the braces of `kGlow` and
    // `kSpark`.
    std::string s = "{";
    s += std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," + std::to_string(r.size.width) +
         "," + std::to_string(r.size.height) + "}";
    return s;
}

// The bounds both atlas texts give to their two regions. Tests also use them to tell which picture
// a quad shows, so a change to the numbers in `kAtlasOld` has to be made here as well.
const Rect kGlow{2, 2, 20, 16};
const Rect kSpark{30, 2, 10, 24};

// Where the attachment's centre sits in the quad's box: a trimmed region is off centre.
Vec2 attachmentCentre(const QuadDraw& q) {
    // The glow's untrimmed picture is 24 x 20 with its centre at (12, 10); taking off the trim
    // offset (1, 3) leaves (11, 7) in the 20 x 16 box. The spark is not trimmed, so its centre is
    // half of 10 x 24. Whatever is not the glow is taken to be the spark.
    return q.source == kGlow ? Vec2{11, 7} : Vec2{5, 12};
}

// (a, b) is where the matrix sends the x axis, so its direction is the rotation. The result lies
// between -180 and 180 degrees; a pose turned further than that comes back wrapped.
float angleOf(const Affine& m) {
    return std::atan2(m.b, m.a) * 180.0f / kPi;
}

// The stream is a temporary, so it is flushed and closed at the end of its statement and the text
// is on disk when the function returns.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Fills w x h RGBA pixels with 0xff, opaque white, as the tests look at placement and not at
// pixels. The function returns void because `ASSERT_TRUE` needs that; a failed write marks the
// test as failed but returns only from here, so the caller goes on.
void writePicture(const fs::path& path, int w, int h) {
    fs::create_directories(path.parent_path());
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xff);
    ASSERT_TRUE(writePng(path.string(), w, h, px.data())) << path;
}

// A folder of this process and test: test processes run in parallel.
fs::path testDir() {
    // Parameterised tests have slashes in their suite and test names, such as "Inputs/..." and
    // ".../0". They are replaced below because a slash would make nested folders out of a single
    // name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return fs::temp_directory_path() / ("spine_test_" + std::to_string(::getpid()) + "_" + name);
}

// `log()` is called on a non-const engine, hence the cast. It is valid as long as the engine
// passed in was not itself declared const, which holds for the fixture's member.
int countLines(const Engine& engine, const std::string& needle) {
    return static_cast<int>(const_cast<Engine&>(engine).log().count(needle));
}

// --- the atlas

TEST(SpineAtlasTest, ReadsBothFormsOfARealPage) {
    // One set of expectations runs over both texts, which pins down that the two forms end in the
    // same regions and that callers need not know which one was read.
    for (const char* text : {kAtlasOld, kAtlasNew}) {
        SpineAtlas atlas;
        std::string error;
        ASSERT_TRUE(parseSpineAtlas(text, atlas, error)) << error;
        ASSERT_EQ(atlas.pages, std::vector<std::string>{"fx.png"});
        ASSERT_EQ(atlas.regions.size(), 2u);

        const SpineAtlasRegion* glow = atlas.find("glow");
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->page, "fx.png");
        // The old form's "xy: 2, 2" with "size: 20, 16" and the new form's "bounds: 2, 2, 20, 16"
        // have to give the same rectangle. Likewise "offset" with "orig" matches the four numbers
        // of "offsets".
        EXPECT_EQ(str(glow->bounds), str(kGlow));
        EXPECT_EQ(str(glow->offset), str(Vec2{1, 3}));
        EXPECT_EQ(glow->original, (Size{24, 20}));
        EXPECT_FALSE(glow->rotated);

        const SpineAtlasRegion* spark = atlas.find("spark");
        ASSERT_NE(spark, nullptr);
        // The size stays upright; the page holds it as 24 x 10.
        EXPECT_EQ(str(spark->bounds), str(kSpark));
        // The new text has no "offsets" line for the spark, so here the original size has to fall
        // back to the size of the bounds.
        EXPECT_EQ(spark->original, (Size{10, 24}));
        // Set by "rotate: true" in the old text and by "rotate: 90" in the new one.
        EXPECT_TRUE(spark->rotated);
        EXPECT_EQ(atlas.find("nothing"), nullptr);
    }
}

TEST(SpineAtlasTest, ReadsEveryPageOfAnAtlas) {
    // The blank line after the first page's regions is what makes "more.png" start a new page
    // instead of being read as another region of "fx.png".
    std::string two = std::string(kAtlasOld) +
                      "\nmore.png\nsize: 16,16\nfilter: Nearest,Nearest\nrepeat: xy\n"
                      "dot\n  xy: 0, 0\n  size: 16, 16\n";
    SpineAtlas atlas;
    std::string error;
    ASSERT_TRUE(parseSpineAtlas(two, atlas, error)) << error;
    EXPECT_EQ(atlas.pages, (std::vector<std::string>{"fx.png", "more.png"}));
    EXPECT_EQ(atlas.pageSizes, (std::vector<Size>{{64, 32}, {16, 16}}));
    ASSERT_NE(atlas.find("dot"), nullptr);
    EXPECT_EQ(atlas.find("dot")->page, "more.png");
    // "dot" gives no "orig", so its original size is its own 16 x 16.
    EXPECT_EQ(atlas.find("dot")->original, (Size{16, 16}));
    // A page without a "size" line is accepted and recorded as 0 x 0. Its 4 x 4 region is accepted
    // too, so the check that a region lies on its page must not be applied to a page of unknown
    // size.
    SpineAtlas unsized;
    ASSERT_TRUE(parseSpineAtlas("unsized.png\ndot\n  xy: 0, 0\n  size: 4, 4\n", unsized, error)) << error;
    EXPECT_EQ(unsized.pageSizes, (std::vector<Size>{{0, 0}}));
}

// A malformed input shared by the atlas and the skeleton tests: a label, the text to parse, and a
// piece of the error message that has to appear.
struct BrokenText {
    const char* what;
    std::string text;
    const char* reason;
};

// GoogleTest prints parameters through this operator; without it a failing case would be shown as
// raw bytes. It has to sit in the namespace of the type to be found. The same goes for the
// operators of the other case structs below.
std::ostream& operator<<(std::ostream& os, const BrokenText& b) {
    return os << b.what;
}

class SpineAtlasBrokenTest : public ::testing::TestWithParam<BrokenText> {};

// The reason is searched for as a substring, so a case can name just the part it cares about, with
// or without the line number.
TEST_P(SpineAtlasBrokenTest, FailsWithAReason) {
    SpineAtlas atlas;
    std::string error;
    EXPECT_FALSE(parseSpineAtlas(GetParam().text, atlas, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // A failed parse must not hand back half an atlas: even where the page line was read before
    // the bad line, both lists end up empty.
    EXPECT_TRUE(atlas.pages.empty());
    EXPECT_TRUE(atlas.regions.empty());
}

const std::string kPage = "fx.png\nsize: 64,32\n";

// Errors found on a line carry its number, while errors that show only once a region is complete
// name the region. In "off the page", x 60 plus width 10 makes 70, beyond the page's 64.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SpineAtlasBrokenTest,
    ::testing::Values(
        BrokenText{"empty", "", "no pages"}, BrokenText{"blank", "\n\n  \n", "no pages"},
        BrokenText{"property first", "size: 64,32\nfx.png\n", "line 1: a property before any page"},
        BrokenText{"one size number", "fx.png\nsize: 64\n", "line 2: bad size"},
        BrokenText{"unknown filter", "fx.png\nfilter: Blurry,Linear\n", "bad filter"},
        BrokenText{"unknown format", "fx.png\nformat: RGBA9999\n", "bad format"},
        BrokenText{"word for a number", kPage + "glow\n  xy: 2, two\n  size: 4, 4\n", "line 4: bad xy"},
        BrokenText{"three bounds", kPage + "glow\n  bounds: 2, 2, 4\n", "bad bounds"},
        BrokenText{"odd rotation", kPage + "glow\n  rotate: 45\n  xy: 0, 0\n  size: 4, 4\n", "bad rotate"},
        BrokenText{"no bounds", kPage + "glow\n  rotate: false\n", "region \"glow\" has no bounds"},
        BrokenText{"off the page", kPage + "glow\n  xy: 60, 2\n  size: 10, 10\n",
                   "region \"glow\" lies outside its page"},
        // Turned, 4 x 30 covers 30 x 4 of the page: too wide for 64 at x 40.
        BrokenText{"turned off the page", kPage + "glow\n  rotate: true\n  xy: 40, 0\n  size: 4, 30\n",
                   "lies outside its page"}));

// --- the skeleton file

TEST(SpineSkeletonTest, ReadsARealExport) {
    std::string error;
    auto data = parseSpineSkeleton(kSkeleton, 1.0f, error);
    ASSERT_NE(data, nullptr) << error;
    // The error text doubles as a signal, so a successful parse has to leave it empty.
    EXPECT_TRUE(error.empty());
    auto names = spineAnimationNames(*data);
    // Sorted first, so the test does not depend on the order in which the names are returned.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"still", "swing"}));
}

TEST(SpineSkeletonTest, ReadsTheListOfSkinsOfNewerExports) {
    // Differs from `kSkeleton` in three ways: skins are a list with an "attachments" object, the
    // colour timeline is called "rgba", and the first key leaves out its time. The skin "other"
    // names a slot that does not exist but gives it no attachments, and the file is still
    // accepted.
    std::string newer = R"({"skeleton": {"spine": "4.1.17"}, "bones": [{"name": "root"}],
        "slots": [{"name": "s", "bone": "root", "attachment": "glow"}],
        "skins": [{"name": "default", "attachments": {"s": {"glow": {"width": 24, "height": 20}}}},
                  {"name": "other", "attachments": {"nowhere": {}}}],
        "animations": {"fade": {"slots": {"s": {"rgba": [{"color": "ffffffff"},
                                                         {"time": 0.4, "color": "ffffff00"}]}}}}})";
    std::string error;
    auto data = parseSpineSkeleton(newer, 1.0f, error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(spineAnimationNames(*data), std::vector<std::string>{"fade"});
}

class SpineSkeletonBrokenTest : public ::testing::TestWithParam<BrokenText> {};

TEST_P(SpineSkeletonBrokenTest, FailsWithAReason) {
    std::string error;
    // Failure is a null result with the reason in `error`; no partly read skeleton is returned.
    EXPECT_EQ(parseSpineSkeleton(GetParam().text, 1.0f, error), nullptr);
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// A valid skeleton with one animation whose arm timelines are given.
std::string withArmKeys(const std::string& keys) {
    // The five closing braces match the five objects left open here: the file, "animations", "a",
    // "bones" and "arm". `keys` must therefore be complete members, such as a whole "rotate" list.
    return R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
               "animations": {"a": {"bones": {"arm": {)" +
           keys + "}}}}}";
}

// Most cases break one reference or one value in an otherwise small valid file. "parent after
// child" shows that bones are resolved in file order: "root" does exist, but it comes after the
// bone that names it, so it counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SpineSkeletonBrokenTest,
    ::testing::Values(
        BrokenText{"not JSON", "{\"bones\": [", "not JSON"},
        BrokenText{"a list", "[1, 2]", "not a JSON object"},
        BrokenText{"no bones", "{\"slots\": []}", "no bones"},
        BrokenText{"unknown parent", R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "torso"}]})",
                   "bone \"arm\": unknown parent \"torso\""},
        BrokenText{"parent after child",
                   R"({"bones": [{"name": "arm", "parent": "root"}, {"name": "root"}]})",
                   "unknown parent \"root\""},
        BrokenText{"twice the same bone", R"({"bones": [{"name": "root"}, {"name": "root"}]})",
                   "defined twice"},
        BrokenText{"word for a number", R"({"bones": [{"name": "root", "rotation": "ten"}]})",
                   "bone \"root\": bad rotation"},
        BrokenText{"slot on an unknown bone",
                   R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "leg"}]})",
                   "slot \"s\": unknown bone \"leg\""},
        BrokenText{"skin of an unknown slot",
                   R"({"bones": [{"name": "root"}], "skins": {"default": {"ghost": {"a": {}}}}})",
                   "skin: unknown slot \"ghost\""},
        BrokenText{
            "animation of an unknown bone",
            R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"leg": {"rotate": []}}}}})",
            "animation \"a\": unknown bone \"leg\""},
        BrokenText{"animation of an unknown slot",
                   R"({"bones": [{"name": "root"}], "animations": {"a": {"slots": {"s": {"color": []}}}}})",
                   "animation \"a\": unknown slot \"s\""},
        BrokenText{"curve word", withArmKeys(R"("rotate": [{"time": 0, "curve": "wobbly"}, {"time": 1}])"),
                   "arm/rotate: bad curve"},
        BrokenText{"curve too short",
                   withArmKeys(R"("rotate": [{"time": 0, "curve": [0.25, 0]}, {"time": 1}])"), "bad curve"},
        BrokenText{"curve of words",
                   withArmKeys(R"("translate": [{"time": 0, "curve": ["a", 0, 1, 1]}, {"time": 1}])"),
                   "bad curve"},
        BrokenText{"keys out of order", withArmKeys(R"("rotate": [{"time": 1}, {"time": 0.5}])"),
                   "keys out of order"},
        BrokenText{"colour of a word",
                   R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
                       "animations": {"a": {"slots": {"s": {"color": [{"time": 0, "color": "white"}]}}}}})",
                   "s/color: bad value"}));

// --- the node

class SpineNodeTest : public ::testing::Test {
protected:
    // Every node test starts with a scene running and the pair "effect/fx" on disk. Nodes given to
    // `scene` are then advanced by the engine's frames; the others move only when a test calls
    // `update`.
    void SetUp() override {
        m_dir = testDir();
        // Clears what an aborted run with the same process id may have left, since stale files
        // could hide a missing write.
        fs::remove_all(m_dir);
        engine.files().addSearchPath(m_dir.string());
        engine.director().runWithScene(scene);
        writeEffect("effect/fx", kSkeleton, kAtlasOld);
    }
    void TearDown() override {
        // With an error code `remove_all` does not throw, so trouble while deleting the folder
        // cannot fail a test that has passed.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Writes `stem`.json, `stem`.atlas and the page picture. Calling it with another stem in
    // "effect/" adds a pair beside the default one and rewrites the same "fx.png".
    void writeEffect(const std::string& stem, const std::string& json, const std::string& atlas) {
        writeFile(m_dir / (stem + ".json"), json);
        writeFile(m_dir / (stem + ".atlas"), atlas);
        // The picture is always "fx.png" in the stem's folder because that is the page name inside
        // the atlas texts, and 64 x 32 is the size they state. Another size would add the "sheet
        // size" log line that a later test counts.
        writePicture(m_dir / fs::path(stem).replace_filename("fx.png"), 64, 32);
    }

    // The paths are relative and are found through the search path added in `SetUp`. `scale` is
    // the load scale of the skeleton's lengths and not a scale of the node.
    std::shared_ptr<SkeletonAnimation> fx(float scale = 1.0f) {
        return SkeletonAnimation::createWithJsonFile("effect/fx.json", "effect/fx.atlas", scale);
    }

    // The node's quads in its own space.
    std::vector<QuadDraw> drawn(SkeletonAnimation& node) {
        // Visiting with the identity and full opacity leaves out any parent, and no renderer has
        // to be set on the engine. Just the quads are cleared here; tests that look at triangles
        // have to clear `recorder.triangles` themselves.
        recorder.quads.clear();
        node.visit(recorder, Affine::identity(), 1.0f);
        return recorder.quads;
    }

    // Declared first, so it is built before the scene and the recorder and destroyed after them.
    Engine engine;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    RecordingRenderer recorder;
    fs::path m_dir;
};

TEST_F(SpineNodeTest, SetUpPoseFollowsTheBones) {
    auto node = fx();
    ASSERT_FALSE(node->isEmpty());
    auto quads = drawn(*node);
    // The count is asserted before indexing, as a missing quad would otherwise read past the end
    // of the vector.
    ASSERT_EQ(quads.size(), 2u);
    const QuadDraw& back = quads[0];
    const QuadDraw& front = quads[1];

    // The arm stands at (10, 5), turned up; the glow is centred on it.
    EXPECT_EQ(str(back.source), str(kGlow));
    EXPECT_FALSE(back.sourceRotated);
    EXPECT_EQ(back.size, (Size{20, 16}));
    EXPECT_EQ(str(back.toWorld.apply(attachmentCentre(back))), str(Vec2{10, 5}));
    EXPECT_NEAR(angleOf(back.toWorld), 90, 1e-3);
    // The trimmed box starts 1 right and 3 up from the 24 x 20 picture's corner at (-12, -10).
    Vec2 corner = back.toWorld.apply({0, 0});
    // In numbers: (-12 + 1, -10 + 3) is (-11, -7), a quarter turn makes it (7, -11), and adding
    // the arm's (10, 5) gives (17, -6).
    EXPECT_NEAR(corner.x, 17, 1e-4);
    EXPECT_NEAR(corner.y, -6, 1e-4);
    // The slot's "ff8040ff" split into bytes: 255, 128 and 64, with full alpha.
    EXPECT_EQ(back.color, (Node::Color{255, 128, 64}));
    EXPECT_FLOAT_EQ(back.opacity, 1);

    // The tip sits on the arm's end; the spark's own colour is half transparent.
    EXPECT_EQ(str(front.source), str(kSpark));
    EXPECT_TRUE(front.sourceRotated);
    Vec2 tip = front.toWorld.apply(attachmentCentre(front));
    // The tip is 30 along an arm that points straight up from (10, 5), so it stands at (10, 35).
    EXPECT_NEAR(tip.x, 10, 1e-4);
    EXPECT_NEAR(tip.y, 35, 1e-4);
    // The last byte of "ffffff80" is 0x80, which is 128 of 255.
    EXPECT_NEAR(front.opacity, 128.0f / 255.0f, 1e-4);
    EXPECT_EQ(front.color, (Node::Color{255, 255, 255}));
}

TEST_F(SpineNodeTest, RotatedRegionsAreReadTheWaySpinePacksThem) {
    auto quads = drawn(*fx());
    ASSERT_EQ(quads.size(), 2u);
    // The renderer puts the box's origin at the stored block's top-left texel, which holds
    // the picture's top-right corner (packed a quarter turn counter-clockwise). That corner,
    // (5, 12) in the spark, is turned by the attachment (-90), scaled by the tip (2, 0.5),
    // moved along the arm (30) and turned with it (90) from (10, 5).
    Vec2 origin = quads[1].toWorld.apply({0, 0});
    // Step by step: (5, 12) turned by -90 is (12, -5), scaled by (2, 0.5) is (24, -2.5), moved by
    // 30 is (54, -2.5), turned by 90 is (2.5, 54), and from (10, 5) that is (12.5, 59).
    EXPECT_NEAR(origin.x, 12.5f, 1e-4);
    EXPECT_NEAR(origin.y, 59, 1e-4);
}

// One moment of the "swing" animation with the pose expected then.
struct PoseCase {
    // Seconds, passed in a single `update` right after the animation is set.
    float time;
    bool loop;
    Vec2 arm;         // the arm's origin
    float armAngle;   // degrees
    const char* back; // the back slot's region, empty when nothing shows
    // Not looked at when `back` is empty, as there is no quad to compare it with.
    float backAlpha;
    // The tip's set-up scale of 2 multiplied by the timeline's value.
    float tipScaleX;
};

std::ostream& operator<<(std::ostream& os, const PoseCase& c) {
    return os << "t=" << c.time << " loop=" << c.loop;
}

class SpinePoseTest : public SpineNodeTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(SpinePoseTest, AnimationPosesTheSkeletonAtTime) {
    const PoseCase& c = GetParam();
    auto node = fx();
    node->setAnimation(0, "swing", c.loop);
    node->update(c.time);
    auto quads = drawn(*node);
    bool backShown = std::string(c.back) != "";
    // An empty attachment gives no quad at all, not a transparent one, so the count drops from two
    // to one.
    ASSERT_EQ(quads.size(), backShown ? 2u : 1u);
    if (backShown) {
        const QuadDraw& back = quads[0];
        EXPECT_EQ(str(back.source), str(std::string(c.back) == "glow" ? kGlow : kSpark));
        Vec2 at = back.toWorld.apply(attachmentCentre(back));
        EXPECT_NEAR(at.x, c.arm.x, 1e-3);
        EXPECT_NEAR(at.y, c.arm.y, 1e-3);
        EXPECT_NEAR(back.opacity, c.backAlpha, 1e-4);
        // The timeline's white replaces the slot's set-up orange.
        EXPECT_EQ(back.color, (Node::Color{255, 255, 255}));
    }
    // The front slot is drawn last, so `back()` finds it whether or not the back slot shows
    // anything.
    const QuadDraw& front = quads.back();
    float rad = c.armAngle * kPi / 180.0f;
    Vec2 tip = front.toWorld.apply(attachmentCentre(front));
    // The tip hangs 30 from the arm's origin in the arm's direction, so its place follows from the
    // two expected arm values and tests that the child bone takes over its parent's movement and
    // turn.
    EXPECT_NEAR(tip.x, c.arm.x + 30 * std::cos(rad), 1e-3);
    EXPECT_NEAR(tip.y, c.arm.y + 30 * std::sin(rad), 1e-3);
    // The spark is turned a quarter, so its box's y axis runs along the tip's x axis.
    EXPECT_NEAR(std::hypot(front.toWorld.c, front.toWorld.d), c.tipScaleX, 1e-4);
}

// Row 0.25 worked out: the angle is 90 + 90 * 0.25 = 112.5, the alpha is 1 - 0.25 = 0.75, and the
// tip scale is 2 * (1 + 2 * 0.25) = 3. From 0.5 on the arm is at (10, 5) + (20, -10) = (30, -5)
// and the back slot shows "flash", which uses the spark; from 0.75 its attachment is null.
INSTANTIATE_TEST_SUITE_P(
    Times, SpinePoseTest,
    ::testing::Values(PoseCase{0, false, {10, 5}, 90, "glow", 1, 2},
                      // Linear midpoints; the stepped translation still holds its first key.
                      PoseCase{0.25f, false, {10, 5}, 112.5f, "glow", 0.75f, 3},
                      PoseCase{0.5f, false, {30, -5}, 135, "spark", 0.5f, 4},
                      PoseCase{0.6f, false, {30, -5}, 144, "spark", 0.4f, 4.4f},
                      PoseCase{0.9f, false, {30, -5}, 171, "", 0, 5.6f},
                      // Past the end a loop starts again, a one-shot holds its last pose.
                      PoseCase{1.25f, true, {10, 5}, 112.5f, "glow", 0.75f, 3},
                      PoseCase{1.5f, false, {30, -5}, 180, "", 0, 6}));

// Guards against a pose kept from an earlier draw. The steps run in order on one node and build on
// each other, so they cannot be reordered or run alone.
TEST_F(SpineNodeTest, EachDrawShowsThePoseOfTheLatestChange) {
    auto node = fx();
    struct Step {
        const char* name;
        std::function<void()> change;
        Vec2 arm; // the back slot's picture sits on the arm's origin
    };
    const Step steps[] = {
        {"set-up pose", [] {}, {10, 5}},
        {"an animation started", [&] { node->setAnimation(0, "swing", false); }, {10, 5}},
        {"updates with no draw between",
         [&] {
             // Two updates of 0.25 with no draw between must add up to 0.5, where the stepped
             // translation jumps to its second key. A pose worked out for just the first update
             // would still show (10, 5).
             node->update(0.25f);
             node->update(0.25f);
         },
         {30, -5}},
        {"drawn again unchanged", [] {}, {30, -5}},
        {"the animation started again", [&] { node->setAnimation(0, "swing", false); }, {10, 5}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        auto quads = drawn(*node);
        ASSERT_EQ(quads.size(), 2u);
        Vec2 at = quads[0].toWorld.apply(attachmentCentre(quads[0]));
        EXPECT_NEAR(at.x, step.arm.x, 1e-3);
        EXPECT_NEAR(at.y, step.arm.y, 1e-3);
    }
}

TEST_F(SpineNodeTest, LoadScaleShrinksLengthsPositionsAndSizes) {
    // Loads with half the lengths. The angles stay as they are, which is why 135 degrees is
    // expected below just as without the scale.
    auto node = fx(0.5f);
    node->setAnimation(0, "swing", false);
    node->update(0.5f);
    auto quads = drawn(*node);
    ASSERT_EQ(quads.size(), 2u);
    // The translation is scaled too: (10, 5) + (20, -10), halved.
    Vec2 arm = quads[0].toWorld.apply(attachmentCentre(quads[0]));
    // (30, -5) halved is (15, -2.5).
    EXPECT_NEAR(arm.x, 15, 1e-4);
    EXPECT_NEAR(arm.y, -2.5f, 1e-4);
    // The 10-wide spark is drawn 5 wide from its 10 pixels.
    EXPECT_NEAR(std::hypot(quads[0].toWorld.a, quads[0].toWorld.b), 0.5f, 1e-5);
    float rad = 135 * kPi / 180.0f;
    Vec2 tip = quads[1].toWorld.apply(attachmentCentre(quads[1]));
    // The arm's 30 to the tip has become 15.
    EXPECT_NEAR(tip.x, 15 + 15 * std::cos(rad), 1e-3);
    EXPECT_NEAR(tip.y, -2.5f + 15 * std::sin(rad), 1e-3);
}

TEST_F(SpineNodeTest, FlipXMirrorsAboutTheOrigin) {
    auto node = fx();
    node->setFlipX(true);
    auto quads = drawn(*node);
    ASSERT_EQ(quads.size(), 2u);
    // The arm's (10, 5) becomes (-10, 5): x changes sign about the node's origin and y is kept.
    EXPECT_EQ(str(quads[0].toWorld.apply(attachmentCentre(quads[0]))), str(Vec2{-10, 5}));
}

// One bone moved from 0 to 100 along x between two keys, with the given curve.
struct CurveCase {
    const char* what;
    std::string json;
    float time;
    float x;
};

std::ostream& operator<<(std::ostream& os, const CurveCase& c) {
    return os << c.what;
}

// Builds a whole skeleton file around one translate timeline with keys at `from` and `to` seconds.
// `curve` is pasted into the first key right after its x value, so it has to be empty or begin
// with a comma.
std::string movingBone(const char* version, float from, float to, const std::string& curve) {
    // The version's first digit picks the form of the skins: a list with "attachments" for 4.x, an
    // object keyed by skin name for earlier ones.
    std::string skins =
        std::string(version)[0] == '4'
            ? R"([{"name": "default", "attachments": {"s": {"glow": {"width": 24, "height": 20}}}}])"
            : R"({"default": {"s": {"glow": {"width": 24, "height": 20}}}})";
    return std::string(R"({"skeleton": {"spine": ")") + version +
           R"("}, "bones": [{"name": "root"}, {"name": "b",
        "parent": "root"}], "slots": [{"name": "s", "bone": "b", "attachment": "glow"}], "skins": )" +
           skins + R"(, "animations": {"move": {"bones": {"b": {"translate": [{"time": )" +
           std::to_string(from) + R"(, "x": 0)" + curve + R"(}, {"time": )" + std::to_string(to) +
           R"(, "x": 100}]}}}}})";
}

class SpineCurveTest : public SpineNodeTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(SpineCurveTest, CurvesShapeTheMotionBetweenKeys) {
    // The file has to be written before the node is created. Each case has its own test folder and
    // its own engine, so the shared name "effect/move" does not collide.
    writeEffect("effect/move", GetParam().json, kAtlasOld);
    auto node = SkeletonAnimation::createWithJsonFile("effect/move.json", "effect/move.atlas");
    ASSERT_FALSE(node->isEmpty());
    node->setAnimation(0, "move", false);
    node->update(GetParam().time);
    auto quads = drawn(*node);
    ASSERT_EQ(quads.size(), 1u);
    // The bone's x is the value of the curve itself, because the root stands at the origin and the
    // glow is centred on the bone.
    EXPECT_NEAR(quads[0].toWorld.apply(attachmentCentre(quads[0])).x, GetParam().x, 0.05f);
}

// The handles (0, 1) and (0, 1) rush out: at half time s^3 = 0.5, x = 1 - (1 - s)^3 = 0.99122.
INSTANTIATE_TEST_SUITE_P(
    Curves, SpineCurveTest,
    ::testing::Values(CurveCase{"linear", movingBone("3.6.53", 0, 1, ""), 0.5f, 50},
                      CurveCase{"stepped", movingBone("3.6.53", 0, 1, R"(, "curve": "stepped")"), 0.9f, 0},
                      CurveCase{"stepped reaches the next key",
                                movingBone("3.6.53", 0, 1, R"(, "curve": "stepped")"), 1, 100},
                      CurveCase{"normalised handles",
                                movingBone("3.6.53", 0, 1, R"(, "curve": [0, 1, 0, 1])"), 0.5f, 99.122f},
                      CurveCase{"3.8 handles",
                                movingBone("3.8.99", 0, 1, R"(, "curve": 0, "c2": 1, "c3": 0, "c4": 1)"),
                                0.5f, 99.122f},
                      CurveCase{"4.x handles in seconds and values",
                                movingBone("4.1.17", 1, 3, R"(, "curve": [1, 100, 1, 100, 1, 0, 1, 0])"), 2,
                                99.122f},
                      CurveCase{"before the first key", movingBone("4.1.17", 1, 3, ""), 0.5f, 0}));

TEST_F(SpineNodeTest, DrawsThroughTheRendererWithThePageTexture) {
    // From here the engine's own frame does the drawing, so the node's place in the scene and the
    // page's texture take part, unlike in a direct visit through `drawn`.
    engine.setRenderer(&recorder);
    auto node = fx();
    node->setPosition(100, 50);
    scene->addChild(node);
    engine.stepFrame();
    ASSERT_EQ(recorder.quads.size(), 2u);
    for (const auto& q : recorder.quads) {
        ASSERT_NE(q.texture, nullptr);
        EXPECT_EQ(q.texture->name(), "effect/fx.png");
        EXPECT_EQ(q.texture->size(), (Size{64, 32}));
    }
    Vec2 at = recorder.quads[0].toWorld.apply(attachmentCentre(recorder.quads[0]));
    // The node's (100, 50) plus the arm's (10, 5).
    EXPECT_EQ(str(at), str(Vec2{110, 55}));

    // Once the back slot's attachment is cleared only the front one draws.
    node->setAnimation(0, "swing", false);
    // Past the key at 0.75 that sets the attachment to null.
    node->update(0.8f);
    engine.stepFrame();
    // The test does not clear the recorder between the two frames, so this count relies on the
    // recorder starting over with each frame.
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_EQ(str(recorder.quads[0].source), str(kSpark));
    // The recorder is destroyed before the engine, as it is declared later in the fixture, so the
    // engine must let go of the pointer first.
    engine.setRenderer(nullptr);
}

TEST_F(SpineNodeTest, UnknownAnimationIsLoggedAndIgnored) {
    auto node = fx();
    node->setAnimation(0, "swing", true);
    node->update(0.3f);
    // The name is not in the file, so the call has to leave the name, the looping and the time of
    // the running "swing" untouched.
    node->setAnimation(0, "dance", false);
    EXPECT_EQ(node->currentAnimation(), "swing");
    EXPECT_TRUE(node->isLooping());
    EXPECT_NEAR(node->animationTime(), 0.3f, 1e-6);
    EXPECT_EQ(countLines(engine, "\"dance\""), 1);

    auto fresh = fx();
    fresh->setAnimation(0, "dance", true);
    // With nothing played before there is nothing to fall back on: the name stays empty, and the
    // node does not count as complete although no animation runs.
    EXPECT_EQ(fresh->currentAnimation(), "");
    EXPECT_FALSE(fresh->isComplete());
    EXPECT_EQ(drawn(*fresh).size(), 2u); // still the set-up pose
}

TEST_F(SpineNodeTest, AdvancesOncePerFrameInTheScene) {
    auto node = fx();
    node->setAnimation(0, "swing", false);
    node->update(0); // not in a scene yet: nothing moves by itself
    engine.runFrames(3);
    EXPECT_FLOAT_EQ(node->animationTime(), 0);

    scene->addChild(node);
    // 39 frames of 0.025 s make 0.975 s, one frame short of the end.
    engine.runFrames(39);
    EXPECT_FALSE(node->isComplete());
    engine.runFrames(1); // 40 frames of 0.025 s: exactly the 1 s animation
    EXPECT_TRUE(node->isComplete());
    EXPECT_FLOAT_EQ(node->animationTime(), 1);
    // A one-shot stays at its duration, so further frames must not push the time past 1.
    engine.runFrames(10);
    EXPECT_FLOAT_EQ(node->animationTime(), 1);
    EXPECT_FLOAT_EQ(node->animationDuration(), 1);
}

TEST_F(SpineNodeTest, LoopsWrapAroundOverFrames) {
    auto node = fx();
    node->setAnimation(0, "swing", true);
    scene->addChild(node);
    engine.runFrames(50);
    // 50 frames are 1.25 s; one whole pass of 1 s is taken off and 0.25 is left. A looping
    // animation does not report itself complete even after passing its end.
    EXPECT_NEAR(node->animationTime(), 0.25f, 1e-5);
    EXPECT_FALSE(node->isComplete());
}

TEST_F(SpineNodeTest, TimeScaleDoublesTheAdvance) {
    auto normal = fx();
    auto fast = fx();
    fast->setTimeScale(2);
    EXPECT_FLOAT_EQ(fast->timeScale(), 2);
    for (auto& n : {normal, fast}) {
        // Both nodes start together in the same scene, so the time scale is the one difference
        // between them.
        n->setAnimation(0, "swing", false);
        scene->addChild(n);
    }
    engine.runFrames(8);
    // 8 frames of 0.025 s are 0.2 s, and twice that for the node with time scale 2.
    EXPECT_NEAR(normal->animationTime(), 0.2f, 1e-6);
    EXPECT_NEAR(fast->animationTime(), 0.4f, 1e-6);
}

TEST_F(SpineNodeTest, EnteringAgainNeitherStopsNorDoublesTheUpdate) {
    auto node = fx();
    node->setAnimation(0, "swing", true);
    scene->addChild(node);
    // 4 frames bring the time to 0.1. The next 4 run while the node is out of the scene and must
    // add nothing.
    engine.runFrames(4);
    node->removeFromParent();
    engine.runFrames(4);
    EXPECT_NEAR(node->animationTime(), 0.1f, 1e-6);
    scene->addChild(node);
    // Leaving and entering once more while the node is in the scene checks that its update is
    // registered exactly once.
    node->onExit();
    node->onEnter();
    engine.runFrames(4);
    // 0.1 + 4 * 0.025. An update registered twice would give 0.3, a lost one would stay at 0.1.
    EXPECT_NEAR(node->animationTime(), 0.2f, 1e-6);
}

TEST_F(SpineNodeTest, FadeOutMultipliesEverySlot) {
    auto node = fx();
    scene->addChild(node);
    node->runAction(FadeOut::create(0.25));
    // Half of the 0.25 s fade, as 10 frames make up the whole.
    engine.runFrames(5);
    auto quads = drawn(*node);
    ASSERT_EQ(quads.size(), 2u);
    // The node's opacity is a whole number up to 255, so the exact half cannot be reached. The
    // quads are compared with the value the node really has instead of with 0.5.
    float half = static_cast<float>(node->opacity()) / 255.0f;
    EXPECT_NEAR(half, 0.5f, 0.01f);
    EXPECT_NEAR(quads[0].opacity, half, 1e-5);
    // The spark's own alpha of 128 / 255 is multiplied by the node's opacity, not replaced by it.
    EXPECT_NEAR(quads[1].opacity, half * 128.0f / 255.0f, 1e-5);
    engine.runFrames(5);
    EXPECT_EQ(node->opacity(), 0);
    // At opacity 0 the node sends no quads at all.
    EXPECT_TRUE(drawn(*node).empty());
}

TEST_F(SpineNodeTest, DescribeTellsTheAnimation) {
    auto node = fx();
    node->setAnimation(0, "swing", true);
    node->update(0.5f);
    nlohmann::json out;
    // The keys below are what `describe` has to report about a playing node. The file is named by
    // the path it was created with, not by its place on disk.
    node->describe(out);
    EXPECT_EQ(out["type"], "SkeletonAnimation");
    EXPECT_EQ(out["file"], "effect/fx.json");
    EXPECT_EQ(out["animation"], "swing");
    EXPECT_EQ(out["loop"], true);
    EXPECT_NEAR(out["time"].get<double>(), 0.5, 1e-6);
}

TEST_F(SpineNodeTest, AnAnimationWithoutLengthCompletesAtOnce) {
    auto node = fx();
    // "still" has a single key at time 0, so its duration is 0 and a one-shot is over before the
    // first update.
    node->setAnimation(0, "still", false);
    EXPECT_TRUE(node->isComplete());
    // A loop does not complete even without length. Its time must stay 0, where a plain remainder
    // by zero would give a NaN and fail the comparison.
    node->setAnimation(0, "still", true);
    node->update(0.1f);
    EXPECT_FALSE(node->isComplete());
    EXPECT_FLOAT_EQ(node->animationTime(), 0);
}

// A pair of file names of which one is missing or malformed, with what the engine should report
// about it.
struct BadFiles {
    const char* what;
    const char* json;
    const char* atlas;
    const char* logged; // the file the log line names
    bool missing;       // listed in FileSystem::missing()
};

std::ostream& operator<<(std::ostream& os, const BadFiles& b) {
    return os << b.what;
}

class SpineBadFilesTest : public SpineNodeTest, public ::testing::WithParamInterface<BadFiles> {};

TEST_P(SpineBadFilesTest, GiveAnEmptyNodeAndOneLogLine) {
    const BadFiles& c = GetParam();
    // Cut off in the middle of the bone list, so it is not JSON.
    writeFile(m_dir / "bad/broken.json", "{\"bones\": [{\"name\": \"root\"}, ");
    // The region has a position but no size, so its bounds are incomplete.
    writeFile(m_dir / "bad/broken.atlas", "fx.png\nsize: 64,32\nglow\n  xy: 1, 1\n");
    // Set-up may have logged something, and the test counts every line that follows.
    engine.log().clear();
    // Creating the node a second time shows that the failure is reported once and not with each
    // attempt.
    for (int i = 0; i < 2; ++i) {
        auto node = SkeletonAnimation::createWithJsonFile(c.json, c.atlas);
        EXPECT_TRUE(node->isEmpty());
        EXPECT_TRUE(drawn(*node).empty());
        // Nothing to play: a one-shot is over at once and nothing crashes.
        node->setAnimation(0, "swing", false);
        EXPECT_TRUE(node->isComplete());
        scene->addChild(node);
        engine.runFrames(2);
    }
    auto lines = engine.log().lines();
    // The lines are printed when the count is wrong, since a bare number would not tell which
    // message was added.
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(std::string("\"") + c.logged + "\""), std::string::npos) << lines[0];
    auto missing = engine.files().missing();
    // Missing files are listed under "spine:" and their name. A file that exists but cannot be
    // parsed is logged without being listed.
    bool listed =
        std::find(missing.begin(), missing.end(), std::string("spine:") + c.logged) != missing.end();
    EXPECT_EQ(listed, c.missing);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpineBadFilesTest,
    ::testing::Values(
        BadFiles{"missing json", "bad/none.json", "effect/fx.atlas", "bad/none.json", true},
        BadFiles{"missing atlas", "effect/fx.json", "bad/none.atlas", "bad/none.atlas", true},
        BadFiles{"malformed json", "bad/broken.json", "effect/fx.atlas", "bad/broken.json", false},
        BadFiles{"malformed atlas", "effect/fx.json", "bad/broken.atlas", "bad/broken.atlas", false}));

TEST_F(SpineNodeTest, NodesShareTheParsedFiles) {
    // The region-less attachment is reported when the files are parsed, once per engine.
    std::string ghost = kSkeleton;
    const std::string path = "\"path\": \"spark\"";
    // Points "flash" at a region the atlas does not have. This is the one place in `kSkeleton`
    // with that text, so replacing the first match is enough.
    ghost.replace(ghost.find(path), path.size(), "\"path\": \"ghost\"");
    writeEffect("effect/ghost", ghost, kAtlasOld);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(
            SkeletonAnimation::createWithJsonFile("effect/ghost.json", "effect/ghost.atlas")->isEmpty());
    // Three nodes but one line, so the second and third node did not parse the files again.
    EXPECT_EQ(countLines(engine, "no region \"ghost\""), 1);
    // Another scale is another parse.
    SkeletonAnimation::createWithJsonFile("effect/ghost.json", "effect/ghost.atlas", 2.0f);
    // The scale is applied while the file is read, so a result for scale 1 cannot serve scale 2.
    // The second parse reports the same region again and the count goes from 1 to 2.
    EXPECT_EQ(countLines(engine, "no region \"ghost\""), 2);
}

TEST_F(SpineNodeTest, PageOfAnotherSizeThanStatedIsReportedOncePerAtlas) {
    // Two pages of three are not the size the atlas says: one line for the file, and it still draws.
    const std::string pages =
        std::string(kAtlasOld) + "\nsmall.png\nsize: 16,16\n" + "\nwide.png\nsize: 64,8\n";
    writeEffect("effect/sized", kSkeleton, pages);
    // The atlas states 16 x 16 for this page and 64 x 8 for the next, while the pictures are 8 x 8
    // and 32 x 8.
    writePicture(m_dir / "effect/small.png", 8, 8);
    writePicture(m_dir / "effect/wide.png", 32, 8);
    // Shares the picture "wide.png" but states its real size, so this atlas must stay silent
    // although the other one complains about the same picture.
    writeFile(m_dir / "effect/right.atlas", std::string(kAtlasOld) + "\nwide.png\nsize: 32,8\n");
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(
            SkeletonAnimation::createWithJsonFile("effect/sized.json", "effect/sized.atlas")->isEmpty());
        EXPECT_FALSE(
            SkeletonAnimation::createWithJsonFile("effect/sized.json", "effect/right.atlas")->isEmpty());
    }
    // The first wrong page is the one named in the line; the second, "wide.png", gets no line of
    // its own, as the next count shows.
    EXPECT_EQ(countLines(engine,
                         "sheet size \"effect/sized.atlas\": states 16 x 16 for \"effect/small.png\", "
                         "which is 8 x 8"),
              1);
    EXPECT_EQ(countLines(engine, "sheet size"), 1);
    EXPECT_EQ(engine.files().missing(), std::vector<std::string>{"sheet size:effect/sized.atlas"});
}

// No fixture: each engine here is the only one while it lives.
TEST(SpineCacheTest, ANewEngineReadsTheFilesAgain) {
    fs::path dir = testDir();
    fs::remove_all(dir);
    std::shared_ptr<SkeletonAnimation> kept; // outlives its engine, and with it the page texture
    // Each call builds and drops a whole engine and rewrites the same three files with another
    // animation name. A parsed file carried over from the engine before would not know the new
    // name, and `currentAnimation` would come back empty.
    auto play = [&](const char* name) {
        Engine engine;
        engine.files().addSearchPath(dir.string());
        std::string json = kSkeleton;
        // The 7 characters are the word "swing" with its two quotes.
        json.replace(json.find("\"swing\""), 7, std::string("\"") + name + "\"");
        writeFile(dir / "fx.json", json);
        writeFile(dir / "fx.atlas", kAtlasOld);
        writePicture(dir / "fx.png", 64, 32);
        auto node = SkeletonAnimation::createWithJsonFile("fx.json", "fx.atlas");
        node->setAnimation(0, name, true);
        // Just the first call's node is kept, so it is still alive while the second and third
        // engine load their files.
        if (!kept) kept = node;
        return node->currentAnimation();
    };
    EXPECT_EQ(play("swing"), "swing");
    EXPECT_EQ(play("sway"), "sway");
    EXPECT_EQ(play("spin"), "spin");
    kept.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// --- skins

// The body slot shows nothing in the default skin; "red" and "blue" give it a picture each,
// and "caped" adds a skin-only bone with a slot of its own.
const char* kSkinned = R"({
"skeleton": { "spine": "4.1.17" },
"bones": [ { "name": "root" }, { "name": "cape", "parent": "root", "x": 7, "skin": true } ],
"slots": [
    { "name": "hat", "bone": "root", "attachment": "hat" },
    { "name": "body", "bone": "root", "attachment": "body" },
    { "name": "cloth", "bone": "cape", "attachment": "cloth" }
],
"skins": [
    { "name": "default", "attachments": { "hat": { "hat": { "path": "spark", "width": 10, "height": 24 } } } },
    { "name": "red", "attachments": { "body": { "body": { "path": "glow", "width": 24, "height": 20 } } } },
    { "name": "blue", "attachments": { "body": { "body": { "path": "spark", "width": 10, "height": 24 },
                                                 "alt": { "path": "glow", "width": 24, "height": 20 } } } },
    { "name": "caped", "bones": [ "cape" ],
      "attachments": { "cloth": { "cloth": { "path": "glow", "width": 24, "height": 20 } } } }
],
"animations": {
    "swap": { "slots": { "body": { "attachment": [ { "time": 0.5, "name": "alt" } ] } } }
}
})";

TEST_F(SpineNodeTest, SkinsChooseWhatSlotsShow) {
    writeEffect("effect/skinned", kSkinned, kAtlasOld);
    auto node = SkeletonAnimation::createWithJsonFile("effect/skinned.json", "effect/skinned.atlas");
    ASSERT_FALSE(node->isEmpty());
    // The skins come back in file order, "default" included.
    EXPECT_EQ(node->skinNames(), (std::vector<std::string>{"default", "red", "blue", "caped"}));
    EXPECT_EQ(node->animationNames(), std::vector<std::string>{"swap"});

    struct Case {
        const char* skin;
        bool known;
        // Both the value `setSkin` returns and whether the name exists in the file.
        std::vector<Rect> sources; // in drawing order
    };
    const Case cases[] = {
        {"default", true, {kSpark}},      {"red", true, {kSpark, kGlow}},
        {"blue", true, {kSpark, kSpark}}, {"green", false, {kSpark, kSpark}}, // unknown: the blue skin stays
        {"caped", true, {kSpark, kGlow}}, // the body has nothing, the cape's slot shows
    };
    // The cases run on one node in this order, and "green" depends on it: it expects what "blue"
    // left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        // Every skin but "default" lacks a hat, yet the spark stays first in each list: what the
        // chosen skin does not have is taken from the default skin.
        EXPECT_EQ(node->setSkin(c.skin), c.known);
        auto quads = drawn(*node);
        ASSERT_EQ(quads.size(), c.sources.size());
        for (std::size_t i = 0; i < quads.size(); ++i)
            EXPECT_EQ(str(quads[i].source), str(c.sources[i]));
    }
    EXPECT_EQ(countLines(engine, "no skin \"green\""), 1);
    // The skin-only bone stands 7 right of the root.
    auto quads = drawn(*node);
    EXPECT_EQ(str(quads[1].toWorld.apply(attachmentCentre(quads[1]))), str(Vec2{7, 0}));

    // An attachment key switches to the skin's attachment of that name.
    node->setSkin("blue");
    node->setAnimation(0, "swap", false);
    // Time 0.5 is the key that sets the body to "alt", which in the blue skin is the glow.
    node->update(0.5f);
    quads = drawn(*node);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(str(quads[1].source), str(kGlow));
    // The slot keeps the name "alt" across the change of skin and is looked up anew without
    // another update. Neither skin has it, so just the hat is left.
    node->setSkin("red"); // no "alt" in red or the default skin
    EXPECT_EQ(drawn(*node).size(), 1u);
    std::string error;
    auto data = parseSpineSkeleton(kSkinned, 1.0f, error);
    ASSERT_NE(data, nullptr) << error;
    // The parser alone and the node have to agree on the names and on their order.
    EXPECT_EQ(spineSkinNames(*data), node->skinNames());
}

// --- meshes

// An arm turned up at (10, 0) with a hand 20 along it; a square mesh on the arm, a weighted
// mesh over arm and hand, a linked copy of the square in a named skin, and a clipping
// triangle over the last slot.
const char* kMeshes = R"({
"skeleton": { "spine": "3.8.99" },
"bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 10, "rotation": 90 },
           { "name": "hand", "parent": "arm", "x": 20 } ],
"slots": [
    { "name": "square", "bone": "arm", "attachment": "square", "dark": "404040" },
    { "name": "skin", "bone": "root", "attachment": "skin" },
    { "name": "copy", "bone": "arm", "attachment": "copy" },
    { "name": "clip", "bone": "root", "attachment": "clip" },
    { "name": "clipped", "bone": "root", "attachment": "clipped" }
],
"skins": {
    "default": {
        "square": { "square": { "type": "mesh", "path": "glow", "uvs": [ 0, 1, 1, 1, 1, 0, 0, 0 ],
                                "triangles": [ 0, 1, 2, 0, 2, 3 ],
                                "vertices": [ 0, 0, 4, 0, 4, 2, 0, 2 ], "hull": 4 } },
        "skin": { "skin": { "type": "mesh", "path": "spark", "uvs": [ 0, 0, 1, 0, 0, 1 ],
                            "triangles": [ 0, 1, 2 ],
                            "vertices": [ 1, 1, 3, 4, 1,
                                          2, 1, 5, 0, 0.25, 2, 0, 2, 0.75,
                                          1, 2, 0, 0, 1 ] } },
        "clip": { "clip": { "type": "clipping", "end": "clipped", "vertexCount": 3,
                            "vertices": [ 0, 0, 8, 0, 0, 8 ] } },
        "clipped": { "clipped": { "type": "mesh", "path": "glow", "uvs": [ 0, 1, 1, 1, 1, 0, 0, 0 ],
                                  "triangles": [ 0, 1, 2, 0, 2, 3 ],
                                  "vertices": [ 0, 0, 8, 0, 8, 8, 0, 8 ] } }
    },
    "long": {
        "copy": { "copy": { "type": "linkedmesh", "parent": "square", "skin": "default", "path": "spark" } }
    }
},
"events": { "step": { "int": 1, "string": "left" } },
"animations": {
    "bend": {
        "deform": { "default": { "square": { "square": [
            { "time": 0, "offset": 2, "vertices": [ 2, 0, 2, 0 ] },
            { "time": 1 } ] } } },
        "drawOrder": [ { "time": 0.5, "offsets": [ { "slot": "square", "offset": 2 } ] } ],
        "events": [ { "time": 0, "name": "step" }, { "time": 0.5, "name": "step", "int": 2, "string": "right" } ],
        "slots": { "square": { "twoColor": [ { "time": 0, "light": "ffffffff", "dark": "000000" },
                                             { "time": 1, "light": "ffffffff", "dark": "ff0000" } ] } }
    }
}
})";

class SpineMeshTest : public SpineNodeTest {
protected:
    void SetUp() override {
        // The base class has to run first: it sets the search path and the folder that the mesh
        // files are written to.
        SpineNodeTest::SetUp();
        writeEffect("effect/mesh", kMeshes, kAtlasOld);
        node = SkeletonAnimation::createWithJsonFile("effect/mesh.json", "effect/mesh.atlas");
        // A fatal failure in `SetUp` keeps the test body from running, so the tests below can use
        // `node` without checking it again.
        ASSERT_FALSE(node->isEmpty());
    }
    std::vector<RecordingRenderer::Triangles> meshes() {
        // `drawn` clears the quads and leaves the triangles, so without this line a second call
        // would count the first draw's meshes too.
        recorder.triangles.clear();
        drawn(*node);
        return recorder.triangles;
    }
    // Not added to the scene, so it moves only when a test calls `update`.
    std::shared_ptr<SkeletonAnimation> node;
};

void expectPoints(const std::vector<float>& got, const std::vector<float>& want) {
    // Lists hold x and y in turn. The sizes are asserted first because the loop indexes both
    // lists.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << "at " << i;
}

// The bones by hand: the arm maps (x, y) to (10 - y, x), the hand to (10 - y, 20 + x).
Vec2 onArm(float x, float y) {
    // A quarter turn sends (x, y) to (-y, x); the arm's place at (10, 0) is then added.
    return {10 - y, x};
}
Vec2 onHand(float x, float y) {
    return {10 - y, 20 + x};
}

TEST_F(SpineMeshTest, MeshesDrawAsTrianglesOnTheirBones) {
    auto t = meshes();
    ASSERT_EQ(t.size(), 3u); // square, weighted, clipped; the linked copy is in another skin
    // Positions arrive already placed by the bones, in the order of the mesh's vertices, so they
    // can be compared one by one with the hand-made mapping.
    std::vector<float> square;
    for (Vec2 p : {onArm(0, 0), onArm(4, 0), onArm(4, 2), onArm(0, 2)})
        square.insert(square.end(), {p.x, p.y});
    expectPoints(t[0].positions, square);
    EXPECT_EQ(t[0].indices, (std::vector<unsigned>{0, 1, 2, 0, 2, 3}));
    ASSERT_NE(t[0].texture, nullptr);
    EXPECT_EQ(t[0].texture->name(), "effect/fx.png");
    // The glow's original 24 x 20 picture starts 1 left of and 1 above its trimmed block at (2, 2).
    expectPoints(t[0].texCoords, {1, 21, 25, 21, 25, 1, 1, 1});
    EXPECT_TRUE(t[0].twoColor);
    EXPECT_EQ(t[0].darkColor, (Node::Color{64, 64, 64}));

    // Weighted: each vertex is the weighted sum of its bones' placements.
    Vec2 mid{0.25f * onArm(5, 0).x + 0.75f * onHand(0, 2).x, 0.25f * onArm(5, 0).y + 0.75f * onHand(0, 2).y};
    // In numbers: the first vertex is on the arm alone at (6, 3), the second is 0.25 * (10, 5) +
    // 0.75 * (8, 20) = (8.5, 16.25), and the third is the hand's own origin at (10, 20).
    expectPoints(t[1].positions,
                 {onArm(3, 4).x, onArm(3, 4).y, mid.x, mid.y, onHand(0, 0).x, onHand(0, 0).y});
    // This slot has no "dark" colour, unlike the square's.
    EXPECT_FALSE(t[1].twoColor);
    // The spark is packed a quarter turn counter-clockwise in its 24 x 10 block at (30, 2):
    // the picture's top-left is the block's bottom-left.
    expectPoints(t[1].texCoords, {30, 12, 30, 2, 54, 12});
}

TEST_F(SpineMeshTest, LinkedMeshesTakeTheirParentsShapeWithTheirOwnPicture) {
    // The copy's attachment exists in the skin "long" only; the other meshes still come from the
    // default skin, which makes four in all, with the copy third in slot order.
    ASSERT_TRUE(node->setSkin("long"));
    auto t = meshes();
    ASSERT_EQ(t.size(), 4u);
    // Both slots hang on the arm, so the same vertices must land in the same places. Just the
    // texture coordinates differ, since the copy names the spark as its picture.
    expectPoints(t[2].positions, t[0].positions);
    EXPECT_EQ(t[2].indices, t[0].indices);
    // The square's corners from its bottom-left, on the turned spark.
    expectPoints(t[2].texCoords, {54, 12, 54, 2, 30, 2, 30, 12});
}

TEST_F(SpineMeshTest, ClippingKeepsThePartInsideThePolygon) {
    auto t = meshes();
    ASSERT_EQ(t.size(), 3u);
    const auto& c = t[2];
    // How the clipped shape is cut into triangles is left open. The test instead checks that each
    // corner lies inside the polygon and that the areas add up, which together show that nothing
    // is outside and nothing is lost.
    float area = 0;
    // Written as `i + 2 < size` because `size - 2` would wrap around to a huge number if the list
    // were empty.
    for (std::size_t i = 0; i + 2 < c.indices.size(); i += 3) {
        auto p = [&](std::size_t k) {
            return Vec2{c.positions[2 * c.indices[i + k]], c.positions[2 * c.indices[i + k] + 1]};
        };
        Vec2 a = p(0), b = p(1), d = p(2);
        // Half the cross product of two sides. The absolute value makes the winding of a triangle
        // irrelevant.
        area += std::abs((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2;
        for (std::size_t k = 0; k < 3; ++k) {
            Vec2 q = p(k);
            EXPECT_GE(q.x, -1e-4);
            EXPECT_GE(q.y, -1e-4);
            EXPECT_LE(q.x + q.y, 8 + 1e-4);
            // Texture coordinates follow the position: the square maps x to u linearly.
            EXPECT_NEAR(c.texCoords[2 * c.indices[i + k]], 1 + 24 * q.x / 8, 1e-3);
        }
    }
    EXPECT_NEAR(area, 32, 1e-3); // the 8 x 8 square cut by the triangle's diagonal
}

// Runs one looping animation through four kinds of timeline at once, so that the draw order, the
// deform, the dark colour and the events have to agree on the same time, also across the loop's
// end.
TEST_F(SpineMeshTest, DeformDrawOrderTwoColourAndEventsPlay) {
    std::vector<std::string> heard;
    // The key at 0 gives no values and takes 1 and "left" from the event's definition; the key at
    // 0.5 brings its own 2 and "right". The float is not checked.
    node->setEventCallback([&](const std::string& name, int i, float, const std::string& text) {
        heard.push_back(name + " " + std::to_string(i) + " " + text);
    });
    node->setAnimation(0, "bend", true);
    struct Step {
        float dt;
        float squareRightX; // arm-space x of the square's right side
        // Index among the recorded meshes, not the slot's index: slots that draw nothing take up
        // no place.
        std::size_t squareAt;
        std::uint8_t darkRed;
        std::size_t heard;
    };
    // The deform pushes the right side 2 further at 0 and eases back by 1; the square moves to
    // two places on (after the weighted mesh; the copy is in no chosen skin) at 0.5; the events sound at 0
    // and 0.5 and again once the loop wraps.
    const Step steps[] = {{0.25f, 5.5f, 0, 64, 1}, {0.25f, 5, 1, 128, 2}, {0.5f, 6, 0, 0, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dt);
        // The steps add up to 0.25, 0.5 and 1, and the last wraps to 0. The right side goes 4 + 2
        // * 0.75 = 5.5, then 5, then back to 6; the dark red goes 255 * 0.25, about 64, then 128,
        // then 0.
        node->update(step.dt);
        auto t = meshes();
        ASSERT_EQ(t.size(), 3u);
        const auto& square = t[step.squareAt];
        EXPECT_EQ(square.indices.size(), 6u);
        ASSERT_EQ(square.positions.size(), 8u);
        // Index 3 is the y of the second vertex. The arm points up, so a distance along the arm
        // shows as y in the result.
        EXPECT_NEAR(square.positions[3], onArm(step.squareRightX, 0).y, 1e-4);
        EXPECT_EQ(square.darkColor.r, step.darkRed);
        EXPECT_EQ(heard.size(), step.heard);
    }
    // The wrap plays the event at 0 a second time, and the one at 0.5 is not repeated when
    // playback leaves from exactly that time.
    EXPECT_EQ(heard, (std::vector<std::string>{"step 1 left", "step 2 right", "step 1 left"}));
}

// The same deform in each version's form: the mesh's last vertex moves 4 right from its
// set-up place over one second, and at 0.5 s stands where the curve puts it. The handles
// (0, 1) and (0, 1) give x = s^3, y = 1 - (1 - s)^3: at x = 0.5, y = 0.99122.
struct DeformForm {
    const char* name;
    const char* version;
    const char* type;
    // The animation's whole JSON object, with the timeline under the name that version uses:
    // "ffd", "deform" or "attachments".
    std::string animation;
    // 0 means still at the set-up place, 1 means moved all the way.
    float shareAtHalf; // of the 4 points
};

std::ostream& operator<<(std::ostream& os, const DeformForm& f) {
    return os << f.name;
}

class SpineDeformFormTest : public SpineNodeTest, public ::testing::WithParamInterface<DeformForm> {};

TEST_P(SpineDeformFormTest, MovesTheVerticesAsTheKeysSay) {
    const DeformForm& f = GetParam();
    // Only the version, the attachment type and the animation change between cases; the bone, the
    // slot and the three-cornered mesh stay the same, so a difference in the result comes from the
    // form of the keys.
    std::string json = std::string(R"({"skeleton": {"spine": ")") + f.version + R"("},
        "bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
        "skins": {"default": {"s": {"m": {"type": ")" +
                       f.type + R"(", "path": "glow",
            "uvs": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2], "vertices": [0, 0, 2, 0, 0, 2]}}}},
        "animations": {"a": )" +
                       f.animation + "}}";
    writeEffect("effect/deform", json, kAtlasOld);
    auto node = SkeletonAnimation::createWithJsonFile("effect/deform.json", "effect/deform.atlas");
    ASSERT_FALSE(node->isEmpty());
    node->setAnimation(0, "a", false);
    node->update(0.5f);
    // The triangles are cleared by hand because `drawn` resets just the quads.
    recorder.triangles.clear();
    drawn(*node);
    ASSERT_EQ(recorder.triangles.size(), 1u);
    // Offset 4 in the key is the x of the third vertex, which starts at 0. The linear case
    // therefore gives 4 * 0.5 = 2 and the curved ones 4 * 0.99122, about 3.965.
    EXPECT_NEAR(recorder.triangles[0].positions[4], 4 * f.shareAtHalf, 1e-3);
    // The key lists one number, so the y after it has to keep its set-up value of 2.
    EXPECT_NEAR(recorder.triangles[0].positions[5], 2, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SpineDeformFormTest,
    ::testing::Values(
        DeformForm{
            "2.x ffd of a skinned mesh", "2.1.27", "mesh",
            R"({"ffd": {"default": {"s": {"m": [{"time": 0}, {"time": 1, "offset": 4, "vertices": [4]}]}}}})",
            0.5f},
        DeformForm{"3.x deform, stepped", "3.6.53", "mesh",
                   R"({"deform": {"default": {"s": {"m": [{"time": 0, "curve": "stepped"},
                       {"time": 1, "offset": 4, "vertices": [4]}]}}}})",
                   0},
        DeformForm{"3.x deform, curve list", "3.6.53", "mesh",
                   R"({"deform": {"default": {"s": {"m": [{"time": 0, "curve": [0, 1, 0, 1]},
                       {"time": 1, "offset": 4, "vertices": [4]}]}}}})",
                   0.99122f},
        DeformForm{"3.8 deform, curve number", "3.8.99", "mesh",
                   R"({"deform": {"default": {"s": {"m": [{"curve": 0, "c2": 1, "c3": 0, "c4": 1},
                       {"time": 1, "offset": 4, "vertices": [4]}]}}}})",
                   0.99122f},
        DeformForm{"4.x attachments, curve in seconds", "4.1.17", "mesh",
                   R"({"attachments": {"default": {"s": {"m": {"deform": [{"curve": [0, 1, 0, 1]},
                       {"time": 1, "offset": 4, "vertices": [4]}]}}}}})",
                   0.99122f}));

TEST_F(SpineNodeTest, UnsupportedFeaturesAreSaidOncePerFile) {
    // Holds one attachment type and one timeline that are not supported, next to a plain region.
    // The file must still load, with the unknown parts reported and not treated as errors.
    std::string json = R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"}],
        "slots": [{"name": "s", "bone": "root", "attachment": "glow"}],
        "skins": {"default": {"s": {"glow": {}, "odd": {"type": "wobble"}}}},
        "animations": {"sway": {"physics": {}}}})";
    writeEffect("effect/odd", json, kAtlasOld);
    // Created twice, so the count below also shows that the second node adds no line.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(SkeletonAnimation::createWithJsonFile("effect/odd.json", "effect/odd.atlas")->isEmpty());
    // Both features share one log line per file, whereas the list of missing things gets an entry
    // for each.
    EXPECT_EQ(countLines(engine, "\"effect/odd.json\": unsupported: wobble attachment, physics timeline"), 1);
    auto missing = engine.files().missing();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "unsupported: physics timeline in effect/odd.json"),
              missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "unsupported: wobble attachment in effect/odd.json"),
              missing.end());
    // The pack's kind of file says nothing.
    fx();
    // The text searched for includes the file name, so the line logged for "effect/odd.json" does
    // not count here.
    EXPECT_EQ(countLines(engine, "effect/fx.json\": unsupported"), 0);
}

} // namespace
} // namespace eng
