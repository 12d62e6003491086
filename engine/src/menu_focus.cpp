/*
 * Lets keys and controller buttons drive menus built for touch. Scopes are registered on nodes;
 * the active one is the open scope drawn last in the running scene, and its focus is worked out
 * afresh on each query from what is visible and enabled at that moment. handleKey turns a key into
 * a move, a press or a back, and the latter two can send a synthetic touch through the event
 * dispatcher. m_shown decides whether draw puts a highlight around the focused node. Scopes and
 * targets are held weakly, so removed nodes drop out.
 */
#include "engine/menu_focus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/button.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/renderer.h"
#include "engine/touch.h"

namespace eng {

namespace {

constexpr int kLastVirtualTouchId = 999;
constexpr float kAheadMin = 0.5f;
// Each unit off the axis costs as much as two along it, which favours targets straight ahead.
constexpr float kSidewaysWeight = 2;
constexpr float kHighlightPad = 6;

// Every button a standard controller map names (SDL's names), so a script cannot send a
// button no controller has.
constexpr std::array<std::string_view, 21> kPadButtons = {"a",
                                                          "b",
                                                          "x",
                                                          "y",
                                                          "back",
                                                          "guide",
                                                          "start",
                                                          "leftstick",
                                                          "rightstick",
                                                          "leftshoulder",
                                                          "rightshoulder",
                                                          "dpup",
                                                          "dpdown",
                                                          "dpleft",
                                                          "dpright",
                                                          "misc1",
                                                          "paddle1",
                                                          "paddle2",
                                                          "paddle3",
                                                          "paddle4",
                                                          "touchpad"};

Vec2 centreOf(const Node& n) {
    const Size s = n.contentSize();
    // The local centre is converted through the node's transform, so scaled or nested nodes are
    // compared in one common space.
    return n.convertToWorldSpace({s.width / 2, s.height / 2});
}

Rect worldBox(const Node& n) {
    const Size s = n.contentSize();
    return n.nodeToWorld().applyRect({0, 0, s.width, s.height});
}

// Drawing order, visible nodes only: children below z 0, the node, the other children.
template <class Visit> void walkDrawn(Node* node, const Visit& visit) {
    // A hidden node hides its whole subtree from the walk.
    if (!node->visible()) return;
    const auto& children = node->children();
    std::size_t i = 0;
    // Relies on children being sorted by localZ: the loop stops at the first one that is not
    // negative, and the second loop carries on from there.
    for (; i < children.size() && children[i]->localZ() < 0; ++i)
        walkDrawn(children[i].get(), visit);
    if (!visit(node)) return; // the visitor declined the node's subtree
    for (; i < children.size(); ++i)
        walkDrawn(children[i].get(), visit);
}

Node* runningScene() {
    // Null without an engine; findActive and tap then do nothing.
    return Engine::exists() ? Engine::current().director().runningScene() : nullptr;
}

Vec2 directionOf(MenuMove m) {
    switch (m) {
    case MenuMove::Up:
        // The y axis points up in world space.
        return {0, 1};
    case MenuMove::Down:
        return {0, -1};
    case MenuMove::Left:
        return {-1, 0};
    case MenuMove::Right:
        return {1, 0};
    case MenuMove::Press:
    case MenuMove::Back:
        break;
    }
    // Press and Back have no direction; move recognises the zero vector and refuses.
    return {0, 0};
}

const MenuKey* findKey(std::string_view key) {
    for (const MenuKey& k : menuKeys())
        if (key == k.key) return &k;
    return nullptr;
}

} // namespace

const std::vector<MenuKey>& menuKeys() {
    // Controller entries use the form padKeyName produces, so "a" becomes "Pad a" and presses. The
    // table is never changed, so pointers from findKey stay valid.
    static const std::vector<MenuKey> keys = {
        {"Up", MenuMove::Up},           {"Down", MenuMove::Down},       {"Left", MenuMove::Left},
        {"Right", MenuMove::Right},     {"Return", MenuMove::Press},    {"Keypad Enter", MenuMove::Press},
        {"Space", MenuMove::Press},     {"Escape", MenuMove::Back},     {"Pad dpup", MenuMove::Up},
        {"Pad dpdown", MenuMove::Down}, {"Pad dpleft", MenuMove::Left}, {"Pad dpright", MenuMove::Right},
        {"Pad a", MenuMove::Press},     {"Pad b", MenuMove::Back},
    };
    return keys;
}

std::string padKeyName(std::string_view button) {
    // An unknown name gives an empty string. A known one may still have no menu action: "x"
    // becomes "Pad x", which findKey does not find.
    if (std::find(kPadButtons.begin(), kPadButtons.end(), button) == kPadButtons.end()) return {};
    return "Pad " + std::string(button);
}

void MenuFocus::prune() {
    std::erase_if(m_scopes, [](const Scope& s) { return s.root.expired(); });
    std::erase_if(m_targets, [](const std::weak_ptr<Node>& t) { return t.expired(); });
}

void MenuFocus::addScope(Node& root, FocusScope scope) {
    prune();
    for (Scope& s : m_scopes)
        if (s.root.lock().get() == &root) {
            // Registering a root again replaces its options and forgets the current focus, so it
            // starts over from options.first.
            s.options = std::move(scope);
            s.current.reset();
            return;
        }
    m_scopes.push_back({root.weak_from_this(), std::move(scope), {}});
}

void MenuFocus::addTarget(Node& node) {
    prune();
    // Marks a node as focusable even if it is not a button; adding it twice has no effect. It
    // counts in whichever scope's walk reaches it.
    if (!isTarget(node)) m_targets.push_back(node.weak_from_this());
}

bool MenuFocus::isTarget(const Node& node) const {
    return std::any_of(m_targets.begin(), m_targets.end(),
                       [&node](const std::weak_ptr<Node>& t) { return t.lock().get() == &node; });
}

MenuFocus::Scope* MenuFocus::findActive() {
    Node* scene = runningScene();
    if (!scene || m_scopes.empty()) return nullptr;
    prune();
    Scope* found = nullptr;
    walkDrawn(scene, [this, &found](Node* n) {
        // Later matches overwrite earlier ones, so the scope drawn on top wins. A scope without an
        // open function counts as open. That function runs while m_scopes is being iterated, so it
        // must not add scopes or rearrange the nodes being walked.
        for (Scope& s : m_scopes)
            if (s.root.lock().get() == n && (!s.options.open || s.options.open())) found = &s;
        return true;
    });
    // Points into m_scopes, so it must not be kept across a call that may add or prune scopes.
    return found;
}

std::vector<Node*> MenuFocus::targetsOf(const Scope& scope) {
    std::vector<Node*> out;
    auto root = scope.root.lock();
    if (!root) return out;
    walkDrawn(root.get(), [this, &out, &root](Node* n) {
        if (n != root.get() && std::any_of(m_scopes.begin(), m_scopes.end(),
                                           [n](const Scope& s) { return s.root.lock().get() == n; }))
            return false; // another scope's own targets
        const auto* b = dynamic_cast<const Button*>(n);
        // An explicit target counts even when it is a disabled button.
        if ((b && b->isEnabled()) || isTarget(*n)) out.push_back(n);
        return true;
    });
    return out;
}

bool MenuFocus::focusable(const Scope& scope, Node* node) {
    if (!node) return false;
    // Built anew each time, so a node that was hidden, disabled or moved out of the scope since it
    // got the focus is no longer accepted.
    const std::vector<Node*> targets = targetsOf(scope);
    return std::find(targets.begin(), targets.end(), node) != targets.end();
}

Node* MenuFocus::resolve(Scope& scope) {
    // The last focus comes first, then the scope's preferred node, then the first target in
    // drawing order. The choice is not stored: current changes only through move and addScope, so
    // a node hidden for a while can regain its focus.
    if (Node* cur = scope.current.lock().get(); focusable(scope, cur)) return cur;
    if (Node* first = scope.options.first.lock().get(); focusable(scope, first)) return first;
    const std::vector<Node*> targets = targetsOf(scope);
    return targets.empty() ? nullptr : targets.front();
}

Node* MenuFocus::focused() {
    Scope* s = findActive();
    return s ? resolve(*s) : nullptr;
}

Node* MenuFocus::activeScope() {
    Scope* s = findActive();
    return s ? s->root.lock().get() : nullptr;
}

bool MenuFocus::takesKey(std::string_view key) {
    return findKey(key) && findActive();
}

bool MenuFocus::move(MenuMove direction) {
    Scope* s = findActive();
    if (!s) return false;
    Node* cur = resolve(*s);
    const Vec2 d = directionOf(direction);
    if (!cur || (d.x == 0 && d.y == 0)) return false;
    if (s->options.onMove) {
        // Copied, and the scope found anew after it: the call may add scopes or replace these options.
        auto onMove = s->options.onMove;
        // True means the callback dealt with the move itself, and the geometric search is skipped.
        if (onMove(cur, direction)) return true;
        s = findActive();
        cur = s ? resolve(*s) : nullptr;
        if (!cur) return false;
    }
    const Vec2 from = centreOf(*cur);
    Node* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (Node* n : targetsOf(*s)) {
        if (n == cur) continue;
        const Vec2 c = centreOf(*n);
        const float dx = c.x - from.x, dy = c.y - from.y;
        // The dot product gives the distance along the direction and the cross product the
        // distance off it. Moving right from (100, 100), a target at (200, 100) scores 100, while
        // one at (140, 140) scores 40 + 2 * 40 = 120 and loses although it is nearer.
        const float ahead = dx * d.x + dy * d.y;
        const float sideways = std::abs(dx * d.y - dy * d.x);
        // Drops targets behind the focus or level with it, so a move right cannot pick a button
        // directly above.
        if (ahead <= kAheadMin) continue;
        const float score = ahead + kSidewaysWeight * sideways;
        if (score < bestScore) { // strict: the earlier in drawing order keeps a tie
            bestScore = score;
            best = n;
        }
    }
    // Nothing lies that way; the focus stays and does not wrap around.
    if (!best) return false;
    s->current = best->weak_from_this();
    return true;
}

void MenuFocus::tap(Node& node) {
    Node* scene = runningScene();
    if (!scene) return;
    std::shared_ptr<Node> keep = node.shared_from_this(); // the tap may remove it
    // Taken once, so both phases hit the same point even if the node moves or scales in response
    // to the first.
    const Vec2 at = centreOf(node);
    EventDispatcher& events = Engine::current().events();
    events.dispatchNow(scene, TouchPhase::Began, kFocusTouchId, at);
    events.dispatchNow(scene, TouchPhase::Ended, kFocusTouchId, at);
}

bool MenuFocus::press() {
    Node* n = focused();
    if (!n) return false;
    tap(*n);
    // True says that a tap was sent, not that the node reacted to it.
    return true;
}

bool MenuFocus::back() {
    Scope* s = findActive();
    if (!s) return false;
    // The back node is tapped only while it is shown and running; otherwise the callback gets its
    // turn. It need not be one of the scope's targets.
    if (auto target = s->options.back.lock(); target && target->visibleInTree() && target->isRunning()) {
        tap(*target);
        return true;
    }
    if (s->options.onBack) {
        // Copied: the call may replace the scope's options or remove the scope.
        std::function<void()> onBack = s->options.onBack;
        onBack();
        return true;
    }
    return false;
}

bool MenuFocus::handleKey(const std::string& key, bool down, bool scopeAtStart) {
    const MenuKey* k = findKey(key);
    // False leaves the key to the caller. With scopeAtStart false the key is refused even if a
    // scope is active now.
    if (!k || !scopeAtStart || !findActive()) return false;
    // The release of a menu key is taken as well, but acts on nothing; the action belongs to the
    // press.
    if (!down) return true;
    const bool direction = k->move != MenuMove::Press && k->move != MenuMove::Back;
    if (!m_shown) {
        m_shown = true;
        // With the highlight hidden, the first direction key only reveals it, so the player sees
        // where the focus is before it moves. Press and Back act at once.
        if (direction) return true;
    }
    switch (k->move) {
    case MenuMove::Press:
        press();
        break;
    case MenuMove::Back:
        back();
        break;
    default:
        move(k->move);
        break;
    }
    // Taken even if nothing moved or reacted, so a menu key does not also reach other handlers.
    return true;
}

void MenuFocus::touchBegan(int touchId) {
    // Touch ids from kFocusTouchId to 999, including the one tap uses, leave the highlight alone;
    // others hide it. The focus itself is kept for the next key.
    if (touchId < kFocusTouchId || touchId > kLastVirtualTouchId) m_shown = false;
}

void MenuFocus::draw(Renderer& renderer) {
    // A page sliding in shows its focus once it stands still.
    if (!m_shown || !Engine::exists() || Engine::current().director().isInTransition()) return;
    Node* n = focused();
    if (!n) return;
    const Rect box = worldBox(*n);
    // A box from 10 to 60 gives a ring from 4 to 66, and the shade below runs from 1 to 69.
    const Vec2 from{box.minX() - kHighlightPad, box.minY() - kHighlightPad};
    const Vec2 to{box.maxX() + kHighlightPad, box.maxY() + kHighlightPad};
    // A slow pulse on frame time, so a still picture and a replay draw it alike.
    const auto frame = Engine::exists() ? Engine::current().frameNumber() : 0;
    const float pulse = 0.75f + 0.25f * std::abs(static_cast<float>((frame % 40) - 20) / 20.0f);
    ShapeDraw shade;
    shade.kind = ShapeDraw::Kind::RectOutline;
    shade.from = {from.x - 3, from.y - 3};
    shade.to = {to.x + 3, to.y + 3};
    shade.lineWidth = 7;
    shade.opacity = 0.55f;
    shade.color = {40, 20, 0};
    renderer.drawShape(shade);
    // Copies the outline kind from the shade. The ring is submitted second, so it goes over the
    // wider dark frame, which sets it off from bright backgrounds.
    ShapeDraw ring = shade;
    ring.from = from;
    ring.to = to;
    ring.lineWidth = 4;
    ring.opacity = pulse;
    ring.color = {255, 214, 90};
    renderer.drawShape(ring);
}

MenuFocus& menuFocus() {
    return Engine::current().menuFocus();
}

} // namespace eng
