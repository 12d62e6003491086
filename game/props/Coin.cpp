#include "props/Coin.h"

#include "common/SheetFrames.h"

#include <cstdio>
#include <vector>

#include <engine/actions.h>
#include <engine/engine.h>
#include <engine/texture.h>

namespace {} // namespace

void Coin::initCoin(float x, float y, float worldX, float worldY, const std::string& plist,
                    const std::string& png, const std::string& prefix, int frameCount, int value, bool flag,
                    float scale) {
    // The sheet names its own texture.
    (void)png, (void)value, (void)flag;
    isCanAdd = false;
    auto sprite = eng::Sprite::create("emptySprite.png");
    sprite->stopAllActions();
    coinWorld_X = worldX;
    coinWorld_Y = worldY;
    sprite->setPosition(x, y);
    sprite->setScale(scale);
    coinSprite = sprite.get();

    // A child of the picture, so it follows the coin's scale and stays centred under it.
    auto shadow = eng::Sprite::create("shadow.png");
    shadow->setPosition(sprite->contentSize().width / 2, 0);
    shadow->setScale(0.6f);
    sprite->addChild(shadow, -1);
    addChild(sprite, 2);

    eng::frames().addSpriteFramesWithFile(plist);
    std::vector<eng::SpriteFramePtr> frames = sheetFrames(prefix, 1, frameCount);
    // The frames replace the placeholder picture, and with it the size the shadow was centred on.
    if (!frames.empty()) shadow->setPositionX(frames.front()->originalSize.width / 2);
    sprite->runAction(eng::RepeatForever::create(eng::Animate::create(eng::Animation::create(frames, 0.05))));
}
