/*
 * Checks the enemy fighter from its number and picture tables to whole courses of action such as
 * falling, getting up and dying. The fixture puts a real enemy on a running scene, and the tests
 * step the engine frame by frame, since the enemy's animations and their end callbacks advance
 * only there. A typical test lets the entry animation finish, starts an action, counts the steps
 * that action should last and checks what follows, which is waiting, getting up or blinking away.
 * Sounds are read from the audio call log, which has to be cleared before the part under test. The
 * sound switch is shared by the whole process, so the fixture saves and restores it.
 */
#include "fighters/EnemyFighter.h"

#include "game_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "profile/DateSave.h"

namespace {

// The texture behind the 2 x 2 frame used when a picture is not found. The tests also cut their
// own frames from it, so the two are told apart by pointer or by rectangle.
constexpr const char* kEmpty = "emptySprite.png";

// Builds the expected name apart from the game's own code: index 7 of "m106" gives "m10607.png"
// and index 12 gives "m10612.png".
std::string frameOf(const std::string& prefix, int i) {
    return prefix + (i <= 9 ? "0" : "") + std::to_string(i) + ".png";
}

// Splits the two families: 1 to 9 use the "mon" folders, 61 to 69 the numbered ones. A type
// outside both, such as 42, falls on the second side.
bool isOrdinary(int type) {
    return type >= 1 && type <= 9;
}

// Drives the resource check at the end. A new type needs an entry here as well as rows in kStats
// and kTypes to be covered in full.
const int kAllTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 61, 62, 63, 64, 65, 66, 67, 68, 69};

// Gives each test a running scene, the screen size and a known sound switch, along with helpers
// that bring an enemy to a defined point of its life.
class EnemyTest : public GameFixture {
protected:
    void SetUp() override {
        // Has to come before the first spawn, because sheet names such as "mon1/mstand_1.plist"
        // are relative to this folder.
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        // Many expected positions are shares of the visible size, so it is read from the director
        // and not written as numbers.
        W = engine.director().visibleSize().width;
        H = engine.director().visibleSize().height;
        // Kept for TearDown, as the switch is static and a test that turns it off would otherwise
        // silence the tests after it.
        savedEffectSwitch = DateSave::isPlayEffect;
        DateSave::isPlayEffect = true;
    }
    void TearDown() override { DateSave::isPlayEffect = savedEffectSwitch; }

    // spawn() passes this delay on and waiting() counts with it, so both have to use the same
    // value: 30 x 0.05 = 1.5 seconds, or 30 x 0.1 = 3 seconds.
    static float entryDelay(int type) { return isOrdinary(type) ? 0.05f : 0.1f; }

    // Made and initialised the way the battle spawns it, on the scene so that its actions run.
    std::shared_ptr<EnemyFighter> spawn(int type, float x = 400, float y = 180) {
        auto enemy = std::make_shared<EnemyFighter>();
        EXPECT_TRUE(enemy->init());
        if (isOrdinary(type)) {
            const std::string n = std::to_string(type);
            // For type 3 this gives the sheet "mon3/mstand_3.plist" with frames named from "m301",
            // so an ordinary enemy enters with its own standing pictures.
            enemy->InitEnemyFighterFirst(x, y, "mon" + n + "/mstand_" + n + ".plist",
                                         "mon" + n + "/mstand_" + n + ".png", "m" + n + "01", 1, 30, false,
                                         type, 2, entryDelay(type));
        } else {
            // Every other type enters with the sheet of folder 2, whatever its own pictures are.
            // An entry frame "b201.." therefore does not mean that the enemy is of type 62.
            enemy->InitEnemyFighterFirst(x, y, "2/bstand_2.plist", "2/bstand_2.png", "b201", 1, 30, false,
                                         type, 2, entryDelay(type));
        }
        // Done after the set-up; the entry animation begins to advance with the next engine step.
        scene->addChild(enemy);
        return enemy;
    }
    // Spawned and past its entry animation: waiting.
    std::shared_ptr<EnemyFighter> waiting(int type) {
        auto enemy = spawn(type);
        // Runs exactly the length of the entry, so waiting has been started but its first picture
        // appears only with the next step.
        engine.runFrames(stepsFor(30, entryDelay(type)));
        // Empties the log so that soundsPlayed() reports only what the test itself sets off.
        audio().clearCalls();
        return enemy;
    }
    // The step in which frames x delay x repeats of frame time is reached.
    int stepsFor(int frames, double delay, int repeats = 1) const {
        // Rounds up to whole steps. The tiny amount taken off stops a rounding error from adding a
        // step: with steps of 1/60 second, 30 x 0.05 gives 90 and not 91, while 15 x 0.015 = 0.225
        // gives 14.
        return static_cast<int>(std::ceil((frames * delay * repeats - 1e-6) / engine.frameInterval()));
    }
    // Gives an empty string for a null sprite and for a sprite without a frame, so callers can
    // compare names without checking first.
    static std::string shown(const eng::Sprite* sprite) {
        const auto& frame = sprite ? sprite->spriteFrame() : nullptr;
        return frame ? frame->name : std::string();
    }
    // Keeps the order in which the effects were started and ignores every other kind of audio
    // call.
    std::vector<std::string> soundsPlayed() {
        std::vector<std::string> files;
        for (const eng::AudioCall& call : audio().calls())
            if (call.op == "playEffect") files.push_back(call.file);
        return files;
    }
    // Children of the enemy other than its body, carrier and shadow.
    std::vector<eng::Sprite*> effects(const EnemyFighter& e) const {
        // The cast is unchecked, so it holds only while every extra child is a sprite. The
        // pointers stay owned by the enemy and are of no use once an effect has been removed.
        std::vector<eng::Sprite*> found;
        for (const auto& child : e.children())
            if (child.get() != e.enemySprite && child.get() != e.fallMoveNode && child.get() != e.enemyShadow)
                found.push_back(static_cast<eng::Sprite*>(child.get()));
        return found;
    }
    void expectNothingMissing() {
        // The list holds files and also frames, which are entered as "frame:" plus the name. It is
        // printed on failure to show what was not found.
        EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
    }

    // Shared with the director, which is running it, so that spawn() can add enemies to it.
    std::shared_ptr<eng::Scene> scene;
    float W = 0;
    float H = 0;
    bool savedEffectSwitch = true;
};

// --- construction and set-up

TEST_F(EnemyTest, ConstructionLeavesEveryFieldAtItsStart) {
    // Neither init() nor the set-up is called, so these are the values of the constructor alone.
    const auto made = std::make_shared<EnemyFighter>();
    const EnemyFighter& e = *made;
    EXPECT_FALSE(e.isEnemyBusy);
    EXPECT_FALSE(e.isFlipX);
    EXPECT_EQ(e.enemySprite, nullptr);
    EXPECT_EQ(e.fallMoveNode, nullptr);
    EXPECT_EQ(e.enemyShadow, nullptr);
    EXPECT_FALSE(e.isBeHit);
    EXPECT_FALSE(e.isRemove);
    EXPECT_FALSE(e.isFallDown);
    EXPECT_EQ(e.aiFrameCount, 0);
    EXPECT_EQ(e.enemyState, 0);
    EXPECT_EQ(e.enemyLife, 0);
    EXPECT_EQ(e.enemyWorldX, 0);
    EXPECT_EQ(e.enemyWorldY, 0);
    EXPECT_EQ(e.enemyType, 0);
    EXPECT_EQ(e.attackRange, 0);
    EXPECT_EQ(e.enemyScreenSize, (eng::Size{0, 0}));
    // The scale and the damage are the two numbers here that do not start at zero. Set-up replaces
    // the damage of 10, even for a type it does not know.
    EXPECT_EQ(e.attack1SkillScale, 1.0f);
    EXPECT_EQ(e.attackDamage, 10);
    EXPECT_TRUE(std::all_of(std::begin(e.attack1HitIndex), std::end(e.attack1HitIndex),
                            [](int i) { return i == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(e.special1HitIndex), std::end(e.special1HitIndex),
                            [](int i) { return i == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(e.special2HitIndex), std::end(e.special2HitIndex),
                            [](int i) { return i == 0; }));
    // Hit frames stay null until an attack stores its pictures in them.
    EXPECT_TRUE(
        std::all_of(std::begin(e.hitFrames), std::end(e.hitFrames), [](const auto& f) { return !f; }));
    EXPECT_EQ(e.standAnim.count, 0);
    EXPECT_EQ(e.special2Skill.last, 0);
}

struct StatsCase {
    int type;
    float damage;
    float life;
    float rangeShare;
};

// Lets the test framework print the type in failure messages in place of the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const StatsCase& c) {
    return os << "type " << c.type;
}

// Type 8 reaches 0.12 and type 9 reaches 0.25 of the screen width; all the others reach 0.1.
const StatsCase kStats[] = {
    {1, 100, 500, 0.1f},    {2, 115, 660, 0.1f},    {3, 125, 800, 0.1f},    {4, 135, 1380, 0.1f},
    {5, 138, 1580, 0.1f},   {6, 150, 1680, 0.1f},   {7, 150, 1790, 0.1f},   {8, 158, 1880, 0.12f},
    {9, 158, 1980, 0.25f},  {61, 160, 3000, 0.1f},  {62, 300, 3500, 0.1f},  {63, 500, 6000, 0.1f},
    {64, 600, 8000, 0.1f},  {65, 800, 9000, 0.1f},  {66, 800, 10000, 0.1f}, {67, 800, 12000, 0.1f},
    {68, 800, 15000, 0.1f}, {69, 800, 17000, 0.1f},
};

class EnemyStats : public EnemyTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(EnemyStats, SetUpGivesTheTypesNumbers) {
    const StatsCase& c = GetParam();
    auto e = spawn(c.type);
    EXPECT_EQ(e->enemyType, c.type);
    EXPECT_FLOAT_EQ(e->attackDamage, c.damage);
    EXPECT_FLOAT_EQ(e->enemyLife, c.life);
    // The range is worked out from the screen at set-up, so the expected value uses the same width
    // the fixture read.
    EXPECT_FLOAT_EQ(e->attackRange, c.rangeShare * W);
    EXPECT_EQ(e->enemyScreenSize, (eng::Size{W, H}));
    EXPECT_EQ(enemyVisibleSize, (eng::Size{W, H}));
}

INSTANTIATE_TEST_SUITE_P(Types, EnemyStats, ::testing::ValuesIn(kStats));

TEST_F(EnemyTest, AnUnknownTypeKeepsTheDefaultNumbersAndNoPictures) {
    auto e = spawn(42);
    // 100, not the constructor's 10: set-up writes a default before it looks at the type. Life is
    // not given such a default and stays 0, the value that the falls treat as dead.
    EXPECT_FLOAT_EQ(e->attackDamage, 100);
    EXPECT_FLOAT_EQ(e->enemyLife, 0);
    EXPECT_FLOAT_EQ(e->attackRange, 0.1f * W);
    // A count or last index of 0 is how the picture records say that there is nothing to play.
    EXPECT_EQ(e->standAnim.count, 0);
    EXPECT_EQ(e->attack1Anim.last, 0);
}

TEST_F(EnemyTest, SetUpPlacesBodyCarrierAndShadow) {
    auto e = spawn(3, 321, 150);
    ASSERT_NE(e->enemySprite, nullptr);
    ASSERT_NE(e->fallMoveNode, nullptr);
    ASSERT_NE(e->enemyShadow, nullptr);
    // Exactly three children. effects() recognises these three and takes any further child for an
    // effect picture.
    EXPECT_EQ(e->childCount(), 3u);
    for (eng::Node* child :
         {static_cast<eng::Node*>(e->enemySprite), static_cast<eng::Node*>(e->fallMoveNode),
          static_cast<eng::Node*>(e->enemyShadow)})
        EXPECT_EQ(child->parent(), e.get());
    EXPECT_EQ(e->enemySprite->position(), (eng::Vec2{321, 150}));
    EXPECT_EQ(e->fallMoveNode->position(), (eng::Vec2{321, 150}));
    // The shadow stands a quarter of the screen to the right of the body's x, so the two are not
    // in the same coordinates. Here that is 321 + 0.25 x W.
    EXPECT_FLOAT_EQ(e->enemyShadow->positionX(), 321 + 0.25f * W);
    EXPECT_FLOAT_EQ(e->enemyShadow->positionY(), 270);
    // A negative order draws the shadow behind the body.
    EXPECT_EQ(e->enemyShadow->localZ(), -1);
    EXPECT_EQ(e->enemyShadow->shownName(), "shadow.png");
    EXPECT_FALSE(e->enemySprite->flipX());
    EXPECT_EQ(e->enemyWorldX, 321);
    EXPECT_EQ(e->enemyWorldY, 150);
    EXPECT_EQ(e->enemyState, 0);
    EXPECT_FALSE(e->isEnemyBusy);
    // The sprite takes the first picture of the animation only when the engine steps, not when the
    // animation is started.
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m30101.png");
}

TEST_F(EnemyTest, EntryPlaysTheGivenSheetOnceThenWaits) {
    auto e = std::make_shared<EnemyFighter>();
    // A sheet of another type shows that waiting afterwards uses the enemy's own sheet.
    e->InitEnemyFighterFirst(100, 100, "mon1/mstand_1.plist", "mon1/mstand_1.png", "m101", 1, 30, false, 2, 2,
                             0.05f);
    scene->addChild(e);
    // The last entry frame stays up until waiting starts on the following frame.
    const int steps = stepsFor(30, 0.05);
    // Checks every step of the entry, where rfind(..., 0) == 0 means "starts with". One picture
    // from the enemy's own "m201" set before the end would fail here.
    for (int step = 1; step <= steps; ++step) {
        engine.stepFrame();
        ASSERT_EQ(shown(e->enemySprite).rfind("m101", 0), 0u) << "step " << step;
    }
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m20101.png");
    EXPECT_EQ(e->enemyState, 0);
    // One action means that the entry animation is gone and only the waiting loop is left on the
    // body.
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
    expectNothingMissing();
}

TEST_F(EnemyTest, MissingEntryFramesShowEmptyAndKeepTheLength) {
    auto e = std::make_shared<EnemyFighter>();
    // Asks for 34 frames from a sheet that has 30. The entry must still last 34 x 0.05 = 1.7
    // seconds, so the four absent pictures take up time like the others.
    e->InitEnemyFighterFirst(100, 100, "mon1/mstand_1.plist", "mon1/mstand_1.png", "m101", 1, 34, false, 2, 2,
                             0.05f);
    scene->addChild(e);
    const int steps = stepsFor(34, 0.05);
    // One step beyond the thirtieth frame, so that the loop below begins when an empty frame is
    // already on the body.
    engine.runFrames(stepsFor(30, 0.05) + 1);
    for (int step = stepsFor(30, 0.05) + 2; step <= steps; ++step) {
        engine.stepFrame();
        const auto& frame = e->enemySprite->spriteFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->texture->name(), kEmpty) << "step " << step;
        EXPECT_EQ(frame->rect, (eng::Rect{0, 0, 2, 2}));
    }
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m20101.png");
    const auto missing = engine.files().missing();
    // Each of the four absent names is reported, in the padded form the game looks for first.
    for (int i = 31; i <= 34; ++i)
        EXPECT_NE(std::find(missing.begin(), missing.end(), "frame:" + frameOf("m101", i)), missing.end())
            << i;
}

// --- frame-name rule

struct FrameCase {
    // A case of the name lookup: which names exist in the cache and which of them should win for
    // this index.
    int index;
    std::vector<std::string> inCache; // suffixes after the prefix
    std::string expected;             // suffix, or "" for the empty frame
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c) {
    return os << "frame " << c.index << " -> " << (c.expected.empty() ? "empty" : c.expected);
}

// Index 3 has both forms and the padded one wins. Index 2 falls back to the plain number. From 10
// on there is no padding, so "010.png" is passed over for "10.png", and index 13 with only
// "013.png" ends at the empty frame.
const FrameCase kFrameCases[] = {
    {1, {"01.png"}, "01.png"},
    {2, {"2.png"}, "2.png"},
    {3, {"03.png", "3.png"}, "03.png"},
    {9, {"9.png"}, "9.png"},
    {4, {}, ""},
    {12, {"12.png"}, "12.png"},
    {10, {"010.png", "10.png"}, "10.png"},
    {13, {"013.png"}, ""},
};

class EnemyFrameRule : public EnemyTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(EnemyFrameRule, TwoDigitsFirstThenThePlainNumberThenTheEmptyFrame) {
    const FrameCase& c = GetParam();
    // The index is part of the prefix, as in "ruleCase3_", so the names of one case cannot match
    // those of another.
    const std::string prefix = "ruleCase" + std::to_string(c.index) + "_";
    std::vector<eng::SpriteFramePtr> registered;
    for (std::size_t i = 0; i < c.inCache.size(); ++i) {
        auto frame = eng::SpriteFrame::create(kEmpty, {0, 0, 1, 1});
        engine.frames().addSpriteFrame(frame, prefix + c.inCache[i]);
        // Stored in the order of inCache, which lets a position in one list be used in the other.
        registered.push_back(frame);
    }
    const eng::SpriteFramePtr got = EnemyFighter::enemyFrame(prefix.c_str(), c.index);
    ASSERT_NE(got, nullptr);
    const auto at = std::find(c.inCache.begin(), c.inCache.end(), c.expected);
    if (c.expected.empty()) {
        // The empty frame must not be one of the frames made here, although they share its
        // texture. The size tells them apart too: 2 x 2 against 1 x 1.
        EXPECT_TRUE(std::find(registered.begin(), registered.end(), got) == registered.end());
        EXPECT_EQ(got->texture->name(), kEmpty);
        EXPECT_EQ(got->rect, (eng::Rect{0, 0, 2, 2}));
        EXPECT_EQ(got->originalSize, (eng::Size{2, 2}));
        const auto missing = engine.files().missing();
        // The report carries the form tried first: index 4 is reported as "04.png" and index 13 as
        // "13.png".
        EXPECT_NE(std::find(missing.begin(), missing.end(), "frame:" + frameOf(prefix, c.index)),
                  missing.end());
    } else {
        ASSERT_NE(at, c.inCache.end());
        EXPECT_EQ(got, registered[static_cast<std::size_t>(at - c.inCache.begin())]);
        // Falling back from the padded name to the plain one is a normal find, so it must leave no
        // report.
        EXPECT_TRUE(engine.files().missing().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, EnemyFrameRule, ::testing::ValuesIn(kFrameCases));

TEST_F(EnemyTest, AFrameAskedForAgainFollowsTheCacheChanges) {
    const std::string prefix = "followCase_";
    const std::string name = prefix + "05.png";
    auto first = eng::SpriteFrame::create(kEmpty, {0, 0, 1, 1});
    engine.frames().addSpriteFrame(first, name);
    EXPECT_EQ(EnemyFighter::enemyFrame(prefix.c_str(), 5), first);
    // The second request would be the one answered from memory, so it has to give the same frame
    // before the cache is changed.
    EXPECT_EQ(EnemyFighter::enemyFrame(prefix.c_str(), 5), first);
    auto second = eng::SpriteFrame::create(kEmpty, {0, 0, 3, 3});
    engine.frames().addSpriteFrame(second, name);
    // A frame remembered from the earlier requests would still be first, so this fails if a
    // replacement goes unnoticed.
    EXPECT_EQ(EnemyFighter::enemyFrame(prefix.c_str(), 5), second);
    engine.frames().clear();
    // With the cache cleared the result is the empty frame, neither null nor the frame held
    // before, even though second is still alive in this test.
    const eng::SpriteFramePtr gone = EnemyFighter::enemyFrame(prefix.c_str(), 5);
    ASSERT_NE(gone, nullptr);
    EXPECT_NE(gone, second);
    EXPECT_EQ(gone->rect, (eng::Rect{0, 0, 2, 2}));
    const auto missing = engine.files().missing();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "frame:" + name), missing.end());
}

TEST_F(EnemyTest, CollectingFramesNeverLeavesHoles) {
    // The sheet stops at 24, so 20 to 27 gives five pictures and three empty frames. The run keeps
    // its full length of 8, unlike sheetFrames(), which leaves gaps out, and so the timing of an
    // animation is kept.
    const auto frames = EnemyFighter::enemyFrames("mon1/mrun_1.plist", "m102", 20, 27);
    ASSERT_EQ(frames.size(), 8u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_NE(frames[i], nullptr);
        if (i < 5)
            EXPECT_EQ(frames[i]->name, frameOf("m102", 20 + static_cast<int>(i)));
        else
            EXPECT_EQ(frames[i]->texture->name(), kEmpty);
    }
    // The call loads the sheet itself, so callers need not do it first.
    EXPECT_TRUE(engine.frames().isSheetLoaded("mon1/mrun_1.plist"));
}

TEST_F(EnemyTest, ARunAskedForAgainFollowsTheCacheChangesAsSingleFramesDo) {
    const auto before = EnemyFighter::enemyFrames("mon1/mrun_1.plist", "m102", 20, 24);
    ASSERT_EQ(before.size(), 5u);
    EXPECT_EQ(EnemyFighter::enemyFrames("mon1/mrun_1.plist", "m102", 20, 24), before);
    // A run and a single lookup must hand out the very same frames, here compared by pointer.
    for (int i = 20; i <= 24; ++i)
        EXPECT_EQ(EnemyFighter::enemyFrame("m102", i), before[static_cast<std::size_t>(i - 20)]);
    auto replaced = eng::SpriteFrame::create(kEmpty, {0, 0, 3, 3});
    engine.frames().addSpriteFrame(replaced, frameOf("m102", 22));
    const auto after = EnemyFighter::enemyFrames("mon1/mrun_1.plist", "m102", 20, 24);
    ASSERT_EQ(after.size(), 5u);
    // Frame 22 is the third of a run that starts at 20, so the replacement has to appear at
    // position 2 while its neighbours stay as they were.
    EXPECT_EQ(after[2], replaced);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(EnemyFighter::enemyFrame("m102", 22), replaced);
}

// --- type table

struct ActionExpect {
    // The path without its ending. The sheet's data and its picture share it, so one entry checks
    // both names.
    std::string stem;
    std::string prefix;
    int count;
    float delay;
};

// The records hold plain character pointers, so they are turned into strings to compare the text
// and not the addresses. All three pointers have to be set.
void expectAction(const EnemyActionPics& got, const ActionExpect& want, const char* what) {
    EXPECT_EQ(std::string(got.plist), want.stem + ".plist") << what;
    EXPECT_EQ(std::string(got.png), want.stem + ".png") << what;
    EXPECT_EQ(std::string(got.prefix), want.prefix) << what;
    EXPECT_EQ(got.count, want.count) << what;
    EXPECT_FLOAT_EQ(got.delay, want.delay) << what;
}

// What an attack record should hold. hits lists the numbers of the frames on which the blow lands,
// without the zeros that fill up the array.
struct AttackExpect {
    std::string stem;
    std::string prefix;
    int first;
    int last;
    std::vector<int> hits;
};

// What an effect record should hold. The offset from the body has a fixed part and a part that
// grows with the screen, and the two are added.
struct SkillExpect {
    std::string stem;
    std::string prefix;
    int first;
    int last;
    float delay;
    float offX; // points
    float offY;
    float offXOfW; // plus shares of the visible size
    float offYOfH;
};

// N is taken from the array passed in, so one helper serves hit lists of different lengths and
// compares each to its last element.
template <std::size_t N>
void expectAttack(const EnemyAttackPics& got, const int (&hits)[N], const AttackExpect& want,
                  const char* what) {
    EXPECT_EQ(std::string(got.plist), want.stem + ".plist") << what;
    EXPECT_EQ(std::string(got.png), want.stem + ".png") << what;
    EXPECT_EQ(std::string(got.prefix), want.prefix) << what;
    EXPECT_EQ(got.first, want.first) << what;
    EXPECT_EQ(got.last, want.last) << what;
    // The same delay for every attack in the table, which is why AttackExpect has no field for it.
    EXPECT_FLOAT_EQ(got.delay, 0.03f) << what;
    std::vector<int> all(N, 0);
    // Zeros fill the rest: {7, 8, 9} in an array of six is compared as 7, 8, 9, 0, 0, 0, so
    // leftovers behind the list are noticed. A case must not list more hits than N.
    std::copy(want.hits.begin(), want.hits.end(), all.begin());
    EXPECT_EQ(std::vector<int>(std::begin(hits), std::end(hits)), all) << what;
}

// One type's full set: three attacks, each followed by its effect. Ordinary types have no specials
// and use the two empty entries for them.
struct TypeCase {
    int type;
    AttackExpect attack1;
    SkillExpect attack1Skill;
    AttackExpect special1;
    SkillExpect special1Skill;
    AttackExpect special2;
    SkillExpect special2Skill;
};

std::ostream& operator<<(std::ostream& os, const TypeCase& c) {
    return os << "type " << c.type;
}

// Hit lists that several boss specials have in common.
const std::vector<int> k2to9 = {2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<int> k3and5to13 = {3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// An empty stem marks "none", and the checks then look only at the last index.
const AttackExpect kNoAttack = {"", "", 0, 0, {}};
const SkillExpect kNoSkill = {"", "", 0, 0, 0, 0, 0, 0, 0};
// Names a sheet but ends at 0, so types 4 to 8 carry the record without showing an effect. Type 3
// has the same sheet with a last index of 1 and does show it.
const SkillExpect kType3Sheet = {"mon3/meffect_3_2", "meffect3_02", 1, 0, 0.05f, 0, 0, 0.12f, -0.08f};

// Some rows borrow on purpose: type 7 uses the pictures of 6, and the special effects of 66 point
// into folder 5. An effect with last index 0 is never shown, as for types 1 and 2.
const TypeCase kTypes[] = {
    {1,
     {"mon1/mattack_1", "m106", 1, 19, {7, 8, 9}},
     {"mon1/mons101_attacka", "mons101_attacka_01", 1, 0, 0.05f, 0, 0, 0.06f, 0},
     kNoAttack,
     kNoSkill,
     kNoAttack,
     kNoSkill},
    {2,
     {"mon2/mattack_2", "m206", 1, 15, {7, 8, 9}},
     {"mon2/mons102_attacka", "mons201_attacka_01", 1, 0, 0.05f, 0, 0, 0.06f, 0},
     kNoAttack,
     kNoSkill,
     kNoAttack,
     kNoSkill},
    {3,
     {"mon3/mattack_3", "m306", 1, 15, {7, 8, 9}},
     {"mon3/meffect_3_2", "meffect3_02", 1, 1, 0.05f, 0, 0, 0.12f, -0.08f},
     kNoAttack,
     kNoSkill,
     kNoAttack,
     kNoSkill},
    {4, {"mon4/mattack_4", "m406", 1, 22, {7, 8, 20}}, kType3Sheet, kNoAttack, kNoSkill, kNoAttack, kNoSkill},
    {5, {"mon5/mattack_5", "m506", 1, 22, {7, 8, 20}}, kType3Sheet, kNoAttack, kNoSkill, kNoAttack, kNoSkill},
    {6, {"mon6/mattack_6", "m606", 1, 20, {7, 8, 15}}, kType3Sheet, kNoAttack, kNoSkill, kNoAttack, kNoSkill},
    {7, {"mon6/mattack_6", "m606", 1, 20, {7, 8, 15}}, kType3Sheet, kNoAttack, kNoSkill, kNoAttack, kNoSkill},
    {8, {"mon8/mattack_8", "m806", 1, 17, {7, 8, 11}}, kType3Sheet, kNoAttack, kNoSkill, kNoAttack, kNoSkill},
    {9,
     {"mon9/mskill_9_1", "m907", 1, 25, {13, 18, 19}},
     {"mon9/meffect_9_2", "meffect9_02", 1, 0, 0.03f, 0, 0, 0.12f, -0.08f},
     kNoAttack,
     kNoSkill,
     kNoAttack,
     kNoSkill},
    {61,
     {"1/battack_1", "b106", 1, 28, {6, 7, 8, 25, 26, 27}},
     {"1/beffect_1_3", "beffect1_03", 1, 12, 0.03f, 150, 0, 0, 0},
     {"1/bskill_1_1", "b107", 1, 56, k2to9},
     {"1/beffect_1_1", "beffect1_01", 1, 18, 0.05f, 0, 0, 0, 0},
     {"1/bskill_1_1", "b107", 1, 56, k3and5to13},
     {"1/beffect_1_2", "beffect1_02", 1, 7, 0.05f, 0, 0, 0.08f, -0.05f}},
    {62,
     {"2/battack_2", "b206", 1, 57, {2, 3, 4}},
     {"2/beffect_2_1", "beffect2_01", 1, 20, 0.03f, 250, -70, 0, 0},
     {"2/bskill_2_1", "b207", 1, 24, {8, 9, 11, 12, 16, 18, 21, 22}},
     {"2/beffect_2_4", "beffect2_04", 1, 9, 0.07f, 0, 0, 0, 0},
     {"2/bskill_2_2", "b208", 1, 24, k3and5to13},
     {"2/beffect_2_5", "beffect2_05", 1, 18, 0.05f, 0, 0, 0.08f, -0.05f}},
    {63,
     {"3/battack_3", "b306", 1, 16, {2, 3, 4}},
     {"3/beffect_3_1", "beffect3_01", 1, 8, 0.03f, 60, -80, 0, 0},
     {"3/bskill_3_1", "b307", 1, 20, k2to9},
     {"3/beffect_3_4", "beffect3_04", 1, 18, 0.03f, 300, -60, 0, 0},
     {"3/bskill_3_2", "b308", 1, 35, k3and5to13},
     {"3/beffect_3_5", "beffect3_05", 1, 8, 0.03f, 390, -30, 0, 0}},
    {64,
     {"4/battack_4", "b406", 1, 16, {2, 3, 4}},
     {"4/beffect_4_1", "beffect4_01", 1, 8, 0.03f, 70, -70, 0, 0},
     {"4/bskill_4_1", "b407", 1, 20, k2to9},
     {"4/beffect_4_4", "beffect4_04", 1, 18, 0.05f, 300, -60, 0, 0},
     {"4/bskill_4_2", "b408", 1, 35, k3and5to13},
     {"4/beffect_4_5", "beffect4_05", 1, 8, 0.03f, 390, -30, 0, 0}},
    {65,
     {"5/battack_5", "b506", 1, 23, {5, 7, 9, 15, 16, 18}},
     {"5/beffect_5_3", "beffect5_03", 1, 18, 0.03f, 150, -30, 0, 0},
     {"5/bskill_5_1", "b507", 1, 40, {5, 6, 7, 8, 16, 17, 18, 19, 25, 26, 27, 28, 35, 36, 37, 38}},
     {"5/beffect_5_1", "beffect5_01", 1, 0, 0.03f, 100, 0, 0, 0},
     {"5/bskill_5_2", "b508", 1, 26, {3, 5, 6, 7, 8, 9, 11, 13, 15, 17, 19, 21, 22, 23, 25, 26}},
     {"5/beffect_5_4", "beffect5_04", 1, 0, 0.03f, 120, 0, 0, 0}},
    {66,
     {"6/battack_6", "b606", 1, 25, {2, 3, 4}},
     {"6/beffect_6_5", "beffect6_05", 1, 16, 0.03f, 50, -30, 0, 0},
     {"6/bskill_6_2", "b608", 1, 40, {3, 5, 7, 9, 11, 16, 18, 21, 23, 25, 27, 29, 31, 36, 38, 39}},
     {"5/beffect_5_1", "beffect5_01", 1, 0, 0.03f, 100, 0, 0, 0},
     {"6/bskill_6_3", "b609", 1, 8, {1, 2, 3, 4, 5, 6, 7, 8}},
     {"5/beffect_5_4", "beffect5_04", 1, 0, 0.03f, 120, 0, 0, 0}},
    {67,
     {"7/battack_7", "b706", 1, 38, {5, 9, 16, 19, 26, 32}},
     {"7/beffect_7_1", "beffect7_01", 1, 24, 0.03f, 170, -50, 0, 0},
     {"7/bskill_7_1", "b707", 1, 32, k2to9},
     {"7/beffect_7_2", "beffect7_02", 1, 32, 0.03f, 300, -50, 0, 0},
     {"7/bskill_7_1", "b707", 1, 32, k3and5to13},
     {"7/beffect_7_3", "beffect7_03", 1, 14, 0.03f, 120, -50, 0, 0}},
    {68,
     {"8/battack_8", "b806", 1, 28, {6, 9, 16, 19, 22, 26}},
     {"8/beffect_8_1", "beffect8_01", 0, 0, 0.03f, 70, -50, 0, 0},
     {"8/bskill_8_1", "b807", 1, 31, k2to9},
     {"8/beffect_8_1", "beffect8_01", 1, 18, 0.03f, 230, 30, 0, 0},
     {"8/bskill_8_2", "b808", 1, 32, k3and5to13},
     {"8/beffect_8_2", "beffect8_02", 1, 64, 0.03f, 160, -80, 0, 0}},
    {69,
     {"9/battack_9", "b906", 1, 25, {5, 6, 15, 18, 21, 22}},
     {"9/beffect_9_3", "beffect9_03", 1, 16, 0.03f, 120, -150, 0, 0},
     {"9/bskill_9_1", "b907", 1, 40, {2, 3, 5, 7, 8, 11, 13, 15, 18, 23, 26, 28, 33, 35, 38, 39}},
     {"9/beffect_9_1", "beffect9_01", 1, 0, 0.03f, 0, -100, 0, 0},
     {"9/bskill_9_2", "b908", 1, 22, k3and5to13},
     {"9/beffect_9_2", "beffect9_02", 1, 22, 0.03f, 120, -50, 0, 0}},
};

class EnemyTypeTable : public EnemyTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    void expectSkill(const EnemySkillPics& got, const SkillExpect& want, const char* what) {
        // Without an effect only the last index has a meaning, so the other fields are not
        // compared.
        if (want.stem.empty()) {
            EXPECT_EQ(got.last, 0) << what;
            return;
        }
        EXPECT_EQ(std::string(got.plist), want.stem + ".plist") << what;
        EXPECT_EQ(std::string(got.png), want.stem + ".png") << what;
        EXPECT_EQ(std::string(got.prefix), want.prefix) << what;
        // The first index matters only when there is something to play. With a last index of 0 the
        // record may hold any first index.
        if (want.last != 0) {
            EXPECT_EQ(got.first, want.first) << what;
        }
        EXPECT_EQ(got.last, want.last) << what;
        EXPECT_FLOAT_EQ(got.delay, want.delay) << what;
        // For type 3 this is 0 + 0.12 x W across and 0 - 0.08 x H up, while type 62's first effect
        // is a plain 250 and -70.
        EXPECT_FLOAT_EQ(got.offsetX, want.offX + want.offXOfW * W) << what;
        EXPECT_FLOAT_EQ(got.offsetY, want.offY + want.offYOfH * H) << what;
    }
};

TEST_P(EnemyTypeTable, BodyRecordsFollowTheFolderScheme) {
    const TypeCase& c = GetParam();
    auto e = spawn(c.type);
    if (isOrdinary(c.type)) {
        // Type 7 has no folder of its own and is expected to use number 6 throughout.
        const std::string n = std::to_string(c.type == 7 ? 6 : c.type);
        const std::string dir = "mon" + n + "/";
        // Type 1 stands at a slower pace, 0.05 a frame against 0.03 for the other ordinary types.
        expectAction(e->standAnim, {dir + "mstand_" + n, "m" + n + "01", 30, c.type == 1 ? 0.05f : 0.03f},
                     "stand");
        expectAction(e->runAnim, {dir + "mrun_" + n, "m" + n + "02", 24, 0.03f}, "run");
        expectAction(e->beHitAnim, {dir + "mhit_" + n, "m" + n + "05", 15, 0.015f}, "hurt");
        expectAction(e->fallDownAnim, {dir + "mdown_" + n, "m" + n + "04", 20, 0.03f}, "down");
        expectAction(e->getUpAnim, {dir + "mup_" + n, "m" + n + "11", 11, 0.03f}, "up");
    } else {
        // Bosses are numbered from 61, so 61 maps to folder "1" and 69 to folder "9".
        const std::string k = std::to_string(c.type - 60);
        const std::string dir = k + "/";
        // Types 65 to 68 have shorter standing animations, 24 frames against 30 for the other
        // bosses.
        const int stand = c.type >= 65 && c.type <= 68 ? 24 : 30;
        expectAction(e->standAnim, {dir + "bstand_" + k, "b" + k + "01", stand, 0.02f}, "stand");
        expectAction(e->runAnim, {dir + "brun_" + k, "b" + k + "02", 24, 0.02f}, "run");
        expectAction(e->beHitAnim, {dir + "bhit_" + k, "b" + k + "05", 15, 0.02f}, "hurt");
        expectAction(e->fallDownAnim, {dir + "bdown_" + k, "b" + k + "04", 20, 0.02f}, "down");
        expectAction(e->getUpAnim, {dir + "bup_" + k, "b" + k + "11", 11, 0.02f}, "up");
    }
}

TEST_P(EnemyTypeTable, AttackRecordsHitIndicesAndEffects) {
    const TypeCase& c = GetParam();
    auto e = spawn(c.type);
    expectAttack(e->attack1Anim, e->attack1HitIndex, c.attack1, "attack 1");
    expectSkill(e->attack1Skill, c.attack1Skill, "attack 1 effect");
    // Types without specials must have both records at 0, which also keeps expectAttack() away
    // from names that are not set.
    if (c.special1.stem.empty()) {
        EXPECT_EQ(e->special1Anim.last, 0);
        EXPECT_EQ(e->special2Anim.last, 0);
    } else {
        expectAttack(e->special1Anim, e->special1HitIndex, c.special1, "special 1");
        expectAttack(e->special2Anim, e->special2HitIndex, c.special2, "special 2");
    }
    expectSkill(e->special1Skill, c.special1Skill, "special 1 effect");
    expectSkill(e->special2Skill, c.special2Skill, "special 2 effect");
}

INSTANTIATE_TEST_SUITE_P(Types, EnemyTypeTable, ::testing::ValuesIn(kTypes));

TEST_F(EnemyTest, TypesSixAndSevenShareEveryPicture) {
    auto six = spawn(6);
    auto seven = spawn(7);
    // Compares the text, since == on two character pointers would compare addresses.
    auto same = [](const char* a, const char* b) { return std::string(a) == b; };
    EXPECT_TRUE(same(six->standAnim.plist, seven->standAnim.plist));
    EXPECT_TRUE(same(six->runAnim.prefix, seven->runAnim.prefix));
    EXPECT_TRUE(same(six->getUpAnim.plist, seven->getUpAnim.plist));
    EXPECT_TRUE(same(six->attack1Anim.plist, seven->attack1Anim.plist));
    EXPECT_TRUE(same(six->attack1Skill.plist, seven->attack1Skill.plist));
    EXPECT_FLOAT_EQ(six->standAnim.delay, seven->standAnim.delay);
}

TEST_F(EnemyTest, RefillingTheTableClearsTheOldHitIndices) {
    auto e = spawn(65);
    // Fills the table again on an enemy that already holds the longer lists of type 65: six hits
    // in attack 1 and sixteen in special 1. Type 1 has three hits and no specials, so everything
    // beyond those three must go back to 0.
    e->initStringOfPicName(1);
    EXPECT_EQ(std::vector<int>(std::begin(e->attack1HitIndex), std::end(e->attack1HitIndex)),
              (std::vector<int>{7, 8, 9, 0, 0, 0}));
    EXPECT_TRUE(std::all_of(std::begin(e->special1HitIndex), std::end(e->special1HitIndex),
                            [](int i) { return i == 0; }));
    EXPECT_EQ(e->special2Anim.last, 0);
}

// --- actions

struct ActionCase {
    // A call on an enemy with given flags and what it should leave behind. For a refused call the
    // expected values after it are not read, because the test then asks that nothing has changed.
    const char* name;
    int type;
    // Set by hand just before the call, so a row can describe a situation without playing the
    // actions that lead to it.
    bool busy, beHit, fallDown; // before the call
    std::function<void(EnemyFighter&)> act;
    bool refused;
    int state;
    bool busyAfter, beHitAfter, fallDownAfter;
    const char* sound;  // "" for none
    const char* played; // prefix of the frames on the body from the next frame on; "" for unchanged
};

std::ostream& operator<<(std::ostream& os, const ActionCase& c) {
    return os << c.name;
}

// Being busy refuses running, attacks, specials and getting up, but not being hurt or knocked
// down. Those are refused by their own flags, isBeHit and isFallDown. An expected state of 99
// means that the action leaves the state alone.
const ActionCase kActions[] = {
    {"wait", 1, true, false, false, [](EnemyFighter& e) { e.EnemyToWait(); }, false, 0, false, false, false,
     "", "m101"},
    {"run", 1, false, false, false, [](EnemyFighter& e) { e.EnemyRun(1); }, false, 11, false, false, false,
     "", "m102"},
    {"run while busy", 1, true, false, false, [](EnemyFighter& e) { e.EnemyRun(1); }, true, 0, false, false,
     false, "", ""},
    {"attack 1", 1, false, false, false, [](EnemyFighter& e) { e.EnemyFighterAttack1(); }, false, 1, true,
     false, false, "sound/huangmao/huangmao_putong.mp3", "m106"},
    {"attack 1 type 9", 9, false, false, false, [](EnemyFighter& e) { e.EnemyFighterAttack1(); }, false, 1,
     true, false, false, "sound/enemy_attack.mp3", "m907"},
    {"attack 1 while busy", 1, true, false, false, [](EnemyFighter& e) { e.EnemyFighterAttack1(); }, true, 0,
     false, false, false, "", ""},
    {"special 1", 62, false, false, false, [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack1(); },
     false, 5, true, false, false, "", "b207"},
    {"special 1 while busy", 62, true, false, false,
     [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack1(); }, true, 0, false, false, false, "", ""},
    {"special 2", 66, false, false, false, [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack2(); },
     false, 6, true, false, false, "", "b609"},
    {"special 2 while busy", 66, true, false, false,
     [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack2(); }, true, 0, false, false, false, "", ""},
    {"hurt", 3, false, false, false, [](EnemyFighter& e) { e.EnemyBehit(); }, false, 0, true, true, false,
     "sound/enemy_hited_2.mp3", "m305"},
    {"hurt while busy", 64, true, false, false, [](EnemyFighter& e) { e.EnemyBehit(); }, false, 0, true, true,
     false, "sound/enemy_hited_1.mp3", "b405"},
    {"hurt while hurt", 3, true, true, false, [](EnemyFighter& e) { e.EnemyBehit(); }, true, 0, false, false,
     false, "", ""},
    {"knock back", 1, true, true, false, [](EnemyFighter& e) { e.EnemyFalldown(true); }, false, 16, true,
     true, true, "sound/enemy_hited_2.mp3", "m104"},
    {"knock down", 2, false, false, false, [](EnemyFighter& e) { e.EnemyFalldown(false); }, false, 17, true,
     false, true, "sound/enemy_hited_1.mp3", "m204"},
    {"knock down while down", 2, true, false, true, [](EnemyFighter& e) { e.EnemyFalldown(false); }, true, 0,
     false, false, false, "", ""},
    {"get up", 61, false, false, true, [](EnemyFighter& e) { e.EnemyGetUp(); }, false, 99, true, false, false,
     "", "b111"},
    {"get up while busy", 61, true, false, true, [](EnemyFighter& e) { e.EnemyGetUp(); }, true, 0, false,
     false, false, "", ""},
    {"remove", 5, true, true, true, [](EnemyFighter& e) { e.EnemyRemove(); }, false, 99, true, true, true, "",
     ""},
};

class EnemyAction : public EnemyTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(EnemyAction, SetsStateFlagsSoundAndFrames) {
    const ActionCase& c = GetParam();
    auto e = waiting(c.type);
    // A few steps more, so that a waiting picture is on the body before the action is tried.
    engine.runFrames(3);
    e->enemyState = 99; // shows which actions leave the state alone
    e->isEnemyBusy = c.busy;
    e->isBeHit = c.beHit;
    e->isFallDown = c.fallDown;
    // A refused or silent action must leave these pictures running, so their prefix is noted
    // before the call.
    const std::string waitingPrefix = e->standAnim.prefix;
    c.act(*e);
    // State and sounds are taken before the engine steps, so they come from the call itself and
    // not from a later callback.
    const int states = e->enemyState;
    const auto sounds = soundsPlayed();
    engine.stepFrame();
    const std::string now = shown(e->enemySprite);
    if (c.refused) {
        // A refused call changes no flag, plays no sound and leaves the waiting animation on.
        EXPECT_EQ(states, 99);
        EXPECT_EQ(e->isEnemyBusy, c.busy);
        EXPECT_EQ(e->isBeHit, c.beHit);
        EXPECT_EQ(e->isFallDown, c.fallDown);
        EXPECT_EQ(now.rfind(waitingPrefix, 0), 0u) << now;
        EXPECT_TRUE(sounds.empty());
        return;
    }
    EXPECT_EQ(states, c.state);
    EXPECT_EQ(e->isEnemyBusy, c.busyAfter);
    EXPECT_EQ(e->isBeHit, c.beHitAfter);
    EXPECT_EQ(e->isFallDown, c.fallDownAfter);
    // Only the row that calls EnemyRemove() may raise the removal flag.
    EXPECT_EQ(e->isRemove, std::string(c.name) == "remove");
    EXPECT_EQ(sounds,
              std::string(c.sound).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sound});
    // An empty prefix in the row means that the old animation goes on, so the waiting pictures are
    // expected.
    EXPECT_EQ(now.rfind(*c.played ? c.played : waitingPrefix.c_str(), 0), 0u) << now;
    // The new animation has to replace the old one. Two at once would fight over the picture, and
    // the old one's end callback would still come.
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Actions, EnemyAction, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<ActionCase>& tc) {
                             // Test names may hold only letters, digits and underscores, so
                             // "attack 1 type 9" becomes "attack_1_type_9". The names have to stay
                             // different after this.
                             std::string name = tc.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(EnemyTest, ActionsAreSilentWithTheSoundSwitchOff) {
    DateSave::isPlayEffect = false;
    auto e = waiting(1);
    e->EnemyFighterAttack1();
    e->EnemyBehit();
    e->EnemyFalldown(true);
    // With no life left the next fall would use a death cry. The fall flag is cleared first,
    // because a second fall is refused while it is set.
    e->enemyLife = 0;
    e->isFallDown = false;
    e->EnemyFalldown(false);
    EXPECT_TRUE(soundsPlayed().empty());
}

struct RunCase {
    // Only 1 means right. The cases also try 0, -1 and 2, which all have to turn the enemy left.
    int direction;
    bool flipped;
};

class EnemyRunDirection : public EnemyTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(EnemyRunDirection, FacesRightOnlyForDirectionOne) {
    auto e = waiting(4);
    e->EnemyRun(GetParam().direction);
    EXPECT_EQ(e->isFlipX, GetParam().flipped);
    EXPECT_EQ(e->enemySprite->flipX(), GetParam().flipped);
    // Running loops for ever.
    engine.runFrames(stepsFor(24, 0.03, 3));
    // Three full rounds of 24 frames have passed and the enemy is still running, so the end of a
    // round does not call EnemyAttackEnd().
    EXPECT_EQ(e->enemyState, 11);
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Directions, EnemyRunDirection,
                         ::testing::Values(RunCase{1, false}, RunCase{0, true}, RunCase{-1, true},
                                           RunCase{2, true}));

// The sounds a type makes when it strikes and when it is hurt.
struct SoundCase {
    int type;
    const char* attack1;
    const char* hurt;
};

std::ostream& operator<<(std::ostream& os, const SoundCase& c) {
    return os << "type " << c.type;
}

// Types 1 to 6 have attack sounds of their own, shared by 4 and 5, and the others use a common
// one. The hurt sound goes by parity: odd types play number 2 and even types number 1.
const SoundCase kSoundCases[] = {
    {1, "sound/huangmao/huangmao_putong.mp3", "sound/enemy_hited_2.mp3"},
    {2, "sound/konglong/konglong_putong.mp3", "sound/enemy_hited_1.mp3"},
    {3, "sound/qiangshou/lvren_bom.mp3", "sound/enemy_hited_2.mp3"},
    {4, "sound/pangzi/huangpaongzi_putong.mp3", "sound/enemy_hited_1.mp3"},
    {5, "sound/pangzi/huangpaongzi_putong.mp3", "sound/enemy_hited_2.mp3"},
    {6, "sound/monster6/ZH_putong_hit.mp3", "sound/enemy_hited_1.mp3"},
    {7, "sound/enemy_attack.mp3", "sound/enemy_hited_2.mp3"},
    {8, "sound/enemy_attack.mp3", "sound/enemy_hited_1.mp3"},
    {9, "sound/enemy_attack.mp3", "sound/enemy_hited_2.mp3"},
    {61, "sound/enemy_attack.mp3", "sound/enemy_hited_2.mp3"},
    {66, "sound/enemy_attack.mp3", "sound/enemy_hited_1.mp3"},
};

class EnemySounds : public EnemyTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(EnemySounds, AttackAndHurtSoundsByType) {
    auto e = waiting(GetParam().type);
    e->EnemyFighterAttack1();
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{GetParam().attack1});
    // Separates the two sounds. The enemy is still busy attacking at this point, which does not
    // stop it from being hurt.
    audio().clearCalls();
    e->EnemyBehit();
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{GetParam().hurt});
}

INSTANTIATE_TEST_SUITE_P(Types, EnemySounds, ::testing::ValuesIn(kSoundCases));

// The sound of a fall depends on three things: the type, whether any life is left, and whether the
// enemy flies back or drops where it stands.
struct FallSoundCase {
    int type;
    bool alive;
    bool knockBack;
    const char* sound; // "" for none
};

std::ostream& operator<<(std::ostream& os, const FallSoundCase& c) {
    return os << "type " << c.type << (c.alive ? " alive" : " dead")
              << (c.knockBack ? " knocked back" : " in place");
}

// Living enemies use the hurt sounds by parity, except that type 2 is silent when knocked back. Of
// the dead, types 1, 2, 4 and 5 have their own cry, type 6 has one only when knocked back, and the
// others go by parity.
const FallSoundCase kFallSounds[] = {
    {1, true, true, "sound/enemy_hited_2.mp3"},
    {2, true, true, ""},
    {2, true, false, "sound/enemy_hited_1.mp3"},
    {62, true, true, "sound/enemy_hited_1.mp3"},
    {61, true, false, "sound/enemy_hited_2.mp3"},
    {1, false, true, "sound/huangmao/M_huangmao_die.mp3"},
    {1, false, false, "sound/huangmao/M_huangmao_die.mp3"},
    {2, false, true, "sound/konglong/M_konglong_die.mp3"},
    {2, false, false, "sound/konglong/M_konglong_die.mp3"},
    {4, false, true, "sound/pangzi/M_pangzi_die.mp3"},
    {5, false, false, "sound/pangzi/M_pangzi_die.mp3"},
    {6, false, true, "sound/monster6/B_boshibianshen_die.mp3"},
    {6, false, false, "sound/enemy_dead_1.mp3"},
    {3, false, true, "sound/enemy_dead_2.mp3"},
    {7, false, false, "sound/enemy_dead_2.mp3"},
    {8, false, true, "sound/enemy_dead_1.mp3"},
    {63, false, false, "sound/enemy_dead_2.mp3"},
    {68, false, true, "sound/enemy_dead_1.mp3"},
};

class EnemyFallSounds : public EnemyTest, public ::testing::WithParamInterface<FallSoundCase> {};

TEST_P(EnemyFallSounds, HurtOrDeathCryByTypeAndKind) {
    const FallSoundCase& c = GetParam();
    auto e = waiting(c.type);
    // Life is checked when the fall starts, so setting it to 0 beforehand is enough to get the
    // death cry.
    if (!c.alive) e->enemyLife = 0;
    e->EnemyFalldown(c.knockBack);
    // The state records the kind of fall, 16 for flying back and 17 for dropping in place. Getting
    // up and dying read it later.
    EXPECT_EQ(e->enemyState, c.knockBack ? 16 : 17);
    EXPECT_EQ(soundsPlayed(),
              std::string(c.sound).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sound});
}

INSTANTIATE_TEST_SUITE_P(Kinds, EnemyFallSounds, ::testing::ValuesIn(kFallSounds));

// --- sequence lengths and hand-over to EnemyAttackEnd

struct LengthCase {
    // How long an action should last, as frames x delay x repeats, and the first picture of what
    // comes after it.
    const char* name;
    int type;
    std::function<void(EnemyFighter&)> act;
    int frames;
    double delay;
    int repeats;
    const char* next; // first frame of what follows
};

std::ostream& operator<<(std::ostream& os, const LengthCase& c) {
    return os << c.name;
}

// Two specials repeat their sheet: 62 runs 24 frames three times, 24 x 0.03 x 3 = 2.16 seconds,
// and 66 runs 8 frames seven times, 1.68 seconds. The others play once.
const LengthCase kLengths[] = {
    {"attack 1", 1, [](EnemyFighter& e) { e.EnemyFighterAttack1(); }, 19, 0.03, 1, "m10101.png"},
    {"boss attack 1", 67, [](EnemyFighter& e) { e.EnemyFighterAttack1(); }, 38, 0.03, 1, "b70101.png"},
    {"special 1 once", 61, [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack1(); }, 56, 0.03, 1,
     "b10101.png"},
    {"special 1 of 62 three times", 62, [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack1(); }, 24,
     0.03, 3, "b20101.png"},
    {"special 2 once", 65, [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack2(); }, 26, 0.03, 1,
     "b50101.png"},
    {"special 2 of 66 seven times", 66, [](EnemyFighter& e) { e.EnemyFighterspecialEnemyAttack2(); }, 8, 0.03,
     7, "b60101.png"},
    {"hurt", 8, [](EnemyFighter& e) { e.EnemyBehit(); }, 15, 0.015, 1, "m80101.png"},
    {"boss hurt", 63, [](EnemyFighter& e) { e.EnemyBehit(); }, 15, 0.02, 1, "b30101.png"},
    {"knock down then get up", 2, [](EnemyFighter& e) { e.EnemyFalldown(false); }, 20, 0.03, 1, "m21101.png"},
    {"knock back then get up", 69, [](EnemyFighter& e) { e.EnemyFalldown(true); }, 20, 0.02, 1, "b91101.png"},
};

class EnemyLength : public EnemyTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(EnemyLength, EndsExactlyAfterItsFramesAndHandsOver) {
    const LengthCase& c = GetParam();
    auto e = waiting(c.type);
    c.act(*e);
    // A fall hands over to getting up (busy again), everything else to waiting.
    const bool fall = e->isFallDown;
    // Getting up keeps the enemy busy, so after a fall the cleared fall flag is the sign of the
    // hand-over. For everything else it is the cleared busy flag.
    auto handedOver = [&] { return fall ? !e->isFallDown : !e->isEnemyBusy; };
    const int steps = stepsFor(c.frames, c.delay, c.repeats);
    // Stops one step short: up to there neither the flag nor the next animation may show, so an
    // action that ends too early fails with its step number.
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        ASSERT_FALSE(handedOver()) << "step " << step << " of " << steps;
        ASSERT_NE(shown(e->enemySprite), c.next) << "step " << step;
    }
    engine.stepFrame();
    EXPECT_TRUE(handedOver());
    // The hand-over starts the next animation, and one further step brings its picture onto the
    // body.
    engine.stepFrame();
    // Frames shorter than a battle frame may already have moved past the first one.
    const std::string next = c.next;
    // Drops the last six characters, the number and ending "01.png", so "m10101.png" is compared
    // by its prefix "m101".
    EXPECT_EQ(shown(e->enemySprite).rfind(next.substr(0, next.size() - 6), 0), 0u) << shown(e->enemySprite);
}

INSTANTIATE_TEST_SUITE_P(Sequences, EnemyLength, ::testing::ValuesIn(kLengths),
                         [](const ::testing::TestParamInfo<LengthCase>& tc) {
                             // The same renaming as for the actions, since spaces are not allowed
                             // in test names.
                             std::string name = tc.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// --- hit frames

struct HitFrameCase {
    // Which frames an attack should put into hitFrames, in the order of its hit list.
    int type;
    int which;                       // 1 attack 1, 5 special 1, 6 special 2
    std::vector<std::string> stored; // by position; "" keeps what it held
};

std::ostream& operator<<(std::ostream& os, const HitFrameCase& c) {
    return os << "type " << c.type << " action " << c.which;
}

// The stored names follow from the hit indices: 7, 8, 9 of type 1 with the prefix "m106" give
// "m10607.png" to "m10609.png".
const HitFrameCase kHitFrames[] = {
    {1, 1, {"m10607.png", "m10608.png", "m10609.png"}},
    {61, 1, {"b10606.png", "b10607.png", "b10608.png", "b10625.png", "b10626.png", "b10627.png"}},
    {62,
     5,
     {"b20708.png", "b20709.png", "b20711.png", "b20712.png", "b20716.png", "b20718.png", "b20721.png",
      "b20722.png"}},
    {61,
     6,
     {"b10703.png", "b10705.png", "b10706.png", "b10707.png", "b10708.png", "b10709.png", "b10710.png",
      "b10711.png", "b10712.png", "b10713.png"}},
    {66,
     6,
     {"b60901.png", "b60902.png", "b60903.png", "b60904.png", "b60905.png", "b60906.png", "b60907.png",
      "b60908.png"}},
};

class EnemyHitFrames : public EnemyTest, public ::testing::WithParamInterface<HitFrameCase> {};

TEST_P(EnemyHitFrames, StoresTheListedFramesAndKeepsTheRest) {
    const HitFrameCase& c = GetParam();
    auto e = waiting(c.type);
    // Marks every position beforehand, so that one left alone can be told from one overwritten
    // with null or with the empty frame.
    const auto sentinel = eng::SpriteFrame::create(kEmpty, {0, 0, 1, 1});
    for (auto& f : e->hitFrames)
        f = sentinel;
    if (c.which == 1) e->EnemyFighterAttack1();
    if (c.which == 5) e->EnemyFighterspecialEnemyAttack1();
    if (c.which == 6) e->EnemyFighterspecialEnemyAttack2();
    // Positions follow the hit list, not the frame number: for special 1 of 62 frame 8 is at
    // position 0. Places behind the list keep what an earlier attack stored, so a reader has to go
    // by the hit indices.
    for (std::size_t p = 0; p < 16; ++p) {
        ASSERT_NE(e->hitFrames[p], nullptr) << p;
        if (p < c.stored.size())
            EXPECT_EQ(e->hitFrames[p]->name, c.stored[p]) << "position " << p;
        else
            EXPECT_EQ(e->hitFrames[p], sentinel) << "position " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Attacks, EnemyHitFrames, ::testing::ValuesIn(kHitFrames));

// --- EnemyAttackEnd

TEST_F(EnemyTest, AttackEndWhileStandingReturnsToWaiting) {
    auto e = waiting(5);
    e->EnemyFighterAttack1();
    // Raised by hand to show that the end of an action clears it along with the busy flag.
    e->isBeHit = true;
    // With the fall flag down this goes straight back to waiting, and with it up the same call
    // leads to getting up or to dying.
    e->EnemyAttackEnd();
    EXPECT_EQ(e->enemyState, 0);
    EXPECT_FALSE(e->isEnemyBusy);
    EXPECT_FALSE(e->isBeHit);
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m50101.png");
}

// The highest point of a cubic Bezier's y over its course.
float bezierPeakY(float y0, float c1, float c2, float y1) {
    float peak = y0;
    // Tries 1001 points along the curve in place of solving for the top, which is close enough for
    // the tolerances used with it.
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000, u = 1 - t;
        peak = std::max(peak, u * u * u * y0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * y1);
    }
    return peak;
}

TEST_F(EnemyTest, GettingUpInPlaceHopsTheBodyBackToTheGround) {
    auto e = waiting(1);
    e->EnemyFalldown(false);
    // The battle lifted the body meanwhile.
    const float x0 = 333, y0 = 260;
    // Off the ground at 180, where spawn() put the enemy, so that there is a height to come down
    // from.
    e->enemySprite->setPosition(x0, y0);
    e->EnemyAttackEnd();
    EXPECT_EQ(e->enemyState, 17); // unchanged by getting up
    EXPECT_TRUE(e->isEnemyBusy);
    EXPECT_FALSE(e->isFallDown);
    EXPECT_FALSE(e->isBeHit);
    // Two at once: the getting-up pictures and the hop that brings the body down.
    EXPECT_EQ(e->enemySprite->runningActionCount(), 2);
    // The arc follows the curve until waiting starts: getting up (11 frames) ends one frame
    // before the arc (0.6 of 20 frames) would, and waiting stops the body's actions.
    const double arc = 20 * 0.03 * 0.6;
    // The second control point lies half a screen above the middle of the start and the ground:
    // (260 + 180) / 2 = 220, plus 0.5 x H. The first one stays at the start height.
    const float c2 = (y0 + e->enemyWorldY) / 2 + 0.5f * H;
    const int getUpSteps = stepsFor(11, 0.03);
    for (int step = 1; step < getUpSteps; ++step) {
        engine.stepFrame();
        if (step == 1) {
            EXPECT_EQ(shown(e->enemySprite), "m11101.png");
        }
        // The share of the hop that has passed. The hop lasts 0.36 seconds and getting up only
        // 0.33, so t stays below 1 in this loop.
        const float t = static_cast<float>(step * engine.frameInterval() / arc), u = 1 - t;
        const float y = u * u * u * y0 + 3 * u * u * t * y0 + 3 * u * t * t * c2 + t * t * t * e->enemyWorldY;
        // The hop is purely vertical: x must not move from where the battle had put the body.
        EXPECT_FLOAT_EQ(e->enemySprite->positionX(), x0) << "step " << step;
        EXPECT_NEAR(e->enemySprite->positionY(), y, 0.01f) << "step " << step;
    }
    engine.stepFrame();
    EXPECT_EQ(e->enemyState, 0);
    // Waiting has stopped the hop along with the getting-up pictures, so only its own loop is
    // left.
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
}

TEST_F(EnemyTest, GettingUpAfterAKnockBackTakesTheWorldXReached) {
    auto e = waiting(1);
    e->EnemyFalldown(true);
    engine.runFrames(5);
    // Puts the carrier at a spot the flight would not reach by itself, so the world x can have
    // come only from there.
    e->fallMoveNode->setPositionX(777);
    e->EnemyAttackEnd();
    EXPECT_EQ(e->enemyWorldX, 777);
    EXPECT_EQ(e->enemyState, 16);
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m11101.png");
    // After a knock-back there is no hop, so only the getting-up pictures run, against two actions
    // when getting up in place.
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
}

// Only a death after flying back, state 16, moves the world x to the carrier. After a fall in
// place or in any other state it stays.
struct DeathCase {
    int state;
    bool movesWorldX;
};

class EnemyDeath : public EnemyTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(EnemyDeath, BlinksForTwoSecondsThenAsksForRemoval) {
    auto e = waiting(2);
    e->enemyLife = 0;
    e->enemyState = GetParam().state;
    // Builds the moment at which a fall has just ended, without playing the fall.
    e->isFallDown = true;
    e->isEnemyBusy = true;
    const float worldX = e->enemyWorldX;
    // Moved away by 55, so that taking over the carrier's x and keeping the old one give different
    // results.
    e->fallMoveNode->setPositionX(worldX + 55);
    e->EnemyAttackEnd();
    EXPECT_EQ(e->enemyWorldX, GetParam().movesWorldX ? worldX + 55 : worldX);
    // Left raised for good. This is the flag that makes EnemyBehit() refuse, as checked at the
    // end.
    EXPECT_TRUE(e->isBeHit);
    EXPECT_FALSE(e->isFallDown);
    EXPECT_TRUE(e->isEnemyBusy);
    // The whole two seconds count as one frame of that length, since only the duration matters
    // here.
    const int steps = stepsFor(1, 2.0);
    int toggles = 0;
    bool was = e->enemySprite->visible();
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        ASSERT_FALSE(e->isRemove) << "step " << step;
        // Counts changes of visibility, so one blink gives two. The later check asks for at least
        // 20 within the two seconds.
        if (e->enemySprite->visible() != was) ++toggles;
        was = e->enemySprite->visible();
    }
    engine.stepFrame();
    EXPECT_TRUE(e->isRemove);
    EXPECT_GE(toggles, 20);
    // A dead enemy takes no more hurt reactions.
    audio().clearCalls();
    // The flags are not touched in between: the call is refused because dying left isBeHit set.
    e->EnemyBehit();
    EXPECT_TRUE(soundsPlayed().empty());
}

INSTANTIATE_TEST_SUITE_P(States, EnemyDeath,
                         ::testing::Values(DeathCase{16, true}, DeathCase{17, false}, DeathCase{0, false}));

// --- knock-back arc

struct ArcCase {
    // seconds is the time of flight, 0.6 of the falling animation: 20 x 0.03 x 0.6 = 0.36 for type
    // 1 and 20 x 0.02 x 0.6 = 0.24 for a boss.
    int type;
    bool flipped;
    double seconds;
};

std::ostream& operator<<(std::ostream& os, const ArcCase& c) {
    return os << "type " << c.type << (c.flipped ? " facing left" : " facing right");
}

class EnemyKnockBack : public EnemyTest, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(EnemyKnockBack, CarrierFliesATenthOfTheScreenAwayFromTheFacing) {
    const ArcCase& c = GetParam();
    auto e = waiting(c.type);
    e->isFlipX = c.flipped;
    // Changes the world position without moving the body, to show that the flight starts from the
    // former.
    e->enemyWorldX = 500;
    e->enemyWorldY = 150;
    e->EnemyFalldown(true);
    EXPECT_EQ(e->fallMoveNode->position(), (eng::Vec2{500, 150}));
    // The enemy flies backwards: one that faces left is thrown to the right, and one that faces
    // right to the left.
    const float x1 = c.flipped ? 500 + 0.1f * W : 500 - 0.1f * W;
    const int steps = stepsFor(1, c.seconds);
    float peak = 150;
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        peak = std::max(peak, e->fallMoveNode->positionY());
        // The end point may be reached only on the last step, which fixes the length of the
        // flight.
        ASSERT_NE(e->fallMoveNode->positionX(), x1) << "step " << step;
    }
    engine.stepFrame();
    EXPECT_FLOAT_EQ(e->fallMoveNode->positionX(), x1);
    EXPECT_FLOAT_EQ(e->fallMoveNode->positionY(), 150);
    // With these control points the top lies two thirds along the curve, at 150 + 4/9 x 0.5 x H,
    // so about 0.22 of the screen height above the ground.
    const float expectedPeak = bezierPeakY(150, 150, 150 + 0.5f * H, 150);
    EXPECT_LE(peak, expectedPeak + 0.5f);
    // Steps rarely fall exactly on the top of the curve, so the highest one seen may lie a little
    // lower, by up to 0.02 of the screen height.
    EXPECT_GE(peak, expectedPeak - 0.02f * H);
    // The body keeps its place: the battle moves it to the carrier.
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EnemyKnockBack,
                         ::testing::Values(ArcCase{1, false, 20 * 0.03 * 0.6},
                                           ArcCase{1, true, 20 * 0.03 * 0.6},
                                           ArcCase{64, false, 20 * 0.02 * 0.6},
                                           ArcCase{64, true, 20 * 0.02 * 0.6}));

TEST_F(EnemyTest, KnockDownInPlaceDoesNotMoveTheCarrier) {
    auto e = waiting(3);
    e->EnemyFalldown(false);
    // Dropping in place starts no flight. The carrier is used only when the enemy is thrown back.
    EXPECT_EQ(e->fallMoveNode->runningActionCount(), 0);
    engine.runFrames(10);
    EXPECT_EQ(e->fallMoveNode->position(), (eng::Vec2{e->enemyWorldX, e->enemyWorldY}));
}

TEST_F(EnemyTest, TheArcFliesWithTheSoundSwitchOff) {
    DateSave::isPlayEffect = false;
    auto e = waiting(1);
    e->EnemyFalldown(true);
    // The delay is shortened to 0.6 of a frame, so 20 frames give the 0.36 seconds of flight. The
    // flight must not depend on whether the sound is played.
    engine.runFrames(stepsFor(20, 0.03 * 0.6));
    EXPECT_FLOAT_EQ(e->fallMoveNode->positionX(), e->enemyWorldX - 0.1f * W);
    EXPECT_TRUE(soundsPlayed().empty());
}

// --- whole courses

TEST_F(EnemyTest, HurtDuringAnAttackStopsItAndStaysBusyUntilTheHurtEnds) {
    auto e = waiting(1);
    e->EnemyFighterAttack1();
    // Far enough into the attack for its pictures to be showing, and well short of its 19 x 0.03 =
    // 0.57 seconds.
    engine.runFrames(4);
    e->EnemyBehit();
    // The state is 0 at once, although the enemy remains busy. State 0 alone therefore does not
    // mean that it is free to act.
    EXPECT_EQ(e->enemyState, 0);
    const int steps = stepsFor(15, 0.015);
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        // No picture of the broken-off attack may return while the hurt animation runs.
        ASSERT_EQ(shown(e->enemySprite).rfind("m105", 0), 0u) << step;
        ASSERT_TRUE(e->isEnemyBusy) << step;
        ASSERT_TRUE(e->isBeHit) << step;
    }
    engine.stepFrame();
    EXPECT_FALSE(e->isEnemyBusy);
    EXPECT_FALSE(e->isBeHit);
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m10101.png");
    // The interrupted attack never calls back.
    engine.runFrames(stepsFor(19, 0.03));
    // The time of a full attack has passed by now, so a surviving end callback would have come in
    // this stretch.
    EXPECT_EQ(e->enemyState, 0);
    EXPECT_EQ(e->enemySprite->runningActionCount(), 1);
}

TEST_F(EnemyTest, KnockDownDuringHurtStillWorks) {
    auto e = waiting(2);
    e->EnemyBehit();
    audio().clearCalls();
    // A second blow during the hurt animation is refused, which the empty sound log shows.
    e->EnemyBehit();
    EXPECT_TRUE(soundsPlayed().empty());
    // A fall does not ask for isBeHit, so an enemy can be knocked down out of its hurt reaction.
    e->EnemyFalldown(false);
    EXPECT_EQ(e->enemyState, 17);
    EXPECT_TRUE(e->isFallDown);
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite), "m20401.png");
}

TEST_F(EnemyTest, KnockDownGetUpAndWaitInTurn) {
    auto e = waiting(61);
    e->EnemyFalldown(false);
    // Exactly the length of the fall, 20 x 0.02 seconds. Getting up has then begun: the fall flag
    // is down but the enemy is still busy.
    engine.runFrames(stepsFor(20, 0.02));
    EXPECT_EQ(e->enemyState, 17);
    EXPECT_TRUE(e->isEnemyBusy);
    EXPECT_FALSE(e->isFallDown);
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite).rfind("b111", 0), 0u);
    // One step less, because the step above has already used up part of getting up.
    engine.runFrames(stepsFor(11, 0.02) - 1);
    EXPECT_EQ(e->enemyState, 0);
    EXPECT_FALSE(e->isEnemyBusy);
    engine.stepFrame();
    EXPECT_EQ(shown(e->enemySprite).rfind("b101", 0), 0u);
    expectNothingMissing();
}

TEST_F(EnemyTest, DyingWhileFallingFinishesTheFallThenBlinks) {
    auto e = waiting(9);
    e->EnemyFalldown(true);
    engine.runFrames(5);
    // Life runs out in the air. The fall still plays to its end, and only then is the life looked
    // at to choose between getting up and dying.
    e->enemyLife = 0;
    engine.runFrames(stepsFor(20, 0.03) - 5);
    EXPECT_TRUE(e->isBeHit);
    EXPECT_FALSE(e->isFallDown);
    // The enemy died after flying back, so its world x is where the carrier came down.
    EXPECT_FLOAT_EQ(e->enemyWorldX, e->fallMoveNode->positionX());
    EXPECT_EQ(shown(e->enemySprite), frameOf("m904", 20)); // stays lying
    EXPECT_FALSE(e->isRemove);
    // The blinking starts when the fall ends, so the two seconds are counted from here.
    engine.runFrames(stepsFor(1, 2.0));
    EXPECT_TRUE(e->isRemove);
}

TEST_F(EnemyTest, ARemovedEnemyNeverCallsBack) {
    auto e = waiting(1);
    e->EnemyFighterAttack1();
    // The enemy leaves the scene but e keeps it alive, so its fields can still be read afterwards.
    e->removeFromParent();
    engine.runFrames(stepsFor(19, 0.03) + 2);
    // Still attacking and busy: the end of the attack never came, because the actions of a removed
    // enemy no longer run.
    EXPECT_EQ(e->enemyState, 1);
    EXPECT_TRUE(e->isEnemyBusy);
}

// --- effect pictures

struct EffectCase {
    // One effect picture: where it stands relative to the body, how long it plays and how large it
    // is. With shown false the remaining values are not used.
    const char* name;
    int type;
    int which;   // 1 attack 1, 5 special 1, 6 special 2
    float scale; // passed to special 1
    bool shown;
    const char* firstFrame;
    float offX, offY, offXOfW, offYOfH;
    int frames;
    double delay;
    int repeats;
    float expectedScale;
};

// The rows without a picture are those whose record in kTypes has a last index of 0. The scale of
// 2.5 in one row reaches special 1 as an argument.
const EffectCase kEffects[] = {
    {"ordinary none", 1, 1, 1, false, "", 0, 0, 0, 0, 0, 0, 0, 1},
    {"type 3 one frame", 3, 1, 1, true, "meffect3_0201.png", 0, 0, 0.12f, -0.08f, 1, 0.05, 1, 1},
    {"boss attack 1", 61, 1, 1, true, "beffect1_0301.png", 150, 0, 0, 0, 12, 0.03, 1, 1},
    {"boss attack 1 none", 68, 1, 1, false, "", 0, 0, 0, 0, 0, 0, 0, 1},
    {"special 1 scaled", 63, 5, 2.5f, true, "beffect3_0401.png", 300, -60, 0, 0, 18, 0.03, 1, 2.5f},
    {"special 1 none", 65, 5, 1, false, "", 0, 0, 0, 0, 0, 0, 0, 1},
    {"special 1 none 69", 69, 5, 1, false, "", 0, 0, 0, 0, 0, 0, 0, 1},
    {"special 2", 61, 6, 1, true, "beffect1_0201.png", 0, 0, 0.08f, -0.05f, 7, 0.05, 1, 1},
    {"special 2 long", 68, 6, 1, true, "beffect8_0201.png", 160, -80, 0, 0, 64, 0.03, 1, 1},
    {"special 2 none", 66, 6, 1, false, "", 0, 0, 0, 0, 0, 0, 0, 1},
};

// Joins a case with a facing, as each effect has to be tried in both.
struct EffectParam {
    EffectCase effect;
    bool flipped;
};

std::ostream& operator<<(std::ostream& os, const EffectParam& p) {
    return os << p.effect.name << (p.flipped ? " facing left" : " facing right");
}

// Combines every case with both facings, which makes 10 x 2 = 20 parameters.
std::vector<EffectParam> effectParams() {
    std::vector<EffectParam> all;
    for (const EffectCase& c : kEffects)
        for (bool flipped : {false, true})
            all.push_back({c, flipped});
    return all;
}

class EnemyEffect : public EnemyTest, public ::testing::WithParamInterface<EffectParam> {};

TEST_P(EnemyEffect, PlacesPlaysAndRemovesThePicture) {
    const EffectCase& c = GetParam().effect;
    auto e = waiting(c.type);
    e->isFlipX = GetParam().flipped;
    // Away from the spawn point, so that an effect placed at the world position and not at the
    // body would be noticed.
    e->enemySprite->setPosition(420, 210);
    const std::size_t children = e->childCount();
    if (c.which == 1) e->addAttack1Effect();
    if (c.which == 5) e->addspecialEnemyAttack1Effect(c.scale);
    if (c.which == 6) e->addspecialEnemyAttack2Effect();
    if (!c.shown) {
        // Without a picture the call does nothing at all: no child, no sound, and the busy flag
        // stays down.
        EXPECT_EQ(e->childCount(), children);
        EXPECT_FALSE(e->isEnemyBusy);
        EXPECT_TRUE(soundsPlayed().empty());
        return;
    }
    // The effect raises the flag itself, as no attack was started here.
    EXPECT_TRUE(e->isEnemyBusy);
    const auto added = effects(*e);
    ASSERT_EQ(added.size(), 1u);
    eng::Sprite* effect = added[0];
    // Facing left mirrors only the x offset. Type 3 then stands at 420 - 0.12 x W, while its y is
    // 210 - 0.08 x H for both facings.
    const float dx = c.offX + c.offXOfW * W, dy = c.offY + c.offYOfH * H;
    EXPECT_FLOAT_EQ(effect->positionX(), GetParam().flipped ? 420 - dx : 420 + dx);
    EXPECT_FLOAT_EQ(effect->positionY(), 210 + dy);
    EXPECT_EQ(effect->flipX(), GetParam().flipped);
    EXPECT_FLOAT_EQ(effect->scaleX(), c.expectedScale);
    const int steps = stepsFor(c.frames, c.delay, c.repeats);
    for (int step = 1; step < steps; ++step) {
        engine.stepFrame();
        if (step == 1) {
            EXPECT_EQ(shown(effect), c.firstFrame);
        }
        // The picture has to stay until its last frame has had its full time.
        ASSERT_EQ(effects(*e).size(), 1u) << "step " << step << " of " << steps;
    }
    engine.stepFrame();
    // The effect takes itself off the enemy on the very step in which its time is up, so effects
    // do not pile up.
    EXPECT_TRUE(effects(*e).empty());
    EXPECT_TRUE(soundsPlayed().empty());
    expectNothingMissing();
}

INSTANTIATE_TEST_SUITE_P(Effects, EnemyEffect, ::testing::ValuesIn(effectParams()));

// The x depends on the facing alone, in contrast to the other effects, which are placed from the
// body.
struct FixedSpotCase {
    bool flipped;
    float x;
};

class EnemyType62Burst : public EnemyTest, public ::testing::WithParamInterface<FixedSpotCase> {};

TEST_P(EnemyType62Burst, FillsAFixedSpotThreeTimesWithItsSound) {
    auto e = waiting(62);
    e->isFlipX = GetParam().flipped;
    // Far from both expected spots, so the position cannot have come from the body.
    e->enemySprite->setPosition(700, 100);
    e->addspecialEnemyAttack1Effect(1.5f);
    const auto added = effects(*e);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->position(), (eng::Vec2{GetParam().x, 300}));
    EXPECT_FLOAT_EQ(added[0]->scaleX(), 1.5f);
    EXPECT_EQ(added[0]->flipX(), GetParam().flipped);
    // This effect plays a sound of its own, while the other effect pictures are checked to be
    // silent.
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"sound/tufu_2.mp3"});
    // Nine frames of 0.07, three times over: 1.89 seconds. The picture must still be there one
    // step before that.
    const int steps = stepsFor(9, 0.07, 3);
    engine.runFrames(steps - 1);
    EXPECT_EQ(effects(*e).size(), 1u);
    engine.stepFrame();
    EXPECT_TRUE(effects(*e).empty());
}

INSTANTIATE_TEST_SUITE_P(Facings, EnemyType62Burst,
                         ::testing::Values(FixedSpotCase{true, 200}, FixedSpotCase{false, 300}));

TEST_F(EnemyTest, EffectEndRemovesTheGivenNode) {
    auto e = waiting(1);
    // Held by the test as well, so the node survives its removal and its parent can be asked for.
    auto extra = eng::Sprite::create(kEmpty);
    e->addChild(extra);
    e->effectEnd(extra.get());
    EXPECT_EQ(extra->parent(), nullptr);
}

// --- resources

class EnemyResources : public EnemyTest, public ::testing::WithParamInterface<int> {};

TEST_P(EnemyResources, EveryActionFindsItsSheetsFramesAndSounds) {
    const int type = GetParam();
    auto e = waiting(type);
    // Clears the flags that make actions refuse. A refused action would load nothing, and a sheet
    // that cannot be found would go unnoticed.
    auto fresh = [&] {
        e->isEnemyBusy = false;
        e->isBeHit = false;
        e->isFallDown = false;
    };
    const std::vector<std::function<void()>> steps = {
        [&] { e->EnemyRun(1); },
        [&] { e->EnemyRun(0); },
        [&] { e->EnemyToWait(); },
        [&] {
            // The attack and its effect run together, so the sheets of both are asked for, and
            // likewise for the specials.
            e->EnemyFighterAttack1();
            e->addAttack1Effect();
        },
        [&] {
            e->EnemyFighterspecialEnemyAttack1();
            e->addspecialEnemyAttack1Effect(1);
        },
        [&] {
            e->EnemyFighterspecialEnemyAttack2();
            e->addspecialEnemyAttack2Effect();
        },
        [&] { e->EnemyBehit(); },
        [&] { e->EnemyFalldown(true); },
        [&] { e->EnemyFalldown(false); },
        [&] {
            // With the fall flag raised EnemyAttackEnd() leads to getting up, which brings in the
            // last of the body's sheets.
            e->isFallDown = true;
            e->EnemyAttackEnd();
        },
    };
    for (const auto& step : steps) {
        fresh();
        step();
        // Long enough for the first pictures to be put up before the next action takes over.
        engine.runFrames(3);
    }
    // Lets what the last actions started run on, so that anything asked for late is included in
    // the single check below.
    engine.runFrames(200);
    expectNothingMissing();
}

INSTANTIATE_TEST_SUITE_P(Types, EnemyResources, ::testing::ValuesIn(kAllTypes));

} // namespace
