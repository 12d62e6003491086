// A coin dropped in battle: one spinning picture with a shadow, and the flags through which
// the battle tracks its throw, pick-up and arrival at the counter. The battle moves it.
//
// Ownership: coinSprite is a child of the coin node; the pointer does not own.
#pragma once

#include <string>

#include <engine/node.h>
#include <engine/sprite.h>

class Coin : public eng::Node {
public:
    // value and flag have no effect on the coin.
    void initCoin(float x, float y, float worldX, float worldY, const std::string& plist,
                  const std::string& png, const std::string& prefix, int frameCount, int value, bool flag,
                  float scale);

    const char* typeName() const override { return "Coin"; }

    eng::Sprite* coinSprite = nullptr;
    float coinWorld_X = 0;
    float coinWorld_Y = 0;
    bool isCanAdd = false;
    bool isAddToLabel = false;
};
