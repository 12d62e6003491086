/*
 * Draws a map of stages, opens a panel of missions for a tapped stage and records both choices in
 * DateSave before the play button calls SceneFlow. One touch listener hit-tests the sprites by
 * hand, and isAddSmallMissionUi decides whether a tap may open a stage or pick a mission. The
 * handles and flags live at file level and outlast the page, so initMissionChoosePage() must reset
 * them on every visit, while missionPageDump() can read them without a page. The two lock
 * functions serve drawing, key focus and touches alike, which keeps what is shown and what can be
 * picked in step.
 */
#include "meta/MissionChoosePage.h"

#include "common/FrameName.h"

#include <array>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "app/SceneFlow.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

eng::NodeRef<eng::Sprite> bigStage1;
eng::NodeRef<eng::Sprite> bigStage2;
eng::NodeRef<eng::Sprite> bigStage3;
eng::NodeRef<eng::Sprite> bigStage4;
eng::NodeRef<eng::Sprite> bigStage5;
eng::NodeRef<eng::Sprite> bigStage6;
eng::NodeRef<eng::Sprite> secondMissionBg;
eng::NodeRef<eng::Sprite> littleMission1;
eng::NodeRef<eng::Sprite> littleMission2;
eng::NodeRef<eng::Sprite> littleMission3;
eng::NodeRef<eng::Sprite> littleMission4;
eng::NodeRef<eng::Sprite> littleMission5;
eng::NodeRef<eng::Sprite> littleMission6;
eng::NodeRef<eng::Sprite> effectSprite;
eng::NodeRef<eng::Button> btn_map_back;
// True from initSmallMission() until the close button or a fresh page clears it. While it is true,
// stage taps open nothing; while it is false, mission pictures are not tested at all.
bool isAddSmallMissionUi = false;
// The stage whose panel is shown, counted from 1. It selects the mission pictures and the lock
// tests, so it must be set before the panel is built.
int bigStageNumber = 1;
eng::Size missionChooseVisibleSize;
eng::Vec2 missionChooseorigin;

namespace {

constexpr int kStages = 6;
constexpr int kMissions = 6;
// Stage points use the default order, plates lie above them, the sun above the plates, and the
// panel highest so that it covers the map.
constexpr int kPanelZ = 100;
constexpr int kSunZ = 99;
constexpr int kPlateZ = 8;

// Pointers to the named handles, so a reset or assignment through the table changes the handle
// itself. Stage k is at index k - 1.
const std::array<eng::NodeRef<eng::Sprite>*, kStages> kStageRefs = {&bigStage1, &bigStage2, &bigStage3,
                                                                    &bigStage4, &bigStage5, &bigStage6};
const std::array<eng::NodeRef<eng::Sprite>*, kMissions> kMissionRefs = {
    &littleMission1, &littleMission2, &littleMission3, &littleMission4, &littleMission5, &littleMission6};

// Fractions of the visible size.
constexpr std::array<eng::Vec2, kStages> kStagePlaces = {
    eng::Vec2{0.8f, 0.3f}, {0.4f, 0.3f}, {0.08f, 0.38f}, {0.22f, 0.66f}, {0.52f, 0.82f}, {0.8f, 0.82f}};

void playEffect(const char* file) {
    if (DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Frames are collected in number order, 1 to 16, and one that cannot be found is skipped, so the
// animation gets shorter rather than holding a null frame.
std::shared_ptr<eng::Animate> highlightAnimation() {
    eng::frames().addSpriteFramesWithFile("effect_121.plist");
    std::vector<eng::SpriteFramePtr> frames;
    for (int i = 1; i <= 16; ++i)
        if (eng::SpriteFramePtr f = eng::frames().frameByName(frameName("effect_121_", i)))
            frames.push_back(f);
    return eng::Animate::create(eng::Animation::create(std::move(frames), 0.2));
}

// Scales a fraction by the panel's content size: on a 600 by 400 panel {0.9, 0.86} becomes (540,
// 344). It reads secondMissionBg, so the panel must be stored there first; without one the result
// is (0, 0).
eng::Vec2 inPanel(eng::Vec2 fraction) {
    eng::Sprite* panel = secondMissionBg.get();
    const eng::Size s = panel ? panel->contentSize() : eng::Size{};
    return {fraction.x * s.width, fraction.y * s.height};
}

template <class Page>
eng::Button::Handler bind(Page* page, void (Page::*callback)(eng::Node*, eng::TouchPhase, eng::Node*)) {
    // The page is captured as a raw pointer, so the handler may only run while the page lives; the
    // buttons using it hang in the page's own subtree.
    return [page, callback](eng::Node* s, eng::TouchPhase p, eng::Node* b) { (page->*callback)(s, p, b); };
}

} // namespace

// Stage 1 is open whatever the save holds. With B = 3, stages 1 to 3 are open and 4 to 6 are
// locked.
bool isBigStageLocked(int stage) {
    return stage > 1 && stage > DateSave::unlockBigStageNumber;
}

// Stages before B are open in full, and in stage B missions up to U are. With B = 3 and U = 2,
// mission 6 of stage 2 is open but mission 3 of stage 3 is locked. Mission 1 is never locked here,
// so a stage beyond B is kept shut by isBigStageLocked() alone, before its panel opens.
bool isLittleMissionLocked(int stage, int mission) {
    return mission > 1 && stage >= DateSave::unlockBigStageNumber &&
           mission > DateSave::unlockLittleMissionNumber;
}

// Three columns at 0.25, 0.5 and 0.75, with missions 1 to 3 in one row and 4 to 6 in the other.
// Mission 5 gives column (5 - 1) % 3 = 1, so its place is {0.5, 0.36}.
eng::Vec2 littleMissionPlace(int mission) {
    const int column = (mission - 1) % 3;
    return {0.25f + 0.25f * static_cast<float>(column), mission <= 3 ? 0.7f : 0.36f};
}

// Null covers both a number outside 1 to 6 and a sprite that has gone, so callers need just one
// check.
eng::Sprite* bigStageSprite(int stage) {
    return stage >= 1 && stage <= kStages ? kStageRefs[stage - 1]->get() : nullptr;
}

eng::Sprite* littleMissionSprite(int mission) {
    return mission >= 1 && mission <= kMissions ? kMissionRefs[mission - 1]->get() : nullptr;
}

std::shared_ptr<eng::Scene> MissionChoosePage::createMissionChooseScene() {
    auto scene = std::make_shared<eng::Scene>();
    auto layer = std::make_shared<MissionChoosePage>();
    if (layer->init()) scene->addChild(layer);
    return scene;
}

bool MissionChoosePage::init() {
    // The size has to be cached before the page is built, since every position below is a fraction
    // of it.
    missionChooseVisibleSize = eng::director().visibleSize();
    missionChooseorigin = eng::director().visibleOrigin();
    initMissionChoosePage();
    return true;
}

void MissionChoosePage::initMissionChoosePage() {
    const float W = missionChooseVisibleSize.width;
    const float H = missionChooseVisibleSize.height;

    bigStageNumber = 1;
    // Comes before the stage loop, because the lock tests there read DateSave's unlock numbers.
    DateSave::getData();
    DataRole::getData();
    DateSave::nowPlayLittleMissionNumber = 1;
    isAddSmallMissionUi = false;
    // Handles left from an earlier visit are dropped here. The stage handles need no reset, as the
    // loop below assigns all six.
    secondMissionBg.reset();
    effectSprite.reset();
    for (auto* ref : kMissionRefs)
        ref->reset();

    if (DateSave::isPlayBMG) {
        eng::audio().playBackgroundMusic("sound/missionchoose_bg.mp3", true);
        eng::audio().setBackgroundMusicVolume(0.2f);
    }

    auto background = eng::Sprite::create("mission_choose_bg.png");
    background->setPosition(0.5f * W, 0.5f * H);
    addChild(background);
    auto sun = eng::Sprite::create("mission_choose_sun.png");
    sun->setPosition(0.5f * W, 0.5f * H);
    addChild(sun, kSunZ);

    for (int k = 1; k <= kStages; ++k) {
        auto stage = eng::Sprite::create("big_mission_point_" + std::to_string(k) + ".png");
        const eng::Vec2 at{kStagePlaces[k - 1].x * W, kStagePlaces[k - 1].y * H};
        stage->setPosition(at);
        addChild(stage);
        *kStageRefs[k - 1] = stage;

        // The plate is added to the page and not to the stage point, because missionPageDump()
        // takes any child of a stage point for a lock.
        auto plate = eng::Sprite::create("big_mission_text_bg.png");
        plate->setPosition(at.x, at.y - 0.3f * stage->contentSize().height);
        addChild(plate, kPlateZ);

        if (isBigStageLocked(k)) {
            auto lock = eng::Sprite::create("state_lock.png");
            lock->setScale(2.0f);
            // Placed in the stage point's own space, hence half of its content size and not a page
            // position.
            lock->setPosition(0.5f * stage->contentSize().width, 0.5f * stage->contentSize().height);
            stage->addChild(lock);
        }
    }

    auto back = eng::Button::create("btn_map_back.png");
    const eng::Size b = back->contentSize();
    back->setPosition(0.5f * b.width, H - 0.5f * b.height);
    back->setTouchHandler(bind(this, &MissionChoosePage::btnMapBackCallback), back.get());
    addChild(back);
    btn_map_back = back;

    // The keys pick among the open stages, starting on the furthest one.
    std::weak_ptr<eng::Node> furthest;
    // Stages run upwards and each open one overwrites the last, so with B = 3 the focus starts on
    // stage 3. Locked stages never become targets, so the keys cannot land on them.
    for (int k = 1; k <= kStages; ++k)
        if (eng::Sprite* stage = bigStageSprite(k); stage && !isBigStageLocked(k)) {
            eng::menuFocus().addTarget(*stage);
            furthest = stage->weak_from_this();
        }
    eng::menuFocus().addScope(*this, {.first = furthest, .back = back});

    addMissionChooseTouchListener();
}

// Stage points and mission pictures are plain sprites without handlers, so this listener does
// their hit-testing. It acts when a touch begins, whereas the buttons act when it ends.
void MissionChoosePage::addMissionChooseTouchListener() {
    auto listener = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    listener->onTouchesBegan = [this](const std::vector<eng::Touch>& touches) { touchesBegan(touches); };
    addTouchListener(listener);
}

void MissionChoosePage::touchesBegan(const std::vector<eng::Touch>& touches) {
    for (const eng::Touch& touch : touches) {
        const eng::Vec2 P = touch.location;
        // Looked up anew for each touch, since an earlier touch in the same batch may have opened
        // the panel.
        if (eng::Sprite* panel = isAddSmallMissionUi ? secondMissionBg.get() : nullptr) {
            // The panel is smaller than the screen, so the touch is taken into its own space.
            const eng::Vec2 local = panel->convertToNodeSpace(P);
            for (int j = 1; j <= kMissions; ++j) {
                eng::Sprite* mission = littleMissionSprite(j);
                if (!mission || !mission->boundingBox().containsPoint(local)) continue;
                playEffect("sound/btn_click.mp3");
                // A locked mission still clicks, but the choice and the highlight stay where they
                // were.
                if (!isLittleMissionLocked(bigStageNumber, j)) {
                    DateSave::nowPlayLittleMissionNumber = j;
                    // The position is copied exactly, because missionPageDump() finds the
                    // highlighted mission by comparing positions for equality.
                    if (eng::Sprite* highlight = effectSprite.get())
                        highlight->setPosition(mission->position());
                }
                break;
            }
        }

        // Stage points are children of the page, so they are tested in page space. This also runs
        // while the panel is open: a point behind it clicks but opens nothing.
        const eng::Vec2 onPage = convertToNodeSpace(P);
        for (int k = 1; k <= kStages; ++k) {
            eng::Sprite* stage = bigStageSprite(k);
            if (!stage || !stage->boundingBox().containsPoint(onPage)) continue;
            playEffect("sound/btn_click.mp3");
            if (!isBigStageLocked(k) && !isAddSmallMissionUi) {
                // Both numbers are set before the panel is built: initSmallMission() draws from
                // bigStageNumber, and DateSave carries the choice beyond this page.
                bigStageNumber = k;
                DateSave::nowPlayBigStageNumber = k;
                addLittleMissionUi();
            }
            break;
        }
    }
}

void MissionChoosePage::addLittleMissionUi() {
    // The parent check limits the removal to a panel of this very page, as the handle is shared at
    // file level.
    if (eng::Sprite* old = secondMissionBg.get(); old && old->parent() == this) old->removeFromParent();

    const float W = missionChooseVisibleSize.width;
    const float H = missionChooseVisibleSize.height;
    auto panel = eng::Sprite::create("choose_level_little_bg.png");
    panel->setPosition(0.5f * W, 0.5f * H);
    addChild(panel, kPanelZ);
    // Must be stored before the calls below. initSmallMission() returns at once without it, and
    // inPanel() would put both buttons at (0, 0).
    secondMissionBg = panel;

    initSmallMission();

    auto close = eng::Button::create("select_mission_close.png");
    close->setPosition(inPanel({0.9f, 0.86f}));
    close->setTouchHandler(bind(this, &MissionChoosePage::btnCloseSmallMissionCallback), close.get());
    panel->addChild(close);

    auto play = eng::Button::create("btn_mission_play.png");
    play->setPosition(inPanel({0.86f, 0.1f}));
    play->setTouchHandler(bind(this, &MissionChoosePage::btnPlaySmallMissionCallback), play.get());
    panel->addChild(play);
    // Needs the mission sprites that initSmallMission() has just created. Only open missions
    // become targets, which gives the keys the same limits as touches.
    for (int j = 1; j <= kMissions; ++j)
        if (eng::Sprite* mission = littleMissionSprite(j);
            mission && !isLittleMissionLocked(bigStageNumber, j))
            eng::menuFocus().addTarget(*mission);
    // The focus can start on play because a mission is already chosen when the panel opens.
    eng::menuFocus().addScope(*panel, {.first = play, .back = close});
}

void MissionChoosePage::initSmallMission() {
    eng::Sprite* panel = secondMissionBg.get();
    if (!panel) return;
    isAddSmallMissionUi = true;
    // The highlight starts on mission 1, so the choice does too: the two always agree, and a
    // mission picked in another stage's panel can never be launched where it is locked.
    DateSave::nowPlayLittleMissionNumber = 1;

    const int s = bigStageNumber;
    for (int j = 1; j <= kMissions; ++j) {
        const eng::Vec2 at = inPanel(littleMissionPlace(j));
        // The name joins stage and mission, so stage 2, mission 5 loads little_mission2_5.png.
        auto mission =
            eng::Sprite::create("little_mission" + std::to_string(s) + "_" + std::to_string(j) + ".png");
        mission->setScaleX(1.0f);
        mission->setScaleY(0.8f);
        mission->setPosition(at);
        panel->addChild(mission);
        *kMissionRefs[j - 1] = mission;

        // The frame must be added straight after its picture, and only a lock may be added to the
        // frame: missionPageDump() looks for the lock in the child that follows the picture.
        auto front = eng::Sprite::create("little_mission_front.png");
        front->setPosition(at);
        panel->addChild(front);
        if (isLittleMissionLocked(s, j)) {
            auto lock = eng::Sprite::create("little_mission_lock_front.png");
            lock->setPosition(0.5f * front->contentSize().width, 0.5f * front->contentSize().height);
            front->addChild(lock);
        }
    }

    auto highlight = eng::Sprite::create("emptySprite.png");
    // The same expression that placed mission 1, so the two positions compare equal from the
    // start.
    highlight->setPosition(inPanel(littleMissionPlace(1)));
    highlight->setScaleX(3.0f);
    highlight->setScaleY(2.0f);
    highlight->runAction(eng::RepeatForever::create(highlightAnimation()));
    panel->addChild(highlight);
    effectSprite = highlight;
}

void MissionChoosePage::btnMapBackCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    playEffect("sound/btn_click.mp3");
    SceneFlow::goToRoleChoose(eng::Transition{eng::TransitionKind::MoveInLeft, 0.2});
}

void MissionChoosePage::btnCloseSmallMissionCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    playEffect("sound/updateclose.mp3");
    // Lets stage taps open a panel again. The chosen mission stays in DateSave until the next
    // panel resets it.
    isAddSmallMissionUi = false;
    if (eng::Sprite* panel = secondMissionBg.get()) panel->removeFromParent();
}

void MissionChoosePage::btnPlaySmallMissionCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    // No lock test is needed here, because touchesBegan() stores only open stages and missions.
    SceneFlow::startChosenMission();
}

// Reads only file-level state, so it can run with no page: a stage that has gone is reported as
// not present and not locked.
nlohmann::json missionPageDump() {
    nlohmann::json j;
    j["bigStageNumber"] = bigStageNumber;
    j["isAddSmallMissionUi"] = isAddSmallMissionUi;
    j["nowPlayBigStageNumber"] = DateSave::nowPlayBigStageNumber;
    j["nowPlayLittleMissionNumber"] = DateSave::nowPlayLittleMissionNumber;
    j["unlockBigStageNumber"] = DateSave::unlockBigStageNumber;
    j["unlockLittleMissionNumber"] = DateSave::unlockLittleMissionNumber;
    j["missionChooseVisibleSize"] = {missionChooseVisibleSize.width, missionChooseVisibleSize.height};

    // What the screen shows: a lock is a child of its stage point or of its mission's frame.
    nlohmann::json stages = nlohmann::json::array();
    for (int k = 1; k <= kStages; ++k) {
        const eng::Sprite* stage = bigStageSprite(k);
        stages.push_back({{"stage", k},
                          {"present", stage != nullptr},
                          {"locked", stage != nullptr && stage->childCount() > 0}});
    }
    j["stages"] = stages;

    nlohmann::json missions = nlohmann::json::array();
    // With no open panel this is null, which leaves the mission list empty and the highlighted
    // mission at 0.
    const eng::Sprite* panel = isAddSmallMissionUi ? secondMissionBg.get() : nullptr;
    if (panel) {
        for (int m = 1; m <= kMissions; ++m) {
            const eng::Sprite* mission = littleMissionSprite(m);
            bool locked = false;
            // The frame is the sibling added right after its mission picture.
            const auto& kids = panel->children();
            // The panel's children begin picture, frame, picture, frame, so mission 3 is at index
            // 4 and its frame at 5. The bound i + 1 keeps the look ahead inside the list, and a
            // null mission skips the search.
            for (std::size_t i = 0; mission && i + 1 < kids.size(); ++i)
                if (kids[i].get() == mission) locked = kids[i + 1]->childCount() > 0;
            missions.push_back(
                {{"mission", m}, {"picture", mission ? mission->shownName() : ""}, {"locked", locked}});
        }
    }
    j["missions"] = missions;
    const eng::Sprite* highlight = panel ? effectSprite.get() : nullptr;
    int highlighted = 0;
    for (int m = 1; highlight && m <= kMissions; ++m)
        if (const eng::Sprite* mission = littleMissionSprite(m);
            mission && mission->position() == highlight->position())
            highlighted = m;
    j["highlightedMission"] = highlighted;
    return j;
}
