#include "app/SceneFlow.h"

#include <engine/engine.h>

#include "meta/RoleChoosePage.h"

namespace SceneFlow {

void goToRoleChoose(eng::Transition transition) {
    // The roster page loads the profile when it is built.
    eng::director().replaceScene(RoleChoosePage::createRoleChooseScene(), transition);
}

} // namespace SceneFlow
