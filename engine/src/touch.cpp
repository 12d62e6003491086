/*
 * Queues touches and keys as they arrive and hands them to a scene's listeners in deliver. A
 * beginning touch is offered to the one-by-one listeners from front to back; those that accept it
 * become its claimers and receive its later phases. Unless a claimer swallows it, the all-at-once
 * listeners hear of it too. m_down carries this from Began to Ended or Cancelled. Handlers may
 * change the scene or the dispatcher, so each dispatch works on copies and shared pointers.
 */
#include "engine/touch.h"

#include <algorithm>

#include "engine/menu_focus.h"
#include "engine/node.h"

namespace eng {

namespace {

struct Collected {
    std::shared_ptr<Node> node; // keeps the node alive while handlers run
    std::shared_ptr<TouchListener> listener;
};

// Drawing order: children below z 0, the node, then the other children.
void collect(Node* node, std::vector<Collected>& out) {
    // A hidden node cuts off its whole subtree, listeners included.
    if (!node->visible()) return;
    const auto& children = node->children();
    std::size_t i = 0;
    // Relies on the children being sorted by localZ: with -1, 0, 2 the loop stops at 0, and the
    // rest follow the node.
    for (; i < children.size() && children[i]->localZ() < 0; ++i)
        collect(children[i].get(), out);
    for (const auto& l : node->touchListeners())
        out.push_back({node->shared_from_this(), l});
    for (; i < children.size(); ++i)
        collect(children[i].get(), out);
}

// Asked just before a call, since an earlier handler of the same walk may have disabled the
// listener, hidden its node or taken it off the scene.
bool live(const TouchListener& l) {
    return l.enabled() && l.node() && l.node()->isRunning() && l.node()->visibleInTree();
}

} // namespace

void EventDispatcher::queueTouch(TouchPhase phase, int id, Vec2 location) {
    m_queue.push_back({phase, id, location});
}

void EventDispatcher::queueKey(const std::string& key, bool down) {
    m_keys.emplace_back(key, down);
}

void EventDispatcher::reset() {
    // Touches in progress are forgotten without a Cancelled; their later phases find no entry and
    // are dropped.
    m_down.clear();
}

void EventDispatcher::deliver(Node* scene, bool blocked) {
    std::vector<Queued> queue;
    // Swapping empties the queue first, so whatever a handler queues waits for the next deliver
    // and cannot disturb the loops below.
    queue.swap(m_queue);
    std::vector<std::pair<std::string, bool>> keys;
    keys.swap(m_keys);
    // Observers see all input, even when it is blocked or there is no scene.
    if (m_observer.touch)
        for (const Queued& q : queue)
            m_observer.touch(q.phase, q.id, q.location);
    if (m_observer.key)
        for (const auto& [key, down] : keys)
            m_observer.key(key, down);
    // The events have already left the queues, so blocked input is dropped, not postponed.
    if (blocked || !scene) return;
    // Read before the touches: a touch that opens a panel must not hand this frame's keys to it.
    const bool scopeAtStart = m_focus && !keys.empty() && m_focus->activeScope();
    for (const Queued& q : queue) {
        if (m_focus && q.phase == TouchPhase::Began) m_focus->touchBegan(q.id);
        dispatch(scene, q);
    }
    for (const auto& [key, down] : keys) {
        // The app has first refusal of a key, then the menu focus; only a key both decline reaches
        // the scene. There every live listener gets it, back to front, as keys cannot be
        // swallowed.
        if (m_appKeys && m_appKeys(key, down)) continue;
        if (m_focus && m_focus->handleKey(key, down, scopeAtStart)) continue;
        std::vector<Collected> all;
        // Collected anew for each key, because the previous key's handlers may have changed the
        // tree.
        collect(scene, all);
        for (const auto& c : all)
            if (c.listener->onKey && live(*c.listener)) c.listener->onKey(key, down);
    }
}

void EventDispatcher::dispatchNow(Node* scene, TouchPhase phase, int id, Vec2 location) {
    // Goes round the queue, the observers and the menu focus, and handlers run before this
    // returns.
    if (scene) dispatch(scene, {phase, id, location});
}

void EventDispatcher::dispatch(Node* scene, const Queued& q) {
    // Front-most first, as the tree stands before any handler of this touch runs.
    std::vector<Collected> all;
    auto collectAll = [&] {
        collect(scene, all);
        std::reverse(all.begin(), all.end());
    };

    auto found =
        std::find_if(m_down.begin(), m_down.end(), [&](const Down& d) { return d.touch.id == q.id; });
    if (q.phase == TouchPhase::Began) {
        collectAll();
        if (found != m_down.end()) m_down.erase(found); // a lost release: start afresh
        Down d;
        d.touch = {q.id, q.location, q.location, q.location};
        for (const auto& c : all) {
            TouchListener& l = *c.listener;
            if (l.kind() != TouchListener::Kind::OneByOne || !live(l) || !l.onBegan) continue;
            if (l.onBegan(d.touch)) {
                d.claimers.push_back(c.listener);
                if (l.swallow) {
                    d.swallowed = true;
                    break;
                }
            }
        }
        // Copied because d is moved into m_down next, and handlers may alter that list while the
        // touch is still being passed on.
        Touch touch = d.touch;
        bool swallowed = d.swallowed;
        m_down.push_back(std::move(d));
        if (swallowed) return;
        for (const auto& c : all) {
            TouchListener& l = *c.listener;
            if (l.kind() == TouchListener::Kind::AllAtOnce && live(l) && l.onTouchesBegan)
                l.onTouchesBegan({touch});
        }
        return;
    }

    if (found == m_down.end()) return; // never began (or began before a scene change)
    // The order matters: a touch at x 10 that moves to 14 and then 20 reports previous 14 and
    // location 20 the second time.
    found->touch.previousLocation = found->touch.location;
    found->touch.location = q.location;
    Touch touch = found->touch;
    bool swallowed = found->swallowed;
    // A swallowed touch goes to its claimers only: the walk over the scene would be wasted.
    if (!swallowed) collectAll();
    std::vector<std::shared_ptr<TouchListener>> claimers;
    // Claimers are held weakly, so a listener destroyed since Began drops out here; the rest are
    // kept alive through the calls.
    for (auto& w : found->claimers)
        if (auto l = w.lock()) claimers.push_back(std::move(l));
    // Erased before the handlers run, while the iterator is still valid: a handler that resets or
    // dispatches would change m_down under it.
    if (q.phase != TouchPhase::Moved) m_down.erase(found);

    for (const auto& l : claimers) {
        // Looser than live(): a claimer disabled or hidden in mid-touch still gets its Ended or
        // Cancelled and can finish what it began.
        if (!l->node() || !l->node()->isRunning()) continue;
        // The handler may remove its own node; this keeps it alive until the call returns.
        std::shared_ptr<Node> keep = l->node()->shared_from_this();
        switch (q.phase) {
        case TouchPhase::Moved:
            if (l->onMoved) l->onMoved(touch);
            break;
        case TouchPhase::Ended:
            if (l->onEnded) l->onEnded(touch);
            break;
        case TouchPhase::Cancelled:
            if (l->onCancelled) l->onCancelled(touch);
            break;
        case TouchPhase::Began:
            break;
        }
    }
    if (swallowed) return;
    for (const auto& c : all) {
        TouchListener& l = *c.listener;
        if (l.kind() != TouchListener::Kind::AllAtOnce || !live(l)) continue;
        switch (q.phase) {
        case TouchPhase::Moved:
            if (l.onTouchesMoved) l.onTouchesMoved({touch});
            break;
        case TouchPhase::Ended:
            if (l.onTouchesEnded) l.onTouchesEnded({touch});
            break;
        case TouchPhase::Cancelled:
            if (l.onTouchesCancelled) l.onTouchesCancelled({touch});
            break;
        case TouchPhase::Began:
            break;
        }
    }
}

} // namespace eng
