// A breakable prop on the battle ground: one of eighteen boxes (kinds 1..18) or the car (61).
// It only animates itself; the battle places it, decides its hits, takes its life and drops
// its coins. A hit shakes it and shows a spark (the car also changes its picture and burns);
// the last hit plays the breaking animation with a blast.
//
// Ownership: boxShadow and boxSprite are children of the prop node, the car effects children
// of boxSprite; the pointers do not own. Callbacks: the End hooks run from boxSprite's actions.
#pragma once

#include <string>

#include <engine/node.h>
#include <engine/sprite.h>

class BoxObject : public eng::Node {
public:
    // picture is not used: the kind selects every file.
    void initBoxObjectFirst(float x, float y, const std::string& picture, int kind);
    void BoxBeHit();
    void boxBrokenAnimation();
    void CarBeHitEffect(float x, float y, const std::string& plist, const std::string& png,
                        const std::string& prefix, int first, int last, bool loop, float delay);
    void BoxBeHitEnd();
    void BoxBrokenEnd();
    void CarEffectEnd(eng::Node* node);

    const char* typeName() const override { return "BoxObject"; }

    float boxSprite_X = 0;
    float boxSprite_Y = 0;
    int boxType = 0;
    bool isBroken = false;
    bool isBeHit = false;
    int boxLife = 100;
    bool isCarEffect4Added = false;
    eng::Sprite* boxShadow = nullptr;
    eng::Sprite* boxSprite = nullptr;
    std::string standPlist;
    std::string standPng;
    std::string standFrameName;
    int standFrameCount = 0;
    float standFrameDelay = 0;
    std::string downPlist;
    std::string downPng;
    std::string downFrameName;
    int downFrameCount = 0;
    float downFrameDelay = 0;
    bool isPlayBroken = false;
};

// The frame name of frame i of an animation with the prefix: "%s0%d.png" up to 9, then "%s%d.png".
std::string boxFrameName(const std::string& prefix, int index);
