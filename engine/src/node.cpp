#include "engine/node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/actions.h"
#include "engine/check.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/touch.h"

namespace eng {

namespace {
std::size_t g_liveNodes = 0;

std::uint64_t nextArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}

bool isSelfOrAncestor(const Node* candidate, const Node* node) {
    for (const Node* n = node; n; n = n->parent())
        if (n == candidate) return true;
    return false;
}
} // namespace

Rect Affine::applyRect(const Rect& r) const {
    Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                 apply({r.maxX(), r.maxY()})};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Node::Node() : m_arrival(nextArrival()) {
    ++g_liveNodes;
}

Node::~Node() {
    --g_liveNodes;
    // Children may outlive us through action references; they must not point back.
    for (auto* list : {&m_children, &m_movedChildren})
        for (auto& c : *list) {
            if (!c) continue;
            c->m_parent = nullptr;
            c->m_outOfPlace = false;
        }
    for (auto& l : m_listeners)
        l->m_node = nullptr;
}

void Node::addChild(std::shared_ptr<Node> child) {
    int z = child ? child->m_localZ : 0;
    addChild(std::move(child), z);
}

void Node::addChild(std::shared_ptr<Node> child, int localZ) {
    int tag = child ? child->m_tag : -1;
    addChild(std::move(child), localZ, tag);
}

void Node::addChild(std::shared_ptr<Node> child, int localZ, int tag) {
    ENG_CHECK(child, "addChild with no child");
    ENG_CHECK(child->m_parent == nullptr, "addChild: the node already has a parent");
    ENG_CHECK(!isSelfOrAncestor(child.get(), this), "addChild: a node cannot be added below itself");
    child->m_localZ = localZ;
    child->m_tag = tag;
    child->m_parent = this;
    child->m_arrival = nextArrival();
    child->m_outOfPlace = false;
    Node* raw = child.get();
    appendChild(std::move(child));
    if (m_running) raw->onEnter();
}

void Node::appendChild(std::shared_ptr<Node> child) {
    // The newest arrival belongs at the end unless a sibling there has a higher z. One that
    // does not fit waits for the next sort rather than shifting the list now.
    const ChildKey k = child->key();
    if (m_childKeys.empty() || m_childKeys.back() < k) {
        child->m_placeKey = k;
        m_childKeys.push_back(k);
        m_children.push_back(std::move(child));
    } else {
        child->m_outOfPlace = true;
        m_movedChildren.push_back(std::move(child));
    }
}

std::size_t Node::placeOf(const Node* child) const {
    // Keys are unique (arrivals are) and empty places keep theirs, so the search is exact.
    const auto it = std::lower_bound(m_childKeys.begin(), m_childKeys.end(), child->m_placeKey);
    const auto i = static_cast<std::size_t>(it - m_childKeys.begin());
    // An invariant, not misuse: a child with a parent and no wait has its place.
    assert(i < m_children.size() && m_children[i].get() == child);
    return i;
}

void Node::setLocalZOrder(int z) {
    if (!m_parent) {
        m_localZ = z;
        return;
    }
    if (z == m_localZ) return;
    // Behind every sibling of lower or equal z, as the latest arrival. Enemies set their z
    // from their y every frame: moving each at once would shift the siblings between its
    // old and new places, which across a crowd grows with the square of its size.
    m_localZ = z;
    m_arrival = nextArrival();
    if (m_outOfPlace) return;
    Node& parent = *m_parent;
    const std::size_t at = parent.placeOf(this);
    m_outOfPlace = true;
    parent.m_movedChildren.push_back(std::move(parent.m_children[at]));
    parent.leaveHole(at);
}

void Node::leaveHole(std::size_t place) const {
    m_firstChildHole = m_childHoles == 0 ? place : std::min(m_firstChildHole, place);
    ++m_childHoles;
}

namespace {
struct Waiting {
    int z;
    std::uint64_t arrival;
    std::shared_ptr<Node> node;
};

// Reused by every sort, so a frame's sorts allocate nothing. Sorting calls nothing that could
// sort again, so one list serves.
std::vector<Waiting>& sortScratch() {
    static std::vector<Waiting> scratch;
    return scratch;
}
} // namespace

void Node::mendChildOrder() const {
    // Close up the empty places, sort the waiting children alone and merge them in from the
    // end. Arrivals are unique, so the result is the one order a stable sort by z gives.
    std::vector<Waiting>& moved = sortScratch();
    moved.clear();
    for (auto& c : m_movedChildren) {
        c->m_outOfPlace = false;
        moved.push_back({c->m_localZ, c->m_arrival, std::move(c)});
    }
    m_movedChildren.clear();
    std::sort(moved.begin(), moved.end(), [](const Waiting& a, const Waiting& b) {
        return ChildKey{a.z, a.arrival} < ChildKey{b.z, b.arrival};
    });
    std::size_t kept = 0;
    if (m_childHoles) {
        kept = m_firstChildHole;
        for (std::size_t r = kept; r < m_children.size(); ++r) {
            if (!m_children[r]) continue;
            m_childKeys[kept] = m_childKeys[r];
            m_children[kept++] = std::move(m_children[r]);
        }
    } else {
        kept = m_children.size();
    }
    const std::size_t size = kept + moved.size();
    m_children.resize(size);
    m_childKeys.resize(size);
    std::size_t to = size, from = moved.size();
    while (from > 0) {
        Waiting& w = moved[from - 1];
        const ChildKey wk{w.z, w.arrival};
        --to;
        if (kept > 0 && wk < m_childKeys[kept - 1]) {
            --kept;
            m_childKeys[to] = m_childKeys[kept];
            m_children[to] = std::move(m_children[kept]);
        } else {
            w.node->m_placeKey = wk;
            m_childKeys[to] = wk;
            m_children[to] = std::move(w.node);
            --from;
        }
    }
    m_childHoles = 0;
    moved.clear();
}

void Node::detachChild(Node* child) {
    std::shared_ptr<Node> keep = child->shared_from_this();
    if (child->m_running) child->onExit();
    child->cleanup();
    // onExit may have sorted the list or taken the child out already. Its place is left
    // empty until the next sort, so a removal does not shift the siblings behind it.
    if (child->m_parent == this) {
        if (child->m_outOfPlace) {
            auto it = std::find(m_movedChildren.begin(), m_movedChildren.end(), keep);
            // An invariant, not misuse: a waiting child is in its parent's waiting list.
            assert(it != m_movedChildren.end());
            *it = std::move(m_movedChildren.back());
            m_movedChildren.pop_back();
            child->m_outOfPlace = false;
        } else {
            const std::size_t at = placeOf(child);
            m_children[at].reset();
            leaveHole(at);
        }
        child->m_parent = nullptr;
        // A list nobody reads (no drawing, headless) is closed up once half of it is empty,
        // so it cannot grow without bound; over the removals in between, that is cheap.
        if (m_childHoles > 16 && 2 * m_childHoles > m_children.size()) mendChildOrder();
    }
    if (Engine::exists()) Engine::current().deferRelease(std::move(keep));
}

void Node::removeFromParent() {
    if (m_parent) m_parent->removeChild(this);
}

void Node::removeChild(Node* child) {
    if (child && child->m_parent == this) detachChild(child);
}

void Node::removeChildByTag(int tag) {
    if (Node* c = childByTag(tag)) removeChild(c);
}

void Node::removeAllChildren() {
    // From the front-most down; a child's onExit may reorder the rest.
    while (childCount() > 0) {
        sortChildren();
        detachChild(m_children.back().get());
    }
}

Node* Node::childByTag(int tag) const {
    sortChildren();
    for (const auto& c : m_children)
        if (c->m_tag == tag) return c.get();
    return nullptr;
}

Node* Node::childByName(const std::string& name) const {
    sortChildren();
    for (const auto& c : m_children)
        if (c->m_name == name) return c.get();
    return nullptr;
}

void Node::setOpacity(int o) {
    m_opacity = std::clamp(o, 0, 255);
}

Affine Node::nodeToParent() const {
    // parent <- translate(position) * rotate * scale * translate(-anchor in points)
    float rad = m_rotation * 3.14159265358979f / 180.0f;
    float cr = std::cos(rad), sr = std::sin(rad);
    Vec2 ap{m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    Affine t;
    t.a = cr * m_scaleX;
    t.b = -sr * m_scaleX;
    t.c = sr * m_scaleY;
    t.d = cr * m_scaleY;
    t.tx = m_position.x - (t.a * ap.x + t.c * ap.y);
    t.ty = m_position.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

Affine Node::nodeToWorld() const {
    Affine t = nodeToParent();
    for (const Node* p = m_parent; p; p = p->m_parent)
        t = p->nodeToParent() * t;
    return t;
}

Rect Node::boundingBox() const {
    return nodeToParent().applyRect({0, 0, m_contentSize.width, m_contentSize.height});
}

bool Node::visibleInTree() const {
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_visible) return false;
    return true;
}

// --- actions

Action* Node::runAction(std::shared_ptr<Action> action) {
    ENG_CHECK_RETURN(action, nullptr, "runAction with no action");
    return Engine::current().actions().add(std::move(action), shared_from_this(), !m_running);
}

void Node::stopAllActions() {
    if (Engine::exists()) Engine::current().actions().removeAllFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (action && Engine::exists()) Engine::current().actions().remove(this, action);
}

void Node::stopActionByTag(int tag) {
    Engine::current().actions().removeByTag(this, tag);
}

Action* Node::actionByTag(int tag) const {
    return Engine::current().actions().byTag(this, tag);
}

int Node::runningActionCount() const {
    return Engine::current().actions().countForTarget(this);
}

// --- update

void Node::scheduleUpdate() {
    if (m_updateScheduled) return;
    m_updateScheduled = true;
    Engine::current().scheduler().add(shared_from_this(), !m_running);
}

void Node::unscheduleUpdate() {
    if (!m_updateScheduled) return;
    m_updateScheduled = false;
    if (Engine::exists()) Engine::current().scheduler().remove(this);
}

// --- scene membership

void Node::onEnter() {
    m_running = true;
    if (Engine::exists()) {
        Engine::current().actions().resumeTarget(this);
        if (m_updateScheduled) Engine::current().scheduler().setPaused(this, false);
    }
    auto snapshot = children();
    for (auto& c : snapshot)
        if (c->m_parent == this && !c->m_running) c->onEnter();
}

void Node::onExit() {
    m_running = false;
    if (Engine::exists()) {
        Engine::current().actions().pauseTarget(this);
        if (m_updateScheduled) Engine::current().scheduler().setPaused(this, true);
    }
    auto snapshot = children();
    for (auto& c : snapshot)
        if (c->m_parent == this && c->m_running) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    auto snapshot = children();
    for (auto& c : snapshot)
        c->cleanup();
}

// --- drawing and inspection

void Node::visit(Renderer& renderer, const Affine& parentToWorld, float parentOpacity) {
    if (!m_visible) return;
    Affine toWorld = parentToWorld * nodeToParent();
    float opacity = parentOpacity * static_cast<float>(m_opacity) / 255.0f;
    // Children below z 0 are drawn first, then the node, then the rest.
    auto snapshot = children();
    std::size_t i = 0;
    for (; i < snapshot.size() && snapshot[i]->m_localZ < 0; ++i)
        snapshot[i]->visit(renderer, toWorld, opacity);
    draw(renderer, toWorld, opacity);
    for (; i < snapshot.size(); ++i)
        snapshot[i]->visit(renderer, toWorld, opacity);
}

namespace {
// Dumps are read by people and scripts: 1.2 rather than 1.2000000476837158.
double tidy(float v) {
    return std::round(static_cast<double>(v) * 10000.0) / 10000.0;
}
} // namespace

void Node::describe(nlohmann::json& out) const {
    out["type"] = typeName();
    std::string look = lookName();
    if (!look.empty()) out["file"] = look;
    if (!m_name.empty()) out["name"] = m_name;
    out["tag"] = m_tag;
    out["x"] = tidy(m_position.x);
    out["y"] = tidy(m_position.y);
    Vec2 w = m_parent ? m_parent->convertToWorldSpace(m_position) : m_position;
    out["wx"] = tidy(w.x);
    out["wy"] = tidy(w.y);
    out["anchor"] = {tidy(m_anchor.x), tidy(m_anchor.y)};
    out["scale"] = {tidy(m_scaleX), tidy(m_scaleY)};
    out["z"] = m_localZ;
    out["visible"] = m_visible;
    out["opacity"] = m_opacity;
    out["rotation"] = tidy(m_rotation);
    out["flipX"] = m_flipX;
    out["size"] = {tidy(m_contentSize.width), tidy(m_contentSize.height)};
}

nlohmann::json Node::describeTree() const {
    nlohmann::json j;
    describe(j);
    nlohmann::json children = nlohmann::json::array();
    for (const auto& c : this->children())
        children.push_back(c->describeTree());
    j["children"] = std::move(children);
    return j;
}

std::size_t Node::treeSize() const {
    std::size_t n = 1;
    for (auto* list : {&m_children, &m_movedChildren})
        for (const auto& c : *list)
            if (c) n += c->treeSize();
    return n;
}

std::size_t Node::liveCount() {
    return g_liveNodes;
}

void Node::addTouchListener(std::shared_ptr<TouchListener> listener) {
    ENG_CHECK(listener, "addTouchListener with no listener");
    ENG_CHECK(listener->m_node == nullptr, "addTouchListener: the listener already belongs to a node");
    listener->m_node = this;
    m_listeners.push_back(std::move(listener));
}

Layer::Layer() {
    if (Engine::exists()) m_contentSize = Engine::current().director().visibleSize();
}

Scene::Scene() {
    if (!Engine::exists()) return;
    Director& director = Engine::current().director();
    director.layOutForFrame();
    m_pageSize = director.visibleSize();
    m_contentSize = m_pageSize;
}

} // namespace eng
