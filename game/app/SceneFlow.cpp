#include "app/SceneFlow.h"

#include <engine/engine.h>
#include <engine/label.h>

#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace SceneFlow {

void goToRoleChoose(eng::Transition transition) {
    // The roster page loads the profile when it is built.
    DateSave::getData();
    DataRole::getData();
    eng::director().replaceScene(StandInPage::createScene("RoleChoosePage"), transition);
}

} // namespace SceneFlow

std::shared_ptr<eng::Scene> StandInPage::createScene(const std::string& pageName) {
    auto scene = std::make_shared<eng::Scene>();
    auto layer = std::make_shared<StandInPage>(pageName);
    if (layer->init()) scene->addChild(layer);
    return scene;
}

bool StandInPage::init() {
    eng::Size vs = eng::director().visibleSize();
    auto label = eng::Label::createWithTTF(m_pageName + " (stand-in)", "font/Impact.ttf", 32);
    label->setPosition(vs.width / 2, vs.height / 2);
    addChild(label);
    return true;
}
