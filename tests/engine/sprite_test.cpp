/*
 * Checks, through a real engine and real files on disk, what sprites show and how pictures, frame
 * sheets and frame animations behave when the data is good, damaged or absent. Each test writes
 * its pictures and plists into its own temporary directory, which the engine searches, then loads
 * them through sprites or the frame cache. Results are read back from the sprite, from the
 * engine's log and from its list of missing files, so a fault must be reported once and still
 * leave a usable sprite. The animation tests add an action to a sprite in the running scene and
 * step the engine by hand, 25 ms a step, noting the frame shown after each one.
 */
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/image_info.h"
#include "engine/log.h"
#include "engine/plist.h"
#include "engine/texture.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Sizes and rectangles are compared as text, so a failed expectation prints readable numbers on
// both sides.
std::string str(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}
std::string str(const Rect& r) {
    return "{" + std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," + str(r.size) + "}";
}

// gtest builds a new fixture object for every test, so the engine's caches, log and missing list
// start empty and counts such as "reported once" belong to a single test.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised test names contain '/'.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // With the slashes left in, the name would spread over nested directories and TearDown
        // would remove only the innermost one.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id and the test name together keep tests that run at the same time in
        // separate processes out of each other's files.
        m_dir = fs::temp_directory_path() / ("sprite_test_" + std::to_string(::getpid()) + "_" + name);
        // Process ids are reused, so a directory left by an earlier run that never reached
        // TearDown may still be here.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        engine.files().addSearchPath(m_dir.string());
        engine.director().runWithScene(scene);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload does not throw, so a directory that cannot be removed does not
        // fail the test.
        fs::remove_all(m_dir, ec);
    }

    void writePicture(const std::string& name, int w, int h) {
        // The name may contain a folder, such as "chars/atlas.png", so the parent is made first.
        fs::create_directories((m_dir / name).parent_path());
        // Four bytes per pixel, all the same value: the tests look at sizes and names, not at
        // colours. The cast comes first so that the product is computed in size_t rather than int.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0x80);
        // A failed ASSERT returns from this helper only; the calling test carries on with its
        // failure already recorded.
        ASSERT_TRUE(writePng((m_dir / name).string(), w, h, px.data())) << name;
    }

    void writeText(const std::string& name, const std::string& text) {
        fs::create_directories((m_dir / name).parent_path());
        // Binary mode keeps the bytes as given, which the damaged picture headers need. The
        // temporary stream closes at the end of the statement, so the file is complete before
        // anything loads it, and writing the same name again replaces the old contents.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }

    int logLinesWith(const std::string& needle) const { return static_cast<int>(engine.log().count(needle)); }

    int missingCount(const std::string& entry) const {
        // Entries have the form "kind:name", for example "picture:nope.png", "sheet:bad.plist" or
        // "frame:ghost.png". The list is held in a local so that begin and end come from one
        // container.
        auto m = engine.files().missing();
        return static_cast<int>(std::count(m.begin(), m.end(), entry));
    }

    // Mutable because the const helpers above ask it for its log and files. Declared first, so it
    // is destroyed last, after the scene and the sprites and frames held by derived fixtures.
    mutable Engine engine;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    fs::path m_dir;
};

// --- pictures

TEST_F(SpriteTest, ContentSizeIsThePictureSize) {
    writePicture("hero.png", 24, 40);
    writePicture("other.png", 7, 3);
    auto s = Sprite::create("hero.png");
    EXPECT_EQ(str(s->contentSize()), str({24, 40}));
    ASSERT_NE(s->texture(), nullptr);
    EXPECT_FALSE(s->texture()->isPlaceholder());
    EXPECT_EQ(str(s->textureRect()), str({0, 0, 24, 40}));
    EXPECT_EQ(s->shownName(), "hero.png");
    // The anchor is the centre, so the box sits around the position.
    s->setPosition(100, 100);
    EXPECT_EQ(str(s->boundingBox()), str({88, 80, 24, 40}));

    s->setTexture("other.png");
    EXPECT_EQ(str(s->contentSize()), str({7, 3}));
    EXPECT_EQ(str(s->textureRect()), str({0, 0, 7, 3}));
    EXPECT_EQ(s->shownName(), "other.png");
    EXPECT_TRUE(engine.files().missing().empty());
}

// The name follows the latest successful or failed request by name, while a crop or a null frame
// leaves it alone.
TEST_F(SpriteTest, ShownNameFollowsTheLatestPictureOrFrame) {
    writePicture("hero.png", 24, 40);
    // Two frames of one sheet, named as a sheet names them.
    auto frame = [](const char* name, Rect rect) {
        auto f = SpriteFrame::create("hero.png", rect);
        f->name = name;
        return SpriteFramePtr(f);
    };
    const SpriteFramePtr walk = frame("walk_01.png", {0, 0, 12, 20});
    const SpriteFramePtr jump = frame("jump_01.png", {12, 0, 12, 20});
    auto s = Sprite::create();
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* shown;
    };
    // The steps share one sprite and each starts from the state the one before left, so their
    // order matters. A null frame pointer keeps "jump_01.png", but asking for the unknown name
    // "nowhere.png" does change the shown name although no frame is found.
    const Step steps[] = {
        {"a picture", [&] { s->setTexture("hero.png"); }, "hero.png"},
        {"a frame", [&] { s->setSpriteFrame(walk); }, "walk_01.png"},
        {"another frame", [&] { s->setSpriteFrame(jump); }, "jump_01.png"},
        {"a crop of the frame",
         [&] {
             s->setTextureRect({1, 1, 4, 4});
         },
         "jump_01.png"},
        {"no frame keeps the last name", [&] { s->setSpriteFrame(SpriteFramePtr{}); }, "jump_01.png"},
        {"a frame again", [&] { s->setSpriteFrame(walk); }, "walk_01.png"},
        {"the picture again", [&] { s->setTexture("hero.png"); }, "hero.png"},
        {"a missing frame by name", [&] { s->setSpriteFrame("nowhere.png"); }, "nowhere.png"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(s->shownName(), step.shown);
        EXPECT_EQ(s->lookName(), step.shown);
    }
}

// Equal pointers show that the second sprite reuses the first one's texture; the cache knows it by
// the name that was asked for.
TEST_F(SpriteTest, TexturesAreSharedThroughTheCache) {
    writePicture("coin.png", 8, 8);
    auto a = Sprite::create("coin.png");
    auto b = Sprite::create("coin.png");
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_TRUE(engine.textures().contains("coin.png"));
}

// The content size follows the crop, here 10 by 12 out of 64 by 32. The crop has to go when the
// texture changes: a rectangle starting at 16,8 would lie wholly outside the 5 by 6 picture.
TEST_F(SpriteTest, TextureRectCropsAndANewTextureResetsTheCrop) {
    writePicture("sheet.png", 64, 32);
    writePicture("small.png", 5, 6);
    auto s = Sprite::create("sheet.png");
    s->setTextureRect({16, 8, 10, 12});
    EXPECT_EQ(str(s->contentSize()), str({10, 12}));
    EXPECT_EQ(str(s->textureRect()), str({16, 8, 10, 12}));
    s->setTexture("small.png");
    EXPECT_EQ(str(s->textureRect()), str({0, 0, 5, 6}));
    EXPECT_EQ(str(s->contentSize()), str({5, 6}));
}

struct BadPictureCase {
    // Becomes the last part of the gtest name, so it may hold only letters, digits and underscores
    // and must be unique within the suite.
    const char* name;
    const char* file;
    const char* contents; // null: no file at all
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const BadPictureCase& c, std::ostream* os) {
    *os << c.name;
}

class BadPictureTest : public SpriteTest, public ::testing::WithParamInterface<BadPictureCase> {};

// The same bad file is asked for three times, twice through create and once through setTexture.
// Each sprite gets a placeholder texture and size 0 by 0, yet the missing list and the log gain
// one entry between them all.
TEST_P(BadPictureTest, GivesAnEmptySpriteReportedOnce) {
    const BadPictureCase& c = GetParam();
    // An empty string is not null, so the "empty" case does write a file, of zero bytes.
    if (c.contents) writeText(c.file, c.contents);
    auto s = Sprite::create(c.file);
    auto again = Sprite::create(c.file);
    auto third = Sprite::create();
    third->setTexture(c.file);
    for (auto* sp : {s.get(), again.get(), third.get()}) {
        EXPECT_EQ(str(sp->contentSize()), str({0, 0}));
        ASSERT_NE(sp->texture(), nullptr);
        EXPECT_TRUE(sp->texture()->isPlaceholder());
    }
    EXPECT_EQ(missingCount(std::string("picture:") + c.file), 1);
    EXPECT_EQ(engine.files().missing().size(), 1u);
    EXPECT_EQ(logLinesWith(std::string("missing picture \"") + c.file), 1);
    // The sprite is usable in a scene.
    scene->addChild(s);
    engine.runFrames(2);
}

INSTANTIATE_TEST_SUITE_P(Sprites, BadPictureTest,
                         ::testing::Values(BadPictureCase{"absent", "nope.png", nullptr},
                                           BadPictureCase{"absentInFolder", "ui/nope.png", nullptr},
                                           BadPictureCase{"notAPicture", "text.png", "hello, not a png"},
                                           BadPictureCase{"empty", "empty.png", ""}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SpriteTest, UnreadablePictureNamesTheFile) {
    writeText("broken.png", "\x89PNG but not really");
    Sprite::create("broken.png");
    EXPECT_EQ(logLinesWith("unreadable picture"), 1);
    EXPECT_EQ(logLinesWith("broken.png"), 2); // the unreadable file, then the missing picture
}

// The format named in the log comes from the leading bytes and not from the extension: "page.png"
// holds a DDS header and is reported as a DDS texture.
TEST_F(SpriteTest, UnreadablePictureLineNamesItsFormat) {
    struct Case {
        const char* file;
        // A std::string because some headers contain zero bytes. Those cases pass an explicit
        // length; built from the bare literal, "CCZ!\0\0\0\2" would stop after four characters
        // instead of eight.
        std::string bytes;
        const char* format;
    };
    const std::vector<Case> cases = {
        {"hero.pvr.ccz", std::string("CCZ!\0\0\0\2", 8), "zlib-packed PVR texture (.pvr.ccz)"},
        {"page.ktx", "\xABKTX 11\xBB\r\n\x1A\n", "KTX texture"},
        {"page.png", "DDS |", "DDS texture"},
        {"cut.png", "\x89PNG\r\n\x1A\n", "a damaged PNG"},
        {"cut.webp", std::string("RIFF\x10\0\0\0WEBPVP8L", 16), "a damaged WebP"},
        {"notes.png", "hello", "an unknown format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeText(c.file, c.bytes);
        Sprite::create(c.file);
        Sprite::create(c.file);
        // The unreadable line gives the full path on disk, while the missing entry below keeps the
        // name the sprite asked for. Both stay at one although the sprite is created twice.
        const std::string line = "unreadable picture \"" + (m_dir / c.file).string() + "\": " + c.format;
        EXPECT_EQ(logLinesWith(line), 1);
        EXPECT_EQ(missingCount(std::string("picture:") + c.file), 1);
    }
}

// --- sheets

PlistFrame plistFrame(const std::string& name, Rect rect, Size source = {}, Vec2 offset = {}) {
    PlistFrame f;
    f.name = name;
    f.rect = rect;
    // Without a source size the frame counts as untrimmed and its own rectangle gives the size.
    // Only the width is tested, so a source with zero width is also taken as not given.
    f.sourceSize = source.width > 0 ? source : rect.size;
    f.offset = offset;
    return f;
}

// A stated size that differs from the picture is a warning and not a failure: the sheet still
// loads. A size of 0 by 0 counts as not stated, and a difference of one pixel, 65 against 64, is
// enough to be reported.
TEST_F(SpriteTest, SheetStatingAnotherPictureSizeIsReportedOncePerFile) {
    writePicture("atlas.png", 128, 64);
    auto sheetStating = [&](const std::string& plist, Size stated) {
        PlistSheet sheet;
        sheet.textureFile = "atlas.png";
        sheet.textureSize = stated;
        // The frame is named after its plist, so the sheets do not overwrite each other's frames
        // in the cache.
        sheet.frames = {plistFrame(plist + "_1.png", {2, 2, 30, 40})};
        writeText(plist, writeFramePlist(sheet));
        return engine.frames().addSpriteFramesWithFile(plist);
    };
    EXPECT_TRUE(sheetStating("right.plist", {128, 64}));
    EXPECT_TRUE(sheetStating("unstated.plist", {0, 0}));
    EXPECT_TRUE(engine.files().missing().empty());

    // Still loaded: the frames may well be right, but the artist should know.
    EXPECT_TRUE(sheetStating("halved.plist", {64, 32}));
    EXPECT_TRUE(sheetStating("taller.plist", {128, 65}));
    // Clearing the cache makes the next call load the sheet again, which meets the same mismatch.
    // The counts below stay at one because what was reported outlives the cache's contents.
    engine.frames().clear();
    EXPECT_TRUE(sheetStating("halved.plist", {64, 32}));
    EXPECT_NE(engine.frames().findFrame("halved.plist_1.png"), nullptr);
    EXPECT_EQ(
        logLinesWith("sheet size \"halved.plist\": states 64 x 32 for \"atlas.png\", which is 128 x 64"), 1);
    EXPECT_EQ(logLinesWith("sheet size \"taller.plist\": states 128 x 65"), 1);
    EXPECT_EQ(engine.files().missing(),
              (std::vector<std::string>{"sheet size:halved.plist", "sheet size:taller.plist"}));
}

TEST_F(SpriteTest, FrameCacheRevisionMovesOnlyWhenFramesMayChange) {
    writePicture("atlas.png", 128, 64);
    PlistSheet sheet;
    sheet.textureFile = "atlas.png";
    sheet.frames = {plistFrame("rev_1.png", {2, 2, 30, 40})};
    writeText("rev.plist", writeFramePlist(sheet));
    SpriteFrameCache& cache = engine.frames();
    std::uint64_t seen = cache.revision();
    // Compares with the revision seen at the previous call and then remembers the new one, so each
    // call answers only for what happened in between.
    auto moved = [&] {
        const bool changed = cache.revision() != seen;
        seen = cache.revision();
        return changed;
    };
    EXPECT_TRUE(cache.addSpriteFramesWithFile("rev.plist"));
    EXPECT_TRUE(moved()) << "a sheet loaded";
    // Neither a repeated load, a lookup that finds its frame nor one that finds nothing may move
    // the revision, or code that watches it would refresh for no reason.
    EXPECT_TRUE(cache.addSpriteFramesWithFile("rev.plist"));
    EXPECT_NE(cache.findFrame("rev_1.png"), nullptr);
    EXPECT_EQ(cache.frameByName("none.png"), nullptr);
    EXPECT_FALSE(moved()) << "a known sheet and lookups";
    // The name is already in the cache; replacing its frame must count as a change, since the same
    // name now gives another rectangle.
    cache.addSpriteFrame(SpriteFrame::create("atlas.png", {0, 0, 4, 4}), "rev_1.png");
    EXPECT_TRUE(moved()) << "a frame replaced";
    cache.clear();
    EXPECT_TRUE(moved()) << "cleared";
    // Different caches have different revisions, so a number remembered from one is not mistaken
    // for the current state of the other.
    SpriteFrameCache other;
    EXPECT_NE(other.revision(), cache.revision()) << "another cache";
}

struct SheetCase {
    const char* name;
    const char* plist;
    // Resolved against the folder of the plist: "atlas.png" named by "chars/hero.plist" means
    // "chars/atlas.png", which is what expectedTexture holds.
    const char* textureInMetadata;
    const char* expectedTexture;
};

void PrintTo(const SheetCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetTest : public SpriteTest, public ::testing::WithParamInterface<SheetCase> {};

TEST_P(SheetTest, LoadsFramesOnTheNamedTexture) {
    const SheetCase& c = GetParam();
    writePicture(c.expectedTexture, 128, 64);
    PlistSheet sheet;
    sheet.textureFile = c.textureInMetadata;
    sheet.textureSize = {128, 64};
    // The first frame is trimmed: 30 by 40 pixels are stored out of an original 36 by 48. The
    // second gives no source size, so its original size must come back as 30 by 40.
    sheet.frames = {plistFrame("idle_01.png", {2, 2, 30, 40}, {36, 48}, {1, -2}),
                    plistFrame("idle_02.png", {40, 2, 30, 40})};
    writeText(c.plist, writeFramePlist(sheet));

    EXPECT_FALSE(engine.frames().isSheetLoaded(c.plist));
    ASSERT_TRUE(engine.frames().addSpriteFramesWithFile(c.plist));
    EXPECT_TRUE(engine.frames().isSheetLoaded(c.plist));
    EXPECT_EQ(engine.frames().size(), 2u);
    auto one = engine.frames().frameByName("idle_01.png");
    auto two = engine.frames().frameByName("idle_02.png");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one->texture, nullptr);
    EXPECT_EQ(one->texture->name(), c.expectedTexture);
    EXPECT_FALSE(one->texture->isPlaceholder());
    EXPECT_EQ(str(one->texture->size()), str({128, 64}));
    // Both frames must point at one texture object and not at two copies of the same picture.
    EXPECT_EQ(one->texture, two->texture);
    EXPECT_EQ(str(one->rect), str({2, 2, 30, 40}));
    EXPECT_EQ(str(one->originalSize), str({36, 48}));
    EXPECT_EQ(str(two->originalSize), str({30, 40}));

    // The sprite takes the untrimmed size.
    auto s = Sprite::createWithSpriteFrameName("idle_01.png");
    EXPECT_EQ(str(s->contentSize()), str({36, 48}));
    EXPECT_EQ(s->spriteFrame(), one);
    EXPECT_EQ(s->texture(), one->texture);
    EXPECT_EQ(s->shownName(), "idle_01.png");
    EXPECT_TRUE(engine.files().missing().empty());

    // A second load is a no-op that still succeeds.
    EXPECT_TRUE(engine.frames().addSpriteFramesWithFile(c.plist));
    EXPECT_EQ(engine.frames().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, SheetTest,
    ::testing::Values(SheetCase{"textureFromMetadata", "hero.plist", "atlas.png", "atlas.png"},
                      SheetCase{"besideASheetInAFolder", "chars/hero.plist", "atlas.png", "chars/atlas.png"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// With no metadata to name a picture, the texture is the plist's own path with the extension
// changed to .png. The frame uses separate x, y, width and height keys and no source size, so its
// original size is that of the rectangle.
TEST_F(SpriteTest, SheetWithoutMetadataUsesItsOwnNameForTheTexture) {
    writePicture("fx/sparks.png", 16, 16);
    writeText("fx/sparks.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <key>spark.png</key>
        <dict>
            <key>x</key><integer>0</integer>
            <key>y</key><integer>0</integer>
            <key>width</key><integer>8</integer>
            <key>height</key><integer>8</integer>
        </dict>
    </dict>
</dict>
</plist>
)");
    ASSERT_TRUE(engine.frames().addSpriteFramesWithFile("fx/sparks.plist"));
    auto f = engine.frames().findFrame("spark.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->texture->name(), "fx/sparks.png");
    EXPECT_EQ(str(f->texture->size()), str({16, 16}));
    EXPECT_EQ(str(f->originalSize), str({8, 8}));
}

struct BadSheetCase {
    const char* name;
    const char* contents; // null: no file
    // Text that must be found exactly once in the log, however often the load is tried.
    const char* logged;
};

void PrintTo(const BadSheetCase& c, std::ostream* os) {
    *os << c.name;
}

class BadSheetTest : public SpriteTest, public ::testing::WithParamInterface<BadSheetCase> {};

// A good sheet is loaded first, so the test also shows that a failing one neither removes earlier
// frames nor adds half-read ones: the cache still holds one frame.
TEST_P(BadSheetTest, IsLoggedAndKeepsEarlierFrames) {
    const BadSheetCase& c = GetParam();
    writePicture("good.png", 16, 16);
    PlistSheet good;
    good.textureFile = "good.png";
    good.frames = {plistFrame("good_frame", {0, 0, 8, 8})};
    writeText("good.plist", writeFramePlist(good));
    ASSERT_TRUE(engine.frames().addSpriteFramesWithFile("good.plist"));
    if (c.contents) writeText("bad.plist", c.contents);

    EXPECT_FALSE(engine.frames().addSpriteFramesWithFile("bad.plist"));
    // The second attempt fails as well but must add nothing to the log or the missing list.
    EXPECT_FALSE(engine.frames().addSpriteFramesWithFile("bad.plist"));
    EXPECT_FALSE(engine.frames().isSheetLoaded("bad.plist"));
    EXPECT_EQ(logLinesWith(c.logged), 1);
    EXPECT_EQ(missingCount("sheet:bad.plist"), 1);
    EXPECT_NE(engine.frames().findFrame("good_frame"), nullptr);
    EXPECT_EQ(engine.frames().size(), 1u);
}

// A failed sheet is not read from disk again. The file is replaced with a valid one after the
// first failure, and the later calls must still fail, without a new log line and without its frame
// appearing.
TEST_P(BadSheetTest, FailureIsRememberedNotReadAgain) {
    const BadSheetCase& c = GetParam();
    if (c.contents) writeText("bad.plist", c.contents);
    EXPECT_FALSE(engine.frames().addSpriteFramesWithFile("bad.plist"));
    // Mended on disk while the game runs: the cache answers from what it read.
    writePicture("bad.png", 16, 16);
    PlistSheet mended;
    mended.frames = {plistFrame("mended_frame", {0, 0, 8, 8})};
    writeText("bad.plist", writeFramePlist(mended));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(engine.frames().addSpriteFramesWithFile("bad.plist"));
    EXPECT_EQ(engine.frames().findFrame("mended_frame"), nullptr);
    EXPECT_EQ(logLinesWith(c.logged), 1);
}

// An absent file is logged as a missing sheet and an unusable one as a bad sheet. In "badRect" the
// XML is well formed and only the rectangle text cannot be read, which is enough to refuse the
// sheet.
INSTANTIATE_TEST_SUITE_P(
    Sprites, BadSheetTest,
    ::testing::Values(
        BadSheetCase{"absent", nullptr, "missing sheet \"bad.plist\""},
        BadSheetCase{"notXml", "this is no property list", "bad sheet \"bad.plist\""},
        BadSheetCase{"truncated", "<?xml version=\"1.0\"?><plist><dict><key>frames</key><dict>",
                     "bad sheet \"bad.plist\""},
        BadSheetCase{"badRect",
                     "<plist><dict><key>frames</key><dict><key>x.png</key><dict><key>frame</key>"
                     "<string>{{0,0},{oops}}</string></dict></dict><key>metadata</key><dict><key>format</key>"
                     "<integer>2</integer></dict></dict></plist>",
                     "bad sheet \"bad.plist\""}),
    [](const auto& tc) { return std::string(tc.param.name); });

// frameByName reports a name it cannot find and findFrame stays silent, so "quiet.png" must not
// appear in the list. "ghost.png" is asked for three times, the last time through a sprite, and is
// listed once.
TEST_F(SpriteTest, AbsentFrameIsReportedOnceAndGivesAnEmptySprite) {
    EXPECT_EQ(engine.frames().frameByName("ghost.png"), nullptr);
    EXPECT_EQ(engine.frames().frameByName("ghost.png"), nullptr);
    EXPECT_EQ(engine.frames().findFrame("quiet.png"), nullptr);
    auto s = Sprite::createWithSpriteFrameName("ghost.png");
    EXPECT_EQ(str(s->contentSize()), str({0, 0}));
    EXPECT_EQ(s->spriteFrame(), nullptr);
    EXPECT_EQ(engine.files().missing(), (std::vector<std::string>{"frame:ghost.png"}));
    EXPECT_EQ(logLinesWith("ghost.png"), 1);
    scene->addChild(s);
    engine.runFrames(2);
}

// A frame can be cut from a picture without a sheet. Registering it stores the same object under
// the given name, as the pointer comparison shows.
TEST_F(SpriteTest, FrameFromAFileAndARect) {
    writePicture("strip.png", 40, 10);
    auto f = SpriteFrame::create("strip.png", {10, 0, 10, 10});
    ASSERT_NE(f->texture, nullptr);
    EXPECT_EQ(f->texture->name(), "strip.png");
    EXPECT_EQ(str(f->texture->size()), str({40, 10}));
    EXPECT_EQ(str(f->rect), str({10, 0, 10, 10}));
    EXPECT_EQ(str(f->originalSize), str({10, 10}));
    auto s = Sprite::createWithSpriteFrame(f);
    EXPECT_EQ(str(s->contentSize()), str({10, 10}));
    EXPECT_EQ(str(s->textureRect()), str({10, 0, 10, 10}));
    // Registered frames are found by name.
    engine.frames().addSpriteFrame(f, "strip_1");
    EXPECT_EQ(engine.frames().frameByName("strip_1"), f);
    EXPECT_TRUE(engine.files().missing().empty());
}

// --- frame animation

class AnimationTest : public SpriteTest {
protected:
    // The base SetUp goes first because it makes the directory and search path that the picture
    // needs. The 80 by 10 strip is then cut into eight frames of 10 by 10, at x = 0, 10 and so on
    // up to 70.
    void SetUp() override {
        SpriteTest::SetUp();
        writePicture("walk.png", 80, 10);
        for (int i = 0; i < 8; ++i)
            frames.push_back(SpriteFrame::create("walk.png", {static_cast<float>(i * 10), 0, 10, 10}));
        sprite = Sprite::createWithSpriteFrame(frames[0]);
        scene->addChild(sprite);
    }

    // n must not exceed the eight frames made in SetUp.
    std::vector<SpriteFramePtr> firstFrames(int n) const { return {frames.begin(), frames.begin() + n}; }

    // Index of the frame the sprite shows, or -1.
    int shown() const {
        // Compares pointers, so an equal rectangle in another frame object would give -1.
        auto it = std::find(frames.begin(), frames.end(), sprite->spriteFrame());
        return it == frames.end() ? -1 : static_cast<int>(it - frames.begin());
    }

    // The frame shown after each step, until the sprite has no running action.
    std::vector<int> play(const ActionPtr& action, int limit = 200) {
        // The running count is checked before each step, so the step that ends the action is
        // recorded too and the length of the result is the number of steps it took. The limit
        // stops the loop if an action never ends.
        sprite->runAction(action);
        std::vector<int> seen;
        for (int i = 0; i < limit && sprite->runningActionCount() > 0; ++i) {
            engine.stepFrame();
            seen.push_back(shown());
        }
        return seen;
    }

    std::vector<SpriteFramePtr> frames;
    std::shared_ptr<Sprite> sprite;
};

struct AnimateCase {
    const char* name;
    int frames;
    int delayMs;
    int loops;
};

void PrintTo(const AnimateCase& c, std::ostream* os) {
    *os << c.name;
}

class AnimateTimingTest : public AnimationTest, public ::testing::WithParamInterface<AnimateCase> {};

// Works out the frame expected after every step and compares it with what the sprite showed. The
// animation must end in the first step that reaches its total time, and a frame changes in the
// step where its time is up.
TEST_P(AnimateTimingTest, ShowsEachFrameOnceItsTimeHasPassed) {
    const AnimateCase& c = GetParam();
    auto anim = Animation::create(firstFrames(c.frames), c.delayMs / 1000.0, c.loops);
    std::vector<int> seen = play(Animate::create(anim));

    // In whole milliseconds, so the expectation has no rounding of its own.
    const int frameMs = 25;
    const int totalMs = c.frames * c.delayMs * c.loops;
    // Rounds up to whole steps: four frames of 30 ms last 120 ms, and (120 + 24) / 25 gives 5.
    const int steps = (totalMs + frameMs - 1) / frameMs;
    ASSERT_EQ(static_cast<int>(seen.size()), steps);
    for (int step = 1; step <= steps; ++step) {
        // Elapsed time divided by the delay counts frames across all loops. The cap holds the last
        // one when the final step overshoots: at step 5, 125 / 30 is 4, capped to 3. With a delay
        // of 25 ms the first step already gives 1, so frame 0 is never among the recorded ones.
        int index = std::min(step * frameMs / c.delayMs, c.frames * c.loops - 1) % c.frames;
        EXPECT_EQ(seen[static_cast<std::size_t>(step - 1)], index) << "step " << step;
    }
    // Once over, the last frame stays.
    engine.runFrames(3);
    EXPECT_EQ(shown(), c.frames - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sprites, AnimateTimingTest,
    ::testing::Values(AnimateCase{"fourShortFrames", 4, 30, 1}, AnimateCase{"threeLoops", 4, 30, 3},
                      AnimateCase{"oneFramePerStep", 4, 25, 1}, AnimateCase{"twoStepFrames", 3, 50, 2},
                      AnimateCase{"longFrames", 8, 110, 1}, AnimateCase{"single", 1, 100, 1}),
    [](const auto& tc) { return std::string(tc.param.name); });

// With 30 ms frames and 25 ms steps, the times 25, 50, 75, 100 and 125 ms fall in frames 0, 1, 2,
// 3 and past the end, where frame 3 stays. Three loops last 360 ms, which takes 15 steps.
TEST_F(AnimationTest, ShortFramesLastOneOrTwoSteps) {
    std::vector<int> seen = play(Animate::create(Animation::create(firstFrames(4), 0.03)));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 3}));

    seen = play(Animate::create(Animation::create(firstFrames(4), 0.03, 3)));
    ASSERT_EQ(seen.size(), 15u);
    // Runs of one frame: every frame appears, in order, for one or two steps.
    std::vector<std::pair<int, int>> runs;
    for (int f : seen) {
        // A new run starts whenever the frame differs from the one before, so a skipped frame
        // would show up as a wrong count or order: 4 frames times 3 loops make 12 runs.
        if (runs.empty() || runs.back().first != f) runs.push_back({f, 0});
        ++runs.back().second;
    }
    ASSERT_EQ(runs.size(), 12u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, static_cast<int>(i % 4));
        EXPECT_GE(runs[i].second, 1);
        EXPECT_LE(runs[i].second, 2);
    }
}

// A loop count of -1 means without end, which the action shows as a negative duration. At step 5,
// 125 / 30 is 4 and 4 % 4 is 0, so the first frame is back; after 200 steps the action must still
// be running.
TEST_F(AnimationTest, EndlessAnimationWrapsAround) {
    auto animate = Animate::create(Animation::create(firstFrames(4), 0.03, -1));
    EXPECT_LT(animate->duration(), 0);
    sprite->runAction(animate);
    for (int step = 1; step <= 200; ++step) {
        engine.stepFrame();
        ASSERT_EQ(shown(), step * 25 / 30 % 4) << "step " << step;
    }
    EXPECT_FALSE(animate->isDone());
    EXPECT_EQ(sprite->runningActionCount(), 1);
}

// The callback runs in the same step that completes the 120 ms, step 5, not one step later, and
// the last frame is already showing by then.
TEST_F(AnimationTest, CallbackAfterTheAnimationRunsInTheStepTheTotalIsReached) {
    int step = 0;
    int calledAt = 0;
    int shownWhenCalled = -1;
    sprite->runAction(
        Sequence::create(Animate::create(Animation::create(firstFrames(4), 0.03)), CallFunc::create([&] {
                             calledAt = step;
                             shownWhenCalled = shown();
                         })));
    // The loop uses the outer step variable because the callback reads it by reference to learn
    // when it was called.
    for (step = 1; step <= 8; ++step)
        engine.stepFrame();
    EXPECT_EQ(calledAt, 5);
    EXPECT_EQ(shownWhenCalled, 3);
}

TEST_F(AnimationTest, RestoresTheOriginalFrameWhenAsked) {
    // Frame 7 is not part of the animation, so seeing it at the end can only mean that it was
    // restored. Three frames of 50 ms end at step 6: step 5 still shows frame 2, and step 6 is
    // back at 7.
    sprite->setSpriteFrame(frames[7]);
    auto anim = Animation::create(firstFrames(3), 0.05);
    anim->restoreOriginalFrame = true;
    std::vector<int> seen = play(Animate::create(anim));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[4], 2);
    EXPECT_EQ(seen.back(), 7);
}

// Each round lasts 100 ms, or four steps. The step that ends the first round also starts the
// second, so the fourth entry is 0 and not 1; no round follows the second, so its last entry stays
// at 1.
TEST_F(AnimationTest, RepeatedAnimateReplaysFromTheFirstFrame) {
    std::vector<int> seen = play(Repeat::create(Animate::create(Animation::create(firstFrames(2), 0.05)), 2));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 0, 0, 1, 1, 1}));
}

} // namespace
} // namespace eng
