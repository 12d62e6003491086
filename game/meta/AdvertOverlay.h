// What a desktop run shows for a rewarded advert: the desktop host pays the reward without
// showing anything, so the roster lays this full-screen "advert" over itself. It counts down
// one second, then goes once the reward has come in, and after two seconds in any case.
// While it is up it takes every touch.
#pragma once

#include <memory>

#include <engine/node.h>

namespace eng {
class Label;
}

class AdvertOverlay : public eng::Layer {
public:
    static constexpr int zOrder = 999999;
    static constexpr float countdownSeconds = 1.0f;
    static constexpr float longestSeconds = 2.0f;

    static std::shared_ptr<AdvertOverlay> create();
    bool init() override;
    void update(float dt) override;
    const char* typeName() const override { return "AdvertOverlay"; }

    float elapsed() const { return m_elapsed; }

private:
    eng::Label* m_countdown = nullptr;
    float m_elapsed = 0;
    int m_moneyAtStart = 0;
};
