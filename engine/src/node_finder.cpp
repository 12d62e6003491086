#include "engine/node_finder.h"

#include "engine/button.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

namespace {

bool isEnabledButton(const Node* node) {
    const auto* b = dynamic_cast<const Button*>(node);
    return b && b->isEnabled();
}

// Walks the visible tree front-most first (drawing order backwards): the first enabled
// button that matches ends the walk, and the first match of any kind is kept in case none is.
template <class Match> bool findFrontMost(Node* node, const Match& match, Node*& frontMost) {
    if (!node->visible()) return false;
    const auto& children = node->children();
    // The same split as drawing: the children before the first one at z 0 or above go under.
    std::size_t under = 0;
    while (under < children.size() && children[under]->localZ() < 0)
        ++under;
    std::size_t i = children.size();
    for (; i > under; --i)
        if (findFrontMost(children[i - 1].get(), match, frontMost)) return true;
    if (match(*node)) {
        if (isEnabledButton(node)) {
            frontMost = node;
            return true;
        }
        if (!frontMost) frontMost = node;
    }
    for (; i > 0; --i)
        if (findFrontMost(children[i - 1].get(), match, frontMost)) return true;
    return false;
}

template <class Match> Node* findVisible(Node* root, std::string_view key, const Match& match) {
    if (!root || key.empty()) return nullptr;
    Node* best = nullptr;
    findFrontMost(root, match, best);
    return best;
}

Node* runningScene() {
    return Engine::current().director().runningScene();
}

} // namespace

Node* findVisibleByName(Node* root, std::string_view name) {
    return findVisible(root, name, [name](const Node& n) { return n.name() == name; });
}

Node* findVisibleByLook(Node* root, std::string_view look) {
    return findVisible(root, look, [look](const Node& n) {
        if (n.lookName() == look) return true;
        const auto* b = dynamic_cast<const Button*>(&n);
        return b && b->titleText() == look;
    });
}

Node* findVisibleByName(std::string_view name) {
    return findVisibleByName(runningScene(), name);
}

Node* findVisibleByLook(std::string_view look) {
    return findVisibleByLook(runningScene(), look);
}

} // namespace eng
