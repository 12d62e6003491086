/*
 * Checks the SDL side of the engine by its real output: pixels read back from a screenshot, and
 * the state and samples of the mixer. A picture test makes an engine, puts nodes in a scene, hands
 * that to the director and probes the resulting shot. Scenes use points with y upwards, while
 * shots count pixels from the top left, so an expected row is the frame height minus the scaled y.
 * The sound tests start SDL audio themselves, write short WAV files and drive the audio class
 * directly; one of them records the mix on the audio thread and examines it afterwards.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/draw_node.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/image_info.h"
#include "engine/label.h"
#include "engine/spine.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "sdl_audio.h"
#include "sdl_screenshot.h"

namespace {

namespace fs = std::filesystem;
using eng::Size;

// The label test is skipped on machines without this font.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The three colour tests leave wide gaps between them, so a blended pixel such as (128, 0, 128) is
// none of them and fails whichever one a test expects.
struct Rgb {
    int r = 0, g = 0, b = 0;
    bool isRed() const { return r > 200 && g < 60 && b < 60; }
    bool isBlue() const { return b > 200 && r < 60 && g < 60; }
    bool isBlack() const { return r < 20 && g < 20 && b < 20; }
};

// Pixels are stored row by row from the top, so in a 480-wide shot (25, 295) is element 295 * 480
// + 25. Callers must keep x and y inside the shot, since at() does no range check.
struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class SdlBackendTest : public ::testing::Test {
protected:
    // The drivers are chosen before SDL_Init because SDL reads these variables when a subsystem
    // starts. The last argument, 1, replaces a value already set in the environment.
    void SetUp() override {
        // Nothing here needs a screen; the dummy drivers let SDL start on any machine.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Set here although only video starts below: the sound tests bring up the audio subsystem
        // later, within the same process.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A skip returns at once, leaving m_sdl false and m_dir empty; TearDown still runs and
        // uses both to tell what there is to undo.
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL cannot start: " << SDL_GetError();
        m_sdl = true;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep parallel runs apart. Names of parameterized tests
        // contain slashes, which make this a nested path, hence create_directories below rather
        // than create_directory.
        m_dir = fs::temp_directory_path() / ("sdl_backend_" + std::to_string(getpid()) + "_" +
                                             info->test_suite_name() + "_" + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    // The engine goes first, while SDL is still running. SDL_Quit comes last and also shuts down
    // the audio subsystem that the sound tests started.
    void TearDown() override {
        m_engine.reset();
        if (!m_dir.empty()) fs::remove_all(m_dir);
        if (m_sdl) SDL_Quit();
    }

    // The search path lets tests name their files without a directory, so this must run before
    // anything is loaded by name. The fixture keeps ownership; the reference is good until
    // TearDown or another call.
    eng::Engine& makeEngine(Size frame = {960, 640}, Size design = {960, 640}) {
        eng::EngineOptions options;
        options.frameSize = frame;
        options.designSize = design;
        m_engine = std::make_unique<eng::Engine>(options);
        m_engine->files().addSearchPath(m_dir.string());
        return *m_engine;
    }

    // Calls colorAt for each pixel, with y = 0 as the top row, and writes it fully opaque. A
    // failed ASSERT returns from this helper alone, so the calling test carries on with the
    // failure recorded.
    void writePicture(const std::string& name, int w, int h, const std::function<Rgb(int, int)>& colorAt) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Rgb c = colorAt(x, y);
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                         static_cast<std::uint8_t>(c.b), 255});
            }
        ASSERT_TRUE(eng::writePng((m_dir / name).string(), w, h, rgba.data()));
    }

    // The 4 x 4 size matters to callers that scale: a scale of 5 gives 20 x 20 points, and 300
    // gives 1200 x 1200, more than a 960 x 640 design.
    void writeSolid(const std::string& name, Rgb c) {
        writePicture(name, 4, 4, [c](int, int) { return c; });
    }

    // Renders the engine's current state to a PNG and reads it back, so makeEngine must have run.
    // It uses EXPECT because ASSERT cannot be used in a function that returns a value. If the
    // picture cannot be loaded, the shot comes back empty with size 0 x 0.
    Shot shoot() {
        Shot shot;
        const std::string path = (m_dir / "shot.png").string();
        EXPECT_TRUE(eng::renderScreenshot(*m_engine, path));
        SDL_Surface* loaded = IMG_Load(path.c_str());
        EXPECT_NE(loaded, nullptr) << IMG_GetError();
        if (!loaded) return shot;
        // RGBA32 means the bytes lie in the order r, g, b, a on either endianness, which is what
        // the indexing below relies on, whatever format the PNG was loaded in.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        shot.width = s->w;
        shot.height = s->h;
        for (int y = 0; y < s->h; ++y) {
            // Rows are found by pitch, not width * 4, because SDL may pad the end of a row.
            const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w; ++x)
                shot.pixels.push_back({row[x * 4], row[x * 4 + 1], row[x * 4 + 2]});
        }
        SDL_FreeSurface(s);
        return shot;
    }

    // Stays empty until SDL has started, which keeps TearDown from removing a directory that was
    // never made.
    fs::path m_dir;
    std::unique_ptr<eng::Engine> m_engine;
    bool m_sdl = false;
};

TEST_F(SdlBackendTest, SpriteLandsWherePointsMapToPixels) {
    // Half-size frame: 1 point is half a pixel and y counts from the bottom.
    eng::Engine& engine = makeEngine({480, 320}, {960, 640});
    writeSolid("red.png", {255, 0, 0});
    auto scene = eng::Node::make<eng::Scene>();
    auto sprite = eng::Sprite::create("red.png");
    sprite->setScale(5); // 20 x 20 points
    sprite->setPosition(50, 50);
    scene->addChild(sprite);
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    ASSERT_EQ(shot.width, 480);
    ASSERT_EQ(shot.height, 320);
    // The centre (50, 50) maps to pixel (25, 320 - 25 = 295), and 20 points become 10 pixels. The
    // square thus covers x 20..29 and y 290..299: these probes sit just inside its corners, the
    // black ones a few pixels outside.
    EXPECT_TRUE(shot.at(25, 295).isRed());
    EXPECT_TRUE(shot.at(21, 291).isRed());
    EXPECT_TRUE(shot.at(29, 299).isRed());
    EXPECT_TRUE(shot.at(33, 295).isBlack());
    EXPECT_TRUE(shot.at(25, 287).isBlack());
    EXPECT_TRUE(shot.at(400, 100).isBlack());
}

// The same two-coloured picture is drawn plain and flipped, so a flip that does nothing, or one
// that affects both sprites, fails.
TEST_F(SdlBackendTest, FlipMirrorsThePicture) {
    eng::Engine& engine = makeEngine();
    writePicture("halves.png", 20, 20, [](int x, int) { return x < 10 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    auto scene = eng::Node::make<eng::Scene>();
    auto plain = eng::Sprite::create("halves.png");
    plain->setPosition(50, 50);
    auto flipped = eng::Sprite::create("halves.png");
    flipped->setPosition(150, 50);
    flipped->setFlipX(true);
    scene->addChild(plain);
    scene->addChild(flipped);
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    // One point is one pixel here, so the plain sprite covers x 40..59 with the colours meeting at
    // 50, and the flipped one x 140..159 meeting at 150. Row 590 is 640 - 50.
    EXPECT_TRUE(shot.at(45, 590).isRed());
    EXPECT_TRUE(shot.at(55, 590).isBlue());
    EXPECT_TRUE(shot.at(145, 590).isBlue());
    EXPECT_TRUE(shot.at(155, 590).isRed());
}

TEST_F(SdlBackendTest, TurnedSpriteTurnsClockwise) {
    eng::Engine& engine = makeEngine();
    writePicture("halves.png", 20, 20, [](int x, int) { return x < 10 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    auto scene = eng::Node::make<eng::Scene>();
    auto sprite = eng::Sprite::create("halves.png");
    sprite->setPosition(50, 50);
    sprite->setRotation(90); // the left half goes to the top
    scene->addChild(sprite);
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    // The sprite covers rows 580..599 and the colours now meet at 590. A counter-clockwise turn
    // would swap these two results.
    EXPECT_TRUE(shot.at(50, 585).isRed());
    EXPECT_TRUE(shot.at(50, 595).isBlue());
}

TEST_F(SdlBackendTest, RotatedFrameIsShownUpright) {
    // The upright picture is 20 x 10, left half red; the sheet holds it turned clockwise,
    // so its left half is the stored block's top half.
    eng::Engine& engine = makeEngine();
    writePicture("sheet.png", 10, 20, [](int, int y) { return y < 10 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    auto frame = std::make_shared<eng::SpriteFrame>();
    frame->name = "turned";
    frame->texture = engine.textures().get("sheet.png");
    // The rectangle has the upright size, 20 x 10, although the block stored in the sheet is 10 x
    // 20; the rotated flag is what accounts for the difference.
    frame->rect = {0, 0, 20, 10};
    frame->rotated = true;
    frame->originalSize = {20, 10};
    auto scene = eng::Node::make<eng::Scene>();
    auto sprite = eng::Sprite::createWithSpriteFrame(frame);
    sprite->setPosition(100, 100);
    scene->addChild(sprite);
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    // Shown upright, the frame covers x 90..109 and y 535..544. Left as stored it would cover x
    // 95..104 and y 530..549, so 93 and 107 would miss it while 532 and 548 would hit it.
    EXPECT_TRUE(shot.at(93, 540).isRed());
    EXPECT_TRUE(shot.at(107, 540).isBlue());
    EXPECT_FALSE(shot.at(100, 537).isBlack());
    EXPECT_FALSE(shot.at(100, 543).isBlack());
    EXPECT_TRUE(shot.at(100, 532).isBlack());
    EXPECT_TRUE(shot.at(100, 548).isBlack());
}

// Spine meshes 40 x 20 points showing a picture whose left half is red; one atlas holds it
// upright, the other turned a quarter counter-clockwise, as Spine packs it.
TEST_F(SdlBackendTest, SpineMeshShowsItsPictureUpright) {
    eng::Engine& engine = makeEngine();
    // The mesh is a quad of two triangles sharing the diagonal from vertex 0 to 2. Vertex y grows
    // upwards but the second uv value grows downwards, so the bottom-left vertex (0, 0) carries uv
    // (0, 1).
    const char* json =
        R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
        "skins": {"default": {"s": {"m": {"type": "mesh", "path": "pic", "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
            "triangles": [0, 1, 2, 0, 2, 3], "vertices": [0, 0, 40, 0, 40, 20, 0, 20]}}}}})";
    // Stored 10 wide, 20 tall, the picture's left half is the block's lower half.
    writePicture("turned.png", 10, 20, [](int, int y) { return y >= 10 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    writePicture("upright.png", 20, 10, [](int x, int) { return x < 10 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
    auto scene = eng::Node::make<eng::Scene>();
    struct Case {
        const char* stem;
        bool rotated;
        float x;
    };
    for (Case c : {Case{"upright", false, 100}, Case{"turned", true, 300}}) {
        const std::string stem = c.stem;
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before the skeleton is loaded from them.
        std::ofstream(m_dir / (stem + ".json")) << json;
        // The page size is that of the stored PNG and changes with rotation, while the region's
        // size and orig stay 20 x 10, the upright measure, in both atlases.
        std::ofstream(m_dir / (stem + ".atlas"))
            << "\n"
            << stem << ".png\nsize: " << (c.rotated ? "10,20" : "20,10")
            << "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\npic\n  rotate: "
            << (c.rotated ? "true" : "false")
            << "\n  xy: 0, 0\n  size: 20, 10\n  orig: 20, 10\n  offset: 0, 0\n";
        auto node = eng::SkeletonAnimation::createWithJsonFile(stem + ".json", stem + ".atlas");
        ASSERT_FALSE(node->isEmpty()) << stem;
        node->setPosition(c.x, 100);
        scene->addChild(node);
    }
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    // With its origin at (x, 100) the mesh covers 40 pixels to the right and rows 520..539, and
    // its colours meet at x + 20. The last two probes lie beyond its right and top edges.
    for (int x : {100, 300}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(shot.at(x + 10, 530).isRed());
        EXPECT_TRUE(shot.at(x + 30, 530).isBlue());
        EXPECT_TRUE(shot.at(x + 50, 530).isBlack());
        EXPECT_TRUE(shot.at(x + 10, 510).isBlack());
    }
}

TEST_F(SdlBackendTest, ShapesFillTheirPixels) {
    // Half-size frame: 1 point is half a pixel and y counts from the bottom.
    eng::Engine& engine = makeEngine({480, 320}, {960, 640});
    auto scene = eng::Node::make<eng::Scene>();
    auto shapes = eng::DrawNode::create();
    shapes->drawSolidRect({40, 40}, {80, 80}, {255, 0, 0});      // pixels x 20..39, y 280..299
    // The outline lies inside the rectangle: 4 points are 2 pixels, so the left edge takes columns
    // 100 and 101 and leaves 104 black.
    shapes->drawRect({200, 200}, {300, 300}, {0, 0, 255}, 1, 4); // x 100..149, y 170..219, 2 wide
    // White at half opacity over black should come out near 128 in all three channels; the probe
    // allows 7 either way but demands an even grey.
    shapes->drawSolidRect({400, 400}, {500, 500}, {255, 255, 255}, 0.5f);
    shapes->drawLine({600, 100}, {800, 100}, {255, 0, 0}, 1, 4); // y 270, x 300..399
    scene->addChild(shapes);
    auto turned = eng::DrawNode::create();
    turned->setPosition(800, 500); // pixels (400, 70)
    // The square is 30 pixels wide, so its half diagonal is about 21 pixels. Turned, it reaches
    // past (400, 50), 20 above the centre; upright, it would stop 15 above.
    turned->setRotation(45);
    turned->drawSolidRectAt({0, 0}, {60, 60}, {0, 0, 255});
    scene->addChild(turned);
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    // Positions are in shot pixels, so y counts from the top. The predicate is a std::function so
    // that the shared colour tests and the one-off grey test fit in one table.
    struct Probe {
        int x, y;
        std::function<bool(Rgb)> want;
        const char* what;
    };
    auto red = [](Rgb c) { return c.isRed(); };
    auto blue = [](Rgb c) { return c.isBlue(); };
    auto black = [](Rgb c) { return c.isBlack(); };
    const Probe probes[] = {
        {20, 280, red, "filled: corner"},
        {39, 299, red, "filled: opposite corner"},
        {30, 290, red, "filled: inside"},
        {41, 290, black, "filled: beside"},
        {30, 278, black, "filled: above"},
        {100, 195, blue, "outline: left edge"},
        {101, 195, blue, "outline: two pixels wide"},
        {104, 195, black, "outline: inside its width"},
        {125, 195, black, "outline: centre"},
        {149, 219, blue, "outline: far corner"},
        {125, 170, blue, "outline: top edge"},
        {225, 95, [](Rgb c) { return std::abs(c.r - 128) < 8 && c.r == c.g && c.g == c.b; }, "half white"},
        {350, 270, red, "line"},
        {350, 266, black, "line: thin"},
        {400, 70, blue, "turned: centre"},
        {400, 50, blue, "turned: a corner points up"},
        {380, 50, black, "turned: no upright corner"},
    };
    // EXPECT lets the loop go on after a miss, so one run reports all wrong probes with the colour
    // found.
    for (const Probe& p : probes) {
        const Rgb c = shot.at(p.x, p.y);
        EXPECT_TRUE(p.want(c)) << p.what << " at (" << p.x << ", " << p.y << "): " << c.r << " " << c.g << " "
                               << c.b;
    }
}

// Counts the matching pixels in a half-open box: x1 and y1 are excluded, so a box may end exactly
// at the shot's width and height.
int countLit(const Shot& shot, int x0, int y0, int x1, int y1, const std::function<bool(Rgb)>& lit) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += lit(shot.at(x, y)) ? 1 : 0;
    return n;
}

TEST_F(SdlBackendTest, LabelDrawsTextWithItsOutline) {
    if (!fs::exists(kFont)) GTEST_SKIP() << "no font at " << kFont;
    eng::Engine& engine = makeEngine();
    auto scene = eng::Node::make<eng::Scene>();
    auto label = eng::Label::createWithTTF("Hello", kFont, 40);
    label->setPosition(480, 320);
    label->enableOutline({255, 0, 0}, 3);
    scene->addChild(label);
    engine.director().runWithScene(scene);

    Shot shot = shoot();
    auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
    auto red = [](Rgb c) { return c.isRed(); };
    auto any = [](Rgb c) { return !c.isBlack(); };
    // Glyph shapes and smoothing make single pixels unreliable, so the test counts them in a box
    // around the centre (480, 320). More than 100 white and 100 red pixels show both fill and
    // outline, while the bands above and below must stay black.
    EXPECT_GT(countLit(shot, 380, 280, 580, 360, white), 100);
    EXPECT_GT(countLit(shot, 380, 280, 580, 360, red), 100);
    EXPECT_EQ(countLit(shot, 0, 0, 960, 250, any), 0);
    EXPECT_EQ(countLit(shot, 0, 390, 960, 640, any), 0);
}

// One pixel to check at one moment of one transition. Several cases share a kind and frame count
// to pin down where the boundary between the scenes runs.
struct TransitionCase {
    eng::TransitionKind kind;
    int frames; // of 40 in the one-second transition
    int x, y;   // a pixel and the scene expected there
    bool showsNew;
};

// There is no default label, so compilers that warn about unhandled enumerators can point here
// when a kind is added.
const char* kindName(eng::TransitionKind kind) {
    switch (kind) {
    case eng::TransitionKind::RadialClockwise:
        return "Radial";
    case eng::TransitionKind::CrossFade:
        return "CrossFade";
    case eng::TransitionKind::MoveInLeft:
        return "MoveInLeft";
    case eng::TransitionKind::ShrinkOutIn:
        return "Shrink";
    case eng::TransitionKind::None:
        break;
    }
    return "None";
}

// Builds names such as "Radial_10_at_720_160". GoogleTest needs parameter names to be unique and
// made of letters, digits and underscores, so the frame count and pixel are included and a
// negative coordinate would not do.
std::string caseName(const TransitionCase& c) {
    return std::string(kindName(c.kind)) + "_" + std::to_string(c.frames) + "_at_" + std::to_string(c.x) +
           "_" + std::to_string(c.y);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TransitionCase; otherwise failures would print the parameter as raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) {
    *os << caseName(c);
}

// WithParamInterface is added rather than TestWithParam because the fixture already derives from
// testing::Test, and a second Test base would make it ambiguous.
class SdlTransitionTest : public SdlBackendTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(SdlTransitionTest, LayerEffectComposesTheScenes) {
    const TransitionCase& c = GetParam();
    eng::Engine& engine = makeEngine();
    writeSolid("red.png", {255, 0, 0});
    writeSolid("blue.png", {0, 0, 255});
    // Each scene is one colour over the whole frame, so the colour of a pixel tells which scene it
    // came from.
    auto fullScreen = [](const std::string& picture) {
        auto scene = eng::Node::make<eng::Scene>();
        auto sprite = eng::Sprite::create(picture);
        sprite->setScale(300);
        sprite->setPosition(480, 320);
        scene->addChild(sprite);
        return scene;
    };
    // The red scene must be running first so that replaceScene has something to make the
    // transition from.
    engine.director().runWithScene(fullScreen("red.png"));
    engine.director().replaceScene(fullScreen("blue.png"), {c.kind, 1.0});
    engine.runFrames(c.frames);
    // Once the transition is over, the shot would show just the new scene, and the cases that
    // expect blue would pass without testing the effect.
    ASSERT_TRUE(engine.director().isInTransition());

    Rgb px = shoot().at(c.x, c.y);
    if (c.showsNew)
        EXPECT_TRUE(px.isBlue()) << px.r << "," << px.g << "," << px.b;
    else
        EXPECT_TRUE(px.isRed()) << px.r << "," << px.g << "," << px.b;
}

using eng::TransitionKind;
// Progress is frames / 40. At 20 the scene moving in covers x 0..479, and the shrunken one x
// 240..719 and y 160..479, which leaves (200, 100) to the new scene. At frame 39 a linear fade
// gives blue about 249 and red about 6, within the limits of isBlue.
INSTANTIATE_TEST_SUITE_P(Effects, SdlTransitionTest,
                         ::testing::Values(
                             // A quarter swept clockwise from 12 o'clock: only the top-right is new.
                             TransitionCase{TransitionKind::RadialClockwise, 10, 720, 160, true},
                             TransitionCase{TransitionKind::RadialClockwise, 10, 720, 480, false},
                             TransitionCase{TransitionKind::RadialClockwise, 10, 240, 160, false},
                             // Half way in from the left: the new scene covers the left half.
                             TransitionCase{TransitionKind::MoveInLeft, 20, 240, 320, true},
                             TransitionCase{TransitionKind::MoveInLeft, 20, 720, 320, false},
                             // The old scene at half size in the middle.
                             TransitionCase{TransitionKind::ShrinkOutIn, 20, 480, 320, false},
                             TransitionCase{TransitionKind::ShrinkOutIn, 20, 200, 100, true},
                             // Almost faded: the old scene is nearly gone.
                             TransitionCase{TransitionKind::CrossFade, 39, 480, 320, true},
                             TransitionCase{TransitionKind::CrossFade, 1, 480, 320, false}),
                         [](const ::testing::TestParamInfo<TransitionCase>& tc) {
                             return caseName(tc.param);
                         });

TEST_F(SdlBackendTest, CrossFadeMixesBothScenes) {
    eng::Engine& engine = makeEngine();
    writeSolid("red.png", {255, 0, 0});
    writeSolid("blue.png", {0, 0, 255});
    for (const char* picture : {"red.png", "blue.png"}) {
        auto scene = eng::Node::make<eng::Scene>();
        auto sprite = eng::Sprite::create(picture);
        sprite->setScale(300);
        sprite->setPosition(480, 320);
        scene->addChild(sprite);
        // On the first pass no scene is running, so red starts directly; on the second, blue
        // replaces it through the fade.
        if (engine.director().runningScene())
            engine.director().replaceScene(scene, {TransitionKind::CrossFade, 1.0});
        else
            engine.director().runWithScene(scene);
    }
    engine.runFrames(20);
    Rgb px = shoot().at(480, 320);
    // At frame 20 of 40 each scene should contribute about half of 255. The tolerance of 30
    // absorbs rounding but rules out either scene alone, as well as a dip to black between them.
    EXPECT_NEAR(px.r, 128, 30);
    EXPECT_NEAR(px.b, 128, 30);
}

// 0.1 s of mono 16-bit PCM at the device's rate, every sample at one level.
void writeLevelWav(const fs::path& path, std::int16_t level) {
    // 4410 samples at 44100 per second last 0.1 s and take 8820 bytes.
    const std::uint32_t samples = 4410, dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    // Writes the value's bytes as they lie in memory. WAV fields are little-endian, so this relies
    // on a little-endian machine.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header make 36, then come the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(44100); // rate
    u32(44100 * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(level));
}

void writeSilentWav(const fs::path& path) {
    writeLevelWav(path, 0);
}

// The left channel of what the mixer sends to the device, filled on the audio thread.
struct MixCapture {
    // Guards left, which the audio thread extends while the test thread reads it.
    std::mutex lock;
    std::condition_variable grew;
    std::vector<int> left;

    // Matches SDL_mixer's post-mix callback, with the capture passed as user data. It treats the
    // stream as interleaved 16-bit stereo: len is in bytes, so 4096 bytes are 2048 values, of
    // which the 1024 at even positions are kept.
    static void SDLCALL take(void* self, Uint8* stream, int len) {
        auto& c = *static_cast<MixCapture*>(self);
        const auto* s = reinterpret_cast<const Sint16*>(stream);
        {
            // The inner block ends before the notify, so a woken waiter does not run straight into
            // a lock still held here.
            std::lock_guard hold(c.lock);
            for (int i = 0; i + 1 < len / 2; i += 2)
                c.left.push_back(s[i]);
        }
        c.grew.notify_all();
    }

    // Waits for the audio thread; the deadline only keeps a broken device from hanging the run.
    bool waitFor(const std::function<bool(const std::vector<int>&)>& done) {
        // The condition is tested under the lock, first before sleeping and again at the deadline,
        // so a false result means it still did not hold when time ran out.
        std::unique_lock hold(lock);
        return grew.wait_for(hold, std::chrono::seconds(20), [&] { return done(left); });
    }
};

TEST_F(SdlBackendTest, AudioKeepsTheGamesPauseAcrossPauseAll) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "no audio: " << SDL_GetError();
    eng::Engine& engine = makeEngine();
    writeSilentWav(m_dir / "beep.wav");
    eng::SdlAudio audio;
    if (!audio.isOpen()) GTEST_SKIP() << "no audio device";

    // "beep.mp3" is carried as beep.wav.
    unsigned a = audio.playEffect("beep.mp3", true);
    // Playing the same sound again must give a different id, and a sound that cannot be found
    // still gets a nonzero one.
    unsigned b = audio.playEffect("beep.mp3");
    unsigned missing = audio.playEffect("nope.mp3");
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(missing, 0u);
    EXPECT_NE(a, b);
    // A sound is reported under the name the game asked for, so beep.mp3 must not appear merely
    // because its file is beep.wav.
    auto reported = engine.files().missing();
    EXPECT_NE(std::find(reported.begin(), reported.end(), "sound:nope.mp3"), reported.end());
    EXPECT_EQ(std::find(reported.begin(), reported.end(), "sound:beep.mp3"), reported.end());

    audio.playBackgroundMusic("beep.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseAll();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeAll();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // Here the game pauses the music before pauseAll, so resumeAll must leave it paused. The pair
    // above covers the other case, where pauseAll did the pausing and resumeAll has to undo it.
    audio.pauseBackgroundMusic();
    audio.pauseAll();
    audio.resumeAll();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic(true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.stopEffect(a);
    audio.stopAllEffects();
}

// A constant level loops without a seam, so any step in the output is the stop itself.
constexpr int kLevel = 16000;

TEST_F(SdlBackendTest, StoppingALoopingEffectRampsItToSilence) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) GTEST_SKIP() << "no audio: " << SDL_GetError();
    makeEngine();
    writeLevelWav(m_dir / "hum.wav", kLevel);
    eng::SdlAudio audio;
    if (!audio.isOpen()) GTEST_SKIP() << "no audio device";
    // Both ways of stopping must pass the same check; stopAllEffects needs no id and ignores it.
    const std::pair<const char*, std::function<void(unsigned)>> stops[] = {
        {"stopEffect", [&](unsigned id) { audio.stopEffect(id); }},
        {"stopAllEffects", [&](unsigned) { audio.stopAllEffects(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        // A new capture for each pass keeps the first stop's samples out of the second's
        // measurements.
        MixCapture capture;
        Mix_SetPostMix(&MixCapture::take, &capture);
        const unsigned id = audio.playEffect("hum.mp3", true);
        // 8192 samples are more than the file's 4410, so by then the effect has looped at least
        // once and is well past its start.
        const bool playing = capture.waitFor(
            [](const std::vector<int>& s) { return std::count(s.begin(), s.end(), kLevel) >= 8192; });
        stop(id);
        // Long after the ramp: a quarter of a second of silence once the level has gone.
        const bool stopped = playing && capture.waitFor([](const std::vector<int>& s) {
            // Searching backwards, last is the final nonzero sample and its distance from rbegin
            // is the number of zeros after it. At 44100 per second, 11025 zeros are a quarter of a
            // second. Finding no nonzero sample does not count as stopped.
            const auto last = std::find_if(s.rbegin(), s.rend(), [](int v) { return v != 0; });
            return last != s.rend() && last - s.rbegin() >= 11025;
        });
        // The callback is removed before the asserts, since they may return and destroy the
        // capture it writes to. From here on left no longer changes, so it is read below without
        // the lock.
        Mix_SetPostMix(nullptr, nullptr);
        ASSERT_TRUE(playing) << "the effect never reached the mix";
        ASSERT_TRUE(stopped) << "the effect never went silent";

        const std::vector<int>& s = capture.left;
        int steepest = 0;
        // Starts at the first full-level sample, so the effect's own start is not measured. The
        // largest jump must stay below 16000 / 50 = 320, whereas an abrupt stop gives 16000.
        for (auto it = std::find(s.begin(), s.end(), kLevel); it + 1 < s.end(); ++it)
            steepest = std::max(steepest, std::abs(it[1] - it[0]));
        // A cut drops the whole level in one sample; a 40 ms ramp moves a few dozen per sample.
        EXPECT_LT(steepest, kLevel / 50);
    }
}

} // namespace
