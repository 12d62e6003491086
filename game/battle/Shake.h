// A timed jitter: every frame the target jumps to a fresh random place within the strengths
// around where it stood when the shake started, and is put back there when the shake ends.
// A shake started on a node that is already shaking takes the displaced place as its home.
// Stopping the action from outside (stopAllActions) skips stop(), so the node stays where
// the last frame put it.
#pragma once

#include <memory>

#include <engine/actions.h>

class Shake : public eng::IntervalAction {
public:
    Shake();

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
};

// Uniform in [min, max), from the game's one random source.
float fgRangeRand(float min, float max);
