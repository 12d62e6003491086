/*
 * Checks which node a search by name or by look returns when several match, are hidden or lie
 * behind each other. Most rules sit in a table: a case builds a tree under a running scene, one
 * search is made, and the result is compared by address with a node the case noted down. The
 * remaining tests cover a search below a given root and a search with no scene running. The
 * searches take no engine, so an Engine has to exist first and, to find anything without a root,
 * have a scene running.
 */
#include <gtest/gtest.h>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/node_finder.h>
#include <engine/sprite.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each case builds a small tree under the running scene; the nodes it adds are named by
// their place in `made` so that a case can say which one should be found.
struct Case {
    const char* what;
    // made holds plain pointers in order of creation. The tree owns the nodes, so build must
    // attach each one before it returns or its pointer dangles.
    std::function<void(eng::Node& scene, std::vector<eng::Node*>& made)> build;
    const char* key;
    // True searches by picture, button title or label text; false by node name.
    bool byLook;
    int expected; // index into made, or -1 for none
};

// Only creates and notes the node; the caller has to add it to the tree to keep it alive.
std::shared_ptr<eng::Node> named(const char* name, std::vector<eng::Node*>& made) {
    auto n = std::make_shared<eng::Node>();
    n->setName(name);
    made.push_back(n.get());
    return n;
}

std::shared_ptr<eng::Button> button(const char* picture, std::vector<eng::Node*>& made) {
    auto b = eng::Button::create(picture);
    made.push_back(b.get());
    return b;
}

const Case kCases[] = {
    {"a hidden node does not count",
     [](eng::Node& s, auto& m) {
         s.addChild(named("knob", m));
         m[0]->setVisible(false);
     },
     "knob", false, -1},
    {"a hidden parent hides its subtree",
     [](eng::Node& s, auto& m) {
         auto panel = named("panel", m);
         panel->addChild(named("knob", m));
         panel->setVisible(false);
         s.addChild(panel);
     },
     "knob", false, -1},
    {"a transparent node still counts",
     [](eng::Node& s, auto& m) {
         s.addChild(named("knob", m));
         // Opacity plays no part in what counts as visible, only the visible flag of the node and
         // its parents.
         m[0]->setOpacity(0);
     },
     "knob", false, 0},
    {"a higher z is in front of an earlier arrival",
     [](eng::Node& s, auto& m) {
         // Index 0 has z 5 and index 1 has z 1, so the z decides and not the order of arrival.
         s.addChild(named("knob", m), 5);
         s.addChild(named("knob", m), 1);
     },
     "knob", false, 0},
    {"equal z: the later arrival is in front",
     [](eng::Node& s, auto& m) {
         s.addChild(named("knob", m));
         s.addChild(named("knob", m));
     },
     "knob", false, 1},
    {"a child with z below 0 is behind its parent",
     [](eng::Node& s, auto& m) {
         auto parent = named("knob", m);
         // Drawn before its parent, so the parent at index 0 is the one in front.
         parent->addChild(named("knob", m), -1);
         s.addChild(parent);
     },
     "knob", false, 0},
    {"a child with z 0 is in front of its parent",
     [](eng::Node& s, auto& m) {
         auto parent = named("knob", m);
         parent->addChild(named("knob", m), 0);
         s.addChild(parent);
     },
     "knob", false, 1},
    {"an enabled button wins over a node in front of it",
     [](eng::Node& s, auto& m) {
         s.addChild(button("ok.png", m), 1);
         // Has the same picture and the higher z, so without the preference for enabled buttons it
         // would be found.
         auto cover = eng::Sprite::create("ok.png");
         m.push_back(cover.get());
         s.addChild(cover, 2);
     },
     "ok.png", true, 0},
    {"a disabled button does not",
     [](eng::Node& s, auto& m) {
         s.addChild(button("ok.png", m), 1);
         // Once disabled the button is an ordinary match, and the cover at z 2 beats it.
         static_cast<eng::Button*>(m[0])->setEnabled(false);
         auto cover = eng::Sprite::create("ok.png");
         m.push_back(cover.get());
         s.addChild(cover, 2);
     },
     "ok.png", true, 1},
    {"the front-most of two enabled buttons",
     [](eng::Node& s, auto& m) {
         s.addChild(button("ok.png", m), 3);
         s.addChild(button("ok.png", m), 2);
     },
     "ok.png", true, 0},
    {"an enabled button behind a disabled one in front",
     [](eng::Node& s, auto& m) {
         s.addChild(button("ok.png", m), 1);
         s.addChild(button("ok.png", m), 2);
         // The disabled button is in front with z 2, yet the enabled one behind it is the answer.
         static_cast<eng::Button*>(m[1])->setEnabled(false);
     },
     "ok.png", true, 0},
    {"an enabled button under its parent's back wins over a node in front",
     [](eng::Node& s, auto& m) {
         auto parent = eng::Sprite::create("ok.png");
         m.push_back(parent.get());
         // All three nodes match and this button is drawn first of them, yet being enabled
         // outweighs both its parent and the cover.
         parent->addChild(button("ok.png", m), -1);
         s.addChild(parent, 1);
         auto cover = eng::Sprite::create("ok.png");
         m.push_back(cover.get());
         s.addChild(cover, 2);
     },
     "ok.png", true, 1},
    {"a child under the back of a later sibling is in front of an earlier sibling",
     [](eng::Node& s, auto& m) {
         s.addChild(named("knob", m), 1);
         auto panel = named("panel", m);
         // A child's z orders it only within its parent. The whole panel comes after the first
         // knob, so the drawing order is index 0, then 2, then the panel at 1.
         panel->addChild(named("knob", m), -1);
         s.addChild(panel, 2);
     },
     "knob", false, 2},
    {"a button by its title",
     [](eng::Node& s, auto& m) {
         s.addChild(button("panel_btn.png", m));
         // The title counts as a look beside the picture, which is a different string here.
         static_cast<eng::Button*>(m[0])->setTitleText("UPGRADE");
     },
     "UPGRADE", true, 0},
    {"a label by its text",
     [](eng::Node& s, auto& m) {
         auto l = eng::Label::createWithTTF("GO", "none.ttf", 12);
         m.push_back(l.get());
         s.addChild(l);
     },
     "GO", true, 0},
    {"a name is not a look", [](eng::Node& s, auto& m) { s.addChild(named("ok.png", m)); }, "ok.png", true,
     -1},
    {"a look is not a name", [](eng::Node& s, auto& m) { s.addChild(button("ok.png", m)); }, "ok.png", false,
     -1},
    {"an empty key matches nothing, not every unnamed node",
     [](eng::Node& s, auto& m) { s.addChild(named("", m)); }, "", false, -1},
};

TEST(NodeFinder, FindsTheVisibleFrontMostMatch) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so no node or running scene carries over.
        eng::Engine engine;
        auto scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        std::vector<eng::Node*> made;
        c.build(*scene, made);
        eng::Node* found = c.byLook ? eng::findVisibleByLook(c.key) : eng::findVisibleByName(c.key);
        // at() throws on an index the case never filled, where [] would read past the end.
        eng::Node* expected = c.expected < 0 ? nullptr : made.at(static_cast<std::size_t>(c.expected));
        EXPECT_EQ(found, expected);
    }
}

TEST(NodeFinder, SearchesOnlyBelowTheRootItIsGiven) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    auto panel = std::make_shared<eng::Node>();
    auto inside = eng::Button::create("ok.png");
    panel->addChild(inside);
    scene->addChild(panel, 1);
    scene->addChild(eng::Button::create("ok.png"), 2); // in front, but outside the panel
    // Given a root, the search ignores the button at z 2 outside it, which wins when the whole
    // scene is searched.
    EXPECT_EQ(eng::findVisibleByLook(panel.get(), "ok.png"), inside.get());
    EXPECT_NE(eng::findVisibleByLook("ok.png"), inside.get());
    // A null root finds nothing; it does not fall back to the running scene.
    EXPECT_EQ(eng::findVisibleByLook(nullptr, "ok.png"), nullptr);
}

// The engine exists but runWithScene was never called, so both searches must give null.
TEST(NodeFinder, NothingWithoutARunningScene) {
    eng::Engine engine;
    EXPECT_EQ(eng::findVisibleByName("knob"), nullptr);
    EXPECT_EQ(eng::findVisibleByLook("ok.png"), nullptr);
}

} // namespace
