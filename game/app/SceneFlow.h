// Scene changes shared by several pages.
#pragma once

#include <string>

#include <engine/director.h>

namespace SceneFlow {

// Each builds its page completely (the page loads the profile) and then replaces the
// running scene under the transition.
void goToRoleChoose(eng::Transition transition);
void goToMissionChoose(eng::Transition transition);
// The map's play edge: save, sound, music off, game mode, then the battle.
void startChosenMission();
// The type of the page on screen ("FirstPage", "RoleChoosePage", "MissionChoosePage",
// "NewGamePage", ...), empty when there is none.
std::string runningPageType();

} // namespace SceneFlow
