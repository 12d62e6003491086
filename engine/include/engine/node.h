// Node: the element of the scene graph. A parent owns its children (shared_ptr);
// everything else that points at a node either holds a weak handle (NodeRef) or is
// reset by the page that owns it.
//
// Lifetime rules:
//  - removeFromParent() stops the node's (and its subtree's) actions and scheduled
//    update at once; the memory is released at the end of the frame, so a callback
//    that removes its own node is safe.
//  - A running action keeps its target alive until the action ends or is stopped.
//  - Children are kept sorted by (local z-order, order of arrival); equal z keeps
//    insertion order. Changing a child's z-order moves it behind its new equals.
//    The move is made lazily: a crowd that sets its z every frame marks its parent's order
//    stale, and the order is mended once, before anything reads or walks the children.
//  - Engine walks over children iterate a snapshot, so callbacks may add or remove
//    siblings while the walk runs.
// Coordinates: y up; position is where the anchor point sits in the parent; rotation
// is in degrees, clockwise; flipX mirrors only the node's own picture, not children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/geometry.h"

namespace eng {

class Action;
class Renderer;
class TouchListener;

class Node : public std::enable_shared_from_this<Node> {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    template <class T = Node, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // Game types override this for their own set-up; the base does nothing.
    virtual bool init() { return true; }

    // --- hierarchy
    void addChild(std::shared_ptr<Node> child);
    void addChild(std::shared_ptr<Node> child, int localZ);
    void addChild(std::shared_ptr<Node> child, int localZ, int tag);
    void removeFromParent();
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeAllChildren();
    Node* parent() const { return m_parent; }
    const std::vector<std::shared_ptr<Node>>& children() const {
        sortChildren();
        return m_children;
    }
    std::size_t childCount() const { return m_children.size() - m_childHoles + m_movedChildren.size(); }
    Node* childByTag(int tag) const;
    Node* childByName(const std::string& name) const;
    std::shared_ptr<Node> self() { return shared_from_this(); }

    // --- transform and looks
    Vec2 position() const { return m_position; }
    void setPosition(Vec2 p) { m_position = p; }
    void setPosition(float x, float y) { m_position = {x, y}; }
    float positionX() const { return m_position.x; }
    float positionY() const { return m_position.y; }
    void setPositionX(float x) { m_position.x = x; }
    void setPositionY(float y) { m_position.y = y; }
    Vec2 anchor() const { return m_anchor; }
    void setAnchor(Vec2 a) { m_anchor = a; }
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    float scale() const { return m_scaleX; }
    void setScale(float s) { m_scaleX = m_scaleY = s; }
    void setScaleX(float s) { m_scaleX = s; }
    void setScaleY(float s) { m_scaleY = s; }
    float rotation() const { return m_rotation; }
    void setRotation(float degrees) { m_rotation = degrees; }
    bool flipX() const { return m_flipX; }
    void setFlipX(bool f) { m_flipX = f; }
    bool visible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    // 0..255
    int opacity() const { return m_opacity; }
    void setOpacity(int o);
    // Red, green, blue tint, 0..255 each.
    struct Color {
        std::uint8_t r = 255, g = 255, b = 255;
        bool operator==(const Color&) const = default;
    };
    Color color() const { return m_color; }
    void setColor(Color c) { m_color = c; }
    int localZ() const { return m_localZ; }
    void setLocalZOrder(int z);
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    const std::string& name() const { return m_name; }
    void setName(std::string n) { m_name = std::move(n); }
    Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(Size s) { m_contentSize = s; }

    // The content rectangle in the parent's space (axis-aligned bounds).
    Rect boundingBox() const;
    Affine nodeToParent() const;
    Affine nodeToWorld() const;
    Affine worldToNode() const { return nodeToWorld().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNode().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorld().apply(local); }
    // Visible and all ancestors visible.
    bool visibleInTree() const;

    // --- actions (see actions.h)
    Action* runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action); // only when it runs on this node
    void stopActionByTag(int tag);
    Action* actionByTag(int tag) const;
    int runningActionCount() const;

    // --- per-frame update
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const { return m_updateScheduled; }
    virtual void update(float dt) { (void)dt; }

    // --- scene membership
    bool isRunning() const { return m_running; }
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and the update of this node and its subtree.
    void cleanup();

    // --- drawing and inspection
    void visit(Renderer& renderer, const Affine& parentToWorld, float parentOpacity);
    virtual void draw(Renderer& renderer, const Affine& toWorld, float opacity) {
        (void)renderer, (void)toWorld, (void)opacity;
    }
    virtual const char* typeName() const { return "Node"; }
    // Adds this node's fields to a JSON object (the driver's scene dump).
    virtual void describe(nlohmann::json& out) const;
    // describe() of this node and its subtree, each node's children in order under "children":
    // the driver's scene dump and the replays' state text.
    nlohmann::json describeTree() const;
    // A name the driver's tap command matches: picture file, frame name or title text.
    virtual std::string lookName() const { return {}; }

    // Touch listeners attached to this node are owned by it (see touch.h).
    void addTouchListener(std::shared_ptr<TouchListener> listener);
    const std::vector<std::shared_ptr<TouchListener>>& touchListeners() const { return m_listeners; }

    // Order of arrival, for the stable z sort; also used by the event dispatcher.
    std::uint64_t arrival() const { return m_arrival; }

    // Nodes alive now, in a scene or not (game thread only). Returning to a page should bring
    // it back to the same number; a count that grows round after round is a leak.
    static std::size_t liveCount();
    // This node and everything below it.
    std::size_t treeSize() const;

protected:
    Size m_contentSize;
    Vec2 m_anchor{0, 0};

private:
    // Where a child sorts among its siblings.
    struct ChildKey {
        int z = 0;
        std::uint64_t arrival = 0;
        friend bool operator<(const ChildKey& a, const ChildKey& b) {
            return a.z != b.z ? a.z < b.z : a.arrival < b.arrival;
        }
    };
    ChildKey key() const { return {m_localZ, m_arrival}; }
    void appendChild(std::shared_ptr<Node> child);
    std::size_t placeOf(const Node* child) const;
    void detachChild(Node* child);
    void leaveHole(std::size_t place) const;
    void sortChildren() const {
        if (!m_movedChildren.empty() || m_childHoles) mendChildOrder();
    }
    void mendChildOrder() const;

    Node* m_parent = nullptr;
    // The children in order, with m_childKeys beside them, sorted by key at all times. A
    // removed child leaves an empty place that keeps its key, so a removal shifts nothing;
    // a child whose key changes leaves its place the same way and waits in m_movedChildren.
    // The next reader's sort closes the places and merges the waiting ones in, reading
    // only the two lists and the waiting children.
    mutable std::vector<std::shared_ptr<Node>> m_children;
    mutable std::vector<ChildKey> m_childKeys;
    mutable std::vector<std::shared_ptr<Node>> m_movedChildren;
    mutable std::size_t m_childHoles = 0;
    mutable std::size_t m_firstChildHole = 0; // meaningful while there are holes
    bool m_outOfPlace = false;                // waiting in my parent's m_movedChildren
    ChildKey m_placeKey;                      // my key in my parent's list, while I have a place there
    std::vector<std::shared_ptr<TouchListener>> m_listeners;
    Vec2 m_position;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotation = 0;
    bool m_flipX = false;
    bool m_visible = true;
    int m_opacity = 255;
    Color m_color;
    int m_localZ = 0;
    int m_tag = -1;
    std::string m_name;
    std::uint64_t m_arrival = 0;
    bool m_running = false;
    bool m_updateScheduled = false;
};

// A weak handle to a node: answers "gone" (null) once the node is destroyed. Nodes are freed
// only at the end of a frame on the game thread, so a pointer read from a handle stays good
// for the rest of the step that read it. Reading is a check of the shared count, not a lock:
// the battle reads its handles hundreds of times a frame. A handle is made from a node's
// shared_ptr or from a plain pointer to a node that the graph already holds.
template <class T = Node> class NodeRef {
public:
    NodeRef() = default;
    NodeRef(std::nullptr_t) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> NodeRef(const std::shared_ptr<U>& p) : m_ref(p), m_ptr(p.get()) {}
    NodeRef(T* p) {
        if (p) {
            m_ref = std::static_pointer_cast<T>(p->shared_from_this());
            m_ptr = p;
        }
    }
    T* get() const { return m_ref.expired() ? nullptr : m_ptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    std::shared_ptr<T> lock() const { return m_ref.lock(); }
    friend bool operator==(const NodeRef& r, std::nullptr_t) { return r.get() == nullptr; }
    template <class U> friend bool operator==(const NodeRef& r, const U* p) { return r.get() == p; }
    bool gone() const { return m_ref.expired(); }
    void reset() {
        m_ref.reset();
        m_ptr = nullptr;
    }

private:
    std::weak_ptr<T> m_ref;
    T* m_ptr = nullptr;
};

// Scene and Layer: full-screen containers whose content size is the visible size.
class Layer : public Node {
public:
    Layer();
    const char* typeName() const override { return "Layer"; }
};

// A page: made when the page is laid out, it keeps the visible size of that moment, which
// the director draws it at for its whole life.
class Scene : public Node {
public:
    Scene();
    const char* typeName() const override { return "Scene"; }
    Size pageSize() const { return m_pageSize; }

private:
    Size m_pageSize;
};

} // namespace eng
