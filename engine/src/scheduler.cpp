/*
 * Calls update on registered nodes without keeping them alive; entries that die during a pass are
 * only marked, and are erased once the loop has ended.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/node.h"

namespace eng {

void Scheduler::add(const std::shared_ptr<Node>& node, bool paused) {
    m_entries.push_back(Entry{node, node.get(), paused, false});
}

void Scheduler::remove(const Node* node) {
    for (auto& e : m_entries)
        if (e.key == node) e.dead = true;
    if (!m_running) std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
}

void Scheduler::setPaused(const Node* node, bool paused) {
    for (auto& e : m_entries)
        if (e.key == node && !e.dead) e.paused = paused;
}

void Scheduler::runUpdates(float dt) {
    m_running = true;
    // Taken once, so a node added by an update waits for the next pass. Entries are reached by
    // index because push_back may move the vector's storage while update runs, and a reference
    // held across that call would dangle.
    const std::size_t count = m_entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_entries[i].dead || m_entries[i].paused) continue;
        std::shared_ptr<Node> node = m_entries[i].node.lock();
        if (!node) {
            m_entries[i].dead = true;
            continue;
        }
        node->update(dt);
    }
    m_running = false;
    std::erase_if(m_entries, [](const Entry& e) { return e.dead || e.node.expired(); });
}

std::size_t Scheduler::size() const {
    return static_cast<std::size_t>(std::count_if(
        m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.dead && !e.node.expired(); }));
}

} // namespace eng
