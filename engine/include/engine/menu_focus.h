// Menus by keyboard and controller: one highlighted target on the running scene that the
// arrows, the d-pad and the left stick move, that Return, Space or A press, and that Escape
// or B backs out of. The engine owns one (Engine::menuFocus()); it keeps no node alive.
//
// Scopes. The game makes a page or a panel a focus scope (addScope) and says which target
// starts focused there and what "back" does. The active scope is the last scope root, in
// drawing order, that is visible in the running scene: a panel added over its page takes
// the focus (modal), and once the panel is gone or hidden the page's scope is active again,
// on the target it had. A scope can also say when it is open (FocusScope::open). The trees
// of scopes that are not active are never targets of another. With no active scope (a battle
// with no panel open) the focus does nothing and leaves every key to the others.
//
//   eng::menuFocus().addScope(*this, {.first = play, .back = backButton});    // a page
//   eng::menuFocus().addScope(*panel, {.first = ok, .onBack = [] { ... }});   // a panel on it
//   eng::menuFocus().addTarget(*picture);  // a picture the page's touch listener reads
//
// Targets. Every enabled Button visible in the active scope's tree, and every node the game
// names with addTarget (a picture with a touch listener of its own), not counting the trees
// of other scopes below it. The focus stays on the target it was moved to; while that one
// cannot take it (disabled, hidden) the scope's first, else its first target in drawing
// order, stands in, and moves start from the stand-in.
//
// Moves. From the focused target's centre, the candidates are those whose centre lies ahead
// in the chosen direction by more than half a point; the one with the least
// (distance ahead + 2 x distance sideways) wins, ties going to the earlier in drawing order.
// Nothing ahead: the focus stays. There is no wrap-around. A scope may take a move itself
// first (FocusScope::onMove), for a control that Left and Right change.
//
// Input. It reads key events in the frame's input phase, after the touches (touch.h): the
// names in menuKeys(); a controller's buttons come as key events named padKeyName(button)
// (the window sends them, so does the driver's "pad" line). Keys count only when a scope
// was already active as the input phase began, so the key that opened a panel through
// another path (Escape on the battle's pause button) does not also act on the panel.
// A key the focus takes goes to no key listener.
//  - A press is a tap on the target's centre (down, then up), dispatched at once through the
//    touch path with touch id kFocusTouchId: the button sounds and acts as under a finger.
//    A recording keeps the key event, not the tap, and a replay makes the tap again from it.
//  - Back presses the scope's back target, else runs its onBack, else does nothing.
//  - A touch that begins from a finger or the mouse (any id outside 899..999, the virtual
//    fingers) hides the highlight; the next menu key shows it again and, if it is a move,
//    does only that. A press or a back works whether the highlight shows or not. The
//    highlight starts hidden: a game begun by touch shows none until a menu key comes.
// The highlight is drawn over the scene after everything else (Director's overlay); it is no
// node, so it is not in the scene's tree or a replay's state hash.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Node;
class Renderer;

inline constexpr int kFocusTouchId = 899;

enum class MenuMove { Up, Down, Left, Right, Press, Back };

struct MenuKey {
    const char* key; // a key event's name
    MenuMove move;
};
// Arrows; Return, Keypad Enter, Space; Escape; and the controller's d-pad, A and B.
const std::vector<MenuKey>& menuKeys();
// The key event a controller button sends, by its standard controller-map name ("a", "dpup"):
// "Pad a". Empty for a name no controller button has.
std::string padKeyName(std::string_view button);

struct FocusScope {
    std::weak_ptr<Node> first{};    // starts focused, and stands in while the focused target cannot
    std::weak_ptr<Node> back{};     // Escape / B presses this target...
    std::function<void()> onBack{}; // ...or, without one, runs this (in the input phase)
    // Whether the scope is open; empty: while its root is visible. For a panel kept on the page
    // out of sight between uses.
    std::function<bool()> open{};
    // Sees each move first, with the focused target; true takes the move (a slider that
    // Left and Right change), false lets the focus move as usual.
    std::function<bool(Node* focused, MenuMove move)> onMove{};
};

class MenuFocus {
public:
    // Makes `root` a scope, or gives it new options and puts its focus back on `first`.
    // Lives as long as the node.
    void addScope(Node& root, FocusScope scope);
    // Makes `node` focusable as a button is (while it is visible).
    void addTarget(Node& node);

    // What the focus is on in the running scene's active scope (null without one), whether
    // the highlight shows or not. The active scope's root.
    Node* focused();
    Node* activeScope();
    bool shown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }
    // Whether a key of that name is a menu key and would reach an active scope now: a window
    // sends such a key to the focus and not to the game's own controls.
    bool takesKey(std::string_view key);

    // The input phase's part (EventDispatcher::deliver). `scopeAtStart` is whether a scope
    // was active before the frame's touches. True when the focus took the key.
    bool handleKey(const std::string& key, bool down, bool scopeAtStart);
    void touchBegan(int touchId);
    // The moves themselves, also for tests. Each returns whether it did something.
    bool move(MenuMove direction);
    bool press();
    bool back();

    void draw(Renderer& renderer);

private:
    struct Scope {
        std::weak_ptr<Node> root;
        FocusScope options;
        std::weak_ptr<Node> current;
    };
    Scope* findActive();
    void prune();
    // Targets of a scope in drawing order.
    std::vector<Node*> targetsOf(const Scope& scope);
    bool isTarget(const Node& node) const;
    bool focusable(const Scope& scope, Node* node);
    Node* resolve(Scope& scope);
    void tap(Node& node);

    std::vector<Scope> m_scopes;
    std::vector<std::weak_ptr<Node>> m_targets;
    bool m_shown = false;
};

MenuFocus& menuFocus();

} // namespace eng
