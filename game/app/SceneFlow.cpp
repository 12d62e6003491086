#include "app/SceneFlow.h"

#include <engine/audio.h>
#include <engine/button.h>
#include <engine/engine.h>
#include <engine/label.h>

#include "battle/NewGamePage.h"
#include "meta/RoleChoosePage.h"

#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace SceneFlow {

void goToRoleChoose(eng::Transition transition) {
    // The roster page loads the profile when it is built.
    eng::director().replaceScene(RoleChoosePage::createRoleChooseScene(), transition);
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
    label->setPosition(vs.width / 2, vs.height * 0.6f);
    addChild(label);

    // Until the roster and the map exist, this page starts the chosen mission the way
    // the map's play button does.
    auto fight = eng::Button::create("viewer_btn.png");
    fight->setTitleFontSize(22);
    fight->setTitleText("FIGHT");
    fight->setScale(1.5f);
    fight->setPosition(vs.width / 2, vs.height * 0.35f);
    fight->setTouchHandler([](eng::Node*, eng::TouchPhase phase, eng::Node*) {
        if (phase == eng::TouchPhase::Ended) SceneFlow::startChosenMission();
    });
    addChild(fight);
    return true;
}
