// A timed jitter: every frame the target jumps to a fresh random place within the strengths
// around its home, and is put back there when the last shake on it ends.
// Home is where the node stood before the first of the shakes running on it started: a shake
// started on a node that is already shaking (two kills in one swing start two in one frame)
// shares that home instead of taking the displaced place, so the node always comes back.
// Stopping the action from outside (stopAllActions) skips stop(), so the node stays where
// the last frame put it; the shake still lets go of the home when it is dropped.
#pragma once

#include <memory>

#include <engine/actions.h>

class Shake : public eng::IntervalAction {
public:
    Shake();
    ~Shake() override;

    static std::shared_ptr<Shake> create(float duration, float strength);
    static std::shared_ptr<Shake> create(float duration, float strengthX, float strengthY);
    // The strengths are kept only when the duration is accepted.
    bool initWithDuration(float duration, float strengthX, float strengthY);

    eng::ActionPtr clone() const override;
    eng::ActionPtr reverse() const override;
    void startWithTarget(eng::Node* target) override;
    void stop() override;
    void update(float t) override;

    float initialX = 0;
    float initialY = 0;
    float strengthX = 0;
    float strengthY = 0;

private:
    void leaveHome();
    eng::Node* m_home = nullptr; // the node whose shared home this shake holds
};

// The player's screen-shake option. Off, a shake still draws its random numbers, so the
// battle plays on the same draws, but leaves its node at home.
void setScreenShakeOn(bool on);
bool screenShakeOn();

// Uniform in [min, max), from the game's one random source.
float fgRangeRand(float min, float max);
