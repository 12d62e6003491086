// Per-node updates, called once per frame in the order they were scheduled, with the
// fixed frame interval as dt. The scheduler holds weak handles: a node that is gone
// simply drops out. An update scheduled during the update phase first runs next frame.
#pragma once

#include <memory>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    void add(const std::shared_ptr<Node>& node, bool paused);
    void remove(const Node* node);
    void setPaused(const Node* node, bool paused);
    void runUpdates(float dt);
    std::size_t size() const;

private:
    struct Entry {
        std::weak_ptr<Node> node;
        const Node* key = nullptr;
        bool paused = false;
        bool dead = false;
    };
    std::vector<Entry> m_entries;
    bool m_running = false;
};

} // namespace eng
