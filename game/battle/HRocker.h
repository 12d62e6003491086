// The battle's virtual joystick: a knob on a round base that one finger drags. The battle
// loop reads the direction code and the two points each frame and walks the hero along the
// finger's exact direction, so the knob is clamped to the rim but currentPoint is not.
//
// Ownership: the base (tag 1) and the knob (tag 0) are children of the layer; rockerThumb
// does not own. The layer's all-touches listener dies with it.
// Callbacks: the four touch handlers run in the frame's input phase; only one finger is
// tracked, and a later finger that lands on the knob takes over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/sprite.h>
#include <engine/touch.h>

class HRocker : public eng::Layer {
public:
    static std::shared_ptr<HRocker> createHRocker(const std::string& thumbFile, const std::string& bgFile,
                                                  eng::Vec2 position);
    void rockerInit(const std::string& thumbFile, const std::string& bgFile, eng::Vec2 position);

    // The flag has no meaning; the battle passes true.
    void startRocker(bool isStopOther);
    void stopRocker();

    float getRad(eng::Vec2 p1, eng::Vec2 p2);
    eng::Vec2 getAngelePosition(float r, float angle) const;

    void onTouchesBegan(const std::vector<eng::Touch>& touches);
    void onTouchesMoved(const std::vector<eng::Touch>& touches);
    void onTouchesEnded(const std::vector<eng::Touch>& touches);
    void onTouchesCancelled(const std::vector<eng::Touch>& touches);

    const char* typeName() const override { return "HRocker"; }

    // 1 right, 2 up, 3 left, 4 down; -1 before the first touch, 0 after a release.
    int rockerDirection = 0;
    bool isFaceLeft = false;
    eng::Sprite* rockerThumb = nullptr;
    float rockerAngle = 0;
    eng::Vec2 centerPoint;
    eng::Vec2 currentPoint;
    int touchId = kNoTouch;
    bool isCanMove = false;
    float rockerBgR = 0;

    static constexpr int kNoTouch = -100;
    static constexpr int kThumbTag = 0;
    static constexpr int kBgTag = 1;

private:
    eng::Vec2 localPoint(const eng::Touch& touch) const;
    void release(const std::vector<eng::Touch>& touches);
};
