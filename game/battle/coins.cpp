// Coins in battle: thrown on an arc, lying until the hero walks over them, flown to the
// counter and counted there one at a time by the frame loop.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/random.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "battle/NewGamePage.h"
#include "battle/hit_boxes.h"
#include "battle/state.h"
#include "common/SheetFrames.h"
#include "common/saturating.h"
#include "fighters/RoleFighterObject.h"
#include "profile/DateSave.h"
#include "props/Coin.h"

namespace {

float rnd() {
    return static_cast<float>(eng::random().unit());
}

void playEffect(const char* file) {
    if (DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// The counter flash's frames are not named by the usual rule: "chijinbi/0000" … "chijinbi/0011".
// Every coin counted asks for them: the run, found whole, is kept until the frame cache changes
// (a missing frame is looked up, and so reported, every time).
std::vector<eng::SpriteFramePtr> flashFrames() {
    constexpr int kFlashFrames = 12;
    static FrameCacheKept<std::vector<eng::SpriteFramePtr>> run;
    eng::SpriteFrameCache& cache = eng::frames();
    cache.addSpriteFramesWithFile("chijinbi.plist");
    std::vector<eng::SpriteFramePtr>& kept = run.current();
    if (!kept.empty()) return kept;
    std::vector<eng::SpriteFramePtr> frames;
    for (int i = 0; i < kFlashFrames; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, i <= 9 ? "%s0%d" : "%s%d", "chijinbi/00", i);
        if (eng::SpriteFramePtr frame = cache.frameByName(name)) frames.push_back(std::move(frame));
    }
    if (frames.size() == static_cast<std::size_t>(kFlashFrames)) kept = frames;
    return frames;
}

} // namespace

void NewGamePage::dropCoins(float x, float y, int count) {
    addCoin(x, y, x + bs.offSet_NewGame_X, y, count, 0);
}

void NewGamePage::addCoin(float x, float y, float worldX, float worldY, int count, int z) {
    (void)z;
    const float W = bs.newGamePageVisibleSize.width;
    const float H = bs.newGamePageVisibleSize.height;
    for (int i = 0; i < count; ++i) {
        auto coin = std::make_shared<Coin>();
        coin->init();
        const float dx = 0.2f * W * rnd() - 0.1f * W;
        coin->initCoin(x + dx, y - 0.18f * H, worldX + dx, worldY - 0.16f * H, "gold.plist", "gold.png",
                       "gold_", 12, 1, true, 0.6f);
        const float dy = 0.05f * H * rnd() - 0.025f * H;
        eng::Sprite* picture = coin->coinSprite;
        const float sx = picture->positionX();
        const float sy = picture->positionY();
        // 640 is a fixed depth, not the screen height.
        addChild(coin, static_cast<int>(640 - sy - dy - 150));

        const float tx = sx - 0.05f * W + 0.1f * W * rnd();
        const float ty = sy + dy;
        const eng::BezierConfig arc{{sx, sy}, {sx + (tx - sx) / 2, sy + (ty - sy) / 2 + 0.5f * H}, {tx, ty}};
        picture->runAction(eng::Sequence::create(
            eng::BezierTo::create(0.2, arc), eng::CallFuncN::create(eng::whileAlive(
                                                 this, &NewGamePage::coinCanAdd, eng::NodeRef<Coin>(coin)))));
        bs.coinNewGameList.push_back(coin);
        if (i % 3 == 0) playEffect("sound/gold.mp3");
    }
}

void NewGamePage::coinCanAdd(eng::Node* node, Coin* coin) {
    (void)node;
    coin->isCanAdd = true;
}

void NewGamePage::coinAddToLabel(eng::Node* node, Coin* coin) {
    (void)node;
    coin->isAddToLabel = true;
    auto flash = eng::Sprite::create("emptySprite.png");
    flash->stopAllActions();
    flash->setPosition(0.88f * bs.newGamePageVisibleSize.width, 0.95f * bs.newGamePageVisibleSize.height);
    flash->setScale(2);
    addChild(flash, 6666);
    auto animate = eng::Animate::create(eng::Animation::create(flashFrames(), 0.05));
    flash->runAction(eng::Sequence::create(
        animate, eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::removeNewGoSprite))));
}

void NewGamePage::setLabelnor(eng::Node* node) {
    node->setScale(1);
}

void NewGamePage::updateCoins() {
    const float W = bs.newGamePageVisibleSize.width;
    const float H = bs.newGamePageVisibleSize.height;
    const eng::Node* heroNode = bs.roleGameFighter ? bs.roleGameFighter->roleFighterSkeletonNode : nullptr;
    // Nothing in the walk moves the hero: one box serves every coin.
    const HitRect heroBox = heroNode ? heroCoinBox(*heroNode) : HitRect{};
    for (std::size_t i = 0; i < bs.coinNewGameList.size(); ++i) {
        // The list holds the coin until it is erased below, and nothing in between changes the
        // list: a plain pointer spares a count up and down per coin per frame.
        Coin* coin = bs.coinNewGameList[i].get();
        eng::Sprite* picture = coin->coinSprite;
        if (coin->isCanAdd) {
            picture->setPositionX(coin->coinWorld_X - bs.offSet_NewGame_X);
            if (heroNode && isRectCollision(coinBox(*picture), heroBox)) {
                picture->runAction(eng::Sequence::create(
                    eng::MoveTo::create(1.0, {0.88f * W, 0.95f * H}),
                    eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::coinAddToLabel,
                                                           eng::NodeRef<Coin>(bs.coinNewGameList[i])))));
                picture->removeAllChildren();
                coin->isCanAdd = false;
                playEffect("sound/sound_coin3.mp3");
            }
        }
        if (coin->isAddToLabel) {
            playEffect("sound/coin2.mp3");
            DateSave::money = saturatingAdd(DateSave::money, 1);
            if (bs.newGamePage_Label_MoneyTotal) {
                bs.newGamePage_Label_MoneyTotal->setString(std::to_string(DateSave::money));
                bs.newGamePage_Label_MoneyTotal->runAction(eng::Sequence::create(
                    eng::ScaleTo::create(0.1, 1.5f),
                    eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::setLabelnor))));
            }
            coin->removeFromParent();
            // Walked by index: the successor moves into this slot and waits for the next frame.
            bs.coinNewGameList.erase(bs.coinNewGameList.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}
