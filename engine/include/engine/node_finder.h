// Finding a node the way a player finds it on the screen, for everything that presses
// on-screen controls without a person: the driver's tap, the built-in player, the
// keyboard's virtual fingers.
//  - A node counts only while it is visible in the tree below root: it and every
//    ancestor up to root are visible. Opacity and position do not matter, so a faded or
//    off-screen node still counts; callers that care check where it is.
//  - Among the nodes that match, an enabled button wins (a press lands on what can be
//    pressed), then the front-most in drawing order (the one drawn last, which is also
//    the one that gets the touch first).
//  - An empty key matches nothing. Nothing is kept: the answer holds for this moment only.
#pragma once

#include <functional>
#include <string_view>

namespace eng {

class Node;

// The node of that name (Node::name()).
Node* findVisibleByName(Node* root, std::string_view name);
// The node that shows it: its picture file, frame name, skeleton or text (Node::lookName()),
// or the button with that title.
Node* findVisibleByLook(Node* root, std::string_view look);
// Both in the running scene; null without one.
Node* findVisibleByName(std::string_view name);
Node* findVisibleByLook(std::string_view look);

} // namespace eng
