// Touches and touch listeners. Locations are in design points, origin bottom-left.
//
// Dispatch order for every touch event: first the one-touch listeners (buttons),
// front-most node first (reverse drawing order); a one-touch listener that claims a
// touch on began gets that touch's later phases, and when it swallows, no other
// listener sees the touch. Then the all-touches listeners, front-most first, get the
// touches of the event that nobody swallowed. Listeners of nodes that are not in the
// running scene, or whose node or an ancestor is hidden, are skipped.
// No touch is delivered while a scene transition runs.
// A listener is owned by its node and dies with it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class MenuFocus;
class Node;

enum class TouchPhase { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };

struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
};

class TouchListener {
public:
    enum class Kind { OneByOne, AllAtOnce };
    explicit TouchListener(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    Node* node() const { return m_node; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool e) { m_enabled = e; }

    // One-touch listeners: return true from onBegan to claim the touch.
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = false;

    // Keys, by SDL-style name ("Left", "Space", "1"): delivered to every key listener
    // of the running scene after the touches of the frame. Tools use them; the game's
    // own pages are played by touch.
    std::function<void(const std::string& key, bool down)> onKey;

    // All-touches listeners.
    std::function<void(const std::vector<Touch>&)> onTouchesBegan;
    std::function<void(const std::vector<Touch>&)> onTouchesMoved;
    std::function<void(const std::vector<Touch>&)> onTouchesEnded;
    std::function<void(const std::vector<Touch>&)> onTouchesCancelled;

private:
    friend class Node;
    Kind m_kind;
    Node* m_node = nullptr; // set when attached; the node owns the listener
    bool m_enabled = true;
};

// Queues input from the backend and delivers it during the frame's input phase.
class EventDispatcher {
public:
    // Backend side: one touch change, in design points.
    void queueTouch(TouchPhase phase, int id, Vec2 location);
    void queueKey(const std::string& key, bool down);
    // Delivers everything queued (the engine calls this once per frame).
    void deliver(Node* scene, bool blocked);
    // Touches currently down (for inspection and tests).
    std::size_t activeTouches() const { return m_down.size(); }
    // Forgets touches whose listeners are gone (scene replaced).
    void reset();
    // Sees every queued touch and key as the input phase takes it from the queue, in
    // delivery order (the frame's touches, then its keys), also when delivery is blocked.
    // One observer at a time; an empty one clears it.
    struct InputObserver {
        std::function<void(TouchPhase phase, int id, Vec2 location)> touch;
        std::function<void(const std::string& key, bool down)> key;
    };
    void setInputObserver(InputObserver observer) { m_observer = std::move(observer); }
    // The app's own keys, which work on every page: sees each key delivered to the running
    // scene before the menu focus and its listeners do (never while delivery is blocked); true keeps the key
    // from them. An empty one clears it.
    using AppKeyHandler = std::function<bool(const std::string& key, bool down)>;
    void setAppKeyHandler(AppKeyHandler handler) { m_appKeys = std::move(handler); }
    // The menu focus (menu_focus.h) sees the touches that begin and takes its keys before
    // the key listeners. Not owned.
    void setMenuFocus(MenuFocus* focus) { m_focus = focus; }
    // One touch change delivered at once, unqueued and unobserved: the menu focus's tap,
    // which a recording keeps as the key that made it.
    void dispatchNow(Node* scene, TouchPhase phase, int id, Vec2 location);

private:
    struct Queued {
        TouchPhase phase;
        int id;
        Vec2 location;
    };
    struct Down {
        Touch touch;
        std::vector<std::weak_ptr<TouchListener>> claimers; // one-touch listeners that took it
        bool swallowed = false;
    };
    void dispatch(Node* scene, const Queued& q);
    std::vector<Queued> m_queue;
    std::vector<std::pair<std::string, bool>> m_keys;
    std::vector<Down> m_down;
    InputObserver m_observer;
    AppKeyHandler m_appKeys;
    MenuFocus* m_focus = nullptr;
};

} // namespace eng
