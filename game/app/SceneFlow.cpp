#include "app/SceneFlow.h"

#include <engine/engine.h>
#include <engine/node.h>

#include "meta/RoleChoosePage.h"

namespace SceneFlow {

void goToRoleChoose(eng::Transition transition) {
    // The roster page loads the profile when it is built.
    eng::director().replaceScene(RoleChoosePage::createRoleChooseScene(), transition);
}

std::string runningPageType() {
    const eng::Scene* s = eng::director().runningScene();
    return s && s->childCount() ? s->children()[0]->typeName() : "";
}

} // namespace SceneFlow
