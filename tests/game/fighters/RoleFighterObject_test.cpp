/*
 * Drives the hero, RoleFighterObject, through its set-up, state machine, sounds, charging and
 * attached effects. Tables list what an action should do from a given start; the tests build a
 * hero with makeHero, call the action by member pointer, check the immediate state, then step the
 * engine until the timeline or an effect ends and check again. Most of the state sits in
 * isMoveState and four flags, and the hero returns to waiting when the handler registered for the
 * timeline's last frame runs. Effects are found by looking at the children of the skeleton's
 * effect bone, and sounds by reading the recorded audio calls.
 */
#include "fighters/RoleFighterObject.h"

#include "game_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <engine/audio.h>
#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/log.h>
#include <engine/skeleton_node.h>
#include <engine/spine.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "profile/DateSave.h"

namespace {

using Hero = RoleFighterObject;
using HeroAction = void (RoleFighterObject::*)();

// Shared by the charge aura and by the effects of attackSkill_7, attackPunchSkill and
// attackGroundSkill. The aura is built at set-up, so counting nodes with this file starts at 1,
// not 0.
constexpr const char* kTxJson = "effectNew/alpha_01_tx/tx.json";
constexpr const char* kRunFogJson = "effectNew/runFog/runFog.json";
constexpr const char* kHitCutJson = "effectNew/common/hitCut.json";

const char* const kBones[] = {"swk01", "swk02", "swk03", "swk04", "swk05", "swk06",
                              "swk07", "swk08", "swk09", "swk10", "swk11", "swk12"};

// The same 18 names that appear as expected animations in the state table, so a name missing from
// the skeleton already shows up in the set-up test.
const char* const kTimelineAnimations[] = {
    "wait",       "quicklyrun", "attack1",    "attack2",    "attack3",          "attack5",
    "attackleg1", "attackleg2", "roleskill1", "roleskill2", "roledefence1",     "rolebehited2",
    "roledown",   "legattack1", "armattack1", "roteattack", "rolequickattack1", "rolequickattack2",
};

std::string frameOf(const std::string& prefix, int i) {
    return prefix + (i <= 9 ? "0" : "") + std::to_string(i) + ".png";
}

// Codes from which AttackEnd brings the hero back to waiting. Code 0 (waiting or lying down), 12
// (guarding) and 19 (running) are absent: in those AttackEnd leaves the state as it is.
bool endedByAttackEnd(int code) {
    for (int c : {5, 6, 7, 8, 9, 11, 21, 22, 23, 25, 26, 27})
        if (c == code) return true;
    return false;
}

class RoleFighterObjectTest : public GameFixture {
protected:
    void SetUp() override {
        // The search path comes first because the Hero constructor already loads the skeleton
        // file.
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }

    std::shared_ptr<Hero> makeHero(int index) {
        auto hero = std::make_shared<Hero>();
        EXPECT_TRUE(hero->init());
        // The fractions are there to show truncation: the hero must store 480 and 200, where
        // rounding would give 481 and 201.
        hero->InitRoleFighter(480.7f, 200.9f, index, true);
        scene->addChild(hero, 2);
        return hero;
    }

    static const eng::TimelineAnimationData* animationData(const Hero& hero, const std::string& name) {
        for (const auto& a : hero.roleFighterSkeletonNode->data().animations)
            if (a.name == name) return &a;
        // Null for an unknown name; callers assert on it or treat it as nothing to run. A found
        // pointer refers into the skeleton's own data, so it must not be used after that data has
        // gone.
        return nullptr;
    }

    // Steps needed from the current frame to the last frame of what the timeline plays now
    // (one loop of a looping animation): the registered handler runs in the last of them.
    static int stepsToLastFrame(const Hero& hero) {
        const eng::Timeline& t = *hero.actionTimeline;
        const eng::TimelineAnimationData* a = animationData(hero, t.currentAnimation());
        // An unknown animation or a frozen timeline gives 0, which also keeps the division below
        // from a zero divisor. runToLastFrame turns that 0 into a test failure.
        if (!a || t.timeSpeed() <= 0) return 0;
        // Animation frames per engine step: 60 a second, times the speed, times 0.025 s. The usual
        // speed 0.5 gives 0.75, the run's 1.6 gives 2.4 and the fall's 0.1 gives 0.15.
        const double perStep = 60.0 * t.timeSpeed() * 0.025;
        // Rounds up, since the last frame is reached during a step and not exactly at its end. The
        // small subtraction stops a result such as 40.0000001 from becoming 41.
        return static_cast<int>(std::ceil((a->end - t.currentFrame()) / perStep - 1e-6));
    }

    void runToLastFrame(const Hero& hero) {
        const int steps = stepsToLastFrame(hero);
        // A failed ASSERT returns from this helper only, so the calling test goes on and its later
        // checks can fail as well.
        ASSERT_GT(steps, 0) << hero.actionTimeline->currentAnimation();
        engine.runFrames(steps);
    }

    static std::vector<eng::Node*> boneChildren(const Hero& hero) {
        // A copied list, so that callers may step the engine while effects come and go. The
        // pointers own nothing: one taken before a step may be stale after it.
        std::vector<eng::Node*> out;
        for (const auto& c : hero.roleEffectBone->children())
            out.push_back(c.get());
        return out;
    }

    static int countEffects(const Hero& hero, const std::string& json) {
        int n = 0;
        for (eng::Node* c : boneChildren(hero))
            if (c->lookName() == json) ++n;
        return n;
    }

    // Children of the effect bone that were not there before.
    static std::vector<eng::Node*> added(const Hero& hero, const std::vector<eng::Node*>& before) {
        // Compares by address, so call it before stepping the engine: a node freed in between
        // could hand its address to a new one, which would then pass for an old child.
        std::vector<eng::Node*> out;
        for (eng::Node* c : boneChildren(hero))
            if (std::find(before.begin(), before.end(), c) == before.end()) out.push_back(c);
        return out;
    }

    int logCount(const std::string& needle) {
        int n = 0;
        // Counts lines that contain the text anywhere. A needle that ends in a number also matches
        // longer numbers: "isMoveState  = 1" would count a line with 12.
        for (const std::string& line : engine.log().lines())
            if (line.find(needle) != std::string::npos) ++n;
        return n;
    }

    // Calls keep the order in which they were made, and the sound tests compare that order. Pass
    // "stopEffect" to see which sounds were cut off.
    std::vector<eng::AudioCall> effectCalls(const std::string& op = "playEffect") {
        std::vector<eng::AudioCall> out;
        for (const eng::AudioCall& c : audio().calls())
            if (c.op == op) out.push_back(c);
        return out;
    }

    void expectNoMissing() {
        EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
        // An animation name the skeleton lacks is reported in the log and not in the list of
        // missing files, so both places are checked.
        EXPECT_EQ(logCount("unknown animation"), 0);
    }

    std::shared_ptr<eng::Scene> scene;
};

// --- construction and set-up

TEST_F(RoleFighterObjectTest, ConstructionValues) {
    // Neither init nor InitRoleFighter is called here, so these are the values a hero has before
    // set-up.
    auto hero = std::make_shared<Hero>();
    EXPECT_EQ(hero->chongNengSoundId, 0);
    EXPECT_EQ(hero->roleTypeIndex, 1);
    EXPECT_EQ(hero->roleInitX, 0);
    EXPECT_EQ(hero->roleInitY, 0);
    EXPECT_EQ(hero->norAtkLianXu, 0);
    EXPECT_EQ(hero->norAtkStep, 0);
    EXPECT_FALSE(hero->isSkillLock || hero->isAttacking || hero->isRoleMove || hero->isChongNeng ||
                 hero->isBeHited || hero->isSkill3Shot1 || hero->isSkill3Shot2);
    EXPECT_EQ(hero->roleEffectBone, nullptr);
    EXPECT_EQ(hero->actionTimeline, nullptr);
    EXPECT_TRUE(hero->roleSpecialEffectSprite.gone() && hero->roleDefenceEffect.gone() &&
                hero->roleChongNengEffect.gone() && hero->roleSkillEffect.gone());
    EXPECT_EQ(hero->isMoveState, 0);
    // The constructor's skeleton is loaded but hangs nowhere.
    ASSERT_NE(hero->roleFighterSkeletonNode, nullptr);
    EXPECT_EQ(hero->roleFighterSkeletonNode->file(), "ytlds.csb");
    EXPECT_EQ(hero->roleFighterSkeletonNode->parent(), nullptr);
    EXPECT_NE(hero->roleFighterSkeletonNode->boneByName("tx"), nullptr);
    EXPECT_EQ(hero->childCount(), 0u);
}

struct HeroLook {
    int index;
    const char* folder; // empty: hero 1's top-level pictures
    // Expected place and picture prefix of the super effect on the effect bone. Hero 2 differs
    // from the others in both.
    eng::Vec2 superAt;
    const char* superPrefix;
};

// googletest finds PrintTo by the argument's type and uses it to describe the parameter in failure
// messages.
void PrintTo(const HeroLook& p, std::ostream* os) {
    *os << "hero " << p.index;
}

class RoleFighterSetUp : public RoleFighterObjectTest, public ::testing::WithParamInterface<HeroLook> {};

TEST_P(RoleFighterSetUp, SkeletonTimelineAndState) {
    const HeroLook& p = GetParam();
    auto hero = makeHero(p.index);
    EXPECT_EQ(hero->roleTypeIndex, p.index);
    EXPECT_EQ(hero->roleInitX, 480);
    EXPECT_EQ(hero->roleInitY, 200);

    eng::SkeletonNode* skeleton = hero->roleFighterSkeletonNode;
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->parent(), hero.get());
    EXPECT_EQ(skeleton->localZ(), 6);
    EXPECT_EQ(skeleton->anchor(), (eng::Vec2{0.0f, 0.5f}));
    EXPECT_EQ(skeleton->position(), (eng::Vec2{480.0f, 200.0f}));
    EXPECT_EQ(hero->childCount(), 1u);
    ASSERT_NE(hero->roleEffectBone, nullptr);
    EXPECT_EQ(hero->roleEffectBone, skeleton->boneByName("tx"));

    ASSERT_NE(hero->actionTimeline, nullptr);
    // The timeline is an action run by the skeleton under tag 100, not by the hero node, which
    // matters when the hero goes away before its skeleton.
    EXPECT_EQ(skeleton->actionByTag(100), hero->actionTimeline);
    EXPECT_EQ(hero->isMoveState, 0);
    EXPECT_EQ(hero->actionTimeline->currentAnimation(), "wait");
    EXPECT_TRUE(hero->actionTimeline->isLooping());
    EXPECT_FLOAT_EQ(hero->actionTimeline->timeSpeed(), 0.5f);
    for (const char* name : kTimelineAnimations)
        EXPECT_TRUE(hero->actionTimeline->hasAnimation(name)) << name;

    // The timeline runs on the skeleton once the hero is on stage.
    const eng::TimelineAnimationData* wait = animationData(*hero, "wait");
    ASSERT_NE(wait, nullptr);
    engine.runFrames(4);
    EXPECT_EQ(hero->actionTimeline->currentFrame(), wait->start + 3); // 4 x 0.75 frames
    expectNoMissing();
}

TEST_P(RoleFighterSetUp, SkinsPerBone) {
    const HeroLook& p = GetParam();
    auto hero = makeHero(p.index);
    const std::string folder = p.folder;
    for (const char* boneName : kBones) {
        SCOPED_TRACE(boneName);
        eng::Bone* bone = hero->roleFighterSkeletonNode->boneByName(boneName);
        ASSERT_NE(bone, nullptr);
        // The skin named by the skeleton file, empty if the file gives this bone none. It decides
        // how many skins the bone should hold after set-up.
        std::string fileSkin;
        for (const auto& b : hero->roleFighterSkeletonNode->data().bones)
            if (b.name == boneName) fileSkin = b.skin;
        const std::size_t fileSkins = fileSkin.empty() ? 0 : 1;
        // swk01 and swk02 follow their own rule: hero 1 keeps the file's pictures there, and
        // heroes 2 and 3 show swk01.png on both.
        const bool upper = std::string(boneName) == "swk01" || std::string(boneName) == "swk02";
        auto* shown = dynamic_cast<eng::Sprite*>(bone->displayedSkin());
        if (p.index == 1 && upper) {
            // The skeleton file's own picture, untouched.
            EXPECT_EQ(bone->skins().size(), fileSkins);
            if (fileSkins) {
                ASSERT_NE(shown, nullptr);
                EXPECT_EQ(shown->shownName(), fileSkin);
            }
            continue;
        }
        // For hero 2, swk02 gives role2/swk01.png and swk05 gives role2/swk05.png; for hero 1,
        // whose folder is empty, swk05 gives swk05.png.
        const std::string expected =
            folder + (upper && !folder.empty() ? "swk01.png" : std::string(boneName) + ".png");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->shownName(), expected);
        EXPECT_TRUE(shown->visible());
        EXPECT_GT(shown->contentSize().width, 0); // a real picture
        // Set-up adds its picture behind the file's skin and does not replace it, so the count
        // grows by one, the new skin is last and the older one stays attached but hidden.
        ASSERT_EQ(bone->skins().size(), fileSkins + 1);
        EXPECT_EQ(bone->skins().back().get(), shown);
        for (const auto& skin : bone->skins())
            if (skin.get() != shown) {
                EXPECT_FALSE(skin->visible());
            }
        // On heroes 2 and 3 the swk05 picture sits 10 to the left; on hero 1 it is not moved.
        const bool shifted = p.index != 1 && std::string(boneName) == "swk05";
        EXPECT_EQ(shown->position(), (shifted ? eng::Vec2{-10.0f, 0.0f} : eng::Vec2{0.0f, 0.0f}));
    }
    if (!folder.empty()) {
        // Since swk02 borrows swk01.png, loading the folder's swk02.png would mean that the wrong
        // picture had been asked for.
        EXPECT_FALSE(engine.textures().contains(folder + "swk02.png"));
    }
    expectNoMissing();
}

TEST_P(RoleFighterSetUp, PermanentEffectsHidden) {
    const HeroLook& p = GetParam();
    auto hero = makeHero(p.index);
    eng::Bone* bone = hero->roleEffectBone;
    ASSERT_NE(bone, nullptr);
    // Skins are children of the bone too, hence their number plus three: the super effect, the
    // shield and the charge aura. Later tests use the same sum to see that a temporary effect has
    // gone.
    EXPECT_EQ(bone->childCount(), bone->skins().size() + 3);

    eng::Sprite* special = hero->roleSpecialEffectSprite.get();
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->parent(), bone);
    EXPECT_EQ(special->position(), p.superAt);
    EXPECT_EQ(special->anchor(), (eng::Vec2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(special->scale(), 1.5f);
    EXPECT_FALSE(special->visible());

    struct Skeletal {
        eng::SkeletonAnimation* node;
        const char* json;
        eng::Vec2 at;
        const char* animation;
        float timeScale;
    };
    // Both loop from the start while hidden, so guarding or charging has just to make them
    // visible.
    const Skeletal skeletal[] = {
        {hero->roleDefenceEffect.get(), "effectNew/dun_sc/dun.json", {0, 0}, "idle", 2.0f},
        {hero->roleChongNengEffect.get(), kTxJson, {0, -100}, "spell6", 1.0f},
    };
    for (const Skeletal& s : skeletal) {
        SCOPED_TRACE(s.json);
        ASSERT_NE(s.node, nullptr);
        EXPECT_EQ(s.node->parent(), bone);
        EXPECT_EQ(s.node->lookName(), s.json);
        EXPECT_FALSE(s.node->isEmpty());
        EXPECT_EQ(s.node->position(), s.at);
        EXPECT_EQ(s.node->localZ(), 666);
        EXPECT_EQ(s.node->currentAnimation(), s.animation);
        EXPECT_TRUE(s.node->isLooping());
        EXPECT_FLOAT_EQ(s.node->timeScale(), s.timeScale);
        EXPECT_FALSE(s.node->visible());
    }

    // The super effect cycles through its 18 frames while hidden, so charging only shows it.
    std::set<std::string> seen;
    // Forty steps make one second. Names are read after a step, so the picture shown before the
    // first one is not collected. The set proves that the 18 frames appear and nothing else does,
    // but says nothing of their order.
    for (int i = 0; i < 40; ++i) {
        engine.stepFrame();
        seen.insert(special->shownName());
    }
    std::set<std::string> expected;
    for (int i = 1; i <= 18; ++i)
        expected.insert(frameOf(p.superPrefix, i));
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(special->visible());
    expectNoMissing();
}

INSTANTIATE_TEST_SUITE_P(Heroes, RoleFighterSetUp,
                         ::testing::Values(HeroLook{1, "", {0, 60}, "hero2_sd1a_00"},
                                           HeroLook{2, "role2/", {0, 0}, "hero1_supereff_00"},
                                           HeroLook{3, "role3/", {0, 60}, "hero2_sd1a_00"}),
                         [](const auto& tc) { return "Hero" + std::to_string(tc.param.index); });

TEST_F(RoleFighterObjectTest, ReskinWithoutBuildKeepsTheHero) {
    auto hero = makeHero(1);
    eng::SkeletonNode* skeleton = hero->roleFighterSkeletonNode;
    const std::size_t effects = hero->roleEffectBone->childCount();
    // With the last argument false only the skins change: type index, position, skeleton and
    // effects stay. The hero then looks like hero 3 while roleTypeIndex still says 1.
    hero->InitRoleFighter(10, 20, 3, false);
    EXPECT_EQ(hero->roleFighterSkeletonNode, skeleton);
    EXPECT_EQ(hero->roleTypeIndex, 1);
    EXPECT_EQ(hero->roleInitX, 480);
    EXPECT_EQ(hero->roleEffectBone->childCount(), effects);
    EXPECT_EQ(hero->childCount(), 1u);
    auto* upper = dynamic_cast<eng::Sprite*>(skeleton->boneByName("swk02")->displayedSkin());
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->shownName(), "role3/swk01.png");
    EXPECT_EQ(skeleton->boneByName("swk05")->displayedSkin()->position(), (eng::Vec2{-10.0f, 0.0f}));
}

// --- the state machine

enum class Start { Waiting, Running, Attacking, Guarding, Hurt, GuardHit, Down };
// Which handler is expected to be registered for the timeline's last frame. AttackEnd logs the
// code whenever it runs; AddRunFog adds a puff in code 19 and does nothing in the others tested.
enum class Handler { None, AttackEnd, AddRunFog };

// One bit per flag, so a single comparison covers all four and catches one that is set by mistake.
// Hurt during an attack is 1 + 4 + 8 = 13.
constexpr int kAtk = 1, kMove = 2, kLock = 4, kHit = 8;

// The fields up to speed describe the hero right after the action; handler and code together
// decide what the test expects once the last frame has been reached.
struct Expect {
    int code;
    int flags; // kAtk | kMove | kLock | kHit
    int step;  // norAtkStep; a normal attack also opens the 100-frame chain window
    const char* animation;
    bool loop;
    float speed;
    Handler handler; // registered for the timeline's last frame
};

struct StateCase {
    // The hero is first brought into this state by enter(), then the action is called once.
    Start start;
    const char* name;
    HeroAction action;
    Expect expect;
};

// Expects a freshly built, waiting hero. From another state the calls below could be refused and
// the case would begin somewhere else.
void enter(Hero& hero, Start start) {
    switch (start) {
    case Start::Waiting:
        break;
    case Start::Running:
        hero.moveRun();
        break;
    case Start::Attacking:
        hero.normalAttack_1();
        break;
    case Start::Guarding:
        hero.roleDefence();
        break;
    case Start::Hurt:
        hero.roleBeHited();
        break;
    case Start::GuardHit:
        // The order matters: guarding sets the attacking flag, and the hit keeps it. That is what
        // sets GuardHit apart from Hurt, where the flag is clear.
        hero.roleDefence();
        hero.roleBeHited();
        break;
    case Start::Down:
        hero.roleDown();
        break;
    }
}

const char* startName(Start s) {
    switch (s) {
    case Start::Waiting:
        return "Waiting";
    case Start::Running:
        return "Running";
    case Start::Attacking:
        return "Attacking";
    case Start::Guarding:
        return "Guarding";
    case Start::Hurt:
        return "Hurt";
    case Start::GuardHit:
        return "GuardHit";
    case Start::Down:
        return "Down";
    }
    // Reached only for a value outside the enum; it also gives the function a return on each path.
    return "";
}

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << startName(c.start) << " " << c.name;
}

// The two isSkill3Shot flags are not part of the mask; the state test checks them separately.
int flagsOf(const Hero& h) {
    return (h.isAttacking ? kAtk : 0) | (h.isRoleMove ? kMove : 0) | (h.isSkillLock ? kLock : 0) |
           (h.isBeHited ? kHit : 0);
}

// Gives two initialisers at once: ACT(moveRun) becomes the text "moveRun" and the pointer
// &Hero::moveRun, so the test's name cannot drift from the method it calls.
#define ACT(f) #f, &Hero::f
constexpr Handler kEnd = Handler::AttackEnd, kFog = Handler::AddRunFog, kNone = Handler::None;

// What each start leaves, for rows where the action is refused.
constexpr Expect kRunning{19, kMove, 0, "quicklyrun", true, 1.6f, kFog};
constexpr Expect kAttacking{5, kAtk, 1, "attack1", false, 0.5f, kEnd};
// No handler, because from waiting none has been registered before and guarding registers none.
// Guarding out of a run inherits the run's handler, which is why that row is written out with
// kFog.
constexpr Expect kGuarding{12, kAtk, 0, "roledefence1", false, 0.5f, kNone};
constexpr Expect kHurt{11, kLock | kHit, 0, "rolebehited2", false, 0.5f, kEnd};
constexpr Expect kGuardHit{11, kAtk | kLock | kHit, 0, "rolebehited2", false, 0.5f, kEnd};
// Lying down shares code 0 with waiting and differs by the hit flag and the animation. AttackEnd
// is registered but leaves code 0 alone, so the hero stays down.
constexpr Expect kDown{0, kHit, 0, "roledown", false, 0.1f, kEnd};
constexpr Expect kWaiting{0, 0, 0, "wait", true, 0.5f, kNone};

// A row that repeats its start's constant means the action is refused and changes nothing. Rows
// with their own braces spell out what is taken over from the start, such as step 1 when a hit
// interrupts the first attack.
const StateCase kStateCases[] = {
    // From waiting: every action starts.
    {Start::Waiting, ACT(moveRun), kRunning},
    {Start::Waiting, ACT(toWait), kWaiting},
    {Start::Waiting, ACT(DefenceEnd), kWaiting},
    {Start::Waiting, ACT(normalAttack_1), kAttacking},
    {Start::Waiting, ACT(normalAttack_2), {6, kAtk, 2, "attack2", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(normalAttack_3), {6, kAtk, 3, "attack3", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(normalAttack_4), {5, kAtk, 4, "attackleg1", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(normalAttack_5), {7, kAtk, 5, "attackleg2", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(attackSkill_1), {8, kAtk, 0, "roleskill1", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(attackSkill_2), {9, kAtk, 0, "roleskill2", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(attackSkill_4), {21, kAtk | kLock, 0, "legattack1", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(attackSkill_5), {22, kAtk | kLock, 0, "armattack1", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(attackSkill_6), {23, kAtk | kLock, 0, "roteattack", false, 1.0f, kEnd}},
    {Start::Waiting, ACT(attackSkill_7), {25, kAtk, 0, "attack5", false, 1.5f, kEnd}},
    {Start::Waiting, ACT(attackPunchSkill), {26, kAtk, 0, "rolequickattack1", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(attackGroundSkill), {27, kAtk, 0, "rolequickattack2", false, 0.5f, kEnd}},
    {Start::Waiting, ACT(roleDefence), kGuarding},
    {Start::Waiting, ACT(roleBeHited), kHurt},
    {Start::Waiting, ACT(roleDown), kDown},
    // While running: the kicks keep the run's speed; guarding keeps the run's handler.
    {Start::Running, ACT(moveRun), kRunning},
    {Start::Running, ACT(toWait), {0, 0, 0, "wait", true, 0.5f, kFog}},
    {Start::Running, ACT(normalAttack_1), kAttacking},
    {Start::Running, ACT(normalAttack_4), {5, kAtk, 4, "attackleg1", false, 1.6f, kEnd}},
    {Start::Running, ACT(normalAttack_5), {7, kAtk, 5, "attackleg2", false, 1.6f, kEnd}},
    {Start::Running, ACT(attackSkill_7), {25, kAtk, 0, "attack5", false, 1.5f, kEnd}},
    {Start::Running, ACT(roleDefence), {12, kAtk, 0, "roledefence1", false, 0.5f, kFog}},
    {Start::Running, ACT(roleBeHited), kHurt},
    {Start::Running, ACT(roleDown), kDown},
    // During an attack nothing else starts; a hit still gets through.
    {Start::Attacking, ACT(moveRun), kAttacking},
    {Start::Attacking, ACT(toWait), kAttacking},
    {Start::Attacking, ACT(DefenceEnd), kAttacking},
    {Start::Attacking, ACT(normalAttack_1), kAttacking},
    {Start::Attacking, ACT(normalAttack_2), kAttacking},
    {Start::Attacking, ACT(normalAttack_3), kAttacking},
    {Start::Attacking, ACT(normalAttack_4), kAttacking},
    {Start::Attacking, ACT(normalAttack_5), kAttacking},
    {Start::Attacking, ACT(attackSkill_1), kAttacking},
    {Start::Attacking, ACT(attackSkill_2), kAttacking},
    {Start::Attacking, ACT(attackSkill_4), kAttacking},
    {Start::Attacking, ACT(attackSkill_5), kAttacking},
    {Start::Attacking, ACT(attackSkill_6), kAttacking},
    {Start::Attacking, ACT(attackSkill_7), kAttacking},
    {Start::Attacking, ACT(attackPunchSkill), kAttacking},
    {Start::Attacking, ACT(attackGroundSkill), kAttacking},
    {Start::Attacking, ACT(roleDefence), kAttacking},
    {Start::Attacking, ACT(roleBeHited), {11, kAtk | kLock | kHit, 1, "rolebehited2", false, 0.5f, kEnd}},
    {Start::Attacking, ACT(roleDown), {0, kAtk | kHit, 1, "roledown", false, 0.1f, kEnd}},
    // Guarding.
    {Start::Guarding, ACT(moveRun), kGuarding},
    {Start::Guarding, ACT(normalAttack_1), kGuarding},
    {Start::Guarding, ACT(attackSkill_6), kGuarding},
    {Start::Guarding, ACT(toWait), kGuarding},
    {Start::Guarding, ACT(DefenceEnd), kWaiting},
    {Start::Guarding, ACT(roleBeHited), kGuardHit},
    // Hurt: no second hit, no run; an attack may start and keeps the hurt flags.
    {Start::Hurt, ACT(roleBeHited), kHurt},
    {Start::Hurt, ACT(roleDown), kHurt},
    {Start::Hurt, ACT(moveRun), kHurt},
    {Start::Hurt, ACT(normalAttack_1), {5, kAtk | kLock | kHit, 1, "attack1", false, 0.5f, kEnd}},
    {Start::GuardHit, ACT(DefenceEnd), kGuardHit},
    {Start::GuardHit, ACT(roleBeHited), kGuardHit},
    // Lying down: hits are ignored; running is allowed from code 0.
    {Start::Down, ACT(roleBeHited), kDown},
    {Start::Down, ACT(roleDown), kDown},
    {Start::Down, ACT(moveRun), {19, kMove | kHit, 0, "quicklyrun", true, 1.6f, kFog}},
    {Start::Down, ACT(normalAttack_1), {5, kAtk | kHit, 1, "attack1", false, 0.5f, kEnd}},
};

#undef ACT

class RoleFighterStates : public RoleFighterObjectTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(RoleFighterStates, ActionThenLastFrame) {
    const StateCase& c = GetParam();
    const Expect& e = c.expect;
    auto hero = makeHero(1);
    enter(*hero, c.start);
    (hero.get()->*c.action)();

    EXPECT_EQ(hero->isMoveState, e.code);
    EXPECT_EQ(flagsOf(*hero), e.flags);
    EXPECT_EQ(hero->norAtkStep, e.step);
    // Nothing in this test counts the window down, so it still holds the full 100 after an attack,
    // and 0 if none was started.
    EXPECT_EQ(hero->norAtkLianXu, e.step > 0 ? 100 : 0);
    EXPECT_EQ(hero->actionTimeline->currentAnimation(), e.animation);
    EXPECT_EQ(hero->actionTimeline->isLooping(), e.loop);
    EXPECT_FLOAT_EQ(hero->actionTimeline->timeSpeed(), e.speed);

    // Only the timeline may end the move here: the spin effect of skill 6 would race it.
    for (eng::Node* n : boneChildren(*hero))
        if (auto* s = dynamic_cast<eng::Sprite*>(n); s && s != hero->roleSpecialEffectSprite.get())
            s->stopAllActions();
    // Set by hand because none of these actions is relied on to set them; the checks below can
    // then tell whether AttackEnd cleared them.
    hero->isSkill3Shot1 = hero->isSkill3Shot2 = true;
    // Counted after the action and before the timeline runs, so that only a puff added by the
    // handler makes a difference.
    const int fogs = countEffects(*hero, kRunFogJson);
    // Drops the lines logged by the start and the action; what is counted afterwards comes from
    // the run to the last frame.
    engine.log().clear();
    runToLastFrame(*hero);

    const std::string endLine = "isMoveState  = ";
    // Both parts are needed. attackSkill_6 ends with AttackEnd in code 23 and returns to waiting;
    // roleDown also ends with AttackEnd, but in code 0, and takes the other branch.
    if (e.handler == Handler::AttackEnd && endedByAttackEnd(e.code)) {
        EXPECT_EQ(hero->isMoveState, 0);
        EXPECT_EQ(flagsOf(*hero), 0);
        EXPECT_FALSE(hero->isSkill3Shot1 || hero->isSkill3Shot2);
        EXPECT_EQ(hero->actionTimeline->currentAnimation(), "wait");
        EXPECT_TRUE(hero->actionTimeline->isLooping());
        EXPECT_FLOAT_EQ(hero->actionTimeline->timeSpeed(), 0.5f);
        EXPECT_EQ(logCount(endLine + "0"), 1);
    } else {
        // The handler, if any, has run and changed nothing.
        EXPECT_EQ(hero->isMoveState, e.code);
        EXPECT_EQ(flagsOf(*hero), e.flags);
        EXPECT_TRUE(hero->isSkill3Shot1 && hero->isSkill3Shot2);
        EXPECT_EQ(hero->actionTimeline->currentAnimation(), e.animation);
        // AttackEnd logs one line even where it changes nothing, which proves that it was called.
        // With AddRunFog or no handler no such line may appear.
        EXPECT_EQ(logCount(endLine), e.handler == Handler::AttackEnd ? 1 : 0);
        if (e.handler == Handler::AttackEnd) {
            EXPECT_EQ(logCount(endLine + std::to_string(e.code)), 1);
        }
    }
    // The run's handler can outlast the run: after toWait the code is 0, and after roleDefence it
    // is 12. It is still called then but must add no puff.
    const bool fogDue = e.handler == Handler::AddRunFog && e.code == 19;
    EXPECT_EQ(countEffects(*hero, kRunFogJson), fogs + (fogDue ? 1 : 0));
    expectNoMissing();
}

INSTANTIATE_TEST_SUITE_P(Table, RoleFighterStates, ::testing::ValuesIn(kStateCases), [](const auto& tc) {
    return std::string(startName(tc.param.start)) + "_" + tc.param.name;
});

TEST_F(RoleFighterObjectTest, NormalAttackOneLogsTheFlagBeforeItsTest) {
    auto hero = makeHero(1);
    hero->normalAttack_1();
    // Refused, since the first attack is still on, yet it logs too: the line is written before the
    // flag is tested. So the first call shows 0 and the second 1.
    hero->normalAttack_1();
    const auto lines = engine.log().lines();
    std::vector<std::string> attacking;
    for (const auto& l : lines)
        if (l.find("isAttacking  = ") != std::string::npos) attacking.push_back(l);
    ASSERT_EQ(attacking.size(), 2u);
    EXPECT_NE(attacking[0].find("isAttacking  = 0"), std::string::npos);
    EXPECT_NE(attacking[1].find("isAttacking  = 1"), std::string::npos);
}

TEST_F(RoleFighterObjectTest, AttackEndLogsTheCodeInEveryState) {
    auto hero = makeHero(1);
    hero->roleDefence();
    // Called directly while guarding: it logs code 12 but must not end the guard.
    hero->AttackEnd();
    EXPECT_EQ(hero->isMoveState, 12);
    EXPECT_TRUE(hero->isAttacking);
    EXPECT_EQ(logCount("isMoveState  = 12"), 1);
    hero->DefenceEnd();
    hero->AttackEnd();
    EXPECT_EQ(logCount("isMoveState  = 0"), 1);
}

// --- sounds

struct SoundCase {
    int hero;
    const char* name;
    HeroAction action;
    // In the order of playing. An empty list is a check as well: the action must make no sound.
    std::vector<std::pair<std::string, bool>> sounds; // file, loop
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << "hero " << c.hero << " " << c.name;
}

#define ACT(f) #f, &Hero::f
// Hero 3 has sounds of its own for the second and third attack, for being hit and for going down;
// its other rows name the files the other heroes use. A hit plays two sounds, and only the second
// is common to the three heroes.
const SoundCase kSoundCases[] = {
    {1, ACT(normalAttack_1), {{"sound/role1_attack_1.mp3", false}}},
    {3, ACT(normalAttack_1), {{"sound/role1_attack_1.mp3", false}}},
    {1, ACT(normalAttack_2), {{"sound/role1_attack_1.mp3", false}}},
    {2, ACT(normalAttack_2), {{"sound/role1_attack_1.mp3", false}}},
    {3, ACT(normalAttack_2), {{"sound/role3/combo.ogg", false}}},
    {1, ACT(normalAttack_3), {{"sound/role1_attack_2.mp3", false}}},
    {3, ACT(normalAttack_3), {{"sound/role3/combo.ogg", false}}},
    {1, ACT(normalAttack_4), {{"sound/role1_attack_2.mp3", false}}},
    {3, ACT(normalAttack_4), {{"sound/role1_attack_2.mp3", false}}},
    {3, ACT(normalAttack_5), {{"sound/role1_attack_2.mp3", false}}},
    {1, ACT(attackSkill_1), {{"sound/role1_special_1.mp3", false}}},
    {1, ACT(attackSkill_2), {}},
    {1, ACT(attackSkill_4), {}},
    {2, ACT(attackSkill_5), {}},
    {3, ACT(attackSkill_6), {{"sound/guofu_08.mp3", false}}},
    {3, ACT(attackSkill_7), {{"sound/guofu_08.mp3", false}}},
    {1, ACT(attackPunchSkill), {{"sound/guofu_08.mp3", false}}},
    {2, ACT(attackGroundSkill), {{"sound/guofu_08.mp3", false}}},
    {1, ACT(roleDefence), {}},
    {1, ACT(moveRun), {}},
    {1, ACT(roleBeHited), {{"sound/hited_1.mp3", false}, {"sound/hurt_2.mp3", false}}},
    {2, ACT(roleBeHited), {{"sound/hited_1.mp3", false}, {"sound/hurt_2.mp3", false}}},
    {3, ACT(roleBeHited), {{"sound/role3/hurt.ogg", false}, {"sound/hurt_2.mp3", false}}},
    {1, ACT(roleDown), {{"sound/hurt_guofu_2.mp3", false}}},
    {2, ACT(roleDown), {{"sound/hurt_guofu_2.mp3", false}}},
    {3, ACT(roleDown), {{"sound/hurt_wuqie_2.mp3", false}}},
    {1, ACT(roleChongNengBegin), {{"sound/role1_special_3_2.mp3", true}}},
};
#undef ACT

class RoleFighterSounds : public RoleFighterObjectTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(RoleFighterSounds, PlayedWhateverTheEffectSetting) {
    const SoundCase& c = GetParam();
    auto hero = makeHero(c.hero);
    // A static setting, so it would leak into later tests. It is put back straight after the
    // action, before any check. Switched off, it must not silence these sounds.
    const bool saved = DateSave::isPlayEffect;
    DateSave::isPlayEffect = false;
    // Forgets whatever building the hero may have played.
    audio().clearCalls();
    (hero.get()->*c.action)();
    DateSave::isPlayEffect = saved;

    std::vector<std::pair<std::string, bool>> played;
    for (const eng::AudioCall& call : effectCalls()) {
        played.emplace_back(call.file, call.loop);
        EXPECT_FLOAT_EQ(call.pitch, 1.0f);
        EXPECT_FLOAT_EQ(call.pan, 0.0f);
        EXPECT_FLOAT_EQ(call.gain, 1.0f);
    }
    EXPECT_EQ(played, c.sounds);
    expectNoMissing();
}

INSTANTIATE_TEST_SUITE_P(Table, RoleFighterSounds, ::testing::ValuesIn(kSoundCases), [](const auto& tc) {
    return "Hero" + std::to_string(tc.param.hero) + "_" + tc.param.name;
});

TEST_F(RoleFighterObjectTest, RefusedActionsAreSilent) {
    auto hero = makeHero(1);
    // Starts an attack that refuses the ten actions below; the calls are cleared so that its own
    // sound does not count.
    hero->normalAttack_1();
    audio().clearCalls();
    for (HeroAction a :
         {&Hero::normalAttack_1, &Hero::normalAttack_2, &Hero::normalAttack_3, &Hero::normalAttack_4,
          &Hero::normalAttack_5, &Hero::attackSkill_1, &Hero::attackSkill_6, &Hero::attackSkill_7,
          &Hero::attackPunchSkill, &Hero::attackGroundSkill})
        (hero.get()->*a)();
    // A hit does get through an attack and plays its sounds, hence the second clearing. From then
    // on the hero counts as hit, so another hit and a knock-down are refused and must be silent.
    hero->roleBeHited();
    audio().clearCalls();
    hero->roleBeHited();
    hero->roleDown();
    EXPECT_TRUE(audio().calls().empty());
}

// --- charging

enum class Stop { None, A, B };

struct ChargeCase {
    const char* name;
    HeroAction action;
    // None lets the charge go on. A stops the sound and hides the super effect but leaves the aura
    // visible. B hides the aura as well.
    Stop stop;
};

void PrintTo(const ChargeCase& c, std::ostream* os) {
    *os << c.name;
}

#define ACT(f) #f, &Hero::f
// The variant belongs to the action, not to the state: of the normal attacks the first uses A, the
// second and third leave the charge running and the last two use B.
const ChargeCase kChargeCases[] = {
    {ACT(moveRun), Stop::B},           {ACT(toWait), Stop::None},         {ACT(normalAttack_1), Stop::A},
    {ACT(normalAttack_2), Stop::None}, {ACT(normalAttack_3), Stop::None}, {ACT(normalAttack_4), Stop::B},
    {ACT(normalAttack_5), Stop::B},    {ACT(attackSkill_1), Stop::A},     {ACT(attackSkill_2), Stop::A},
    {ACT(attackSkill_4), Stop::B},     {ACT(attackSkill_5), Stop::B},     {ACT(attackSkill_6), Stop::B},
    {ACT(attackSkill_7), Stop::B},     {ACT(attackPunchSkill), Stop::B},  {ACT(attackGroundSkill), Stop::B},
    {ACT(roleDefence), Stop::A},       {ACT(DefenceEnd), Stop::None},     {ACT(roleBeHited), Stop::A},
    {ACT(roleDown), Stop::A},          {ACT(AttackEnd), Stop::None},
};
#undef ACT

// Pairs each of the 20 actions with a waiting and an attacking hero, 40 cases in all. The same
// variant is expected for both starts.
class RoleFighterCharging : public RoleFighterObjectTest,
                            public ::testing::WithParamInterface<std::tuple<ChargeCase, Start>> {};

TEST_P(RoleFighterCharging, StopVariant) {
    const auto& [c, start] = GetParam();
    auto hero = makeHero(1);
    enter(*hero, start);
    // Starting in an attack has already played a sound; without this the count of one below would
    // be two.
    audio().clearCalls();
    hero->roleChongNengBegin();
    ASSERT_EQ(effectCalls().size(), 1u);
    const unsigned id = effectCalls()[0].id;
    // The hero keeps the id of the looping sound, since that is what it must later hand back to
    // stop it.
    EXPECT_EQ(hero->chongNengSoundId, static_cast<int>(id));
    EXPECT_TRUE(hero->isChongNeng);
    EXPECT_TRUE(hero->roleSpecialEffectSprite.get()->visible());
    EXPECT_TRUE(hero->roleChongNengEffect.get()->visible());

    // The charge is stopped before the action's own test, so a refused action stops it too.
    (hero.get()->*c.action)();
    const auto stops = effectCalls("stopEffect");
    if (c.stop == Stop::None) {
        EXPECT_TRUE(stops.empty());
        EXPECT_TRUE(hero->isChongNeng);
        EXPECT_TRUE(hero->roleSpecialEffectSprite.get()->visible());
        EXPECT_TRUE(hero->roleChongNengEffect.get()->visible());
        // No stop call is not quite enough: this also shows that the very same sound is still
        // looping.
        EXPECT_EQ(audio().loopingEffects(), std::vector<unsigned>{id});
        return;
    }
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, id);
    EXPECT_TRUE(audio().loopingEffects().empty());
    EXPECT_FALSE(hero->isChongNeng);
    EXPECT_FALSE(hero->roleSpecialEffectSprite.get()->visible());
    // The one check that tells the two variants apart.
    EXPECT_EQ(hero->roleChongNengEffect.get()->visible(), c.stop == Stop::A);
}

INSTANTIATE_TEST_SUITE_P(Table, RoleFighterCharging,
                         ::testing::Combine(::testing::ValuesIn(kChargeCases),
                                            ::testing::Values(Start::Waiting, Start::Attacking)),
                         [](const auto& tc) {
                             return std::string(startName(std::get<1>(tc.param))) + "_" +
                                    std::get<0>(tc.param).name;
                         });

TEST_F(RoleFighterObjectTest, ChargingLeavesStateAloneAndEndsOnRelease) {
    auto hero = makeHero(1);
    hero->roleDefence();
    hero->roleChongNengBegin();
    EXPECT_EQ(hero->isMoveState, 12);
    EXPECT_EQ(hero->actionTimeline->currentAnimation(), "roledefence1");
    // Read before the charge ends, so the check does not depend on what happens to the field
    // afterwards.
    const unsigned id = static_cast<unsigned>(hero->chongNengSoundId);
    hero->roleChongNengEnd();
    EXPECT_FALSE(hero->isChongNeng);
    EXPECT_FALSE(hero->roleSpecialEffectSprite.get()->visible());
    EXPECT_FALSE(hero->roleChongNengEffect.get()->visible());
    ASSERT_EQ(effectCalls("stopEffect").size(), 1u);
    EXPECT_EQ(effectCalls("stopEffect")[0].id, id);
    EXPECT_EQ(hero->isMoveState, 12);

    // Not charging: nothing to stop.
    audio().clearCalls();
    // Guard release, run and hit, of which the last two would stop a running charge. With
    // isChongNeng false they must not send a stop for the old id.
    hero->DefenceEnd();
    hero->moveRun();
    hero->roleBeHited();
    EXPECT_TRUE(effectCalls("stopEffect").empty());
}

TEST_F(RoleFighterObjectTest, GuardShowsTheShieldUntilReleased) {
    auto hero = makeHero(2);
    hero->roleDefence();
    EXPECT_TRUE(hero->roleDefenceEffect.get()->visible());
    // Guarding registers no end handler, so reaching the last frame changes nothing; the shield
    // stays until DefenceEnd.
    runToLastFrame(*hero);
    EXPECT_EQ(hero->isMoveState, 12); // the guard holds its last pose
    EXPECT_TRUE(hero->roleDefenceEffect.get()->visible());
    hero->DefenceEnd();
    EXPECT_FALSE(hero->roleDefenceEffect.get()->visible());
    EXPECT_EQ(hero->isMoveState, 0);
}

// --- effects attached by actions

enum class After { Fade, Shrink, Played };

struct SkeletalCase {
    const char* name;
    HeroAction action;
    const char* json;
    eng::Vec2 at;
    int z;
    const char* animation;
    bool loop;
    float timeScale;
    // How the effect goes: Fade loses opacity over the given time, Shrink is removed after a scale
    // action of that length and stays opaque, Played is removed once its one-shot animation is
    // complete.
    After after;
    double seconds; // of the fade or the scale-to
    bool kept;      // in roleSkillEffect
};

void PrintTo(const SkeletalCase& c, std::ostream* os) {
    *os << c.name;
}

#define ACT(f) #f, &Hero::f
const SkeletalCase kSkeletalCases[] = {
    {ACT(normalAttack_4),
     "effectNew/acemonster_03tx/acemonster_03tx.json",
     {60, -30},
     666,
     "attack_1",
     true,
     1.5f,
     After::Fade,
     1.0,
     false},
    {ACT(attackSkill_7), kTxJson, {0, -100}, 666, "spell5", true, 1.0f, After::Fade, 1.2, true},
    {ACT(attackPunchSkill), kTxJson, {0, -100}, 666, "spell1", true, 1.0f, After::Shrink, 0.6, true},
    {ACT(roleBeHited), kHitCutJson, {0, 0}, 0, "spell", false, 1.0f, After::Played, 0.3, false},
    {ACT(roleDown), kHitCutJson, {0, 0}, 0, "spell", false, 1.0f, After::Played, 0.3, false},
};
#undef ACT

class RoleFighterSkeletalEffects : public RoleFighterObjectTest,
                                   public ::testing::WithParamInterface<SkeletalCase> {};

TEST_P(RoleFighterSkeletalEffects, PlacedPlayedAndEnded) {
    const SkeletalCase& c = GetParam();
    auto hero = makeHero(1);
    // Taken before the action, so that the one new child can be told from the skins and the three
    // permanent effects.
    const auto before = boneChildren(*hero);
    (hero.get()->*c.action)();
    const auto fresh = added(*hero, before);
    ASSERT_EQ(fresh.size(), 1u);
    auto* effect = dynamic_cast<eng::SkeletonAnimation*>(fresh[0]);
    ASSERT_NE(effect, nullptr);
    // Holds the node alive after the bone lets go of it. The checks for a null parent would
    // otherwise read a destroyed object.
    auto keep = effect->self();
    EXPECT_EQ(effect->lookName(), c.json);
    EXPECT_FALSE(effect->isEmpty());
    EXPECT_EQ(effect->position(), c.at);
    EXPECT_EQ(effect->localZ(), c.z);
    EXPECT_EQ(effect->currentAnimation(), c.animation);
    EXPECT_EQ(effect->isLooping(), c.loop);
    EXPECT_FLOAT_EQ(effect->timeScale(), c.timeScale);
    EXPECT_TRUE(effect->visible());
    if (c.kept) {
        EXPECT_EQ(hero->roleSkillEffect.get(), effect);
    }

    // Rounded to the nearest step, because the division may land just below a whole number: 1.2 s
    // is 48 steps, and plain truncation could give 47.
    const int steps = static_cast<int>(std::lround(c.seconds / 0.025));
    if (c.after == After::Played) {
        // Kept while its one-shot animation plays, removed once it has.
        engine.runFrames(steps - 1);
        EXPECT_EQ(effect->parent(), hero->roleEffectBone);
        EXPECT_FALSE(effect->isComplete());
        engine.runFrames(2);
        EXPECT_EQ(effect->parent(), nullptr);
        expectNoMissing();
        return;
    }
    // Stops halfway to look at the opacity. With 40 steps the test goes 20, then 19 more with the
    // effect still attached, then 2, after which it must be gone.
    engine.runFrames(steps / 2);
    if (c.after == After::Fade) {
        EXPECT_GT(effect->opacity(), 0);
        EXPECT_LT(effect->opacity(), 255);
    } else {
        EXPECT_EQ(effect->opacity(), 255);
        EXPECT_FLOAT_EQ(effect->scale(), 1.0f);
    }
    engine.runFrames(steps - steps / 2 - 1);
    EXPECT_EQ(effect->parent(), hero->roleEffectBone);
    engine.runFrames(2);
    EXPECT_EQ(effect->parent(), nullptr);
    expectNoMissing();
}

INSTANTIATE_TEST_SUITE_P(Table, RoleFighterSkeletalEffects, ::testing::ValuesIn(kSkeletalCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct FrameCase {
    const char* name;
    HeroAction action;
    const char* prefix;
    // Both ends are included: 8 to 23 is 16 frames.
    int first, last;
    eng::Vec2 at;
    float scale;
    double delay;
    int loops;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

#define ACT(f) #f, &Hero::f
const FrameCase kFrameCases[] = {
    {ACT(attackSkill_4), "peffect5_04", 1, 24, {120, 30}, 2.0f, 0.05, 1},
    {ACT(attackSkill_5), "boss217_sa2a_00", 1, 29, {220, 30}, 2.0f, 0.065, 1},
    {ACT(attackSkill_6), "hero3_sa1a_00", 8, 23, {-50, 0}, 1.5f, 0.03, 2},
};
#undef ACT

class RoleFighterFrameEffects : public RoleFighterObjectTest,
                                public ::testing::WithParamInterface<FrameCase> {};

TEST_P(RoleFighterFrameEffects, PlaysItsFramesThenGoes) {
    const FrameCase& c = GetParam();
    auto hero = makeHero(3);
    const auto before = boneChildren(*hero);
    (hero.get()->*c.action)();
    // Frozen, the timeline cannot end the skill first.
    hero->actionTimeline->setTimeSpeed(0);
    const auto fresh = added(*hero, before);
    ASSERT_EQ(fresh.size(), 1u);
    auto* effect = dynamic_cast<eng::Sprite*>(fresh[0]);
    ASSERT_NE(effect, nullptr);
    auto keep = effect->self();
    EXPECT_EQ(effect->anchor(), (eng::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(effect->position(), c.at);
    EXPECT_FLOAT_EQ(effect->scale(), c.scale);
    EXPECT_EQ(effect->localZ(), 0);

    std::vector<std::string> shown;
    const int expectedSteps =
        static_cast<int>(std::ceil((c.last - c.first + 1) * c.delay * c.loops / 0.025 - 1e-6));
    int steps = 0;
    // The limit of twice the expected life ends the loop if the effect is not removed; the parent
    // check after it then fails instead of the test hanging.
    while (effect->parent() && steps < 2 * expectedSteps) {
        // Recorded before the step, so the first entry is the empty picture the sprite is created
        // with. Repeats are folded into one entry.
        if (shown.empty() || shown.back() != effect->shownName()) shown.push_back(effect->shownName());
        engine.stepFrame();
        ++steps;
    }
    EXPECT_EQ(effect->parent(), nullptr);
    // One step of leeway, as the removal may fall in the step next to the calculated one.
    EXPECT_NEAR(steps, expectedSteps, 1);
    // An ASSERT, because the lines below index the first two entries and would read past the end
    // of a shorter list.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "emptySprite.png");
    EXPECT_EQ(shown[1], frameOf(c.prefix, c.first));
    EXPECT_EQ(shown.back(), frameOf(c.prefix, c.last));
    // Leaves out the empty picture. For attackSkill_6 that makes 16 different names, while the
    // list itself holds 32 entries, 16 for each of the two loops.
    std::set<std::string> distinct(shown.begin() + 1, shown.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(c.last - c.first + 1));
    EXPECT_EQ(shown.size() - 1, static_cast<std::size_t>((c.last - c.first + 1) * c.loops));
    expectNoMissing();
}

INSTANTIATE_TEST_SUITE_P(Table, RoleFighterFrameEffects, ::testing::ValuesIn(kFrameCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(RoleFighterObjectTest, SkillSixEffectEndsTheSkillWhenItFinishesFirst) {
    auto hero = makeHero(3);
    hero->attackSkill_6();
    // With the timeline frozen, AttackEnd cannot run; whatever ends the skill now must come from
    // the effect.
    hero->actionTimeline->setTimeSpeed(0);
    engine.runFrames(40); // 16 frames x 0.03 s, twice
    EXPECT_EQ(hero->isMoveState, 0);
    EXPECT_EQ(flagsOf(*hero), 0);
    EXPECT_EQ(hero->actionTimeline->currentAnimation(), "wait");
    EXPECT_FLOAT_EQ(hero->actionTimeline->timeSpeed(), 0.5f);
    // Back to the skins and the three permanent effects, so the spin effect has been removed too.
    EXPECT_EQ(hero->roleEffectBone->childCount(), hero->roleEffectBone->skins().size() + 3);
}

TEST_F(RoleFighterObjectTest, SkillSixEffectDoesNothingOnceAttackEndRan) {
    auto hero = makeHero(3);
    const auto before = boneChildren(*hero);
    hero->attackSkill_6();
    const auto fresh = added(*hero, before);
    ASSERT_EQ(fresh.size(), 1u);
    eng::Node* effect = fresh[0];
    // The timeline reaches its last frame at once.
    hero->actionTimeline->setTimeSpeed(1000);
    // The speed of 1000 covers 1500 animation frames in this step, so AttackEnd runs long before
    // the effect's 39 steps are over.
    engine.stepFrame();
    EXPECT_EQ(hero->isMoveState, 0);
    // Puts the hero in code 19 before the effect's own end handler comes due, which must then not
    // mistake the run for the skill.
    hero->moveRun();
    engine.runFrames(45);
    // Skill6_AttackEnd has run in code 19 and left both the run and its effect alone.
    EXPECT_EQ(hero->isMoveState, 19);
    EXPECT_TRUE(hero->isRoleMove);
    EXPECT_EQ(effect->parent(), hero->roleEffectBone);
    // The effect has finished playing but was not taken off the bone: removal belongs to the part
    // of the handler that code 19 skips.
    EXPECT_EQ(effect->runningActionCount(), 0);
}

TEST_F(RoleFighterObjectTest, SkillSixEndHandlerGuardsItsCode) {
    auto hero = makeHero(3);
    auto stray = eng::Sprite::create("emptySprite.png");
    hero->roleEffectBone->addChild(stray);
    hero->roleDefence();
    // In code 12 the call has to be ignored completely: the node stays on the bone and the guard
    // goes on.
    hero->Skill6_AttackEnd(stray.get());
    EXPECT_EQ(stray->parent(), hero->roleEffectBone);
    EXPECT_EQ(hero->isMoveState, 12);
    hero->DefenceEnd();
    hero->attackSkill_6();
    // Now in code 23, so it removes the node it is given, here one unrelated to the skill, and
    // returns the hero to waiting.
    hero->Skill6_AttackEnd(stray.get());
    EXPECT_EQ(stray->parent(), nullptr);
    EXPECT_EQ(hero->isMoveState, 0);
    EXPECT_EQ(flagsOf(*hero), 0);
}

TEST_F(RoleFighterObjectTest, GroundSkillEffectComesAfterHalfASecond) {
    auto hero = makeHero(2);
    hero->attackGroundSkill();
    ASSERT_EQ(hero->childCount(), 2u); // the skeleton and the timer node
    eng::Node* timer = nullptr;
    // The timer is the child that is not the skeleton; it hangs on the hero itself and not on the
    // effect bone.
    for (const auto& c : hero->children())
        if (c.get() != hero->roleFighterSkeletonNode) timer = c.get();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->lookName(), "emptySprite.png");
    // 19 steps are 0.475 s, just short of the half second; the single step below reaches it and
    // the effect must appear then.
    engine.runFrames(19);
    EXPECT_EQ(countEffects(*hero, kTxJson), 1); // only the charge aura
    EXPECT_TRUE(hero->roleSkillEffect.gone());
    engine.stepFrame();
    ASSERT_EQ(countEffects(*hero, kTxJson), 2);
    auto* effect = hero->roleSkillEffect.get();
    ASSERT_NE(effect, nullptr);
    // Needed because the effect's parent is read once more after its removal.
    auto keep = effect->self();
    EXPECT_EQ(effect->parent(), hero->roleEffectBone);
    EXPECT_EQ(effect->position(), (eng::Vec2{0, -100}));
    EXPECT_EQ(effect->localZ(), 666);
    EXPECT_EQ(effect->currentAnimation(), "spell3");
    EXPECT_TRUE(effect->isLooping());
    EXPECT_FLOAT_EQ(effect->timeScale(), 1.0f);
    // The same way of bracketing a time: still attached 19 steps after it appeared, gone after 21,
    // so it lives for about half a second.
    engine.runFrames(19);
    EXPECT_EQ(effect->parent(), hero->roleEffectBone);
    engine.runFrames(2);
    EXPECT_EQ(effect->parent(), nullptr);
    EXPECT_EQ(timer->parent(), hero.get()); // the timer node stays
    expectNoMissing();
}

TEST_F(RoleFighterObjectTest, EveryRunLoopAddsOneFog) {
    auto hero = makeHero(1);
    hero->moveRun();
    const eng::TimelineAnimationData* run = animationData(*hero, "quicklyrun");
    ASSERT_NE(run, nullptr);
    // Steps per run loop at 2.4 animation frames a step; a loop of 24 frames would take 10. Kept
    // as a fraction so that rounding does not add up over several loops.
    const double loopSteps = (run->end - run->start) / (60.0 * 1.6 * 0.025);
    // Half a loop in, no last frame has been reached, so no puff may exist yet.
    engine.runFrames(static_cast<int>(std::ceil(0.5 * loopSteps)));
    EXPECT_EQ(countEffects(*hero, kRunFogJson), 0);
    // One puff per loop; each goes once played, so they never pile up.
    std::vector<std::weak_ptr<eng::Node>> seen; // weak: a freed puff's address may be reused
    int most = 0, last = 0;
    // Runs on from half a loop to three and a half, which takes in exactly three loop ends. With
    // 10 steps a loop that is 35 - 5 = 30 steps.
    const int span =
        static_cast<int>(std::ceil(3.5 * loopSteps)) - static_cast<int>(std::ceil(0.5 * loopSteps));
    for (int i = 0; i < span; ++i) {
        engine.stepFrame();
        last = 0;
        for (eng::Node* n : boneChildren(*hero)) {
            if (n->lookName() != kRunFogJson) continue;
            ++last;
            bool known = false;
            // The entry of a freed puff locks to null and so cannot match a live node, even one at
            // the same address.
            for (const auto& w : seen)
                known = known || w.lock().get() == n;
            if (!known) seen.push_back(n->self());
        }
        // The highest number present at once. A puff that was not removed would push it to 3 by
        // the last loop.
        most = std::max(most, last);
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_LE(most, 2);
    // Makes sure that the loop below has at least one puff to examine and does not pass by finding
    // nothing.
    ASSERT_GE(last, 1);
    for (eng::Node* n : boneChildren(*hero)) {
        if (n->lookName() != kRunFogJson) continue;
        auto* fog = dynamic_cast<eng::SkeletonAnimation*>(n);
        ASSERT_NE(fog, nullptr);
        EXPECT_EQ(fog->position(), (eng::Vec2{0, -100}));
        EXPECT_EQ(fog->localZ(), -1);
        EXPECT_EQ(fog->currentAnimation(), "spell");
        EXPECT_FALSE(fog->isLooping());
    }
    // Released: the run's handler stays registered, but waiting loops add no fog.
    hero->toWait();
    const eng::TimelineAnimationData* wait = animationData(*hero, "wait");
    ASSERT_NE(wait, nullptr);
    // Three waiting loops at 0.75 frames a step: enough calls of the leftover handler to show a
    // wrong puff, and time for the old ones to go.
    engine.runFrames(static_cast<int>(std::ceil(3.0 * (wait->end - wait->start) / 0.75)));
    EXPECT_EQ(countEffects(*hero, kRunFogJson), 0);
    expectNoMissing();
}

TEST_F(RoleFighterObjectTest, HurtDuringAnAttackKeepsItAttackingUntilTheHurtEnds) {
    auto hero = makeHero(1);
    // This skill sets the skill lock and the attacking flag; the hit that follows adds its own
    // flag to them.
    hero->attackSkill_4();
    hero->roleBeHited();
    EXPECT_EQ(hero->isMoveState, 11);
    EXPECT_TRUE(hero->isAttacking && hero->isSkillLock && hero->isBeHited);
    // Refused because the attacking flag survived the hit. A hero hurt while waiting lacks that
    // flag and may attack, as the state table shows.
    hero->normalAttack_1();
    EXPECT_EQ(hero->isMoveState, 11);
    // The hurt animation ends in AttackEnd with code 11, which clears the flags of the hit and of
    // the interrupted skill together.
    runToLastFrame(*hero);
    EXPECT_EQ(hero->isMoveState, 0);
    EXPECT_EQ(flagsOf(*hero), 0);
    hero->normalAttack_1();
    EXPECT_EQ(hero->isMoveState, 5);
}

TEST_F(RoleFighterObjectTest, KnockDownDuringAnAttackRefusesAttacksUntilARunEnds) {
    auto hero = makeHero(1);
    hero->normalAttack_2();
    hero->roleDown();
    runToLastFrame(*hero);
    // AttackEnd has run in code 0 and left the hero lying, still "attacking".
    EXPECT_EQ(logCount("isMoveState  = 0"), 1);
    EXPECT_EQ(hero->isMoveState, 0);
    EXPECT_TRUE(hero->isAttacking && hero->isBeHited);
    EXPECT_EQ(hero->actionTimeline->currentAnimation(), "roledown");
    EXPECT_FALSE(hero->actionTimeline->isPlaying());
    // Had one of these been accepted, the code would have become 5, 8, 12 or 11. The flags left by
    // the attack and the fall refuse them.
    for (HeroAction a :
         {&Hero::normalAttack_1, &Hero::attackSkill_1, &Hero::roleDefence, &Hero::roleBeHited}) {
        (hero.get()->*a)();
        EXPECT_EQ(hero->isMoveState, 0);
    }
    // A run looks at the code, which is 0 here, and not at the leftover flags, so it is the way
    // out of this state.
    hero->moveRun();
    EXPECT_EQ(hero->isMoveState, 19);
    // Ending the run clears the attacking and hit flags along with the move flag, after which an
    // attack is accepted again.
    hero->toWait();
    EXPECT_EQ(flagsOf(*hero), 0);
    hero->normalAttack_1();
    EXPECT_EQ(hero->isMoveState, 5);
}

TEST_F(RoleFighterObjectTest, KnockDownDuringALockedSkillKeepsTheLockThroughARun) {
    auto hero = makeHero(1);
    hero->attackSkill_4();
    hero->roleDown();
    hero->moveRun();
    hero->toWait();
    // toWait ends the attack but not the skill lock; the next attack's end clears it.
    EXPECT_EQ(hero->isMoveState, 0);
    EXPECT_EQ(flagsOf(*hero), kLock);
    // The leftover lock does not keep a normal attack from starting, and AttackEnd in code 5
    // clears it.
    hero->normalAttack_1();
    runToLastFrame(*hero);
    EXPECT_EQ(flagsOf(*hero), 0);
}

TEST_F(RoleFighterObjectTest, HandlersOutlivingTheHeroDoNothing) {
    // Not built with makeHero: the scene would then share ownership and the reset below would not
    // destroy the hero.
    auto hero = std::make_shared<Hero>();
    hero->init();
    hero->InitRoleFighter(0, 0, 3, true);
    hero->onEnter(); // running, yet owned by nothing but this test
    hero->attackSkill_6();
    // Worked out while the hero still exists, as the helper reads its timeline and skeleton.
    const int steps = stepsToLastFrame(*hero);
    // A reference of its own keeps the skeleton alive past the hero, so that its parent can be
    // checked at the end.
    std::shared_ptr<eng::Node> skeleton = hero->roleFighterSkeletonNode->self();
    hero.reset();
    engine.log().clear();
    // The timeline and the spin effect run on through their action entries.
    engine.runFrames(steps + 40);
    // AttackEnd logs its code in whatever state it is called, so no line at all means that it did
    // not run on the destroyed hero.
    EXPECT_EQ(logCount("isMoveState"), 0);
    EXPECT_EQ(skeleton->parent(), nullptr);
}

TEST_F(RoleFighterObjectTest, ChainOfNormalAttacks) {
    auto hero = makeHero(1);
    struct Link {
        HeroAction attack;
        int code;
        // The attack a player's next press would ask for. It is called while the current one is
        // still playing, so it must be refused. The fifth link points back to the first attack.
        HeroAction nextPress;
    };
    static constexpr Link kChain[] = {{&Hero::normalAttack_1, 5, &Hero::normalAttack_2},
                                      {&Hero::normalAttack_2, 6, &Hero::normalAttack_3},
                                      {&Hero::normalAttack_3, 6, &Hero::normalAttack_4},
                                      {&Hero::normalAttack_4, 5, &Hero::normalAttack_5},
                                      {&Hero::normalAttack_5, 7, &Hero::normalAttack_1}};
    int step = 0;
    for (const Link& link : kChain) {
        ++step;
        (hero.get()->*link.attack)();
        EXPECT_EQ(hero->isMoveState, link.code);
        EXPECT_EQ(hero->norAtkStep, step);
        EXPECT_EQ(hero->norAtkLianXu, 100);
        hero->norAtkLianXu = 42; // as if the battle had counted down
        (hero.get()->*link.nextPress)();
        // The altered window shows more than the step alone: a refused press may not refill it to
        // 100.
        EXPECT_EQ(hero->norAtkStep, step); // a press during the attack does nothing
        EXPECT_EQ(hero->norAtkLianXu, 42);
        runToLastFrame(*hero);
        // An ASSERT, since the next link can start only from waiting; going on after a failure
        // would just repeat it.
        ASSERT_EQ(hero->isMoveState, 0);
    }
}

TEST_F(RoleFighterObjectTest, EveryActionFindsItsResources) {
    for (int index = 1; index <= 3; ++index) {
        SCOPED_TRACE(index);
        auto hero = makeHero(index);
        for (HeroAction a :
             {&Hero::normalAttack_1, &Hero::normalAttack_2, &Hero::normalAttack_3, &Hero::normalAttack_4,
              &Hero::normalAttack_5, &Hero::attackSkill_1, &Hero::attackSkill_2, &Hero::attackSkill_4,
              &Hero::attackSkill_5, &Hero::attackSkill_6, &Hero::attackSkill_7, &Hero::attackPunchSkill,
              &Hero::attackGroundSkill, &Hero::roleBeHited}) {
            (hero.get()->*a)();
            // Each listed action ends in AttackEnd, which leaves the hero waiting and ready to
            // accept the next one.
            runToLastFrame(*hero);
            engine.runFrames(60); // let the effects finish
            EXPECT_EQ(hero->isMoveState, 0);
        }
        hero->moveRun();
        runToLastFrame(*hero);
        // Ends the run so that the guard starts from waiting; the charge is then begun and ended
        // under the guard.
        hero->toWait();
        hero->roleDefence();
        hero->roleChongNengBegin();
        hero->roleChongNengEnd();
        hero->DefenceEnd();
        // Left to the end because its last frame does not return the hero to waiting: the hit flag
        // stays set, and a later hit would be refused.
        hero->roleDown();
        runToLastFrame(*hero);
        // Takes this hero off the scene before the next one is built, so that two heroes do not
        // play at the same time.
        hero->removeFromParent();
        engine.stepFrame();
    }
    // Asked once after the loop: the list of missing files and the log cover the three heroes
    // together.
    expectNoMissing();
}

} // namespace
