// The end of a battle and the pause panel: defeat and victory sequences, the three
// panels with their exits, the sound switch and the rating prompt.
#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>

#include "app/SceneFlow.h"
#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "fighters/RoleFighterObject.h"
#include "host/AdmobHelper.h"
#include "meta/CareUserPage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// Children of the page are drawn by these numbers, not by the order they are added: the panel at
// 30000 covers the fighters and their shots, and the rating prompt at 888888 covers the panel
// although it is added first.
constexpr int kPanelZ = 30000;
constexpr int kRatingZ = 888888;
constexpr int kThanksZ = 888;

using Handler = void (NewGamePage::*)(eng::Node*, eng::TouchPhase, eng::Node*);

// Centres the picture on the visible screen and hands it to the page. The page holds it from then
// on; the returned pointer lets the caller fill it with buttons.
std::shared_ptr<eng::Sprite> makePanel(NewGamePage& page, const char* picture) {
    auto panel = eng::Sprite::create(picture);
    panel->setPosition(0.5f * bs.newGamePageVisibleSize.width, 0.5f * bs.newGamePageVisibleSize.height);
    page.addChild(panel, kPanelZ);
    return panel;
}

// The position is in the panel's own coordinates, so callers give it as a share of the panel's
// size. The panel owns the button, and the returned plain pointer is good only as long as the
// panel keeps it.
eng::Button* addPanelButton(NewGamePage& page, eng::Sprite& panel, const char* title, eng::Vec2 at,
                            Handler handler) {
    auto b = eng::Button::create("btn_mission_bg.png");
    b->setTitleFontName("font/Impact.ttf");
    b->setTitleFontSize(32);
    b->setTitleText(title);
    b->setPosition(at);
    // The handler gets each touch phase and has to pick out Ended itself. The page is held by
    // plain reference, which works because the button hangs below that page and must not outlive
    // it.
    b->setTouchHandler(
        [&page, handler](eng::Node* s, eng::TouchPhase p, eng::Node* bound) { (page.*handler)(s, p, bound); },
        b.get());
    panel.addChild(b);
    return b.get();
}

// The title names what a press will do, not how things stand: with sound on it reads SOUND OFF.
// The reference is empty while no pause panel is up, hence the test.
void titleSoundSwitch() {
    if (bs.btn_new_sound) bs.btn_new_sound->setTitleText(DateSave::isPlayEffect ? "SOUND OFF" : "SOUND ON");
}

// The common way out to the roster for MENU, UPGRADE and CONTINUE. The profile is written before
// the scene changes.
void toRoster() {
    DateSave::saveData();
    SceneFlow::goToRoleChoose(eng::Transition{eng::TransitionKind::ShrinkOutIn, 1.0});
}

// Sounds are stopped before the new page is created, so the stops reach the old battle's sounds
// and not something the new page has started.
void retry() {
    eng::audio().stopAllEffects();
    eng::audio().stopBackgroundMusic(false);
    DateSave::saveData();
    eng::director().replaceScene(NewGamePage::createNewGamePage(),
                                 eng::Transition{eng::TransitionKind::ShrinkOutIn, 1.0});
}

} // namespace

// The second call in a frame does nothing because runDefeatSequence raises isGameNewPasue at its
// end. The same test keeps a paused battle from being lost.
void NewGamePage::JudgeGameState() {
    // Two hits in one frame must not lose the battle twice (two panels, two adverts).
    if (bs.life_NewRole <= 0 && !bs.isGameNewPasue) runDefeatSequence();
}

// There is no guard in here against a second call. updateAllEnemy makes the call when the kill
// count, which it raises by one at a time, equals the number needed; a caller that tested for
// reached or passed would stack up panels.
void NewGamePage::battleWon() {
    runVictorySequence();
}

void NewGamePage::runDefeatSequence() {
    bs.roleGameFighter->roleDown();
    DateSave::saveData();
    if (DateSave::isPlayEffect) {
        eng::audio().playEffect("sound/gameloose.mp3", false, 1.0f, 0.0f, 1.0f);
        eng::audio().stopBackgroundMusic(false);
    }
    AdmobHelper::showAdsGame();

    auto panel = makePanel(*this, "result_loose.png");
    const eng::Size ps = panel->contentSize();
    // The width is taken from the texture because the buttons do not exist yet. Each stands 0.8 of
    // a button from the middle: for a width of 200 the centres are at 160 to either side, which
    // leaves a gap of 120 between them.
    const float bw = eng::textures().get("btn_mission_bg.png")->size().width;
    eng::Button* upgrade =
        addPanelButton(*this, *panel, "UPGRADE", {0.5f * ps.width - 0.8f * bw, 0.2f * ps.height},
                       &NewGamePage::btnNewGameUpgradeCallback);
    eng::Button* again =
        addPanelButton(*this, *panel, "RETRY", {0.5f * ps.width + 0.8f * bw, 0.2f * ps.height},
                       &NewGamePage::btnNewGameRetryCallback);
    // The focus scope gets weak pointers, so it does not keep the buttons alive once the panel is
    // gone.
    eng::menuFocus().addScope(*panel, {.first = again->weak_from_this(), .back = upgrade->weak_from_this()});
    // The buttons sit where the first picture put them; only the picture changes.
    if (DataRole::role_choose_index == 2) panel->setTexture("result_loose_role_2.png");
    if (DataRole::role_choose_index == 3) panel->setTexture("result_loose_role_3.png");

    // With the update off, no further step of the battle runs behind the panel. The raised flag
    // also makes the pause button do nothing and lets battleDump report the battle as lost.
    unscheduleUpdate();
    bs.isGameNewPasue = true;
}

void NewGamePage::runVictorySequence() {
    DateSave::saveData();
    if (DateSave::isPlayEffect) {
        eng::audio().playEffect("sound/gamewin.mp3", false, 1.0f, 0.0f, 1.0f);
        eng::audio().stopBackgroundMusic(false);
    }
    // Tested before unlockNextMissionAfterWin at the end of this method, so the number is the one
    // this battle was played with. Once isHasShowUserCare is set, later wins skip the prompt.
    if (DateSave::unlockLittleMissionNumber >= 2 && !DataRole::isHasShowUserCare) {
        auto rating = CareUserPage::create();
        // Kept in the battle state because both rating callbacks reach the prompt, and its star
        // count, through this reference.
        bs.rateGamePageUi = rating;
        rating->initCareUserPage();
        if (rating->btn_ok)
            rating->btn_ok->setTouchHandler(
                [this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnGameRateOkCallback(s, p, b); },
                rating->btn_ok);
        if (rating->btn_no)
            rating->btn_no->setTouchHandler(
                [this](eng::Node* s, eng::TouchPhase p, eng::Node* b) { btnGameRateNoCallback(s, p, b); },
                rating->btn_no);
        addChild(rating, kRatingZ);
    }
    AdmobHelper::showAdsGame();

    auto panel = makePanel(*this, "result_win.png");
    const eng::Size ps = panel->contentSize();
    addPanelButton(*this, *panel, "UPGRADE", {0.2f * ps.width, 0.2f * ps.height},
                   &NewGamePage::btnGameUpgradeCallback);
    // CONTINUE shares its handler with UPGRADE, so both lead to the roster. It is also the button
    // named for first and for back.
    eng::Button* next = addPanelButton(*this, *panel, "CONTINUE", {0.8f * ps.width, 0.2f * ps.height},
                                       &NewGamePage::btnGameUpgradeCallback);
    eng::menuFocus().addScope(*panel, {.first = next->weak_from_this(), .back = next->weak_from_this()});
    DateSave::saveData();
    DateSave::unlockNextMissionAfterWin();
}

// The flag test stops a second pause panel from opening, and also one on top of the defeat panel,
// since a defeat raises the same flag.
void NewGamePage::btnGameNewPasueCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || bs.isGameNewPasue) return;
    auto panel = makePanel(*this, "result_pasue.png");
    panel->removeAllChildren();
    bs.gameNewPasue = panel;
    const eng::Size ps = panel->contentSize();
    addPanelButton(*this, *panel, "MENU", {0.2f * ps.width, 0.2f * ps.height},
                   &NewGamePage::btnGameUpgradeCallback);
    addPanelButton(*this, *panel, "RETRY", {0.8f * ps.width, 0.2f * ps.height},
                   &NewGamePage::btnGameRetryCallback);
    // Stored so that the title can be changed later. SOUND is just a filler: titleSoundSwitch
    // works through this reference, so it has to come after it, and sets the real title at once.
    bs.btn_new_sound = eng::NodeRef<eng::Button>(addPanelButton(
        *this, *panel, "SOUND", {0.5f * ps.width, 0.2f * ps.height}, &NewGamePage::btnNewSoundCallback));
    titleSoundSwitch();
    eng::Button* resume = addPanelButton(*this, *panel, "RESUME", {0.5f * ps.width, 0.5f * ps.height},
                                         &NewGamePage::btnNewRemuseCallback);
    eng::menuFocus().addScope(*panel, {.first = resume->weak_from_this(), .back = resume->weak_from_this()});
    unscheduleUpdate();
    bs.isGameNewPasue = true;
}

// Undoes the pause step by step. Clearing the references tells the null tests elsewhere that no
// panel is up. If the flag stayed raised, the next press on pause would be ignored and
// JudgeGameState could not end the battle.
void NewGamePage::btnNewRemuseCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    if (bs.gameNewPasue) bs.gameNewPasue->removeFromParent();
    bs.gameNewPasue = nullptr;
    bs.btn_new_sound = nullptr;
    scheduleUpdate();
    bs.isGameNewPasue = false;
}

void NewGamePage::btnNewSoundCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended) return;
    // The flag is read before it is turned round, so each branch sets the title for the state it
    // is about to enter. Music is paused, not stopped, so that the other branch can resume it.
    // Effects and music are switched together, and the choice is saved either way.
    if (DateSave::isPlayEffect) {
        if (bs.btn_new_sound) bs.btn_new_sound->setTitleText("SOUND ON");
        DateSave::isPlayEffect = false;
        DateSave::isPlayBMG = false;
        eng::audio().stopAllEffects();
        eng::audio().pauseBackgroundMusic();
    } else {
        if (bs.btn_new_sound) bs.btn_new_sound->setTitleText("SOUND OFF");
        eng::audio().resumeBackgroundMusic();
        DateSave::isPlayEffect = true;
        DateSave::isPlayBMG = true;
    }
    DateSave::saveData();
}

// Serves the victory and pause panels; the defeat panel has a twin of its own below, and the two
// RETRY handlers are split the same way.
void NewGamePage::btnGameUpgradeCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase == eng::TouchPhase::Ended) toRoster();
}

void NewGamePage::btnNewGameUpgradeCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase == eng::TouchPhase::Ended) toRoster();
}

void NewGamePage::btnGameRetryCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase == eng::TouchPhase::Ended) retry();
}

void NewGamePage::btnNewGameRetryCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase == eng::TouchPhase::Ended) retry();
}

// With 0 stars nothing is stored here, 1 to 4 stars store that the prompt was answered, and 5 also
// calls custermCare. In each case the thanks picture follows, and ratePageRemoveFuc stores the
// same flag when it has faded.
void NewGamePage::btnGameRateOkCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || !bs.rateGamePageUi) return;
    if (bs.rateGamePageUi->starNumber != 0) {
        DataRole::isHasShowUserCare = true;
        DataRole::saveData();
        if (bs.rateGamePageUi->starNumber == 5) AdmobHelper::custermCare();
    }
    auto thanks = eng::Sprite::create("user_ui/suggest_done.png");
    thanks->setPosition(0.5f * bs.newGamePageVisibleSize.width, 0.5f * bs.newGamePageVisibleSize.height);
    addChild(thanks, kThanksZ);
    thanks->runAction(eng::Sequence::create(
        eng::FadeOut::create(2.0), eng::CallFuncN::create([this](eng::Node* n) { ratePageRemoveFuc(n); })));
    // Done last, as the star count is read from the prompt above. The cleared reference makes a
    // further press return at the first test.
    bs.rateGamePageUi->removeFromParent();
    bs.rateGamePageUi = nullptr;
}

// Closes the prompt without setting isHasShowUserCare, so a later win can ask again.
void NewGamePage::btnGameRateNoCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (touchPhase != eng::TouchPhase::Ended || !bs.rateGamePageUi) return;
    bs.rateGamePageUi->removeFromParent();
    bs.rateGamePageUi = nullptr;
}

void NewGamePage::ratePageRemoveFuc(eng::Node* node) {
    DataRole::isHasShowUserCare = true;
    DataRole::saveData();
    if (node) node->removeFromParent();
}
