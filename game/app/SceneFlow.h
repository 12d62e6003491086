// Scene changes shared by several pages.
#pragma once

#include <engine/director.h>

namespace SceneFlow {

// Each builds its page completely (the page loads the profile) and then replaces the
// running scene under the transition.
void goToRoleChoose(eng::Transition transition);
void goToMissionChoose(eng::Transition transition);
// The map's play edge: save, sound, music off, game mode, then the battle.
void startChosenMission();

} // namespace SceneFlow
