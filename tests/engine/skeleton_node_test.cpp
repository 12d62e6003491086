/*
 * Checks the JSON skeleton format, the bone tree built from it and the timeline action that poses
 * that tree, using a real engine and files written to a temporary directory. The fixture writes
 * the fighter file and its pictures, then tests parse text directly, create nodes from the file,
 * or call runFighter to put a skeleton in the scene with an animation playing on it. Time moves
 * through engine.runFrames, or through advance() on a timeline, and a step at speed 1 is worth 1.5
 * timeline frames. Expected frames and poses are worked out from that figure and from the keys in
 * the fighter file. Misuse and bad files are checked through the engine's log and its list of
 * missing files.
 */
#include "engine/skeleton_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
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
#include "engine/sprite.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Shaped like the hero file: a root with limbs, an effect anchor without a skin, keys
// with stepped visibility and animations laid out on one timeline, one of which spans
// two others.
const char* const kFighter = R"({
  "version": 1,
  "duration": 60,
  "bones": [
    {"name": "body", "position": [0, 10], "z": 0, "skin": "body.png", "skinAnchor": [0.5, 0],
     "keys": [{"frame": 0}, {"frame": 40}]},
    {"name": "arm", "parent": "body", "position": [6, 50], "rotation": 0, "scale": [1, 1], "z": 2,
     "skin": "arm.png", "skinAnchor": [0.5, 1],
     "keys": [{"frame": 0, "rotation": 0}, {"frame": 10, "rotation": 90}, {"frame": 20, "rotation": 0},
              {"frame": 30, "rotation": 720}]},
    {"name": "hand", "parent": "arm", "position": [0, -30], "skin": "hand.png",
     "keys": [{"frame": 0, "visible": true}, {"frame": 5, "position": [4, -30], "visible": false},
              {"frame": 15, "position": [0, -30], "visible": true}]},
    {"name": "leg", "parent": "body", "position": [0, 0], "z": -1, "skin": "leg.png", "scale": [1, 2]},
    {"name": "tx", "parent": "body", "position": [0, 30]}
  ],
  "animations": [
    {"name": "wait", "start": 0, "end": 10},
    {"name": "punch", "start": 10, "end": 20},
    {"name": "combo", "start": 0, "end": 20},
    {"name": "spin", "start": 20, "end": 30},
    {"name": "long", "start": 0, "end": 40},
    {"name": "tail", "start": 20, "end": 60}
  ]
})";

// Members are destroyed in reverse order of declaration, so the skeleton and the scene held here
// go before the engine. Keep the engine first when adding members that hold nodes.
class SkeletonTest : public ::testing::Test {
protected:
    // The order counts: the directory has to exist before pictures and text can be written into
    // it, and both must be there before a test body calls create().
    void SetUp() override {
        // The directory name is built from the process id and the full test name, so tests running
        // in parallel processes do not write over each other's files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in both names, as in Skeleton/BrokenFileTest and
        // IsRefusedWithAReason/notJson. Left in, they would turn the single directory name into
        // nested directories.
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = fs::temp_directory_path() / ("skeleton_test_" + std::to_string(::getpid()) + "_" + name);
        // An aborted earlier run may have left a directory with the same process id and test name;
        // its files would otherwise be found by tests that expect a file to be missing.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        engine.files().addSearchPath(m_dir.string());
        engine.director().runWithScene(scene);
        // One picture for each skin in the fighter file, plus two spares for the tests that add
        // skins. The name stranger.png, used further down, is deliberately not in this list.
        for (const char* p : {"body.png", "arm.png", "hand.png", "leg.png", "other.png", "third.png"})
            writePicture(p, 8, 16);
        writeText("fighter.csb", kFighter);
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // ASSERT_TRUE leaves only this function, which must return void for it to compile. SetUp goes
    // on to its next line after a failed write, with the failure already recorded.
    void writePicture(const std::string& name, int w, int h) {
        // Four bytes a pixel, so an 8 by 16 picture takes 512. The cast comes first to have the
        // whole product computed as size_t and not as int.
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0x80);
        ASSERT_TRUE(writePng((m_dir / name).string(), w, h, px.data())) << name;
    }
    void writeText(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text is complete
        // on disk before the next line can read it. Opening it also truncates, which lets a test
        // replace fighter.csb with a shorter file.
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    // Takes a fragment of a message, so tests need not repeat the whole line. Several tests make
    // the same mistake twice and expect 1 here, which pins down that a problem is logged once and
    // not at each call.
    int logLinesWith(const std::string& needle) const { return static_cast<int>(engine.log().count(needle)); }

    // A skeleton in the scene with its timeline running on it, as the game sets it up.
    std::shared_ptr<Timeline> runFighter(const std::string& animation, bool loop, float speed) {
        // A second call in one test puts a new skeleton in this member, while the earlier one
        // stays in the scene as its child.
        skeleton = SkeletonNode::create("fighter.csb");
        scene->addChild(skeleton);
        auto timeline = Timeline::create("fighter.csb");
        timeline->setTag(100);
        timeline->setTimeSpeed(speed);
        // Runs before play(), because play() shows the first frame of the animation at once and
        // needs the skeleton's bones for that.
        skeleton->runAction(timeline);
        timeline->play(animation, loop);
        return timeline;
    }

    // Mutable so that logLinesWith can stay const whether or not log() may be called on a const
    // engine.
    mutable Engine engine;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    // Filled by runFighter or by the test itself. It is a second owner beside the scene, so a test
    // that wants the skeleton gone must reset it as well as remove it from its parent.
    std::shared_ptr<SkeletonNode> skeleton;
    fs::path m_dir;
};

// --- file

TEST_F(SkeletonTest, ParsesTheFighterFile) {
    SkeletonFileData d;
    // Starts with text in it to show that a successful parse clears the message and does not
    // merely leave it alone.
    std::string error = "stale";
    ASSERT_TRUE(parseSkeletonFile(kFighter, d, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(d.version, 1);
    EXPECT_EQ(d.duration, 60);
    // A fatal check, as the lines below index into the list; the same goes for the key and
    // animation counts.
    ASSERT_EQ(d.bones.size(), 5u);
    const BoneData& arm = d.bones[1];
    EXPECT_EQ(arm.name, "arm");
    EXPECT_EQ(arm.parent, "body");
    EXPECT_EQ(arm.position, Vec2(6, 50));
    EXPECT_EQ(arm.z, 2);
    EXPECT_EQ(arm.skin, "arm.png");
    EXPECT_EQ(arm.skinAnchor, Vec2(0.5f, 1));
    ASSERT_EQ(arm.keys.size(), 4u);
    EXPECT_EQ(arm.keys[1].frame, 10);
    EXPECT_EQ(arm.keys[1].rotation, 90);
    // Fields a key leaves out are the bone's set-up pose.
    EXPECT_EQ(arm.keys[1].position, Vec2(6, 50));
    const BoneData& hand = d.bones[2];
    // The file gives the hand no skinAnchor, so this is the default, the middle of the picture.
    EXPECT_EQ(hand.skinAnchor, Vec2(0.5f, 0.5f));
    EXPECT_EQ(hand.keys[1].position, Vec2(4, -30));
    EXPECT_FALSE(hand.keys[1].visible);
    EXPECT_TRUE(hand.keys[0].visible);
    EXPECT_EQ(d.bones[3].scale, Vec2(1, 2));
    EXPECT_EQ(d.bones[3].z, -1);
    // The effect anchor names neither skin nor keys, and both come out empty without being an
    // error.
    EXPECT_EQ(d.bones[4].skin, "");
    EXPECT_TRUE(d.bones[4].keys.empty());
    ASSERT_EQ(d.animations.size(), 6u);
    EXPECT_EQ(d.animations[2].name, "combo");
    EXPECT_EQ(d.animations[2].start, 0);
    EXPECT_EQ(d.animations[2].end, 20);
}

// Writes data built in code and parses it back. The fractions used, such as 12.25 and 0.75, are
// exact in binary, so the floats can be compared with EXPECT_EQ and any loss of digits in the text
// shows up.
TEST_F(SkeletonTest, WrittenFileParsesBackToTheSameData) {
    SkeletonFileData d;
    d.duration = 700;
    d.bones.push_back({"root", "", {1.5f, -2}, 12.25f, {1, 0.5f}, 3, "role1/a.png", {0.5f, 1}, {}});
    d.bones.push_back(
        {"child",
         "root",
         {0, -30},
         -90,
         {1, 1},
         -1,
         "",
         {0.25f, 0.75f},
         {{0, {1, 2}, 0, {1, 1}, true}, {350, {3, 4}, 720, {2, 2}, false}, {700, {}, -45, {1, 1}, true}}});
    // Ranges touch both ends of the timeline, 0 and 700, which count as inside it. The child's
    // keys do the same.
    d.animations = {{"wait", 0, 10}, {"roteattack", 306, 362}, {"all", 0, 700}};
    const std::string text = writeSkeletonFile(d);
    SkeletonFileData back;
    std::string error;
    ASSERT_TRUE(parseSkeletonFile(text, back, error)) << error << "\n" << text;
    // The data above never sets a version, so this also shows that the writer puts out one the
    // parser accepts.
    EXPECT_EQ(back.version, 1);
    EXPECT_EQ(back.duration, 700);
    // Without matching sizes the loop below would read past the end of the shorter list.
    ASSERT_EQ(back.bones.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const BoneData& a = d.bones[i];
        const BoneData& b = back.bones[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.parent, b.parent);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.scale, b.scale);
        EXPECT_EQ(a.z, b.z);
        EXPECT_EQ(a.skin, b.skin);
        EXPECT_EQ(a.skinAnchor, b.skinAnchor);
        ASSERT_EQ(a.keys.size(), b.keys.size()) << a.name;
        for (std::size_t k = 0; k < a.keys.size(); ++k) {
            EXPECT_EQ(a.keys[k].frame, b.keys[k].frame);
            EXPECT_EQ(a.keys[k].position, b.keys[k].position);
            EXPECT_EQ(a.keys[k].rotation, b.keys[k].rotation);
            EXPECT_EQ(a.keys[k].scale, b.keys[k].scale);
            EXPECT_EQ(a.keys[k].visible, b.keys[k].visible);
        }
    }
    SkeletonFileData empty;
    // The same object is source and target. That works because the argument is turned into a
    // finished string before the parser is entered and starts to write to it. A skeleton with no
    // bones and no animations must be accepted.
    ASSERT_TRUE(parseSkeletonFile(writeSkeletonFile(empty), empty, error)) << error;
    ASSERT_EQ(back.animations.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.animations[i].name, d.animations[i].name);
        EXPECT_EQ(back.animations[i].start, d.animations[i].start);
        EXPECT_EQ(back.animations[i].end, d.animations[i].end);
    }
}

// One bad file and what the parser should say about it. The name becomes part of the test's name,
// so it may hold only letters, digits and underscores and must differ from the other cases.
struct BrokenCase {
    const char* name;
    const char* json;
    // A fragment to be found in the message, not the whole of it, so wording around it may change.
    const char* reason;
};

// GoogleTest finds this by the argument's type and uses it to print the parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenFileTest : public SkeletonTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFileTest, IsRefusedWithAReason) {
    const BrokenCase& c = GetParam();
    SkeletonFileData d;
    // The output is filled beforehand because a refusal must empty it, not just leave it
    // untouched. Cases built with HEAD also carry a valid duration of 30, and that must not
    // survive the refusal either.
    d.duration = 99;
    d.bones.resize(3);
    std::string error;
    EXPECT_FALSE(parseSkeletonFile(c.json, d, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << "error: " << error;
    EXPECT_TRUE(d.bones.empty());
    EXPECT_TRUE(d.animations.empty());
    EXPECT_EQ(d.duration, 0);
}

// A macro and not a constant, since only literals are joined by the compiler when they stand side
// by side. It ends in a comma, so a field has to follow it.
#define HEAD R"("version": 1, "duration": 30, )"
// Limits are tested right at the edge: the duration is 30, so key frame 31 is the first one
// outside, and two keys at frame 5 show that frames must strictly increase. A parent has to be
// declared earlier in the list, which rules out cycles as well as a bone that is its own parent. A
// missing animations list is reported as not being a list. When adding a case, break the file in
// one place only, or the message may name the other fault.
INSTANTIATE_TEST_SUITE_P(
    Skeleton, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"notJson", R"({"version": 1,)", "not valid JSON"},
        BrokenCase{"empty", "", "not valid JSON"}, BrokenCase{"list", "[1, 2]", "not a JSON object"},
        BrokenCase{"noVersion", R"({"duration": 3, "bones": [], "animations": []})", "missing \"version\""},
        BrokenCase{"newerVersion", R"({"version": 2, "duration": 3, "bones": [], "animations": []})",
                   "unsupported version 2"},
        BrokenCase{"durationText", R"({"version": 1, "duration": "30", "bones": [], "animations": []})",
                   "\"duration\" must be a whole number"},
        BrokenCase{"negativeDuration", R"({"version": 1, "duration": -1, "bones": [], "animations": []})",
                   "negative duration"},
        BrokenCase{"hugeDuration",
                   R"({"version": 1, "duration": 99999999999, "bones": [], "animations": []})",
                   "\"duration\" is out of range"},
        BrokenCase{"bonesNotList", "{" HEAD R"("bones": {}, "animations": []})", "\"bones\" must be a list"},
        BrokenCase{"boneNotObject", "{" HEAD R"("bones": [3], "animations": []})", "bone 0: not an object"},
        BrokenCase{"boneWithoutName", "{" HEAD R"("bones": [{"z": 1}], "animations": []})",
                   "bone 0: missing \"name\""},
        BrokenCase{"duplicateBone", "{" HEAD R"("bones": [{"name": "a"}, {"name": "a"}], "animations": []})",
                   "bone \"a\": duplicate name"},
        BrokenCase{"unknownParent", "{" HEAD R"("bones": [{"name": "a", "parent": "zz"}], "animations": []})",
                   "parent \"zz\" is not a bone declared before it"},
        BrokenCase{"parentAfterChild",
                   "{" HEAD R"("bones": [{"name": "a", "parent": "b"}, {"name": "b"}], "animations": []})",
                   "bone \"a\": parent \"b\""},
        BrokenCase{"ownParent", "{" HEAD R"("bones": [{"name": "a", "parent": "a"}], "animations": []})",
                   "parent \"a\""},
        BrokenCase{"positionOneNumber",
                   "{" HEAD R"("bones": [{"name": "a", "position": [1]}], "animations": []})",
                   "\"position\" must be two numbers"},
        BrokenCase{"rotationText",
                   "{" HEAD R"("bones": [{"name": "a", "rotation": "90"}], "animations": []})",
                   "\"rotation\" must be a number"},
        BrokenCase{"zFraction", "{" HEAD R"("bones": [{"name": "a", "z": 1.5}], "animations": []})",
                   "\"z\" must be a whole number"},
        BrokenCase{"keysNotList", "{" HEAD R"("bones": [{"name": "a", "keys": 5}], "animations": []})",
                   "\"keys\" must be a list"},
        BrokenCase{"keyWithoutFrame", "{" HEAD R"("bones": [{"name": "a", "keys": [{}]}], "animations": []})",
                   "key 0: missing \"frame\""},
        BrokenCase{"keyPastTheEnd",
                   "{" HEAD R"("bones": [{"name": "a", "keys": [{"frame": 31}]}], "animations": []})",
                   "frame 31 outside the timeline 0..30"},
        BrokenCase{"keysOutOfOrder",
                   "{" HEAD
                   R"("bones": [{"name": "a", "keys": [{"frame": 5}, {"frame": 5}]}], "animations": []})",
                   "key 1: frames must increase"},
        BrokenCase{"visibleNumber",
                   "{" HEAD
                   R"("bones": [{"name": "a", "keys": [{"frame": 1, "visible": 0}]}], "animations": []})",
                   "\"visible\" must be true or false"},
        BrokenCase{"noAnimations", "{" HEAD R"("bones": []})", "\"animations\" must be a list"},
        BrokenCase{"animationWithoutEnd",
                   "{" HEAD R"("bones": [], "animations": [{"name": "w", "start": 0}]})",
                   "animation \"w\": missing \"end\""},
        BrokenCase{"animationPastTheEnd",
                   "{" HEAD R"("bones": [], "animations": [{"name": "w", "start": 0, "end": 31}]})",
                   "animation \"w\": frames 0..31 outside the timeline"},
        BrokenCase{"animationBackwards",
                   "{" HEAD R"("bones": [], "animations": [{"name": "w", "start": 9, "end": 8}]})",
                   "frames 9..8 outside"},
        BrokenCase{"duplicateAnimation",
                   "{" HEAD R"("bones": [], "animations": [{"name": "w", "start": 0, "end": 1}, )"
                   R"({"name": "w", "start": 1, "end": 2}]})",
                   "animation \"w\": duplicate name"}),
    [](const auto& tc) { return std::string(tc.param.name); });
#undef HEAD

TEST_F(SkeletonTest, MalformedFileGivesEmptyNodesLoggedOnceByName) {
    writeText("bad.csb",
              R"({"version": 1, "duration": 5, "bones": [{"name": "a", "parent": "x"}], "animations": []})");
    // Two skeletons and a timeline ask for the same bad file. Each still gets a usable object
    // without content, and the message counted below must appear once for the three of them.
    auto a = SkeletonNode::create("bad.csb");
    auto b = SkeletonNode::create("bad.csb");
    auto t = Timeline::create("bad.csb");
    EXPECT_EQ(a->childCount(), 0u);
    EXPECT_EQ(b->boneByName("a"), nullptr);
    EXPECT_FALSE(t->hasAnimation("wait"));
    EXPECT_EQ(logLinesWith("malformed skeleton \"bad.csb\": bone \"a\": parent \"x\""), 1);
    EXPECT_TRUE(engine.files().missing().empty()); // present, only broken
}

TEST_F(SkeletonTest, RewrittenFileIsReadAgainAndEqualFilesShareTheirData) {
    auto a = SkeletonNode::create("fighter.csb");
    auto b = SkeletonNode::create("fighter.csb");
    // Compares addresses, not contents: both nodes must refer to one parsed copy.
    EXPECT_EQ(&a->data(), &b->data());
    writeText("fighter.csb",
              R"({"version": 1, "duration": 5, "bones": [{"name": "only"}], "animations": []})");
    // The changed file must lead to a new copy of the data. Updating the shared one in place would
    // pull the bone list away from under the two nodes made before.
    auto c = SkeletonNode::create("fighter.csb");
    ASSERT_EQ(c->data().bones.size(), 1u);
    EXPECT_NE(c->boneByName("only"), nullptr);
    EXPECT_EQ(a->data().bones.size(), 5u); // nodes made earlier keep what they were built from
}

// --- bones and skins

TEST_F(SkeletonTest, BonesAreFoundByNameAndFollowTheHierarchy) {
    auto s = SkeletonNode::create("fighter.csb");
    EXPECT_EQ(s->file(), "fighter.csb");
    // Plain pointers into the tree, valid only as long as s keeps the bones alive.
    Bone* body = s->boneByName("body");
    Bone* arm = s->boneByName("arm");
    Bone* hand = s->boneByName("hand");
    Bone* leg = s->boneByName("leg");
    Bone* tx = s->boneByName("tx");
    ASSERT_TRUE(body && arm && hand && leg && tx);
    EXPECT_EQ(s->boneByName("nope"), nullptr);
    EXPECT_EQ(body->parent(), s.get());
    EXPECT_EQ(arm->parent(), body);
    EXPECT_EQ(hand->parent(), arm);
    EXPECT_EQ(tx->parent(), body);
    // Only body hangs directly on the skeleton node; the other four are below it.
    EXPECT_EQ(s->childCount(), 1u);
    EXPECT_EQ(arm->localZ(), 2);
    EXPECT_EQ(leg->localZ(), -1);
    EXPECT_EQ(leg->scaleY(), 2);
    EXPECT_EQ(hand->position(), Vec2(0, -30));

    // A child follows its parent: the hand hangs 30 below the shoulder at (6, 60)...
    s->setPosition(100, 200);
    // The offsets add up while nothing is turned: 100 + 0 + 6 + 0 = 106 across, and 200 + 10 + 50
    // - 30 = 230 up.
    Vec2 w = hand->convertToWorldSpace({0, 0});
    EXPECT_NEAR(w.x, 106, 1e-3);
    EXPECT_NEAR(w.y, 230, 1e-3);
    // ...and swings forward with the arm (rotation is clockwise).
    arm->setRotation(-90);
    // Minus 90 is a quarter turn counter-clockwise, which takes the hand's offset (0, -30) to (30,
    // 0). Added to the shoulder at (106, 260) that gives (136, 260).
    w = hand->convertToWorldSpace({0, 0});
    EXPECT_NEAR(w.x, 136, 1e-3);
    EXPECT_NEAR(w.y, 260, 1e-3);

    // Each bone shows its default skin; the effect anchor has none.
    ASSERT_EQ(arm->skins().size(), 1u);
    // displayedSkin() hands out a plain node, so the cast is needed to get at the picture's name.
    auto* skin = dynamic_cast<Sprite*>(arm->displayedSkin());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->shownName(), "arm.png");
    EXPECT_EQ(skin->anchor(), Vec2(0.5f, 1));
    EXPECT_TRUE(skin->visible());
    EXPECT_EQ(skin->parent(), arm);
    EXPECT_TRUE(tx->skins().empty());
    EXPECT_EQ(tx->displayedSkin(), nullptr);
    EXPECT_TRUE(engine.files().missing().empty());
}

TEST_F(SkeletonTest, AddedSkinsAreHiddenUntilDisplayed) {
    auto s = SkeletonNode::create("fighter.csb");
    Bone* arm = s->boneByName("arm");
    Node* original = arm->displayedSkin();
    auto other = Sprite::create("other.png");
    auto third = Sprite::create("third.png");
    // Placed before it is added, so that the last check can tell whether addSkin or displaySkin
    // moves a skin.
    other->setPosition(-10, 0);
    arm->addSkin(other);
    arm->addSkin(third);
    EXPECT_EQ(arm->skins().size(), 3u);
    EXPECT_EQ(other->parent(), arm);
    EXPECT_FALSE(other->visible());
    EXPECT_FALSE(third->visible());
    EXPECT_TRUE(original->visible());
    EXPECT_EQ(arm->displayedSkin(), original);

    // One call of displaySkin and the visibility of the three skins after it.
    struct Step {
        Node* show;
        bool hideOthers;
        bool originalVisible, otherVisible, thirdVisible;
    };
    // The rows build on each other, so their order matters. After the first row only other is
    // visible; the second shows third without hiding, so two are visible; the third hides both
    // again; a null picture with hiding leaves nothing visible.
    const Step steps[] = {
        {other.get(), true, false, true, false},
        {third.get(), false, false, true, true},
        {original, true, true, false, false},
        {nullptr, true, false, false, false},
    };
    for (const Step& st : steps) {
        arm->displaySkin(st.show, st.hideOthers);
        // With two skins visible, the displayed one is the one named in the latest call.
        EXPECT_EQ(arm->displayedSkin(), st.show);
        EXPECT_EQ(original->visible(), st.originalVisible);
        EXPECT_EQ(other->visible(), st.otherVisible);
        EXPECT_EQ(third->visible(), st.thirdVisible);
    }
    EXPECT_EQ(other->position(), Vec2(-10, 0)); // the caller's placement is kept
}

TEST_F(SkeletonTest, DisplayingAPictureThatIsNoSkinIsLoggedOnceAndChangesNothing) {
    auto s = SkeletonNode::create("fighter.csb");
    Bone* arm = s->boneByName("arm");
    Node* original = arm->displayedSkin();
    auto other = Sprite::create("other.png");
    arm->addSkin(other);
    auto stranger = Sprite::create("stranger.png");
    // Hidden beforehand, so that a displaySkin which shows the picture before checking it would be
    // caught below.
    stranger->setVisible(false);

    // The same mistake twice, to see that the second is not logged again.
    arm->displaySkin(stranger.get(), true);
    arm->displaySkin(stranger.get(), true);
    EXPECT_EQ(logLinesWith("misuse: displaySkin: the picture is not one of this bone's skins"), 1);
    EXPECT_EQ(arm->displayedSkin(), original);
    EXPECT_TRUE(original->visible());
    EXPECT_FALSE(stranger->visible());

    // A refused call must leave the bone in working order, so a proper one follows.
    arm->displaySkin(other.get(), true);
    EXPECT_EQ(arm->displayedSkin(), other.get());
    EXPECT_FALSE(original->visible());
}

// --- timeline

struct FrameCase {
    // Speed and number of steps, with the frame expected afterwards counted on the file's whole
    // timeline, not from the start of the animation.
    const char* name;
    float speed;
    int steps;
    int frame;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class TimelineFrameTest : public SkeletonTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TimelineFrameTest, AdvancesSixtyFramesASecondTimesTheSpeed) {
    const FrameCase& c = GetParam();
    // The longest stretch beginning away from 0, so the start frame of 20 has to be part of the
    // result.
    auto t = runFighter("tail", false, c.speed); // absolute frames 20..60
    engine.runFrames(c.steps);
    EXPECT_EQ(t->currentFrame(), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Timeline, TimelineFrameTest,
    ::testing::Values(FrameCase{"notStepped", 1, 0, 20}, FrameCase{"speed1OneStep", 1, 1, 21},
                      FrameCase{"speed1TwoSteps", 1, 2, 23}, FrameCase{"halfSpeedOneStep", 0.5f, 1, 20},
                      FrameCase{"halfSpeedTwoSteps", 0.5f, 2, 21},
                      FrameCase{"halfSpeedFourSteps", 0.5f, 4, 23},
                      FrameCase{"halfSpeedEightSteps", 0.5f, 8, 26},
                      FrameCase{"runSpeedTwoSteps", 1.6f, 2, 24}, FrameCase{"runSpeedFiveSteps", 1.6f, 5, 32},
                      // 0.7f is a little under 0.7: 20 steps must still give 21.
                      FrameCase{"inexactSpeed", 0.7f, 20, 41},
                      FrameCase{"fallSpeedTwentySteps", 0.1f, 20, 23},
                      FrameCase{"skillSpeedFourSteps", 1.5f, 4, 29}, FrameCase{"stopped", 0, 10, 20},
                      FrameCase{"clampedAtTheEnd", 1, 50, 60}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SkeletonTest, SpeedChangesApplyFromTheNextStep) {
    auto t = runFighter("long", false, 1);
    engine.runFrames(4); // 6
    EXPECT_EQ(t->currentFrame(), 6);
    t->setTimeSpeed(0.5f);
    EXPECT_EQ(t->timeSpeed(), 0.5f);
    engine.runFrames(3); // + 2.25
    EXPECT_EQ(t->currentFrame(), 8);
    // The fraction has to survive the change of speed: 8.25 + 0.75 is 9. Had the position been cut
    // to the 8 reported before, this step would still show 8.
    engine.runFrames(1); // 9.0
    EXPECT_EQ(t->currentFrame(), 9);
    t->setTimeSpeed(2);
    engine.runFrames(2); // + 6
    EXPECT_EQ(t->currentFrame(), 15);
}

TEST_F(SkeletonTest, PoseIsInterpolatedAndVisibilityStepped) {
    auto t = runFighter("combo", false, 1);
    Bone* arm = skeleton->boneByName("arm");
    Bone* hand = skeleton->boneByName("hand");
    // Each row is one moment of the animation with the pose worked out from the keys either side
    // of it.
    struct Expect {
        int steps;      // total since play
        float rotation; // arm: 0 at 0, 90 at 10, 0 at 20
        float handX;    // hand: 0 at 0, 4 at 5, 0 at 15
        bool handVisible;
    };
    // At frame 3 the arm has 3/10 of 90, which is 27, and the hand 3/5 of 4, which is 2.4. At 13.5
    // the arm is on its way back with 90 * 6.5 / 10 = 58.5, and the hand has 4 * 1.5 / 10 = 0.6
    // left. Past its last key at 15 the hand keeps that key's values.
    const Expect table[] = {
        {0, 0, 0, true},         // 0: the first frame is shown before any step
        {2, 27, 2.4f, true},     // 3
        {3, 40.5f, 3.6f, true},  // 4.5
        {4, 54, 3.6f, false},    // 6: hidden from the key at 5 on
        {9, 58.5f, 0.6f, false}, // 13.5
        {10, 45, 0, true},       // 15
        {13, 4.5f, 0, true},     // 19.5
    };
    int done = 0;
    for (const Expect& e : table) {
        // The table counts steps from the start, so only the difference is run. Rows must
        // therefore be in rising order.
        engine.runFrames(e.steps - done);
        done = e.steps;
        EXPECT_NEAR(arm->rotation(), e.rotation, 1e-3) << "steps " << e.steps;
        EXPECT_NEAR(hand->positionX(), e.handX, 1e-3) << "steps " << e.steps;
        EXPECT_EQ(hand->visible(), e.handVisible) << "steps " << e.steps;
    }
    // Keyless bones keep whatever the game gave them.
    Bone* tx = skeleton->boneByName("tx");
    tx->setPosition(5, 5);
    engine.runFrames(1);
    EXPECT_EQ(tx->position(), Vec2(5, 5));
    // Fourteen steps would be frame 21; the animation ends at 20 and holds there.
    EXPECT_EQ(t->currentFrame(), 20);
}

TEST_F(SkeletonTest, PoseIsTheSameWhereverTheFrameCameFrom) {
    auto t = runFighter("combo", false, 1);
    Bone* arm = skeleton->boneByName("arm");
    // One jump to an animation and the arm's rotation some steps later. The pose may depend on the
    // frame alone, not on which keys were in use before the jump.
    struct Jump {
        const char* name;
        const char* animation; // played from its start, then stepped
        int steps;
        float rotation; // combo: 0 at 0, 90 at 10; spin: 0 at 20, 720 at 30
    };
    // Goes forward, back, over to another animation and back again. Five steps into spin make
    // frame 27.5, three quarters of the way to 720, so 540. The last row takes no step and checks
    // the pose that play() shows by itself.
    const Jump jumps[] = {
        {"forward in combo", "combo", 4, 54},   // frame 6
        {"back to its start", "combo", 2, 27},  // 3
        {"ahead into spin", "spin", 5, 540},    // 27.5
        {"back into combo", "combo", 3, 40.5f}, // 4.5
        {"nowhere: no step", "combo", 0, 0},    // 0
    };
    for (const Jump& j : jumps) {
        SCOPED_TRACE(j.name);
        // The second row plays combo while combo is running, so play() must go back to the start
        // even for the current animation.
        t->play(j.animation, false);
        engine.runFrames(j.steps);
        EXPECT_NEAR(arm->rotation(), j.rotation, 1e-3);
    }
}

TEST_F(SkeletonTest, RotationKeysCanSpinSeveralTurns) {
    auto t = runFighter("spin", false, 1);
    Bone* arm = skeleton->boneByName("arm");
    engine.runFrames(5); // 27.5: 0 at 20 to 720 at 30
    // 720 degrees looks the same as 0, so turning by the shortest way would not move the arm at
    // all. The values between the keys must be taken as plain numbers.
    EXPECT_NEAR(arm->rotation(), 540, 1e-3);
    engine.runFrames(5);
    EXPECT_NEAR(arm->rotation(), 720, 1e-3);
    EXPECT_FALSE(t->isPlaying());
}

TEST_F(SkeletonTest, LoopingCallsBackOncePerLoopAndKeepsTheOvershoot) {
    auto t = runFighter("wait", true, 1);
    int calls = 0;
    t->setLastFrameCallback([&] { ++calls; });
    // 1.5 frames a step over 0..10: the ends are reached in steps 7, 14 and 20.
    engine.runFrames(6);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t->currentFrame(), 9);
    // The looped position is the overshoot past the end, not 0, so the loop keeps its length on
    // average.
    engine.runFrames(1); // 10.5 -> 0.5
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->currentFrame(), 0);
    engine.runFrames(1); // 2.0: the overshoot was kept
    EXPECT_EQ(t->currentFrame(), 2);
    engine.runFrames(5);
    EXPECT_EQ(calls, 1);
    engine.runFrames(1);
    EXPECT_EQ(calls, 2);
    // Step 14 went from 9.5 to 11 and left 1, so five more steps reach 8.5. The next one lands on
    // exactly 10, and reaching the end without passing it must count as a loop too.
    engine.runFrames(5);
    EXPECT_EQ(calls, 2);
    engine.runFrames(1);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(t->isPlaying());
    EXPECT_TRUE(t->isLooping());
    EXPECT_EQ(t->currentAnimation(), "wait");
}

TEST_F(SkeletonTest, OneShotHoldsItsLastFrameAndCallsBackOnce) {
    auto t = runFighter("punch", false, 1);
    int calls = 0;
    t->setLastFrameCallback([&] { ++calls; });
    engine.runFrames(6); // 19
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(t->isPlaying());
    engine.runFrames(1); // 20.5, held at 20
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->currentFrame(), 20);
    EXPECT_FALSE(t->isPlaying());
    // A rotation that no key would give, to tell whether the finished timeline still writes to the
    // bones.
    skeleton->boneByName("arm")->setRotation(33);
    engine.runFrames(40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->currentFrame(), 20);
    EXPECT_EQ(skeleton->boneByName("arm")->rotation(), 33); // nothing applied once stopped
    EXPECT_EQ(skeleton->runningActionCount(), 1);           // the action itself stays
}

TEST_F(SkeletonTest, CallbackMayPlayAndReplaceItself) {
    auto t = runFighter("punch", false, 1);
    int first = 0, second = 0;
    auto marker = std::make_shared<std::string>("kept alive by the closure");
    // The closure replaces the callback while it is itself running. The marker is captured by
    // value, so it lives as long as some copy of the closure does.
    t->setLastFrameCallback([&, marker] {
        ++first;
        t->setLastFrameCallback([&] { ++second; }); // destroys the running closure's original
        // Starts another animation from inside the step that ended the first one. The half frame
        // left over from punch must not carry into it, hence frame 0 below.
        t->play("wait", true);
        EXPECT_EQ(*marker, "kept alive by the closure");
    });
    // Gives up the test's own reference, leaving the closure as the marker's owner. Reading the
    // text after the callback was replaced then shows whether the running closure is still alive.
    marker.reset();
    engine.runFrames(7);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(t->currentAnimation(), "wait");
    EXPECT_EQ(t->currentFrame(), 0);
    EXPECT_TRUE(t->isPlaying());
    EXPECT_NEAR(skeleton->boneByName("arm")->rotation(), 0, 1e-3); // wait's first pose, shown at once
    // Seven steps of wait reach 10.5, so the new callback gets its first call, and the old one
    // must stay at 1.
    engine.runFrames(7);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(SkeletonTest, CallbackMayRestartTheSameOneShot) {
    auto t = runFighter("punch", false, 1);
    int calls = 0;
    t->setLastFrameCallback([&] {
        if (++calls < 3) t->play("punch", false);
    });
    // punch takes seven steps to pass its end, so this is time for five runs. The callback
    // restarts it twice, and the remaining steps must not call it again.
    engine.runFrames(7 * 5);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(t->isPlaying());
}

TEST_F(SkeletonTest, CallbackStaysAcrossPlay) {
    auto t = runFighter("punch", false, 1);
    int calls = 0;
    t->setLastFrameCallback([&] { ++calls; });
    engine.runFrames(7);
    t->play("wait", true);
    engine.runFrames(14);
    // One call from punch and two from wait, whose end is passed on the seventh and fourteenth
    // step.
    EXPECT_EQ(calls, 3);
    t->clearLastFrameCallback();
    // Long enough to pass the end of wait twice more, so a callback still in place would be
    // noticed.
    engine.runFrames(14);
    EXPECT_EQ(calls, 3);
}

TEST_F(SkeletonTest, AnimationsShareFrames) {
    // combo spans wait (0..10) and punch (10..20): it passes 10 without a callback.
    auto t = runFighter("combo", false, 1);
    int calls = 0;
    t->setLastFrameCallback([&] { ++calls; });
    engine.runFrames(7); // 10.5
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t->currentFrame(), 10);
    // Kept as a number, since the skeleton member is replaced by the next call of runFighter. Half
    // a frame past the key at 10 the arm has 90 * 9.5 / 10 = 85.5.
    const float comboArm = skeleton->boneByName("arm")->rotation();
    engine.runFrames(7);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(t->currentFrame(), 20);

    EXPECT_NEAR(comboArm, 85.5f, 1e-3);

    // punch shows the very same pose at the same absolute frame.
    auto punch = runFighter("punch", false, 1.0f / 3); // half a frame a step
    // Moves off the start, so that the play() below has something to go back from.
    engine.runFrames(1);
    punch->play("punch", false); // back to 10, shown at once
    EXPECT_EQ(punch->currentFrame(), 10);
    EXPECT_NEAR(skeleton->boneByName("arm")->rotation(), 90, 1e-3);
    engine.runFrames(1);
    EXPECT_NEAR(skeleton->boneByName("arm")->rotation(), comboArm, 1e-3);
}

TEST_F(SkeletonTest, UnknownAnimationIsLoggedAndIgnored) {
    auto t = runFighter("wait", true, 1);
    engine.runFrames(3);
    // 4.5, shown as 4. The step at the end of the test reaches 6 only if the refused play() left
    // the fraction alone too.
    ASSERT_EQ(t->currentFrame(), 4);
    t->play("nope", false);
    EXPECT_EQ(logLinesWith("unknown animation \"nope\" in \"fighter.csb\""), 1);
    EXPECT_EQ(t->currentAnimation(), "wait");
    EXPECT_TRUE(t->isLooping());
    EXPECT_EQ(t->currentFrame(), 4);
    EXPECT_FALSE(t->hasAnimation("nope"));
    EXPECT_TRUE(t->hasAnimation("punch"));
    engine.runFrames(1);
    EXPECT_EQ(t->currentFrame(), 6);
}

TEST_F(SkeletonTest, MissingFileGivesAnEmptySkeletonAndTimeline) {
    auto s = SkeletonNode::create("nowhere.csb");
    auto again = SkeletonNode::create("nowhere.csb");
    auto t = Timeline::create("nowhere.csb");
    EXPECT_EQ(s->childCount(), 0u);
    EXPECT_TRUE(s->data().bones.empty());
    EXPECT_EQ(s->boneByName("tx"), nullptr);
    // Three requests leave one entry, with the kind of file put before its name.
    EXPECT_EQ(engine.files().missing(), std::vector<std::string>{"skeleton:nowhere.csb"});
    EXPECT_EQ(logLinesWith("missing skeleton \"nowhere.csb\""), 1);
    scene->addChild(s);
    s->runAction(t);
    // Code that drives a timeline must not need to know whether the file was found: speed, play
    // and stepping work on the empty one, with one line in the log for the unknown animation.
    t->setTimeSpeed(0.5f);
    t->play("wait", true);
    EXPECT_EQ(logLinesWith("unknown animation \"wait\""), 1);
    engine.runFrames(5);
    EXPECT_EQ(t->currentFrame(), 0);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(t->currentAnimation(), "");
    // A skeleton built without a file is just as empty.
    auto plain = std::make_shared<SkeletonNode>();
    EXPECT_TRUE(plain->data().animations.empty());
}

TEST_F(SkeletonTest, TimelineOfAnotherFileDrivesBonesByName) {
    // The ghost bone does not exist in the fighter skeleton and must be passed over without
    // stopping the arm, which is listed after it.
    writeText("arm_only.csb", R"({"version": 1, "duration": 10, "bones": [
        {"name": "ghost", "keys": [{"frame": 0, "rotation": 5}]},
        {"name": "arm", "keys": [{"frame": 0, "rotation": 0}, {"frame": 10, "rotation": 100}]}],
        "animations": [{"name": "lift", "start": 0, "end": 10}]})");
    // Set up by hand, because runFighter takes skeleton and timeline from the same file.
    skeleton = SkeletonNode::create("fighter.csb");
    scene->addChild(skeleton);
    auto t = Timeline::create("arm_only.csb");
    skeleton->runAction(t);
    t->play("lift", false);
    engine.runFrames(2); // 3
    EXPECT_NEAR(skeleton->boneByName("arm")->rotation(), 30, 1e-3);
    EXPECT_EQ(skeleton->boneByName("body")->rotation(), 0);
}

TEST_F(SkeletonTest, HeldTimelineOutlivesItsSkeleton) {
    auto t = runFighter("wait", true, 1);
    engine.runFrames(2);
    // The scene and the fixture both own the skeleton; it goes away only when the two have let go.
    skeleton->removeFromParent();
    skeleton.reset();
    engine.runFrames(1); // the skeleton and its bones are released
    // Playing and stepping would now write to bones that no longer exist if the timeline still
    // held on to them. The full second is far more than punch needs, so it ends at 20.
    t->play("punch", false);
    t->advance(1.0);
    EXPECT_EQ(t->currentFrame(), 20);
}

TEST_F(SkeletonTest, ClonePlaysTheSameAnimationAfreshWithoutTheCallback) {
    auto t = runFighter("punch", false, 0.5f);
    int calls = 0;
    t->setLastFrameCallback([&] { ++calls; });
    // Three frames in, so the original stands at 13. The copy must start from 10 and not take over
    // the position.
    engine.runFrames(4);
    // clone() returns a pointer to the base class, so the cast also checks that the copy is a
    // timeline.
    auto copy = std::dynamic_pointer_cast<Timeline>(t->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->currentAnimation(), "punch");
    EXPECT_EQ(copy->currentFrame(), 10);
    EXPECT_EQ(copy->timeSpeed(), 0.5f);
    // Run by hand and without a skeleton: 30 frames at half speed go past the end at 20, which
    // would have raised the count had the callback been copied.
    copy->advance(1.0);
    EXPECT_EQ(copy->currentFrame(), 20);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace eng
