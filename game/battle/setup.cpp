// Building the battle: state reset, hero values from the profile, stage, HUD, hero.
#include <cstdio>
#include <string>

#include <engine/audio.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/sprite.h>

#include "battle/HRocker.h"
#include "battle/NewGamePage.h"
#include "battle/ProgressView.h"
#include "battle/debug_boxes.h"
#include "battle/hit_boxes.h"
#include "battle/input_bindings.h"
#include "battle/state.h"
#include "common/saturating.h"
#include "fighters/RoleFighterObject.h"
#include "host/AdmobHelper.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"
#include "profile/GameOptions.h"

namespace {

// The upgrade levels of one hero, read from the fields named after it.
struct HeroLevels {
    // Levels count from 1; byLevel turns them into values.
    int power, normorAttack, special1, special2, special3, special4;
};

// The values fill HeroLevels by position, so their order must match its fields. Any index but 1
// and 2 reads hero 3's levels; setHeroValues turns away indexes outside 1 to 3 before it calls
// this.
HeroLevels levelsOf(int hero) {
    switch (hero) {
    case 1:
        return {DateSave::role1_power_level,           DateSave::role1_normorAttack_level,
                DateSave::role1_specialAttack_1_level, DateSave::role1_specialAttack_2_level,
                DateSave::role1_specialAttack_3_level, DateSave::role1_specialAttack_4_level};
    case 2:
        return {DateSave::role2_power_level,           DateSave::role2_normorAttack_level,
                DateSave::role2_specialAttack_1_level, DateSave::role2_specialAttack_2_level,
                DateSave::role2_specialAttack_3_level, DateSave::role2_specialAttack_4_level};
    default:
        return {DateSave::role3_power_level,           DateSave::role3_normorAttack_level,
                DateSave::role3_specialAttack_1_level, DateSave::role3_specialAttack_2_level,
                DateSave::role3_specialAttack_3_level, DateSave::role3_specialAttack_4_level};
    }
}

// A level outside the table keeps the value already there.
template <std::size_t N> void byLevel(int& value, int level, const int (&table)[N]) {
    // The table's length is taken from the list at the call, so adding an entry also raises the
    // highest level accepted. Level 3 of {200, 500, 1200, 1800, 3000} gives 1200; level 0 or 6
    // changes nothing.
    if (level >= 1 && level <= static_cast<int>(N)) value = table[level - 1];
}

// Sets base values first and then replaces them from the upgrade tables, so an unknown hero or a
// level outside a table falls back to the base life, normal attack and first three skills. It has
// to run after resetBattleState, which sets life to 1000, and before buildHud, which takes the
// life as the red bar's total.
void setHeroValues(int hero) {
    bs.heroNomorAttackDamage = 60;
    bs.heroSkill_1_Damage = 50;
    bs.heroSkill_2_Damage = 150;
    bs.heroSkill_3_Damage = 200;
    bs.life_NewRole = 1000;
    if (hero < 1 || hero > 3) return;
    const HeroLevels l = levelsOf(hero);
    byLevel(bs.life_NewRole, l.power, {200, 500, 1200, 1800, 3000});
    byLevel(bs.heroNomorAttackDamage, l.normorAttack, {60, 80, 180, 350, 500});
    // Hero 2 has its own tables for the first and third skills; the other values use the same
    // tables for all three heroes.
    if (hero == 2)
        byLevel(bs.heroSkill_1_Damage, l.special1, {100, 200, 300, 550});
    else
        byLevel(bs.heroSkill_1_Damage, l.special1, {50, 70, 100, 150});
    byLevel(bs.heroSkill_2_Damage, l.special2, {150, 250, 350, 500, 700});
    if (hero == 2)
        byLevel(bs.heroSkill_3_Damage, l.special3, {300, 500, 650, 750, 900});
    else
        byLevel(bs.heroSkill_3_Damage, l.special3, {200, 300, 350, 600, 800});
    byLevel(bs.heroSkill_4_Damage, l.special4, {50, 80, 100, 150, 200});
}

// Reads the stage and mission, so the profile must be loaded first. The object lists are not
// touched here; initNewGamePage clears them itself.
void resetBattleState() {
    const int stage = DateSave::nowPlayBigStageNumber;
    const int mission = DateSave::nowPlayLittleMissionNumber;
    bs.wave_Of_Enemy = 3;
    bs.roleMoveSpeed = 6.5f;
    // Stage 2, mission 3 asks for 2 + 9 + 5 = 16 kills. The 3LL makes the sum long long, so a huge
    // mission number does not overflow int before clampToInt brings it into range.
    bs.needKillEnemyNumber = clampToInt(stage + 3LL * mission + 5);
    bs.offSet_NewGame_X = bs.offSet_NewGame_Y = 0;
    bs.offSet_NewGame_ShoudBe_X = bs.offSet_NewGame_ShoudBe_Y = 0;
    bs.enegy_NewRole = 200;
    bs.isGameNewPasue = false;
    bs.roleSprite_X = bs.roleSprite_Y = 0;
    bs.life_NewRole = 1000;
    bs.hasKillEnemyNumber = 0;
    bs.comboNewNumber = 0;
    bs.hasAddEnemyNumber = 0;
    bs.addEnemyWave = 0;
    // Pointers into the previous battle's scene must not survive into this one.
    bs.gameNewPasue = nullptr;
    bs.btn_new_sound = nullptr;
    bs.rateGamePageUi = nullptr;
}

const char* const kFont = "font/Impact.ttf";

// The anchor decides which edge stays put when the text changes: the combo labels use x 1 and grow
// to the left, the money label uses 0 and grows to the right.
std::shared_ptr<eng::Label> hudLabel(const std::string& text, float size, eng::Node::Color colour,
                                     float outline, eng::Vec2 anchor) {
    auto l = eng::Label::createWithTTF(text, kFont, size);
    l->setColor(colour);
    l->enableOutline({0, 0, 0}, outline);
    l->setAnchor(anchor);
    return l;
}

} // namespace

// Finds the page only while its scene is the one running. The engine is checked before the
// director is asked, and a live battle scene that is not on screen gives null. The page is
// expected as the scene's first child, where createNewGamePage puts it; a first child of another
// type also gives null.
NewGamePage* runningBattlePage() {
    BattleState* battle = liveBattle();
    if (!eng::Engine::exists() || !battle) return nullptr;
    eng::Scene* running = eng::director().runningScene();
    if (running != battle->scene.get() || running->childCount() == 0) return nullptr;
    return dynamic_cast<NewGamePage*>(running->children()[0].get());
}

std::shared_ptr<eng::Scene> NewGamePage::createNewGamePage() {
    auto s = std::make_shared<eng::Scene>();
    // Set before init, so liveBattle already answers while the battle is being built. The handle
    // is weak: the caller must keep the returned scene, or the battle is gone.
    bs.scene = s;
    auto layer = std::make_shared<NewGamePage>();
    if (layer->init()) s->addChild(layer);
    return s;
}

bool NewGamePage::init() {
    // Stored first because the building methods below take their width and height from bs, not
    // from the director.
    bs.newGamePageVisibleSize = eng::director().visibleSize();
    bs.newGamePageUiorigin = eng::director().visibleOrigin();
    initNewGamePage();
    return true;
}

// Builds the battle in a fixed order: load the profile, reset the state, set the hero's values,
// then create the nodes that read them, and start the frame step once they exist.
void NewGamePage::initNewGamePage() {
    DateSave::getData();
    DataRole::getData();
    resetBattleState();

    // These lists own their objects and outlive a battle, so the previous battle's enemies, shots,
    // coins and props are dropped before new ones are made.
    bs.coinNewGameList.clear();
    bs.enemyNewGamePageList.clear();
    bs.enemyNewSkillList.clear();
    bs.roleNewGameSkillList.clear();
    bs.boxList.clear();

    bs.isNewRockerMove = false;
    // Must follow DataRole::getData, which loads the chosen hero.
    setHeroValues(DataRole::role_choose_index);

    buildHud();
    chooseStage();
    createHero();

    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    auto rocker = HRocker::createHRocker("Direction_bt.png", "Direction_bcbak.png", {0.15f * W, 0.25f * H});
    bs.rocker_NewGamePage_Move = rocker;
    addChild(rocker, 6000);
    rocker->startRocker(true);

    createActionButtons();
    addEnemy(3, 0);
    // Comes after the hero, shadow, background and joystick are in place, since update uses them
    // from its first frame.
    scheduleUpdate();

    auto keys = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    keys->onKey = [](const std::string& key, bool down) {
        // Reacts to the press alone; acting on the release too would switch the overlay straight
        // back.
        if (down && key == "F3") setBattleDebugBoxes(!battleDebugBoxesOn());
    };
    addTouchListener(keys);
    AdmobHelper::loadAdsGame();
}

// Creates the pause button, combo and money labels, and the hero's frame with its two bars. The
// page or the frame owns each node, while bs keeps only weak handles for later updates.
void NewGamePage::buildHud() {
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;

    auto pause = eng::Button::create("pasuebtn.png");
    pause->setName(battle_names::btn_new_pause);
    pause->setPosition(0.5f * W, 0.95f * H);
    // The button is handed over as a plain pointer: a shared_ptr stored in the button's own
    // handler would keep the button alive.
    pause->setTouchHandler(
        [this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnGameNewPasueCallback(s, p, b); },
        pause.get());
    bs.btn_new_pause = pause;
    addChild(pause, 8201);

    auto icon = eng::Sprite::create("money_icon_little.png");
    icon->setPosition(0.75f * W, H - 30);
    addChild(icon, 8201);

    // Both combo labels start hidden. countComboHit later replaces this text with the bare number
    // and leaves the word to the second label.
    auto comboNumber = hudLabel("COMBO " + std::to_string(bs.comboNewNumber), 36, {255, 0, 0}, 2, {1, 0.5f});
    comboNumber->setPosition(0.98f * W, 0.7f * H);
    comboNumber->setVisible(false);
    bs.label_comboNewNumber = comboNumber;
    addChild(comboNumber, 1201);

    auto comboWord = hudLabel("COMBO", 26, {253, 180, 5}, 2, {1, 0.5f});
    comboWord->setPosition(0.88f * W, 0.7f * H);
    comboWord->setVisible(false);
    bs.label_comboNewOnly = comboWord;
    addChild(comboWord, 1201);

    auto money = hudLabel(std::to_string(DateSave::money), 36, {254, 222, 1}, 1, {0, 0.5f});
    money->setPosition(icon->positionX() + 60, icon->positionY());
    bs.newGamePage_Label_MoneyTotal = money;
    addChild(money, 8201);

    auto frame = eng::Sprite::create("role_icon_bg.png");
    const eng::Size f = frame->contentSize();
    // Half the picture's size from the left and top edges puts it in the corner: a 300 by 100
    // frame on a screen 640 high stands at (150, 590). The bars and the icon are its children, so
    // they are placed by fractions of the frame, not of the screen.
    frame->setPosition(f.width / 2, H - f.height / 2);
    addChild(frame, 1105);

    auto life = std::make_shared<ProgressView>();
    life->setPosition(0.63f * f.width, 0.78f * f.height);
    life->setForegroundTexture("hero_life_red.png");
    // The starting life is also the total, so the bar begins full whatever the hero's power level.
    life->setTotalProgress(static_cast<float>(bs.life_NewRole));
    life->setCurrentProgress(static_cast<float>(bs.life_NewRole));
    bs.redNewBlood_pProgressView = life;
    frame->addChild(life);

    auto energy = std::make_shared<ProgressView>();
    energy->setPosition(0.63f * f.width, 0.46f * f.height);
    energy->setForegroundTexture("hero_enegy_blue.png");
    // The same 200 as the starting energy in resetBattleState and the charging cap in update; the
    // three must change together.
    energy->setTotalProgress(200);
    energy->setCurrentProgress(200);
    bs.blueNewEnegy_pProgressView = energy;
    frame->addChild(energy);

    const int hero = DataRole::role_choose_index;
    // Any index other than 1 or 2 shows hero 3's icon, the same fallback as in levelsOf.
    auto heroIcon = eng::Sprite::create(hero == 1   ? "role1_icon.png"
                                        : hero == 2 ? "role2_icon.png"
                                                    : "role3_icon.png");
    heroIcon->setPosition(0.135f * f.width, 0.5f * f.height);
    frame->addChild(heroIcon);

    if (gameOptions::current().gentleEnemies) showAssistBadge(true);
}

// Can be called again with the same value: the badge is looked up by name, so a second on adds no
// second label, and off without a badge does nothing.
void NewGamePage::showAssistBadge(bool on) {
    constexpr const char* kBadge = "assistBadge";
    eng::Node* badge = childByName(kBadge);
    if (!on) {
        if (badge) badge->removeFromParent();
        return;
    }
    if (badge) return;
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    auto label = hudLabel("GENTLE ENEMIES", 22, {150, 255, 150}, 2, {0, 1});
    label->setName(kBadge);
    // This sprite is not added to the page; it only supplies the frame's height. With the anchor
    // at its top left corner, the label hangs 6 points below the frame.
    const eng::Size f = eng::Sprite::create("role_icon_bg.png")->contentSize();
    label->setPosition(0.01f * W, H - f.height - 6);
    addChild(label, 8201);
}

// Picks the picture, music and props from the stage and from whether the mission is odd or even.
void NewGamePage::chooseStage() {
    const float H = bs.newGamePageVisibleSize.height;
    // Just a starting picture; both branches below replace it.
    auto bg = eng::Sprite::create("battlescene1.jpg");
    battleBgSprite = bg.get();

    struct StageRow {
        const char* background;
        const char* music;
        int props[3]; // types at x = 180, 880, 1500; 0: none
    };
    static const StageRow rows[5][2] = {
        {{"battlescene1.jpg", "sound/bmg_fight1.mp3", {2, 1, 2}},
         {"battlescene1_2.jpg", "sound/bmg_fight2.mp3", {1, 2, 1}}},
        {{"battlescene2.jpg", "sound/bmg_fight3.mp3", {6, 2, 1}},
         {"battlescene2_2.jpg", "sound/bmg_fight2.mp3", {2, 1, 6}}},
        {{"battlescene3.jpg", "sound/bmg_fight4.mp3", {16, 2, 15}},
         {"battlescene3_2.jpg", "sound/bmg_fight3.mp3", {1, 15, 16}}},
        {{"battlescene4.jpg", "sound/bmg_fight5.mp3", {0, 0, 0}},
         {"battlescene4_2.jpg", "sound/bmg_fight4.mp3", {0, 0, 0}}},
        {{"battlescene5.jpg", "sound/bmg_fight6.mp3", {0, 0, 0}},
         {"battlescene5_2.jpg", "sound/bmg_fight5.mp3", {0, 0, 0}}},
    };
    const int stage = DateSave::nowPlayBigStageNumber;
    const int mission = DateSave::nowPlayLittleMissionNumber;
    // A stage outside 1 to 5 gets a background alone, with no music started and no props.
    if (stage >= 1 && stage <= 5) {
        // The first entry of a pair is for odd missions, the second for even ones. Stage 3,
        // mission 4 reads rows[2][1]: battlescene3_2.jpg with props 1, 15 and 16.
        const StageRow& row = rows[stage - 1][mission % 2 == 0 ? 1 : 0];
        bg->setTexture(row.background);
        if (DateSave::isPlayBMG) eng::audio().playBackgroundMusic(row.music, true);
        const float xs[3] = {180, 880, 1500};
        const float ys[3] = {200, 200, 210};
        // Stage 2's odd missions place the middle prop first.
        const int order[3] = {stage == 2 && mission % 2 != 0 ? 1 : 0, stage == 2 && mission % 2 != 0 ? 0 : 1,
                              2};
        for (int i : order)
            if (row.props[i] != 0) AddBox(row.props[i], xs[i], ys[i]);
    } else {
        bg->setTexture("battlescene5.jpg");
    }
    // Done after setTexture because it needs the final picture's width. The left edge lands at x
    // 0, which is where update puts the background while the camera offset is 0.
    bg->setPosition(bg->contentSize().width / 2, 0.5f * H);
    addChild(bg, 0);
}

// Places the hero at mid-width, a fifth of the way up. The skeleton node is what moves and turns
// in update, so positions are read from it and not from the fighter object.
void NewGamePage::createHero() {
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    auto hero = std::make_shared<RoleFighterObject>();
    hero->init();
    bs.roleGameFighter = hero;
    hero->InitRoleFighter(0.5f * W, 0.2f * H, DataRole::role_choose_index, true);
    addChild(hero, 2);

    eng::Node* heroNode = bs.roleGameFighter->roleFighterSkeletonNode;
    bs.roleSprite_X = static_cast<int>(heroNode->positionX() + kHeroAttackAhead);
    auto shadow = eng::Sprite::create("shadow.png");
    // Uses the same drop as update, so the shadow keeps its height when the frame step takes over.
    shadow->setPosition(static_cast<float>(bs.roleSprite_X), heroNode->positionY() - kHeroShadowDrop);
    bs.roleShadow = shadow;
    addChild(shadow, 6);
    bs.roleSprite_X = static_cast<int>(bs.roleShadow->positionX() + kHeroAttackAhead);
}

void NewGamePage::createActionButtons() {
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    using Handler = void (NewGamePage::*)(eng::Node*, eng::TouchPhase, eng::Node*);
    // fx and fy are fractions of the screen size, and global points at the handle in bs that
    // receives the finished button.
    struct ButtonRow {
        const char* name;
        const char* picture;
        float fx, fy;
        Handler handler;
        eng::NodeRef<eng::Button>* global;
    };
    // The callback numbers do not follow the button names: btn_new_skill_qigong calls
    // btnRoleSkill_1_Callback and btn_new_atk_skill_1 calls btnRoleSkill_6_Callback. Check the
    // pairing here before changing either side.
    const ButtonRow rows[] = {
        {battle_names::btn_new_atk_normor, "atk_btn.png", 0.92f, 0.16f, &NewGamePage::btnSNormalCallback,
         &bs.btn_new_atk_normor},
        {battle_names::btn_new_skill_qigong, "btn_skill_6.png", 0.95f, 0.5f,
         &NewGamePage::btnRoleSkill_1_Callback, &bs.btn_new_skill_qigong},
        {battle_names::btn_new_atk_skill_2, "btn_skill_2.png", 0.77f, 0.25f,
         &NewGamePage::btnRoleSkill_2_Callback, &bs.btn_new_atk_skill_2},
        {battle_names::btn_new_atk_skill_3, "btn_skill_5.png", 0.85f, 0.39f,
         &NewGamePage::btnRoleSkill_3_Callback, &bs.btn_new_atk_skill_3},
        {battle_names::btn_defence, "btn_skill_3.png", 0.8f, 0.58f, &NewGamePage::btnDefenceCallback,
         &bs.btn_defence},
        {battle_names::btn_enegy, "btn_skill_4.png", 0.62f, 0.08f, &NewGamePage::btnChongNengCallback,
         &bs.btn_enegy},
        {battle_names::btn_new_atk_skill_1, "btn_skill_1.png", 0.72f, 0.08f,
         &NewGamePage::btnRoleSkill_6_Callback, &bs.btn_new_atk_skill_1},
    };
    for (const ButtonRow& r : rows) {
        auto b = eng::Button::create(r.picture);
        // Virtual controls find the button by this name, so it has to come from battle_names.
        b->setName(r.name);
        b->setPosition(r.fx * W, r.fy * H);
        // Copied so that the lambda holds the method pointer itself: r refers to the local table,
        // which is gone by the time a button is touched.
        Handler h = r.handler;
        b->setTouchHandler(
            [this, h](eng::Node* s, eng::TouchPhase p, eng::Node* bound) { (this->*h)(s, p, bound); },
            b.get());
        *r.global = b;
        addChild(b, 6000);
    }
    // Runs after the loop because it reaches the buttons through the handles filled there. Hero 1
    // keeps the pictures from the table; heroes 2 and 3 change only these three, and names, places
    // and callbacks stay the same.
    const int hero = DataRole::role_choose_index;
    if (hero == 2) {
        bs.btn_new_atk_skill_1->loadTextureNormal("btn_skill_1_role_2.png");
        bs.btn_new_atk_skill_2->loadTextureNormal("btn_skill_2_role_2.png");
        bs.btn_new_atk_skill_3->loadTextureNormal("btn_skill_3_role_3.png");
    } else if (hero == 3) {
        bs.btn_new_atk_skill_1->loadTextureNormal("btn_skill_1_role_3.png");
        bs.btn_new_atk_skill_2->loadTextureNormal("btn_skill_2_role_3.png");
        bs.btn_new_atk_skill_3->loadTextureNormal("btn_skill_3_role_3.png");
    }
}
