// Scene changes shared by several pages. Pages that are not built yet are reached
// through a stand-in scene, so the flow can be walked end to end meanwhile.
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

// An empty page named after the page it stands in for.
class StandInPage : public eng::Layer {
public:
    explicit StandInPage(std::string pageName) : m_pageName(std::move(pageName)) {}
    static std::shared_ptr<eng::Scene> createScene(const std::string& pageName);
    bool init() override;
    const char* typeName() const override { return "StandInPage"; }
    const std::string& pageName() const { return m_pageName; }

private:
    std::string m_pageName;
};
