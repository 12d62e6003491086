/*
 * Shows one hero at a time and plays its named animations by steering the fighter's own action
 * timeline. Buttons and keys lead to the same methods: showHero rebuilds the fighter and its name
 * list, and showAnimation starts an entry at the speed the pause state asks for. A single step is
 * spread over two calls, with stepFrame letting the timeline run and the next update stopping it
 * again. The label is rebuilt on each update from the timeline's current frame.
 */
#include "tools/HeroViewerPage.h"

#include <cstdio>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/skeleton_node.h>
#include <engine/sprite.h>

#include "fighters/RoleFighterObject.h"
#include "tools/viewer_controls.h"

namespace {
// One engine step at this speed advances the timeline by exactly one frame.
constexpr float kOneFramePerStep = 1.0f / (60.0f * 0.025f);
} // namespace

// If init fails the scene is still returned, but without the page.
std::shared_ptr<eng::Scene> HeroViewerPage::createScene() {
    auto scene = std::make_shared<eng::Scene>();
    auto page = std::make_shared<HeroViewerPage>();
    if (page->init()) scene->addChild(page);
    return scene;
}

bool HeroViewerPage::init() {
    const eng::Size vs = eng::director().visibleSize();
    auto bg = eng::Sprite::create("firstbg.jpg");
    bg->setPosition(vs.width / 2, vs.height / 2);
    bg->setOpacity(90);
    addChild(bg, -1);

    auto label = eng::Label::createWithTTF("", "font/Impact.ttf", 24);
    label->setAnchor({0, 1});
    label->setPosition(20, vs.height - 20);
    label->enableOutline({0, 0, 0}, 2);
    m_label = label.get();
    addChild(label, 10);

    addViewerButtons(*this,
                     {
                         {"HERO 1", 0.1f, [this] { showHero(1); }},
                         {"HERO 2", 0.22f, [this] { showHero(2); }},
                         {"HERO 3", 0.34f, [this] { showHero(3); }},
                         {"PREV", 0.52f, [this] { nextAnimation(-1); }},
                         {"NEXT", 0.64f, [this] { nextAnimation(1); }},
                         {"PAUSE", 0.78f, [this] { togglePause(); }},
                         {"STEP", 0.9f, [this] { stepFrame(); }},
                     },
                     22);
    addViewerKeys(*this, [this](const std::string& key) { onKey(key); });

    // Comes after the label is made, so the first hero's name can be shown straight away.
    showHero(1);
    scheduleUpdate();
    return true;
}

void HeroViewerPage::onKey(const std::string& key) {
    // Only these three one-character keys get here, so the subtraction gives 1 to 3: '2' - '0' is
    // 2.
    if (key == "1" || key == "2" || key == "3")
        showHero(key[0] - '0');
    else if (key == "Left")
        nextAnimation(-1);
    else if (key == "Right")
        nextAnimation(1);
    else if (key == "Space")
        togglePause();
    else if (key == "." || key == "Period")
        stepFrame();
}

// Replaces the fighter and reads the new one's animation names. The old node is removed before
// m_fighter is overwritten, as the pointer is the only handle to it here.
void HeroViewerPage::showHero(int hero) {
    if (m_fighter) m_fighter->removeFromParent();
    m_hero = hero;
    const eng::Size vs = eng::director().visibleSize();
    auto fighter = std::make_shared<RoleFighterObject>();
    fighter->init();
    fighter->InitRoleFighter(0.5f * vs.width, 0.45f * vs.height, hero, true);
    m_fighter = fighter.get();
    addChild(fighter, 1);
    m_animations.clear();
    for (const auto& a : fighter->roleFighterSkeletonNode->data().animations)
        m_animations.push_back(a.name);
    // The chosen position is kept from hero to hero where the new list is long enough; entry 7 of
    // a list with 5 names falls back to 0.
    if (m_index >= static_cast<int>(m_animations.size())) m_index = 0;
    showAnimation(m_index);
}

// The result refers into m_animations, so it must not be held across showHero, which clears that
// list. The static empty string gives the empty case something lasting to refer to.
const std::string& HeroViewerPage::animation() const {
    static const std::string none;
    return m_animations.empty() ? none : m_animations[static_cast<std::size_t>(m_index)];
}

void HeroViewerPage::showAnimation(int index) {
    if (m_animations.empty() || !m_fighter->actionTimeline) return;
    const int n = static_cast<int>(m_animations.size());
    // Wraps at both ends. The added n is needed because % keeps the sign: with 5 animations, -1
    // gives -1, then 4, and 5 gives 0.
    m_index = ((index % n) + n) % n;
    m_fighter->actionTimeline->play(animation(), true);
    // Set again after play so that an animation chosen during a pause stays still.
    m_fighter->actionTimeline->setTimeSpeed(m_paused ? 0 : kPlaySpeed);
    refreshLabel();
}

void HeroViewerPage::nextAnimation(int step) {
    showAnimation(m_index + step);
}

void HeroViewerPage::togglePause() {
    m_paused = !m_paused;
    if (m_fighter->actionTimeline) m_fighter->actionTimeline->setTimeSpeed(m_paused ? 0 : kPlaySpeed);
    refreshLabel();
}

void HeroViewerPage::stepFrame() {
    // Does nothing while playing, where the timeline is already moving.
    if (!m_paused || !m_fighter->actionTimeline) return;
    m_fighter->actionTimeline->setTimeSpeed(kOneFramePerStep);
    m_stepping = true;
}

void HeroViewerPage::update(float) {
    // The timeline advanced during this frame's action step; a single step is over.
    if (m_stepping) {
        m_stepping = false;
        if (m_fighter->actionTimeline) m_fighter->actionTimeline->setTimeSpeed(0);
    }
    refreshLabel();
}

void HeroViewerPage::refreshLabel() {
    if (!m_label) return;
    std::string range;
    // The range is looked up by name, and the brackets stay empty if there is no match.
    if (m_fighter)
        for (const auto& a : m_fighter->roleFighterSkeletonNode->data().animations)
            if (a.name == animation()) range = std::to_string(a.start) + "-" + std::to_string(a.end);
    const int frame = m_fighter && m_fighter->actionTimeline ? m_fighter->actionTimeline->currentFrame() : 0;
    // snprintf cuts a longer text at 255 characters.
    char text[256];
    std::snprintf(text, sizeof text, "HERO %d   %s (%s)   FRAME %d%s", m_hero, animation().c_str(),
                  range.c_str(), frame, m_paused ? "   PAUSED" : "");
    m_label->setString(text);
}
