/*
 * Drives the skeleton viewer from files written to a temporary folder, covering both Spine
 * skeletons and the engine's own format. A file goes through inspectViewerFile(), which finds its
 * kind and atlas, and the result goes to createScene(), which builds the page that the tests step,
 * zoom and switch by method calls or queued keys. What the page shows is checked through its
 * label, the scale and position of the skeleton's parent node, and the quads the skeleton draws
 * into a recording renderer. Poses are compared with values worked out from the small skeletons
 * defined here.
 */
#include "tools/SkeletonViewerPage.h"

#include "game_fixture.h"
#include "recording_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <engine/director.h>
#include <engine/image_info.h>
#include <engine/spine.h>

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979;

// One bone turning a quarter in a second ("spin", 30 frames), another animation half a second
// long ("hold"); the picture sits 30 units along the bone.
const char* kSpine = R"({
"skeleton": { "spine": "3.8.99" },
"bones": [ { "name": "root" }, { "name": "arm", "parent": "root" } ],
"slots": [ { "name": "box", "bone": "arm", "attachment": "box" } ],
"skins": { "default": { "box": { "box": { "x": 30, "width": 20, "height": 10 } } } },
"animations": {
    "spin": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 1, "angle": 90 } ] } } },
    "hold": { "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0 }, { "time": 0.5, "angle": 0 } ] } } }
}
})";

// Nothing in the default skin; two named skins draw the same region at two sizes.
const char* kSkinned = R"({
"skeleton": { "spine": "3.8.99" },
"bones": [ { "name": "root" } ],
"slots": [ { "name": "box", "bone": "root", "attachment": "box" } ],
"skins": [
    { "name": "default", "attachments": {} },
    { "name": "small", "attachments": { "box": { "box": { "width": 20, "height": 10 } } } },
    { "name": "big", "attachments": { "box": { "box": { "width": 40, "height": 20 } } } }
],
"animations": { "idle": { "bones": { "root": { "rotate": [ { "time": 0, "angle": 0 } ] } } } }
})";

// The region is 20 x 10 inside a 32 x 16 sheet, so the tests that draw it write a box.png of that
// size beside the atlas. The blank first line belongs to the atlas text.
const char* kAtlas = "\nbox.png\nsize: 32,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
                     "box\n  rotate: false\n  xy: 0, 0\n  size: 20, 10\n  orig: 20, 10\n  offset: 0, 0\n"
                     "  index: -1\n";

// The engine's own format: one bone sliding 40 points over 20 frames, and a still animation.
const char* kSkeleton = R"({"version": 1, "duration": 20,
  "bones": [{"name": "body", "skin": "box.png",
             "keys": [{"frame": 0, "position": [0, 0]}, {"frame": 20, "position": [40, 0]}]}],
  "animations": [{"name": "slide", "start": 0, "end": 20}, {"name": "rest", "start": 0, "end": 0}]})";

// Each test gets a folder of its own, filled through write() and writePicture() and removed at the
// end. open() takes a file the whole way to a running page.
class SkeletonViewerPageTest : public GameFixture {
protected:
    SkeletonViewerPageTest() {
        engine.files().addSearchPath("res");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        m_dir =
            fs::temp_directory_path() / ("viewer_test_" + std::to_string(::getpid()) + "_" + info->name());
        // A run that was cut short may have left files here, and a stray atlas would change which
        // one is found.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // kSkeleton names this picture and draws it whole, so it lies in the folder itself, next
        // to hero.csb, at the 20 x 10 size the fit is worked out from.
        writePicture("box.png", 20, 10);
    }
    ~SkeletonViewerPageTest() override {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string write(const std::string& name, const std::string& text) const {
        fs::create_directories((m_dir / name).parent_path());
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read at once.
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    }
    // ASSERT_TRUE returns from the function it is in, so it needs a void function and could not be
    // used directly in the constructor.
    void writePicture(const std::string& name, int w, int h) const {
        // Four bytes for each pixel, as writePng takes RGBA.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0xC0);
        ASSERT_TRUE(eng::writePng((m_dir / name).string(), w, h, px.data()));
    }

    // Expects a file that passes inspection. The one frame stepped here means a page that is not
    // paused has already run 0.025 s when the test gets it.
    SkeletonViewerPage& open(const std::string& file) {
        ViewerFile vf = inspectViewerFile(file);
        EXPECT_EQ(vf.error, "");
        engine.director().runWithScene(SkeletonViewerPage::createScene(vf));
        engine.stepFrame();
        auto* page = dynamic_cast<SkeletonViewerPage*>(engine.director().runningScene()->children()[0].get());
        EXPECT_NE(page, nullptr);
        return *page;
    }

    // The centre of the one picture the skeleton draws, in the skeleton's own space.
    eng::Vec2 pictureCentre(const SkeletonViewerPage& page) {
        eng::RecordingRenderer recorder;
        // The skeleton is drawn from the identity and not through its parent, so the page's fit,
        // zoom and pan do not enter the result.
        page.shown()->visit(recorder, eng::Affine::identity(), 1.0f);
        EXPECT_EQ(recorder.quads.size(), 1u);
        if (recorder.quads.empty()) return {};
        const eng::QuadDraw& q = recorder.quads[0];
        // The middle of the quad, (10, 5) for a 20 x 10 picture, is carried through the quad's own
        // transform.
        return q.toWorld.apply({q.size.width / 2, q.size.height / 2});
    }

    fs::path m_dir;
};

TEST_F(SkeletonViewerPageTest, FileKindAndAtlasAreFoundBesideIt) {
    const std::string spine = write("same/hero.json", kSpine);
    write("same/hero.atlas", kAtlas);
    write("same/other.atlas", kAtlas);
    const std::string only = write("only/hero.json", kSpine);
    write("only/pack.atlas", kAtlas);
    const std::string several = write("several/hero.json", kSpine);
    // b.atlas is written before a.atlas, yet a.atlas is expected, so the choice follows the name
    // and not the order of writing. A note tells that there was a choice.
    write("several/b.atlas", kAtlas);
    write("several/a.atlas", kAtlas);
    const std::string lonely = write("none/hero.json", kSpine);
    // The name ends in .txt, so it must not be taken for an atlas.
    write("none/hero.atlas.txt", kAtlas);
    const std::string own = write("own/hero.csb", kSkeleton);
    const std::string notJson = write("bad/notes.json", "hello");
    const std::string neither = write("bad/other.json", R"({"bones": [{"name": "a"}]})");

    struct Case {
        std::string file;
        ViewerFile::Kind kind;
        std::string atlas; // file name, empty for none
        std::string error; // a part of it, empty for none
        bool note;
    };
    const std::vector<Case> cases = {
        {spine, ViewerFile::Kind::Spine, "hero.atlas", "", false},
        {only, ViewerFile::Kind::Spine, "pack.atlas", "", false},
        {several, ViewerFile::Kind::Spine, "a.atlas", "", true},
        {lonely, ViewerFile::Kind::Spine, "", "no atlas beside", false},
        {own, ViewerFile::Kind::Skeleton, "", "", false},
        {notJson, ViewerFile::Kind::Spine, "", "is not a JSON skeleton", false},
        {neither, ViewerFile::Kind::Spine, "", "neither a Spine skeleton nor a skeleton file", false},
        {(m_dir / "gone.json").string(), ViewerFile::Kind::Spine, "", "cannot read", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ViewerFile vf = inspectViewerFile(c.file);
        // For a file that is refused only the message is checked; the kind given in those rows
        // plays no part.
        if (!c.error.empty()) {
            EXPECT_NE(vf.error.find(c.error), std::string::npos) << vf.error;
            continue;
        }
        EXPECT_EQ(vf.error, "");
        EXPECT_EQ(vf.kind, c.kind);
        EXPECT_EQ(vf.atlas.empty() ? "" : fs::path(vf.atlas).filename().string(), c.atlas);
        EXPECT_EQ(!vf.note.empty(), c.note) << vf.note;
        EXPECT_TRUE(fs::path(vf.file).is_absolute());
    }
}

TEST_F(SkeletonViewerPageTest, SpineSkeletonStepsFrameByFrame) {
    write("spine/hero.atlas", kAtlas);
    writePicture("spine/box.png", 32, 16);
    SkeletonViewerPage& page = open(write("spine/hero.json", kSpine));
    ASSERT_FALSE(page.isEmpty());
    // The names are expected in alphabetical order, although the file lists spin first, so one
    // step on from hold reaches spin.
    EXPECT_EQ(page.animations(), (std::vector<std::string>{"hold", "spin"}));
    page.nextAnimation(1);
    ASSERT_EQ(page.animation(), "spin");
    // One second at 30 frames a second; hold, half as long, has 15.
    EXPECT_EQ(page.frameCount(), 30);

    // stepFrames() works on a paused page only, so the pause has to come first.
    page.togglePause();
    ASSERT_TRUE(page.isPaused());
    struct Step {
        int by;
        int frame;
    };
    // On, on past the end (a loop's last frame is its first), and back before the start.
    for (const Step& s : std::vector<Step>{{0, 0}, {1, 1}, {14, 15}, {14, 29}, {1, 0}, {-1, 29}, {-29, 0}}) {
        SCOPED_TRACE(std::to_string(s.by) + " to " + std::to_string(s.frame));
        // The steps add up around the loop: 0, 1, 15 and 29, then 30 wraps to 0, one back is 29,
        // and 29 back is 0.
        page.stepFrames(s.by);
        engine.stepFrame(); // a paused page holds its frame while the engine runs
        ASSERT_EQ(page.frame(), s.frame);
        // Frame 15 is half the quarter turn, 45 degrees, which puts the picture's centre at about
        // (21.2, 21.2).
        const double angle = 90.0 * s.frame / 30 * kPi / 180;
        const eng::Vec2 centre = pictureCentre(page);
        EXPECT_NEAR(centre.x, 30 * std::cos(angle), 1e-3);
        EXPECT_NEAR(centre.y, 30 * std::sin(angle), 1e-3);
    }
    EXPECT_NE(page.labelText().find("ANIMATION spin (2/2)"), std::string::npos) << page.labelText();
    EXPECT_NE(page.labelText().find("FRAME 0/30   PAUSED"), std::string::npos) << page.labelText();

    // Playing again, frames follow the engine's clock: 0.025 s a step, 30 frames a second.
    page.togglePause();
    // Eight steps are 0.2 s, and 0.2 s at 30 frames a second is 6 frames.
    engine.runFrames(8);
    EXPECT_EQ(page.frame(), 6);
    page.nextAnimation(1); // wraps to the first, from its start
    EXPECT_EQ(page.animation(), "hold");
    EXPECT_EQ(page.frameCount(), 15);
    EXPECT_EQ(page.frame(), 0);
    // Stepping is for a paused page only.
    page.stepFrames(3);
    EXPECT_EQ(page.frame(), 0);
}

TEST_F(SkeletonViewerPageTest, SkinsAreSwitchedAndTheFitFollows) {
    write("skins/hero.atlas", kAtlas);
    writePicture("skins/box.png", 32, 16);
    SkeletonViewerPage& page = open(write("skins/hero.json", kSkinned));
    EXPECT_EQ(page.skins(), (std::vector<std::string>{"default", "small", "big"}));
    // The default skin draws nothing, so the page opens on the first skin that does.
    EXPECT_EQ(page.skin(), "small");
    const eng::Size vs = eng::director().visibleSize();
    const eng::Node* holder = page.shown()->parent();
    // The small skin is 20 x 10. The fit takes the smaller of the two scales, so the picture stays
    // within both 80 % of the page's width and 62 % of its height.
    const float small = std::min(0.8f * vs.width / 20, 0.62f * vs.height / 10);
    EXPECT_NEAR(holder->scaleX(), small, 1e-3);

    struct Step {
        int by;
        const char* skin;
        int quads;
        float width; // of the drawn picture, in the skeleton's space
    };
    // Set before the skins are switched, so that the loop can show the zoom is kept while the fit
    // changes.
    page.zoomBy(2);
    // The skins run default, small, big and wrap both ways: one on from big is default, and one
    // back from default is big. Under default no quad is drawn.
    for (const Step& s : std::vector<Step>{
             {1, "big", 1, 40}, {1, "default", 0, 0}, {-1, "big", 1, 40}, {-1, "small", 1, 20}}) {
        SCOPED_TRACE(s.skin);
        page.nextSkin(s.by);
        engine.stepFrame();
        EXPECT_EQ(page.skin(), s.skin);
        eng::RecordingRenderer recorder;
        page.shown()->visit(recorder, eng::Affine::identity(), 1.0f);
        ASSERT_EQ(static_cast<int>(recorder.quads.size()), s.quads);
        if (s.quads) {
            // The horizontal scale times the quad's width gives the drawn width, whether a skin's
            // size sits in the quad or in its transform.
            EXPECT_NEAR(recorder.quads[0].toWorld.a * recorder.quads[0].size.width, s.width, 1e-3);
        }
        EXPECT_NE(page.labelText().find(std::string("SKIN ") + s.skin), std::string::npos)
            << page.labelText();
        // The zoom the artist chose stays over the fit of each skin.
        EXPECT_EQ(page.zoom(), 2);
    }
    // The last step returned to the small skin, so its own fit applies again, doubled by the zoom.
    EXPECT_NEAR(holder->scaleX(), 2 * small, 1e-3);
    for (const auto& [key, skin] :
         std::vector<std::pair<const char*, const char*>>{{"Down", "big"}, {"Up", "small"}}) {
        engine.events().queueKey(key, true);
        // Press and release are queued together and handled in the next frame, so the key counts
        // once.
        engine.events().queueKey(key, false);
        engine.stepFrame();
        EXPECT_EQ(page.skin(), skin) << key;
    }
}

TEST_F(SkeletonViewerPageTest, SkeletonFileStepsItsTimelineAndFitsThePage) {
    SkeletonViewerPage& page = open(write("hero.csb", kSkeleton));
    ASSERT_FALSE(page.isEmpty());
    // Here the names keep the order of the file, unlike the Spine case above.
    EXPECT_EQ(page.animations(), (std::vector<std::string>{"slide", "rest"}));
    EXPECT_EQ(page.skins(), std::vector<std::string>{"default"});
    EXPECT_EQ(page.frameCount(), 20);
    page.togglePause();
    for (int frame : {1, 5, 19}) {
        // The step is the distance from the frame now shown, so the frame reached does not depend
        // on how far the page had played.
        page.stepFrames(frame - page.frame());
        ASSERT_EQ(page.frame(), frame);
        // 40 points over 20 frames are 2 points a frame: frame 19 is at 38.
        EXPECT_NEAR(pictureCentre(page).x, 2.0f * frame, 1e-3);
    }
    page.nextAnimation(1);
    EXPECT_EQ(page.animation(), "rest");
    // An animation that starts and ends on the same frame counts as one frame, not none.
    EXPECT_EQ(page.frameCount(), 1);
    EXPECT_NEAR(pictureCentre(page).x, 0, 1e-3);

    // The 20 x 10 picture goes from x -10 (frame 0) to 48 (frame 19): 58 x 10 points, which
    // fit 80 % of the page's width before 62 % of its height.
    const eng::Size vs = eng::director().visibleSize();
    // The fit covers the travel of slide even though rest is the animation shown now, so the scale
    // does not jump when animations are switched.
    const float fitted = 0.8f * vs.width / 58;
    const eng::Node* holder = page.shown()->parent();
    EXPECT_NEAR(holder->scaleX(), fitted, 1e-3);
    // The middle of -10 to 48 is 19. The holder is moved left by 19 scaled points, which brings
    // that middle to the centre of the page.
    EXPECT_NEAR(holder->positionX(), vs.width / 2 - 19 * fitted, 1e-2);
    page.zoomBy(2);
    page.panBy({10, -20});
    EXPECT_NEAR(holder->scaleX(), 2 * fitted, 1e-3);
    // The offset to the middle grows with the zoom, while the pan of 10 is added in page points
    // and is not scaled.
    EXPECT_NEAR(holder->positionX(), vs.width / 2 - 2 * 19 * fitted + 10, 1e-2);
    page.fit();
    EXPECT_NEAR(holder->scaleX(), fitted, 1e-3);
    EXPECT_EQ(page.zoom(), 1);
}

TEST_F(SkeletonViewerPageTest, KeysDriveThePage) {
    SkeletonViewerPage& page = open(write("hero.csb", kSkeleton));
    // Each press runs one engine frame, which is when the queued key reaches the page.
    auto press = [&](const char* key) {
        engine.events().queueKey(key, true);
        engine.events().queueKey(key, false);
        engine.stepFrame();
    };
    press("Space");
    EXPECT_TRUE(page.isPaused());
    // The frame is read and not assumed, because the page played for a moment before the pause
    // took hold.
    const int at = page.frame();
    press("Period");
    press("Period");
    EXPECT_EQ(page.frame(), at + 2);
    press("Comma");
    EXPECT_EQ(page.frame(), at + 1);
    press("Right");
    EXPECT_EQ(page.animation(), "rest");
    press("Left");
    EXPECT_EQ(page.animation(), "slide");
    press("=");
    EXPECT_NEAR(page.zoom(), 1.25f, 1e-6);
    press("-");
    press("-");
    // A press on = multiplies by 1.25 and a press on - divides by it: 1.25, then 1, then 0.8.
    EXPECT_NEAR(page.zoom(), 0.8f, 1e-6);
    press("0");
    EXPECT_EQ(page.zoom(), 1);
}

TEST_F(SkeletonViewerPageTest, UnreadableSkeletonSaysSoOnThePage) {
    write("broken/hero.atlas", kAtlas);
    // Spine-shaped, but a slot on a bone that is not there.
    const std::string file = write(
        "broken/hero.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "leg"}]})");
    // open() expects no error from the inspection, so this file passes it and the fault shows only
    // when the skeleton is built.
    SkeletonViewerPage& page = open(file);
    EXPECT_TRUE(page.isEmpty());
    EXPECT_NE(page.labelText().find("NOTHING TO SHOW"), std::string::npos);
    // With no skeleton there are no animations or frames to work on, so each of these calls has to
    // do nothing and leave the frame at 0.
    page.nextAnimation(1);
    page.togglePause();
    page.stepFrames(1);
    engine.runFrames(3);
    EXPECT_EQ(page.frame(), 0);
}

} // namespace
