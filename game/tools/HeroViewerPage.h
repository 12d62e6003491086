// A page for people who make content: shows one hero and plays its skeleton's named
// animations, with the animation name and the absolute timeline frame on screen.
// Keys: 1 2 3 choose the hero, Left / Right the animation, Space pauses, Period steps
// one timeline frame while paused. The on-screen buttons do the same (and let the
// driver use it headless).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <engine/node.h>

namespace eng {
class Label;
}
class RoleFighterObject;

class HeroViewerPage : public eng::Layer {
public:
    static std::shared_ptr<eng::Scene> createScene();
    bool init() override;
    void update(float dt) override;

    void showHero(int hero);
    void showAnimation(int index);
    void nextAnimation(int step);
    void togglePause();
    void stepFrame();

    int hero() const { return m_hero; }
    const std::string& animation() const;
    bool isPaused() const { return m_paused; }
    RoleFighterObject* fighter() const { return m_fighter; }
    const char* typeName() const override { return "HeroViewerPage"; }

    // Timeline speed while playing: the battle's own.
    static constexpr float kPlaySpeed = 0.5f;

private:
    void onKey(const std::string& key);
    void refreshLabel();

    RoleFighterObject* m_fighter = nullptr; // child of this page
    eng::Label* m_label = nullptr;
    std::vector<std::string> m_animations;
    int m_hero = 1;
    int m_index = 0;
    bool m_paused = false;
    bool m_stepping = false;
};
