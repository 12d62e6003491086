// The scene changes that start from the mission map.
#include <engine/audio.h>
#include <engine/engine.h>

#include "app/SceneFlow.h"
#include "battle/NewGamePage.h"
#include "meta/MissionChoosePage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace SceneFlow {

// The mission page is built as an argument, so it is complete before the scene is replaced.
void goToMissionChoose(eng::Transition transition) {
    eng::director().replaceScene(MissionChoosePage::createMissionChooseScene(), transition);
}

void startChosenMission() {
    DateSave::saveData();
    if (DateSave::isPlayEffect) eng::audio().playEffect("sound/startmission.mp3", false, 1.0f, 0.0f, 1.0f);
    eng::audio().stopBackgroundMusic(false);
    // Set before the save and before the battle page is built, so both run with the mode already
    // at 1.
    DataRole::game_mode = 1;
    DataRole::saveData();
    eng::director().replaceScene(NewGamePage::createNewGamePage(),
                                 eng::Transition{eng::TransitionKind::RadialClockwise, 1.0});
}

} // namespace SceneFlow
