/*
 * Plays the mission map as a user would: open it on a given progress, tap a stage, pick missions
 * in the panel, then play, close or go back. open() writes the progress to the store before it
 * creates the scene, because the page takes its locks and switches from there. The page keeps its
 * state in globals such as bigStageNumber, isAddSmallMissionUi and secondMissionBg, which the
 * tests read directly or through missionPageDump(). Missions can be tapped only while a stage's
 * panel is open, and that panel must be closed before another stage opens.
 */
#include "game_fixture.h"

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <engine/actions.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/kv_store.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "meta/MissionChoosePage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// Works at any depth, for a stage on the page as well as a mission inside the panel, because it
// converts from the node's own space to the world.
eng::Vec2 centreOf(const eng::Node* n) {
    return n->convertToWorldSpace({n->contentSize().width / 2, n->contentSize().height / 2});
}

// Adds one for each matching call. Music and volume calls are recorded in the same list and are
// passed over.
int countEffects(const eng::RecordingAudio& audio, const std::string& file) {
    int n = 0;
    for (const eng::AudioCall& c : audio.calls())
        n += c.op == "playEffect" && c.file == file;
    return n;
}

class MissionMapTest : public GameFixture {
protected:
    explicit MissionMapTest(eng::Size frame = {960, 640}) : GameFixture(frame) {
        engine.files().addSearchPath("res");
    }

    // The map as the roster page opens it, on a profile with progress B, U.
    MissionChoosePage* open(int B, int U, bool effects = true, bool music = true) {
        eng::KeyValueStore& s = engine.store();
        s.setInt("unlockBigStageNumber", B);
        s.setInt("unlockLittleMissionNumber", U);
        s.setBool("isPlayEffect", effects);
        s.setBool("isPlayBMG", music);
        auto sc = MissionChoosePage::createMissionChooseScene();
        // The first scene is started and later ones replace it, so a test can call open() again
        // inside a loop.
        if (engine.director().runningScene())
            engine.director().replaceScene(sc);
        else
            engine.director().runWithScene(sc);
        // The step lets the director bring the new scene on before its nodes are tapped.
        engine.stepFrame();
        map = sc.get();
        return static_cast<MissionChoosePage*>(sc->children()[0].get());
    }
    void tapStage(int k) { tapAt(centreOf(bigStageSprite(k))); }
    void tapMission(int j) { tapAt(centreOf(littleMissionSprite(j))); }
    // Looks a button up by its picture, since the panel's buttons have no global of their own. It
    // needs an open panel and returns null when no button has that picture, which the tap helpers
    // below do not accept.
    eng::Button* panelButton(const std::string& image) {
        for (const auto& c : secondMissionBg.get()->children())
            if (auto* b = dynamic_cast<eng::Button*>(c.get()); b && b->imageName() == image) return b;
        return nullptr;
    }
    void closePanel() { tapAt(centreOf(panelButton("select_mission_close.png"))); }
    void play() { tapAt(centreOf(panelButton("btn_mission_play.png"))); }
    // The frame laid over mission j: the panel child right after its picture.
    eng::Node* frontOf(int j) {
        const auto& kids = secondMissionBg.get()->children();
        for (std::size_t i = 0; i + 1 < kids.size(); ++i)
            if (kids[i].get() == littleMissionSprite(j)) return kids[i + 1].get();
        return nullptr;
    }
    int highlighted() { return missionPageDump()["highlightedMission"].get<int>(); }

    eng::Scene* map = nullptr;
};

// The window size in pixels and the width the map is expected to see; the visible height is 640 on
// each screen.
struct Screen {
    eng::Size frame;
    float W;
};

void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.frame.width << "x" << s.frame.height;
}

class MissionMapLayout : public MissionMapTest, public ::testing::WithParamInterface<Screen> {
protected:
    // The window size has to reach the base constructor, and GoogleTest makes the parameter
    // available before the fixture is built.
    MissionMapLayout() : MissionMapTest(GetParam().frame) {}
};

// Positions are fractions of the visible size, so they spread with the screen. Stage 1 at 0.8 by
// 0.3 sits at 768, 192 on a 960 wide screen.
TEST_P(MissionMapLayout, StagesPlatesSunAndBackFollowTheVisibleSize) {
    // A leftover choice of mission 4 that opening the map has to set back to 1.
    engine.store().setInt("nowPlayLittleMissionNumber", 4);
    MissionChoosePage* page = open(1, 1);
    const float W = GetParam().W, H = 640;
    EXPECT_FLOAT_EQ(missionChooseVisibleSize.width, W);
    EXPECT_FLOAT_EQ(missionChooseVisibleSize.height, H);
    EXPECT_EQ(bigStageNumber, 1);
    EXPECT_FALSE(isAddSmallMissionUi);
    EXPECT_EQ(DateSave::nowPlayLittleMissionNumber, 1);

    const auto& kids = page->children();
    // The background and back button, a point and a plate for each of six stages, and the sun: 15
    // children. An extra or lost node fails here.
    ASSERT_EQ(kids.size(), 2u + 6 * 2 + 1);
    // Sorted by z: background, six stage points, back button (z 0), six plates (z 8), sun (z 99).
    auto* bg = dynamic_cast<eng::Sprite*>(kids[0].get());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->shownName(), "mission_choose_bg.png");
    EXPECT_EQ(bg->position(), (eng::Vec2{0.5f * W, 0.5f * H}));
    EXPECT_GE(bg->contentSize().width, W); // no bare edge on the wide screen
    auto* sun = dynamic_cast<eng::Sprite*>(kids.back().get());
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->shownName(), "mission_choose_sun.png");
    EXPECT_EQ(sun->localZ(), 99);
    EXPECT_EQ(sun->position(), (eng::Vec2{0.5f * W, 0.5f * H}));

    const eng::Vec2 places[6] = {{0.8f, 0.3f},   {0.4f, 0.3f},   {0.08f, 0.38f},
                                 {0.22f, 0.66f}, {0.52f, 0.82f}, {0.8f, 0.82f}};
    int plates = 0;
    for (int k = 1; k <= 6; ++k) {
        eng::Sprite* stage = bigStageSprite(k);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->parent(), page);
        EXPECT_EQ(stage->shownName(), "big_mission_point_" + std::to_string(k) + ".png");
        EXPECT_EQ(stage->localZ(), 0);
        const eng::Vec2 at{places[k - 1].x * W, places[k - 1].y * H};
        EXPECT_EQ(stage->position(), at) << "stage " << k;
        const eng::Vec2 plateAt{at.x, at.y - 0.3f * stage->contentSize().height};
        // Plates have no accessor, so each is found by its picture and expected position, 0.3 of
        // the stage picture's height below the stage. A total of six then means none is missing or
        // doubled.
        for (const auto& c : kids)
            if (auto* s = dynamic_cast<eng::Sprite*>(c.get());
                s && s->shownName() == "big_mission_text_bg.png" && s->position() == plateAt) {
                EXPECT_EQ(s->localZ(), 8);
                ++plates;
            }
    }
    EXPECT_EQ(plates, 6);

    eng::Button* back = btn_map_back.get();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->imageName(), "btn_map_back.png");
    const eng::Size b = back->contentSize();
    EXPECT_GT(b.width, 0);
    // Half its own size from the left and top edges, so the button keeps to the corner on wide
    // screens too.
    EXPECT_EQ(back->position(), (eng::Vec2{0.5f * b.width, H - 0.5f * b.height}));

    // The volume call comes after the music starts, and nothing else may sound while the map
    // opens.
    ASSERT_EQ(audio().calls().size(), 2u);
    EXPECT_EQ(audio().calls()[0].op, "playMusic");
    EXPECT_EQ(audio().calls()[0].file, "sound/missionchoose_bg.mp3");
    EXPECT_TRUE(audio().calls()[0].loop);
    EXPECT_EQ(audio().calls()[1].op, "musicVolume");
    EXPECT_FLOAT_EQ(audio().calls()[1].volume, 0.2f);
    EXPECT_TRUE(engine.files().missing().empty());
}

// The last screen is scaled by its height: 2436 * 640 / 1125 gives a visible width of about
// 1385.8.
INSTANTIATE_TEST_SUITE_P(Screens, MissionMapLayout,
                         ::testing::Values(Screen{{960, 640}, 960}, Screen{{1136, 640}, 1136},
                                           Screen{{2436, 1125}, 2436.0f * 640 / 1125}));

TEST_F(MissionMapTest, NoMusicWhenTheMusicSwitchIsOff) {
    open(1, 1, true, false);
    EXPECT_TRUE(audio().calls().empty());
}

// Walks each open stage of several profiles and taps all six missions in turn. With B=3 and U=4,
// stages 1 and 2 lock nothing, while stage 3 locks missions 5 and 6.
TEST_F(MissionMapTest, LocksAndSelectionFollowTheProgress) {
    struct Case {
        int B, U;
    };
    const Case cases[] = {{1, 1}, {1, 6}, {2, 1}, {3, 4}, {6, 1}, {6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("B=" + std::to_string(c.B) + " U=" + std::to_string(c.U));
        open(c.B, c.U);
        for (int k = 1; k <= 6; ++k) {
            eng::Sprite* stage = bigStageSprite(k);
            // Only the stage number counts here; U has no effect on the locks of the map itself.
            const bool locked = k > c.B;
            ASSERT_EQ(stage->childCount(), locked ? 1u : 0u) << "stage " << k;
            if (locked) {
                auto* lock = dynamic_cast<eng::Sprite*>(stage->children()[0].get());
                ASSERT_NE(lock, nullptr);
                EXPECT_EQ(lock->shownName(), "state_lock.png");
                EXPECT_FLOAT_EQ(lock->scale(), 2.0f);
                EXPECT_EQ(lock->position(),
                          (eng::Vec2{stage->contentSize().width / 2, stage->contentSize().height / 2}));
            }
            EXPECT_EQ(missionPageDump()["stages"][k - 1]["locked"].get<bool>(), locked);
        }
        for (int s = 1; s <= c.B; ++s) {
            SCOPED_TRACE("stage " + std::to_string(s));
            tapStage(s);
            ASSERT_TRUE(isAddSmallMissionUi);
            ASSERT_EQ(bigStageNumber, s);
            const eng::Size panel = secondMissionBg.get()->contentSize();
            // A new panel starts on mission 1. The value then follows each open mission tapped and
            // stays put on locked ones, so with U=4 it is still 4 after taps on 5 and 6.
            int chosen = 1;
            for (int j = 1; j <= 6; ++j) {
                const bool locked = s == c.B && j > c.U;
                eng::Sprite* mission = littleMissionSprite(j);
                ASSERT_NE(mission, nullptr);
                EXPECT_EQ(mission->shownName(),
                          "little_mission" + std::to_string(s) + "_" + std::to_string(j) + ".png");
                // Three columns and two rows: mission 5 gives 4 % 3 = 1, so it sits at 0.5 of the
                // width in the lower row at 0.36 of the height.
                const eng::Vec2 at{(j - 1) % 3 * 0.25f + 0.25f, j <= 3 ? 0.7f : 0.36f};
                EXPECT_EQ(mission->position(), (eng::Vec2{at.x * panel.width, at.y * panel.height}));
                EXPECT_FLOAT_EQ(mission->scaleX(), 1.0f);
                EXPECT_FLOAT_EQ(mission->scaleY(), 0.8f);
                auto* front = dynamic_cast<eng::Sprite*>(frontOf(j));
                ASSERT_NE(front, nullptr);
                EXPECT_EQ(front->shownName(), "little_mission_front.png");
                EXPECT_EQ(front->position(), mission->position());
                EXPECT_FLOAT_EQ(front->scale(), 1.0f);
                ASSERT_EQ(front->childCount(), locked ? 1u : 0u) << "mission " << j;
                if (locked) {
                    EXPECT_EQ(static_cast<eng::Sprite*>(front->children()[0].get())->shownName(),
                              "little_mission_lock_front.png");
                }
                EXPECT_EQ(missionPageDump()["missions"][j - 1]["locked"].get<bool>(), locked);

                // Counted just before the tap because the list keeps growing over the test. A
                // locked mission clicks as well, so the sound says nothing about the choice.
                const int clicks = countEffects(audio(), "sound/btn_click.mp3");
                tapMission(j);
                EXPECT_EQ(countEffects(audio(), "sound/btn_click.mp3"), clicks + 1) << "mission " << j;
                if (!locked) chosen = j;
                EXPECT_EQ(DateSave::nowPlayLittleMissionNumber, chosen) << "mission " << j;
                EXPECT_EQ(highlighted(), chosen) << "mission " << j;
            }
            // The next stage would not open while this panel is still up.
            closePanel();
            ASSERT_FALSE(isAddSmallMissionUi);
        }
    }
    EXPECT_TRUE(engine.files().missing().empty());
}

TEST_F(MissionMapTest, TappingALockedStageOnlyClicks) {
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        // Stage 2 is the remembered choice; a tap on locked stage 4 must leave it alone.
        engine.store().setInt("nowPlayBigStageNumber", 2);
        open(2, 3, effects);
        // Drops the music calls made while opening, so the list holds only what the tap caused.
        audio().clearCalls();
        tapStage(4);
        EXPECT_FALSE(isAddSmallMissionUi);
        EXPECT_TRUE(secondMissionBg.gone());
        // The map opens with this at 1 whatever stage was remembered, and a locked stage does not
        // change it.
        EXPECT_EQ(bigStageNumber, 1);
        EXPECT_EQ(DateSave::nowPlayBigStageNumber, 2);
        EXPECT_EQ(countEffects(audio(), "sound/btn_click.mp3"), effects ? 1 : 0);
        EXPECT_EQ(audio().calls().size(), effects ? 1u : 0u);
    }
}

TEST_F(MissionMapTest, AnOpenStageOpensItsPanelWithTheHighlightOnMissionOne) {
    MissionChoosePage* page = open(3, 2);
    tapStage(2);
    eng::Sprite* panel = secondMissionBg.get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), page);
    EXPECT_EQ(panel->shownName(), "choose_level_little_bg.png");
    EXPECT_EQ(panel->localZ(), 100);
    EXPECT_EQ(panel->position(), (eng::Vec2{480, 320}));
    EXPECT_TRUE(isAddSmallMissionUi);
    EXPECT_EQ(bigStageNumber, 2);
    EXPECT_EQ(DateSave::nowPlayBigStageNumber, 2);

    const eng::Size s = panel->contentSize();
    eng::Button* close = panelButton("select_mission_close.png");
    eng::Button* playButton = panelButton("btn_mission_play.png");
    ASSERT_TRUE(close && playButton);
    EXPECT_EQ(close->position(), (eng::Vec2{0.9f * s.width, 0.86f * s.height}));
    EXPECT_EQ(playButton->position(), (eng::Vec2{0.86f * s.width, 0.1f * s.height}));

    eng::Sprite* highlight = effectSprite.get();
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->parent(), panel);
    EXPECT_EQ(highlight->position(), littleMissionSprite(1)->position());
    EXPECT_FLOAT_EQ(highlight->scaleX(), 3.0f);
    EXPECT_FLOAT_EQ(highlight->scaleY(), 2.0f);
    // Added after the missions and frames; the buttons come after it.
    const auto& kids = panel->children();
    // Six pictures with their frames fill places 0 to 11, the highlight is at 12 and the two
    // buttons come last.
    ASSERT_EQ(kids.size(), 6u * 2 + 3);
    EXPECT_EQ(kids[12].get(), highlight);
    EXPECT_EQ(highlight->runningActionCount(), 1);
    // Sixteen frames of 0.2 s, for ever: the frame shown changes every 8 steps and wraps.
    std::vector<std::string> shown;
    // The picture is read before the step, at 0, 8, 16 and so on. The extra pass reaches 128, the
    // 17th reading, which must show the first picture again.
    for (int i = 0; i < 16 * 8 + 1; ++i) {
        if (i % 8 == 0) shown.push_back(highlight->shownName());
        engine.stepFrame();
    }
    EXPECT_EQ(shown.front(), "effect_121_01.png");
    EXPECT_EQ(shown[1], "effect_121_02.png");
    EXPECT_EQ(shown[15], "effect_121_16.png");
    EXPECT_EQ(shown[16], "effect_121_01.png");
    EXPECT_EQ(highlight->runningActionCount(), 1);

    // While the panel is open, other stages only click.
    audio().clearCalls();
    tapStage(1);
    EXPECT_EQ(bigStageNumber, 2);
    // The same panel object has to remain; closing and rebuilding one for the same stage would
    // fail here.
    EXPECT_EQ(secondMissionBg.get(), panel);
    EXPECT_EQ(countEffects(audio(), "sound/btn_click.mp3"), 1);
    EXPECT_TRUE(engine.files().missing().empty());
}

// Both touches arrive in one frame and both stages are open. The first has to mark the panel as
// open at once, or the second would add another on top.
TEST_F(MissionMapTest, TwoTouchesTogetherOpenOnePanel) {
    open(3, 1);
    engine.events().queueTouch(eng::TouchPhase::Began, 1, centreOf(bigStageSprite(3)));
    engine.events().queueTouch(eng::TouchPhase::Began, 2, centreOf(bigStageSprite(1)));
    engine.stepFrame();
    EXPECT_EQ(bigStageNumber, 3);
    int panels = 0;
    // Panels are counted by their z of 100, which no other child of the page uses.
    for (const auto& c : map->children()[0]->children())
        panels += c->localZ() == 100;
    EXPECT_EQ(panels, 1);
}

TEST_F(MissionMapTest, MovedAndEndedTouchesDoNothing) {
    open(2, 1);
    // Starts in the bottom left corner, away from the stages, and only then slides onto stage 1.
    // Selection reacts to the start of a touch, so lifting the finger there opens nothing.
    engine.events().queueTouch(eng::TouchPhase::Began, 1, {5, 5});
    engine.stepFrame();
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, centreOf(bigStageSprite(1)));
    engine.events().queueTouch(eng::TouchPhase::Ended, 1, centreOf(bigStageSprite(1)));
    engine.stepFrame();
    EXPECT_FALSE(isAddSmallMissionUi);
    EXPECT_EQ(audio().calls().size(), 2u); // the music only
}

TEST_F(MissionMapTest, CloseRemovesThePanelWithItsSoundWhenEffectsAreOn) {
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        open(2, 1, effects);
        tapStage(1);
        audio().clearCalls();
        closePanel();
        EXPECT_FALSE(isAddSmallMissionUi);
        // The open flag drops with the tap itself, while the nodes are checked as gone one step
        // later.
        engine.stepFrame();
        EXPECT_TRUE(secondMissionBg.gone());
        EXPECT_TRUE(effectSprite.gone());
        EXPECT_EQ(countEffects(audio(), "sound/updateclose.mp3"), effects ? 1 : 0);
        // The map is back: another stage opens.
        tapStage(2);
        EXPECT_TRUE(isAddSmallMissionUi);
        EXPECT_EQ(bigStageNumber, 2);
    }
}

struct PlayCase {
    int B, U;
    int stage;
    std::vector<int> taps; // missions tapped, in order, in the open stage's panel
    // The last tapped mission that was open, or 1 if there was none.
    int expectedMission;
};

void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << "B=" << c.B << " U=" << c.U << " stage " << c.stage << " taps " << c.taps.size();
}

class MissionMapPlay : public MissionMapTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(MissionMapPlay, PlaySavesTheChoiceAndWipesIntoTheBattle) {
    const PlayCase& c = GetParam();
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        // Starts from another mode, so the 1 read back must have been written by the play button.
        engine.store().setInt("game_mode", 3);
        open(c.B, c.U, effects);
        tapStage(c.stage);
        for (int j : c.taps)
            tapMission(j);
        // Leaves only the calls made by the play tap, so their order can be checked by index.
        audio().clearCalls();
        play();

        eng::KeyValueStore& s = engine.store();
        EXPECT_EQ(s.getInt("nowPlayBigStageNumber", 0), c.stage);
        EXPECT_EQ(s.getInt("nowPlayLittleMissionNumber", 0), c.expectedMission);
        EXPECT_EQ(s.getInt("game_mode", 0), 1);
        ASSERT_GE(audio().calls().size(), 1u);
        // The start sound, when effects are on, comes before the music stops, so the stop is
        // expected at index 1 with effects and 0 without.
        std::size_t i = 0;
        if (effects) {
            EXPECT_EQ(audio().calls()[0].op, "playEffect");
            EXPECT_EQ(audio().calls()[0].file, "sound/startmission.mp3");
            EXPECT_FALSE(audio().calls()[0].loop);
            i = 1;
        }
        EXPECT_EQ(countEffects(audio(), "sound/startmission.mp3"), effects ? 1 : 0);
        ASSERT_GT(audio().calls().size(), i);
        EXPECT_EQ(audio().calls()[i].op, "stopMusic");

        ASSERT_TRUE(engine.director().isInTransition());
        EXPECT_EQ(engine.director().transition().kind, eng::TransitionKind::RadialClockwise);
        EXPECT_DOUBLE_EQ(engine.director().transition().duration, 1.0);
        EXPECT_EQ(engine.director().outgoingScene(), map);
        // The wipe lasts one second, which is 40 steps of 0.025 s. After that the battle is the
        // running scene.
        engine.runFrames(40);
        EXPECT_FALSE(engine.director().isInTransition());
        eng::Scene* battle = engine.director().runningScene();
        ASSERT_EQ(battle->childCount(), 1u);
        EXPECT_NE(dynamic_cast<NewGamePage*>(battle->children()[0].get()), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, MissionMapPlay,
    ::testing::Values(PlayCase{1, 1, 1, {}, 1},       // fresh map: mission 1 without a tap
                      PlayCase{3, 4, 2, {6}, 6},      // every mission of a lower stage is open
                      PlayCase{3, 4, 3, {2, 5}, 2},   // a locked mission keeps the earlier choice
                      PlayCase{2, 1, 2, {6, 3}, 1})); // only mission 1 of the newest stage

// Stage 1 lies below the newest stage, so mission 5 is open there. Stage 3 has only mission 1
// open; a choice of 5 carried over from stage 1 would start a locked mission.
TEST_F(MissionMapTest, ReopeningAPanelPutsTheChoiceBackOnMissionOne) {
    open(3, 1);
    tapStage(1);
    tapMission(5);
    ASSERT_EQ(DateSave::nowPlayLittleMissionNumber, 5);
    closePanel();
    tapStage(3);
    EXPECT_EQ(DateSave::nowPlayLittleMissionNumber, 1);
    EXPECT_EQ(highlighted(), 1);
    play();
    EXPECT_EQ(engine.store().getInt("nowPlayBigStageNumber", 0), 3);
    EXPECT_EQ(engine.store().getInt("nowPlayLittleMissionNumber", 0), 1);
}

TEST_F(MissionMapTest, BackSlidesTheRosterInWithItsClickWhenEffectsAreOn) {
    struct Case {
        bool effects;
        // An open panel must not block the back button, which stays outside it.
        bool panelOpen;
    };
    for (const Case& c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.effects ? "effects on" : "effects off") +
                     (c.panelOpen ? ", panel open" : ""));
        open(2, 1, c.effects);
        if (c.panelOpen) tapStage(1);
        audio().clearCalls();
        tapAt(centreOf(btn_map_back.get()));
        ASSERT_TRUE(engine.director().isInTransition());
        EXPECT_EQ(engine.director().transition().kind, eng::TransitionKind::MoveInLeft);
        EXPECT_DOUBLE_EQ(engine.director().transition().duration, 0.2);
        EXPECT_EQ(engine.director().outgoingScene(), map);
        // Exactly one click, also with the panel open: the page must not answer the same touch
        // with a second one.
        EXPECT_EQ(countEffects(audio(), "sound/btn_click.mp3"), c.effects ? 1 : 0);
        EXPECT_EQ(countEffects(audio(), "sound/startmission.mp3"), 0);
        // The slide lasts 0.2 s, which is 8 steps of 0.025 s.
        engine.runFrames(8);
        EXPECT_FALSE(engine.director().isInTransition());
        EXPECT_NE(engine.director().runningScene(), map);
        EXPECT_EQ(dynamic_cast<MissionChoosePage*>(engine.director().runningScene()->children()[0].get()),
                  nullptr);
    }
}

TEST_F(MissionMapTest, DumpNamesTheStateOfTheMap) {
    open(2, 3);
    nlohmann::json j = missionPageDump();
    EXPECT_EQ(j["bigStageNumber"], 1);
    EXPECT_EQ(j["isAddSmallMissionUi"], false);
    // Mission entries exist only while a panel is open.
    EXPECT_TRUE(j["missions"].empty());
    tapStage(2);
    tapMission(3);
    j = missionPageDump();
    EXPECT_EQ(j["bigStageNumber"], 2);
    EXPECT_EQ(j["isAddSmallMissionUi"], true);
    EXPECT_EQ(j["nowPlayBigStageNumber"], 2);
    EXPECT_EQ(j["nowPlayLittleMissionNumber"], 3);
    EXPECT_EQ(j["highlightedMission"], 3);
    // The list counts from 0, so index 2 is mission 3; the picture name carries the stage first
    // and the mission second.
    EXPECT_EQ(j["missions"][2]["picture"], "little_mission2_3.png");
}

} // namespace
