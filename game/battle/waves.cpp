// Enemy waves and props. Props are also remembered where they were asked for so the stage
// set-up can be checked.
#include "battle/waves.h"

#include <algorithm>
#include <string>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/random.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"
#include "common/saturating.h"
#include "fighters/EnemyFighter.h"
#include "profile/DateSave.h"
#include "props/BoxObject.h"

namespace {
// AddBox appends here and only clearRequestedBoxes empties it, so the list holds each request
// since the last clear, whatever became of the prop.
std::vector<BoxRequest> g_boxRequests;
} // namespace

const std::vector<BoxRequest>& requestedBoxes() {
    // This is the live list, not a copy: a later AddBox may move its elements and
    // clearRequestedBoxes drops them, so hold no reference to an element across either.
    return g_boxRequests;
}
void clearRequestedBoxes() {
    g_boxRequests.clear();
}

int waveEnemyType(int stage, int mission, int wave, int index, double r3) {
    if (stage == 1) {
        switch (mission) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return index % 2 == 0 ? 3 : 1;
        case 5:
            return index % 2 == 0 ? 3 : 2;
        default:
            return 3;
        }
    }
    // Wide sums: a damaged profile may hold any stage at all.
    if (wave == 4 || wave == 6 || wave == 9 || wave == 12) return clampToInt(mission / 2 + 2LL * stage);
    // In stage 2, mission 3, an r3 of 0.5 gives 1.5 + 1 + 4 - 2 = 4.5, cut to type 4; waves 4, 6,
    // 9 and 12 ignore r3 and give 1 + 4 = 5.
    return clampToInt(static_cast<long long>(3 * r3 + static_cast<double>(mission / 3 + 2LL * stage - 2)));
}

std::vector<int> bossesOf(int stage, int mission) {
    if (stage < 1 || stage > 6 || mission < 1 || mission > 6) return {};
    static const int table[3][6][2] = {
        {{61, 0}, {62, 0}, {63, 0}, {61, 62}, {61, 63}, {62, 63}},
        {{65, 0}, {66, 0}, {64, 0}, {65, 64}, {66, 64}, {66, 65}},
        {{67, 0}, {68, 0}, {69, 0}, {67, 68}, {68, 69}, {67, 69}},
    };
    // Stages 3 to 6 share the third row: stage 5, mission 4 reads table[2][3] and gives 67 and 68.
    // A second entry of 0 means a single boss.
    const int* row = table[stage >= 3 ? 2 : stage - 1][mission - 1];
    if (row[1] == 0) return {row[0]};
    return {row[0], row[1]};
}

void NewGamePage::addEnemy(int count, int bossType) {
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    const int stage = DateSave::nowPlayBigStageNumber, mission = DateSave::nowPlayLittleMissionNumber;

    if (bs.hasAddEnemyNumber < bs.needKillEnemyNumber) {
        if (DateSave::isPlayEffect) eng::audio().playEffect("sound/go.mp3", false, 1.0f, 0.0f, 1.0f);
        auto finger = eng::Sprite::create("finger_go.png");
        finger->setPosition(0.8f * W, 0.6f * H);
        addChild(finger, 800);
        auto go = eng::Sprite::create("sprite_go.png");
        go->setPosition(0.9f * W, 0.6f * H);
        addChild(go, 0);
        const std::pair<eng::Sprite*, float> signs[] = {{finger.get(), 0.85f * W}, {go.get(), 0.95f * W}};
        for (const auto& [sign, toX] : signs) {
            // Both sequences run side by side: the 0.3 s move ends in addNewGoToLeft while the 5 s
            // fade goes on and ends in removeNewGoSprite.
            sign->runAction(eng::Sequence::create(
                eng::MoveTo::create(0.3, {toX, 0.6f * H}),
                eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::addNewGoToLeft))));
            sign->runAction(eng::Sequence::create(
                eng::FadeOut::create(5),
                eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::removeNewGoSprite))));
        }
        // Raised before the loop below, so that waveEnemyType already sees the new wave's number.
        bs.addEnemyWave += 1;
    }

    for (int i = 0; i < count; ++i) {
        // The target caps the wave: with 18 of 20 added, a count of 4 adds two enemies and skips
        // the rest.
        if (bs.hasAddEnemyNumber >= bs.needKillEnemyNumber) continue;
        bs.hasAddEnemyNumber += 1;
        auto enemy = std::make_shared<EnemyFighter>();
        enemy->init();
        const double r1 = eng::random().unit();
        const double r2 = eng::random().unit();
        const double r3 = eng::random().unit();
        int type = waveEnemyType(stage, mission, bs.addEnemyWave, i, r3);
        eng::logLine("battle", "enemyType = %d", type);

        if (bossType != 0) {
            type = bossType;
            auto warning = eng::Sprite::create("warning.png");
            warning->setPosition(W - 0.3f * warning->contentSize().width, 0.7f * H);
            auto boss = eng::Sprite::create("warning_boss.png");
            boss->setPosition(warning->contentSize().width / 2, warning->contentSize().height / 2);
            warning->addChild(boss);
            boss->runAction(eng::Blink::create(5, 200));
            warning->runAction(eng::Sequence::create(
                eng::FadeOut::create(6),
                eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::removeNewGoSprite))));
            addChild(warning, 898989);
        }

        // For r1 from 0 up to but not including 1, k is 0, 1 or 2: an r1 of 0.5 gives 8.5, cut to
        // 8, so k is 1 and y is 0.48 H.
        const int k = static_cast<int>(3 * r1 + 7) - 7;
        const float y = 0.5f * H - 0.02f * H * static_cast<float>(k);
        const bool fromLeft = static_cast<int>(2 * r2) == 1;
        const double r = eng::random().unit();
        const float x = fromLeft ? static_cast<float>(bs.offSet_NewGame_X - 0.35 * W * r)
                                 : static_cast<float>(bs.offSet_NewGame_X + W + 0.35 * W * r);

        const bool boss = isBossType(type);
        if (boss) {
            // Each boss type starts on this one standing sheet; EnemyRun below switches to the run
            // pictures of its own type.
            enemy->InitEnemyFighterFirst(x, y, "2/bstand_2.plist", "2/bstand_2.png", "b201", 1, 30, false,
                                         type, 2, 0.1f);
        } else {
            // Types the table lacks come from the higher stages' rule; they enter as type 1 or 2.
            const int t = type >= 1 && type <= 9 ? type : fromLeft ? 1 : 2;
            const std::string n = std::to_string(t);
            enemy->InitEnemyFighterFirst(x, y, "mon" + n + "/mstand_" + n + ".plist",
                                         "mon" + n + "/mstand_" + n + ".png", "m" + n + "01", 1, 30, false, t,
                                         2, 0.05f);
        }
        // Direction 1 leaves the sprite unflipped and 2 flips it, so from the left a boss runs
        // unflipped and an ordinary enemy flipped.
        if (boss)
            enemy->EnemyRun(fromLeft ? 1 : 2);
        else
            enemy->EnemyRun(fromLeft ? 2 : 1);
        enemy->aiFrameCount = static_cast<int>(100 * eng::random().unit());
        // The order grows as y falls: y 300 gives 340 and y 310 gives 330, so the enemy lower on
        // the screen is drawn in front.
        addChild(enemy, static_cast<int>(640 - y));
        bs.enemyNewGamePageList.push_back(enemy);
    }
}

void NewGamePage::addEnemyWaveWhenEmpty() {
    // The map's last mission brings the largest wave; a damaged profile's mission 2000000000
    // would otherwise bring hundreds of millions of enemies at once.
    addEnemy(std::min(DateSave::nowPlayLittleMissionNumber, 6) / 3 + 3, 0);
    bs.wave_Of_Enemy += 1;
    if (bs.hasAddEnemyNumber != bs.needKillEnemyNumber) return;
    // addEnemy adds nothing once the count reaches the target, so the target rises by one before
    // each boss. With 20 of 20 added and two bosses, both reach 22, and the last line then takes
    // the count to 24.
    bs.needKillEnemyNumber = bs.hasAddEnemyNumber + 1;
    const std::vector<int> bosses =
        bossesOf(DateSave::nowPlayBigStageNumber, DateSave::nowPlayLittleMissionNumber);
    for (std::size_t b = 0; b < bosses.size(); ++b) {
        if (b > 0) bs.needKillEnemyNumber += 1;
        addEnemy(1, bosses[b]);
    }
    // Spawned counts run past the target so that no further wave is ever due.
    bs.hasAddEnemyNumber += bosses.empty() ? 1 : static_cast<int>(bosses.size());
}

void NewGamePage::AddBox(int type, float x, float y) {
    // Kept with the type as asked, before it is mapped to a kind: a request for 91 is listed once
    // although it makes three props.
    g_boxRequests.push_back({type, x, y});
    eng::logLine("battle", "addCar");
    const int copies = type == 91 ? 3 : 1;
    // Types 1 to 17 and 61 are their own kind, 91 becomes kind 1 and any other type ends as 18.
    int kind = 18;
    if ((type >= 1 && type <= 17) || type == 61) kind = type;
    if (type == 91) kind = 1;
    // The picture is not used by the prop; it is named for the record only.
    const std::string picture =
        kind == 61 ? "newrole/car1.png" : "newrole/sstand_" + std::to_string(kind) + ".png";
    for (int c = 0; c < copies; ++c) {
        auto box = std::make_shared<BoxObject>();
        box->init();
        box->initBoxObjectFirst(x, y, picture, kind);
        box->boxLife = 600;
        addChild(box);
        bs.boxList.push_back(box);
    }
}

void NewGamePage::updateProps() {
    const float H = bs.newGamePageVisibleSize.height;
    for (std::size_t i = 0; i < bs.boxList.size(); ++i) {
        // A copy of the pointer, so the prop outlives the erase below, which drops the list's own.
        const std::shared_ptr<BoxObject> box = bs.boxList[i];
        eng::Sprite* picture = box->boxSprite;
        // World x less the scroll offset is the place in view: 1500 at an offset of 1200 shows at
        // 300.
        picture->setPositionX(box->boxSprite_X - bs.offSet_NewGame_X);
        box->boxShadow->setPositionX(picture->positionX());
        box->setLocalZOrder(static_cast<int>(H - picture->positionY() - 130));
        // The breaking sequence is the picture's only action once started, so none left means done.
        if (box->isPlayBroken && picture->runningActionCount() == 0) {
            box->removeFromParent();
            // Walked by index: the successor moves into this slot and waits for the next frame.
            bs.boxList.erase(bs.boxList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}
