// Timed actions. An action runs on one target node; the ActionManager steps every
// running action once per frame by the frame interval, in the order they were run.
//
// Timing: an interval action of duration D finishes in the step where its elapsed
// frame time reaches D (a 1.0 s move at 0.025 s per frame finishes in its 40th step).
// Time left over in that step flows into the next action of a sequence, so chains of
// instant actions and delays do not lose or gain frames.
// An action run during a frame's input phase is first stepped in that frame; one run
// from an action callback or an update is first stepped in the next frame.
// stop() runs when an action finishes by itself; stopAllActions/stopActionByTag drop
// actions without calling it.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Node;

class Action {
public:
    virtual ~Action() = default;

    // Called once, at the action's first step.
    virtual void startWithTarget(Node* target) { m_target = target; }
    // Advances by dt seconds; returns the part of dt not used (after finishing).
    virtual double advance(double dt) = 0;
    virtual bool isDone() const = 0;
    // Called when the action finishes by itself.
    virtual void stop() { m_target = nullptr; }
    virtual std::shared_ptr<Action> clone() const = 0;
    // Total duration in seconds; negative for endless actions.
    virtual double duration() const = 0;
    // True when startWithTarget puts the action back to its beginning, so a repeat can run it
    // again instead of a fresh clone. An action that keeps state across starts leaves it false.
    virtual bool restartsInPlace() const { return false; }

    Node* target() const { return m_target; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr; // kept alive by the ActionManager entry

private:
    int m_tag = -1;
};

using ActionPtr = std::shared_ptr<Action>;

// An action with a duration; subclasses implement update(t) for t in [0, 1].
class IntervalAction : public Action {
public:
    explicit IntervalAction(double duration);
    bool initWithDuration(double duration);

    double advance(double dt) override;
    bool isDone() const override { return m_done; }
    double duration() const override { return m_duration; }
    void startWithTarget(Node* target) override;
    virtual void update(float t) = 0;
    virtual std::shared_ptr<Action> reverse() const { return clone(); }
    double elapsed() const { return m_elapsed; }

protected:
    // Adds dt to the elapsed time; true once that reaches the duration, with what is left over.
    bool addTime(double dt, double& leftover) {
        m_elapsed += dt;
        if (m_elapsed + kTimeEpsilon < m_duration) return false;
        leftover = std::max(0.0, m_elapsed - m_duration);
        m_elapsed = m_duration;
        m_done = true;
        return true;
    }

    // Frame time accumulates in steps of 0.025 s, which binary floating point cannot
    // hold exactly; comparisons allow for the rounding of a few thousand additions.
    static constexpr double kTimeEpsilon = 1e-7;
    double m_duration = 0;
    double m_elapsed = 0;
    bool m_done = false;
};

// Finishes in the step it starts, using no time.
class InstantAction : public Action {
public:
    double advance(double dt) override;
    bool isDone() const override { return m_done; }
    double duration() const override { return 0; }
    void startWithTarget(Node* target) override;
    virtual void execute() = 0;

private:
    bool m_done = false;
};

class MoveTo : public IntervalAction {
public:
    MoveTo(double duration, Vec2 to) : IntervalAction(duration), m_to(to) {}
    static std::shared_ptr<MoveTo> create(double d, Vec2 to) { return std::make_shared<MoveTo>(d, to); }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(m_duration, m_to); }
    bool restartsInPlace() const override { return true; }

private:
    Vec2 m_from, m_to;
};

class MoveBy : public IntervalAction {
public:
    MoveBy(double duration, Vec2 by) : IntervalAction(duration), m_by(by) {}
    static std::shared_ptr<MoveBy> create(double d, Vec2 by) { return std::make_shared<MoveBy>(d, by); }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(m_duration, m_by); }
    bool restartsInPlace() const override { return true; }
    ActionPtr reverse() const override { return create(m_duration, m_by * -1); }

private:
    Vec2 m_from, m_by;
};

class ScaleTo : public IntervalAction {
public:
    ScaleTo(double duration, float sx, float sy) : IntervalAction(duration), m_toX(sx), m_toY(sy) {}
    static std::shared_ptr<ScaleTo> create(double d, float s) { return std::make_shared<ScaleTo>(d, s, s); }
    static std::shared_ptr<ScaleTo> create(double d, float sx, float sy) {
        return std::make_shared<ScaleTo>(d, sx, sy);
    }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(m_duration, m_toX, m_toY); }
    bool restartsInPlace() const override { return true; }

private:
    float m_fromX = 1, m_fromY = 1, m_toX, m_toY;
};

class FadeTo : public IntervalAction {
public:
    FadeTo(double duration, int opacity) : IntervalAction(duration), m_to(opacity) {}
    static std::shared_ptr<FadeTo> create(double d, int o) { return std::make_shared<FadeTo>(d, o); }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(m_duration, m_to); }
    bool restartsInPlace() const override { return true; }

private:
    int m_from = 255, m_to;
};

struct FadeOut {
    static std::shared_ptr<FadeTo> create(double d) { return FadeTo::create(d, 0); }
};
struct FadeIn {
    static std::shared_ptr<FadeTo> create(double d) { return FadeTo::create(d, 255); }
};

class RotateBy : public IntervalAction {
public:
    RotateBy(double duration, float degrees) : IntervalAction(duration), m_by(degrees) {}
    static std::shared_ptr<RotateBy> create(double d, float deg) {
        return std::make_shared<RotateBy>(d, deg);
    }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(m_duration, m_by); }
    bool restartsInPlace() const override { return true; }
    ActionPtr reverse() const override { return create(m_duration, -m_by); }

private:
    float m_from = 0, m_by;
};

// Cubic Bezier from the start position; control points and end relative to it.
struct BezierConfig {
    Vec2 control1;
    Vec2 control2;
    Vec2 end;
};

class BezierBy : public IntervalAction {
public:
    BezierBy(double duration, BezierConfig c) : IntervalAction(duration), m_config(c) {}
    static std::shared_ptr<BezierBy> create(double d, BezierConfig c) {
        return std::make_shared<BezierBy>(d, c);
    }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    ActionPtr clone() const override { return create(m_duration, m_config); }
    bool restartsInPlace() const override { return true; }

protected:
    BezierConfig m_config;
    Vec2 m_start;
};

// The same with absolute control and end points.
class BezierTo : public BezierBy {
public:
    BezierTo(double duration, BezierConfig c) : BezierBy(duration, c), m_absolute(c) {}
    static std::shared_ptr<BezierTo> create(double d, BezierConfig c) {
        return std::make_shared<BezierTo>(d, c);
    }
    void startWithTarget(Node* t) override;
    ActionPtr clone() const override { return create(m_duration, m_absolute); }

private:
    BezierConfig m_absolute;
};

// Toggles visibility `times` times over the duration; restores it at the end.
class Blink : public IntervalAction {
public:
    Blink(double duration, int times) : IntervalAction(duration), m_times(times) {}
    static std::shared_ptr<Blink> create(double d, int times) { return std::make_shared<Blink>(d, times); }
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    ActionPtr clone() const override { return create(m_duration, m_times); }
    bool restartsInPlace() const override { return true; }

private:
    int m_times;
    bool m_originalVisible = true;
};

class DelayTime : public IntervalAction {
public:
    explicit DelayTime(double duration) : IntervalAction(duration) {}
    static std::shared_ptr<DelayTime> create(double d) { return std::make_shared<DelayTime>(d); }
    void update(float) override {}
    ActionPtr clone() const override { return create(m_duration); }
    bool restartsInPlace() const override { return true; }
};

class Sequence : public Action {
public:
    explicit Sequence(std::vector<ActionPtr> actions) : m_actions(std::move(actions)) {}
    template <class... A> static std::shared_ptr<Sequence> create(A... actions) {
        return std::make_shared<Sequence>(std::vector<ActionPtr>{ActionPtr(std::move(actions))...});
    }
    void startWithTarget(Node* t) override;
    double advance(double dt) override;
    bool isDone() const override { return m_index >= m_actions.size(); }
    double duration() const override;
    ActionPtr clone() const override;
    bool restartsInPlace() const override;

private:
    std::vector<ActionPtr> m_actions;
    std::size_t m_index = 0;
    bool m_currentStarted = false;
};

// Runs its actions side by side; done when all are done.
class Spawn : public Action {
public:
    explicit Spawn(std::vector<ActionPtr> actions) : m_actions(std::move(actions)) {}
    template <class... A> static std::shared_ptr<Spawn> create(A... actions) {
        return std::make_shared<Spawn>(std::vector<ActionPtr>{ActionPtr(std::move(actions))...});
    }
    void startWithTarget(Node* t) override;
    double advance(double dt) override;
    bool isDone() const override;
    double duration() const override;
    ActionPtr clone() const override;
    bool restartsInPlace() const override;

private:
    std::vector<ActionPtr> m_actions;
};

// Runs a copy of the action `times` times in a row (times < 0: for ever). Each start of the
// repeat takes one copy; each further round restarts that copy in place when the action
// allows it (restartsInPlace), and takes a fresh copy when it does not.
class Repeat : public Action {
public:
    Repeat(ActionPtr action, int times) : m_prototype(std::move(action)), m_times(times) {}
    static std::shared_ptr<Repeat> create(ActionPtr a, int times) {
        return std::make_shared<Repeat>(a, times);
    }
    void startWithTarget(Node* t) override;
    double advance(double dt) override;
    bool isDone() const override { return m_times >= 0 && m_count >= m_times; }
    double duration() const override;
    ActionPtr clone() const override { return create(m_prototype->clone(), m_times); }
    bool restartsInPlace() const override { return m_prototype->restartsInPlace(); }
    int completedCount() const { return m_count; }

private:
    ActionPtr m_prototype;
    ActionPtr m_current;
    int m_times;
    int m_count = 0;
    bool m_reuse = false; // m_current restarts in place for the next round
};

struct RepeatForever {
    static std::shared_ptr<Repeat> create(ActionPtr a) { return Repeat::create(std::move(a), -1); }
};

class CallFunc : public InstantAction {
public:
    explicit CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
    static std::shared_ptr<CallFunc> create(std::function<void()> fn) {
        return std::make_shared<CallFunc>(fn);
    }
    void execute() override {
        if (m_fn) m_fn();
    }
    ActionPtr clone() const override { return create(m_fn); }
    bool restartsInPlace() const override { return true; }

private:
    std::function<void()> m_fn;
};

class CallFuncN : public InstantAction {
public:
    explicit CallFuncN(std::function<void(Node*)> fn) : m_fn(std::move(fn)) {}
    static std::shared_ptr<CallFuncN> create(std::function<void(Node*)> fn) {
        return std::make_shared<CallFuncN>(fn);
    }
    void execute() override {
        if (m_fn) m_fn(target());
    }
    ActionPtr clone() const override { return create(m_fn); }
    bool restartsInPlace() const override { return true; }

private:
    std::function<void(Node*)> m_fn;
};

// Call-back with the node and a data pointer that the caller keeps alive.
class CallFuncND : public InstantAction {
public:
    CallFuncND(std::function<void(Node*, void*)> fn, void* data) : m_fn(std::move(fn)), m_data(data) {}
    static std::shared_ptr<CallFuncND> create(std::function<void(Node*, void*)> fn, void* data) {
        return std::make_shared<CallFuncND>(fn, data);
    }
    void execute() override {
        if (m_fn) m_fn(target(), m_data);
    }
    ActionPtr clone() const override { return create(m_fn, m_data); }
    bool restartsInPlace() const override { return true; }

private:
    std::function<void(Node*, void*)> m_fn;
    void* m_data;
};

class Show : public InstantAction {
public:
    static std::shared_ptr<Show> create() { return std::make_shared<Show>(); }
    void execute() override;
    ActionPtr clone() const override { return create(); }
    bool restartsInPlace() const override { return true; }
};

class Hide : public InstantAction {
public:
    static std::shared_ptr<Hide> create() { return std::make_shared<Hide>(); }
    void execute() override;
    ActionPtr clone() const override { return create(); }
    bool restartsInPlace() const override { return true; }
};

class RemoveSelf : public InstantAction {
public:
    static std::shared_ptr<RemoveSelf> create() { return std::make_shared<RemoveSelf>(); }
    void execute() override;
    ActionPtr clone() const override { return create(); }
    bool restartsInPlace() const override { return true; }
};

// Owns every running action together with a strong reference to its target. Actions step
// in the order they were run; the per-target operations (stop, pause, resume, look-up) cost
// in proportion to that target's own actions, not to every action running.
class ActionManager {
public:
    Action* add(ActionPtr action, std::shared_ptr<Node> target, bool paused);
    void removeAllFromTarget(const Node* target);
    // Stops action if it runs on target.
    void remove(const Node* target, Action* action);
    void removeByTag(const Node* target, int tag);
    Action* byTag(const Node* target, int tag) const;
    int countForTarget(const Node* target) const;
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);
    // One step of every action that was running when the step began.
    void step(double dt);
    std::size_t size() const { return m_live; }

private:
    struct Entry {
        ActionPtr action;
        std::shared_ptr<Node> target;
        bool paused = false;
        bool started = false;
        bool dead = false;
    };
    // Marks the entry at pos dead and drops it from its target's index; its references go at
    // once, or at the end of the step when one is running.
    void kill(std::size_t pos, std::vector<Entry>& released);
    // The same for an entry already out of the index.
    void markDead(std::size_t pos, std::vector<Entry>& released);
    // Drops dead entries once they outnumber the live ones, so the walk stays proportional to
    // the actions running and each removal costs a constant share of the rebuild.
    void compactIfSparse();

    std::vector<Entry> m_entries; // run order; dead entries wait for compaction
    // Positions in m_entries of each target's live entries, in run order.
    std::unordered_map<const Node*, std::vector<std::size_t>> m_byTarget;
    std::vector<std::size_t> m_diedWhileStepping;
    std::size_t m_live = 0;
    bool m_stepping = false;
};

} // namespace eng
