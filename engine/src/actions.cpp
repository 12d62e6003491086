#include "engine/actions.h"

#include <algorithm>
#include <cassert>

#include "engine/check.h"
#include "engine/node.h"

namespace eng {

namespace {
// True when every part of a chain restarts in place, so the chain does too.
bool allRestartInPlace(const std::vector<ActionPtr>& actions) {
    return std::all_of(actions.begin(), actions.end(),
                       [](const ActionPtr& a) { return a->restartsInPlace(); });
}

// How far ahead the step asks for the actions it will walk next.
constexpr std::size_t kPrefetchAhead = 4;

// The action the manager is stepping, and whether a call-back inside it stopped it:
// stopping is at once, so a chain must not go on to its next actions in that step.
const Action* g_stepping = nullptr;
bool g_steppingStopped = false;
} // namespace

// --- IntervalAction

IntervalAction::IntervalAction(double duration) {
    initWithDuration(duration);
}

bool IntervalAction::initWithDuration(double duration) {
    m_duration = duration > 0 ? duration : 0;
    m_elapsed = 0;
    m_done = false;
    return true;
}

void IntervalAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_done = false;
}

double IntervalAction::advance(double dt) {
    if (m_done) return dt;
    double leftover = 0;
    if (addTime(dt, leftover)) {
        update(1.0f);
        return leftover;
    }
    update(static_cast<float>(m_elapsed / m_duration));
    return 0;
}

// --- InstantAction

void InstantAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

double InstantAction::advance(double dt) {
    if (!m_done) {
        m_done = true;
        execute();
    }
    return dt;
}

// --- simple interval actions

void MoveTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_from = t->position();
}
void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(m_from + (m_to - m_from) * t);
}

void MoveBy::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_from = t->position();
}
void MoveBy::update(float t) {
    if (m_target) m_target->setPosition(m_from + m_by * t);
}

void ScaleTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_fromX = t->scaleX();
    m_fromY = t->scaleY();
}
void ScaleTo::update(float t) {
    if (!m_target) return;
    m_target->setScaleX(m_fromX + (m_toX - m_fromX) * t);
    m_target->setScaleY(m_fromY + (m_toY - m_fromY) * t);
}

void FadeTo::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_from = t->opacity();
}
void FadeTo::update(float t) {
    if (m_target) m_target->setOpacity(static_cast<int>(m_from + (m_to - m_from) * t));
}

void RotateBy::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_from = t->rotation();
}
void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(m_from + m_by * t);
}

namespace {
float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}
} // namespace

void BezierBy::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_start = t->position();
}
void BezierBy::update(float t) {
    if (!m_target) return;
    const BezierConfig& c = m_config;
    float x = bezierAt(0, c.control1.x, c.control2.x, c.end.x, t);
    float y = bezierAt(0, c.control1.y, c.control2.y, c.end.y, t);
    m_target->setPosition(m_start + Vec2{x, y});
}

void BezierTo::startWithTarget(Node* t) {
    BezierBy::startWithTarget(t);
    Vec2 s = t->position();
    m_config = {m_absolute.control1 - s, m_absolute.control2 - s, m_absolute.end - s};
}

void Blink::startWithTarget(Node* t) {
    IntervalAction::startWithTarget(t);
    m_originalVisible = t->visible();
}
void Blink::update(float t) {
    if (!m_target || m_times <= 0) return;
    if (t >= 1.0f) {
        m_target->setVisible(m_originalVisible);
        return;
    }
    float slice = 1.0f / static_cast<float>(m_times);
    float m = std::fmod(t, slice);
    m_target->setVisible(m > slice / 2);
}
void Blink::stop() {
    if (m_target) m_target->setVisible(m_originalVisible);
    IntervalAction::stop();
}

// --- Sequence

void Sequence::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_index = 0;
    m_currentStarted = false;
}

double Sequence::advance(double dt) {
    while (m_index < m_actions.size()) {
        Action& a = *m_actions[m_index];
        if (!m_currentStarted) {
            a.startWithTarget(m_target);
            m_currentStarted = true;
        }
        dt = a.advance(dt);
        if (g_steppingStopped || !a.isDone()) return 0;
        a.stop();
        ++m_index;
        m_currentStarted = false;
    }
    return dt;
}

double Sequence::duration() const {
    double d = 0;
    for (const auto& a : m_actions) {
        if (a->duration() < 0) return -1;
        d += a->duration();
    }
    return d;
}

bool Sequence::restartsInPlace() const {
    return allRestartInPlace(m_actions);
}

ActionPtr Sequence::clone() const {
    std::vector<ActionPtr> copies;
    for (const auto& a : m_actions)
        copies.push_back(a->clone());
    return std::make_shared<Sequence>(std::move(copies));
}

// --- Spawn

void Spawn::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    for (auto& a : m_actions)
        a->startWithTarget(t);
}

double Spawn::advance(double dt) {
    double leftover = dt;
    for (auto& a : m_actions) {
        if (a->isDone()) continue;
        double l = a->advance(dt);
        if (g_steppingStopped) return 0;
        if (a->isDone()) {
            a->stop();
            leftover = std::min(leftover, l);
        } else {
            leftover = 0;
        }
    }
    return isDone() ? leftover : 0;
}

bool Spawn::isDone() const {
    return std::all_of(m_actions.begin(), m_actions.end(), [](const ActionPtr& a) { return a->isDone(); });
}

double Spawn::duration() const {
    double d = 0;
    for (const auto& a : m_actions) {
        if (a->duration() < 0) return -1;
        d = std::max(d, a->duration());
    }
    return d;
}

bool Spawn::restartsInPlace() const {
    return allRestartInPlace(m_actions);
}

ActionPtr Spawn::clone() const {
    std::vector<ActionPtr> copies;
    for (const auto& a : m_actions)
        copies.push_back(a->clone());
    return std::make_shared<Spawn>(std::move(copies));
}

// --- Repeat

void Repeat::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    m_count = 0;
    m_reuse = m_prototype->restartsInPlace();
    if (!m_current || !m_reuse) m_current = m_prototype->clone();
    m_current->startWithTarget(t);
}

double Repeat::advance(double dt) {
    // An endless repeat of something that takes no time would spin for ever in one
    // step; such a cycle runs once per step instead.
    while (!isDone()) {
        double before = dt;
        dt = m_current->advance(dt);
        if (g_steppingStopped || !m_current->isDone()) return 0;
        m_current->stop();
        ++m_count;
        if (isDone()) return dt;
        if (!m_reuse) m_current = m_prototype->clone();
        m_current->startWithTarget(m_target);
        if (m_times < 0 && m_prototype->duration() <= 0 && dt >= before) return 0;
    }
    return dt;
}

double Repeat::duration() const {
    if (m_times < 0 || m_prototype->duration() < 0) return -1;
    return m_prototype->duration() * m_times;
}

// --- instant node actions

void Show::execute() {
    if (target()) target()->setVisible(true);
}
void Hide::execute() {
    if (target()) target()->setVisible(false);
}
void RemoveSelf::execute() {
    if (target()) target()->removeFromParent();
}

// --- ActionManager

Action* ActionManager::add(ActionPtr action, std::shared_ptr<Node> target, bool paused) {
    ENG_CHECK_RETURN(action, nullptr, "ActionManager::add with no action");
    ENG_CHECK_RETURN(target, nullptr, "ActionManager::add with no target");
    Action* raw = action.get();
    m_byTarget[target.get()].push_back(m_entries.size());
    m_entries.push_back(Entry{std::move(action), std::move(target), paused, false, false});
    ++m_live;
    return raw;
}

void ActionManager::kill(std::size_t pos, std::vector<Entry>& released) {
    Entry& e = m_entries[pos];
    if (e.dead) return;
    auto it = m_byTarget.find(e.target.get());
    assert(it != m_byTarget.end() && "a live action is indexed under its target");
    std::erase(it->second, pos);
    if (it->second.empty()) m_byTarget.erase(it);
    markDead(pos, released);
}

void ActionManager::markDead(std::size_t pos, std::vector<Entry>& released) {
    Entry& e = m_entries[pos];
    e.dead = true;
    --m_live;
    if (e.action.get() == g_stepping) g_steppingStopped = true;
    // The step holds what it walks until it ends; outside it the references go now, as the
    // caller expects its stopped target to be released.
    if (m_stepping)
        m_diedWhileStepping.push_back(pos);
    else
        released.push_back(std::move(e));
}

void ActionManager::removeAllFromTarget(const Node* target) {
    std::vector<Entry> released; // destroyed last: a node it frees may call back in here
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return;
    // The target's whole list goes, so it leaves the index before its entries die.
    const std::vector<std::size_t> positions = std::move(it->second);
    m_byTarget.erase(it);
    for (std::size_t pos : positions)
        markDead(pos, released);
    compactIfSparse();
}

void ActionManager::remove(const Node* target, Action* action) {
    std::vector<Entry> released;
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return;
    const std::vector<std::size_t> positions = it->second;
    for (std::size_t pos : positions)
        if (m_entries[pos].action.get() == action) kill(pos, released);
    compactIfSparse();
}

void ActionManager::removeByTag(const Node* target, int tag) {
    std::vector<Entry> released;
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return;
    for (std::size_t pos : it->second) {
        if (m_entries[pos].action->tag() == tag) {
            kill(pos, released); // invalidates it; leave at once
            break;
        }
    }
    compactIfSparse();
}

Action* ActionManager::byTag(const Node* target, int tag) const {
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return nullptr;
    for (std::size_t pos : it->second)
        if (m_entries[pos].action->tag() == tag) return m_entries[pos].action.get();
    return nullptr;
}

int ActionManager::countForTarget(const Node* target) const {
    auto it = m_byTarget.find(target);
    return it == m_byTarget.end() ? 0 : static_cast<int>(it->second.size());
}

void ActionManager::pauseTarget(const Node* target) {
    if (auto it = m_byTarget.find(target); it != m_byTarget.end())
        for (std::size_t pos : it->second)
            m_entries[pos].paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (auto it = m_byTarget.find(target); it != m_byTarget.end())
        for (std::size_t pos : it->second)
            m_entries[pos].paused = false;
}

void ActionManager::step(double dt) {
    std::vector<Entry> released;
    assert(!m_stepping && "a step never runs inside another");
    m_stepping = true;
    // Entries appended by callbacks during this walk wait for the next step. Index
    // access, since push_back may reallocate while a callback runs.
    const std::size_t count = m_entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A crowd's actions lie all over the heap: ask for the ones a few steps ahead now, so
        // that their memory is on its way while this one runs.
        if (i + kPrefetchAhead < count) __builtin_prefetch(m_entries[i + kPrefetchAhead].action.get());
        if (m_entries[i].dead || m_entries[i].paused) continue;
        // Plain pointers are enough: an entry stopped by a callback keeps its references until
        // the walk ends, and a reallocation moves the owners, not what they own.
        Action* action = m_entries[i].action.get();
        if (!m_entries[i].started) {
            m_entries[i].started = true;
            action->startWithTarget(m_entries[i].target.get());
        }
        g_stepping = action;
        g_steppingStopped = false;
        action->advance(dt);
        g_stepping = nullptr;
        g_steppingStopped = false;
        if (action->isDone() && !m_entries[i].dead) {
            kill(i, released);
            action->stop();
        }
    }
    m_stepping = false;
    // Released in run order, as they stand in the list.
    std::sort(m_diedWhileStepping.begin(), m_diedWhileStepping.end());
    released.reserve(m_diedWhileStepping.size());
    for (std::size_t pos : m_diedWhileStepping)
        released.push_back(std::move(m_entries[pos]));
    m_diedWhileStepping.clear();
    compactIfSparse();
}

void ActionManager::compactIfSparse() {
    if (m_stepping || m_entries.size() - m_live <= m_live) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].dead) continue;
        if (kept != i) m_entries[kept] = std::move(m_entries[i]);
        ++kept;
    }
    m_entries.resize(kept);
    for (auto& [target, positions] : m_byTarget)
        positions.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_byTarget[m_entries[i].target.get()].push_back(i);
}

} // namespace eng
