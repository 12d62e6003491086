// The mission map: six stage points; an open stage shows a panel of its six missions, where
// the player picks an open mission and starts the battle. Back returns to the roster page.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/touch.h>

namespace eng {
class Button;
class Sprite;
} // namespace eng

// Weak handles: the panel is removed while the page lives, and a dump may run after the page
// has gone, so every handle must be able to answer "gone".
extern eng::NodeRef<eng::Sprite> bigStage1;
extern eng::NodeRef<eng::Sprite> bigStage2;
extern eng::NodeRef<eng::Sprite> bigStage3;
extern eng::NodeRef<eng::Sprite> bigStage4;
extern eng::NodeRef<eng::Sprite> bigStage5;
extern eng::NodeRef<eng::Sprite> bigStage6;
extern eng::NodeRef<eng::Sprite> secondMissionBg;
extern eng::NodeRef<eng::Sprite> littleMission1;
extern eng::NodeRef<eng::Sprite> littleMission2;
extern eng::NodeRef<eng::Sprite> littleMission3;
extern eng::NodeRef<eng::Sprite> littleMission4;
extern eng::NodeRef<eng::Sprite> littleMission5;
extern eng::NodeRef<eng::Sprite> littleMission6;
extern eng::NodeRef<eng::Sprite> effectSprite;
extern eng::NodeRef<eng::Button> btn_map_back;
extern bool isAddSmallMissionUi;
extern int bigStageNumber;
extern eng::Size missionChooseVisibleSize;
extern eng::Vec2 missionChooseorigin;

class MissionChoosePage : public eng::Layer {
public:
    static std::shared_ptr<eng::Scene> createMissionChooseScene();
    bool init() override;
    void initMissionChoosePage();
    void addMissionChooseTouchListener();
    void addLittleMissionUi();
    void initSmallMission();

    void btnMapBackCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnCloseSmallMissionCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnPlaySmallMissionCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);

    const char* typeName() const override { return "MissionChoosePage"; }

private:
    void touchesBegan(const std::vector<eng::Touch>& touches);
};

// By the saved progress B (unlockBigStageNumber) and U (unlockLittleMissionNumber).
bool isBigStageLocked(int stage);
bool isLittleMissionLocked(int stage, int mission);
// Mission j's centre as fractions of the panel's content size, j = 1..6.
eng::Vec2 littleMissionPlace(int mission);
// The stage point sprite of stage 1..6, or null when absent.
eng::Sprite* bigStageSprite(int stage);
eng::Sprite* littleMissionSprite(int mission);

// The map's state as the driver and the tests see it.
nlohmann::json missionPageDump();
