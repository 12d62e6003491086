#include "engine/node_finder.h"

#include <vector>

#include "engine/button.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace eng {

namespace {

template <class Match> void collectInDrawingOrder(Node* node, const Match& match, std::vector<Node*>& out) {
    if (!node->visible()) return;
    const auto& children = node->children();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZ() < 0; ++i)
        collectInDrawingOrder(children[i].get(), match, out);
    if (match(*node)) out.push_back(node);
    for (; i < children.size(); ++i)
        collectInDrawingOrder(children[i].get(), match, out);
}

bool isEnabledButton(const Node* node) {
    const auto* b = dynamic_cast<const Button*>(node);
    return b && b->isEnabled();
}

template <class Match> Node* findVisible(Node* root, std::string_view key, const Match& match) {
    if (!root || key.empty()) return nullptr;
    std::vector<Node*> found;
    collectInDrawingOrder(root, match, found);
    Node* best = nullptr;
    for (Node* n : found) // drawing order: a later match is further in front
        if (!best || isEnabledButton(n) || !isEnabledButton(best)) best = n;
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
