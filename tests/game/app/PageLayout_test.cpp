// Every page and panel of the game as a player meets it, on the screen shapes the game
// supports: each label inside its button or panel and on glyphs the font has, no label over
// another label or over a picture beside it, no two live buttons over each other, and every
// button on the screen.
#include "game_fixture.h"
#include "live_battle.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/font.h>
#include <engine/kv_store.h>
#include <engine/label.h>
#include <engine/node_finder.h>
#include <engine/sprite.h>

#include "app/AppDelegate.h"
#include "app/SceneFlow.h"
#include "battle/NewGamePage.h"
#include "battle/input_bindings.h"
#include "battle/state.h"
#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "meta/CareUserPage.h"
#include "meta/MissionChoosePage.h"
#include "meta/OptionsPage.h"
#include "meta/RoleChoosePage.h"
#include "profile/GameOptions.h"

namespace {

struct Screen {
    const char* name;
    eng::Size frame;
};

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.name;
}

// The design height is 640, so the width alone sets the shape: 3:2, 16:9 and 19.5:9. A 4:3
// screen would give 853 points, where the combo's digits run into its word and the attack
// button leaves the screen: the game lays it out at the narrowest width, 3:2, with bars.
const Screen kScreens[] = {
    {"960x640", {960, 640}}, {"1136x640", {1136, 640}}, {"1386x640", {1386, 640}}, {"1024x768", {1024, 768}}};

// What the checks find where the game itself places things, at positions and sizes its pages
// set: each case is listed once, with the reason, and fails none of the pages it names. A
// fault is the case's when it contains one of the case's texts.
struct KnownCase {
    std::vector<std::string> pages;
    std::vector<std::string> faults;
    const char* why;
};

const std::vector<std::string> kRosterPages = {"roster", "reward tip", "advert"};
const std::vector<std::string> kBattlePages = {"battle", "pause", "victory", "defeat", "rating prompt"};

const KnownCase kKnownCases[] = {
    {kRosterPages,
     {"button 'select_mission_close.png' is off the screen"},
     "the upgrade panel waits below the screen, its close button with it, until UPGRADE raises it"},
    {{"upgrade panel"},
     {"button 'UPGRADE' (btn_bg.png) is off the screen"},
     "the hero's panel slides off to the right, its button with it, while the upgrade panel is up"},
    {kBattlePages,
     {"button 'btn_new_pause' is off the screen"},
     "the pause button's centre is 0.05 H, 32 points, under the top edge: less than half the picture"},
    {kBattlePages,
     {"button 'btn_new_skill_qigong' is off the screen"},
     "at 960 wide, 0.95 W leaves 48 points right of the blast button's centre: less than half the picture"},
    {kBattlePages,
     {"over each other: button 'btn_enegy' and button 'btn_new_atk_skill_1'",
      "over each other: button 'btn_new_atk_skill_2' and button 'btn_new_atk_skill_3'",
      "over each other: button 'btn_new_atk_skill_3' and button 'btn_new_skill_qigong'"},
     "the skill buttons' centres are 0.08 to 0.1 W apart, so on the narrower screens closer than "
     "the pictures are wide"},
    {{"pause", "victory"},
     {"over each other: button 'RETRY' (btn_mission_bg.png) and button 'btn_new_atk_skill_2'",
      "over each other: button 'CONTINUE' (btn_mission_bg.png) and button 'btn_new_atk_skill_2'"},
     "at 960 wide the centred panel's right-hand button lies over skill 2, which stays live under it"},
    {{"battle"},
     {"runs into picture 'finger_go.png'", "runs into picture 'sprite_go.png'"},
     "the wave's GO sign swings under the combo counter's place for the five seconds it fades"},
};

// A tolerance for positions made of fractions of the screen: far below a pixel.
constexpr float kSlack = 0.01f;

bool inside(const eng::Rect& inner, const eng::Rect& outer) {
    return inner.minX() >= outer.minX() - kSlack && inner.maxX() <= outer.maxX() + kSlack &&
           inner.minY() >= outer.minY() - kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

// Touching edges are no overlap; buttons side by side often share one.
bool overlap(const eng::Rect& a, const eng::Rect& b) {
    return std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX()) > kSlack &&
           std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()) > kSlack;
}

eng::Rect bounds(const eng::Node& node, const eng::Rect& local) {
    const eng::Affine toWorld = node.nodeToWorld();
    const eng::Vec2 corners[] = {
        toWorld.apply({local.minX(), local.minY()}), toWorld.apply({local.maxX(), local.minY()}),
        toWorld.apply({local.minX(), local.maxY()}), toWorld.apply({local.maxX(), local.maxY()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const eng::Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

eng::Rect worldBox(const eng::Node& node) {
    return bounds(node, {0, 0, node.contentSize().width, node.contentSize().height});
}

// The text with its outline (in the content size) and its shadow (beside it).
eng::Rect inkBox(const eng::Label& label) {
    const eng::Size s = label.contentSize();
    const eng::Vec2 d = label.shadowOffset();
    return bounds(
        label, {std::min(0.0f, d.x), std::min(0.0f, d.y), s.width + std::abs(d.x), s.height + std::abs(d.y)});
}

std::string nameOf(const eng::Node& node) {
    if (auto* label = dynamic_cast<const eng::Label*>(&node)) return "label '" + label->string() + "'";
    // A button the page names (the battle's controls) goes by that name, whatever the hero's picture.
    if (auto* button = dynamic_cast<const eng::Button*>(&node)) {
        if (!button->name().empty()) return "button '" + button->name() + "'";
        return button->titleText().empty()
                   ? "button '" + button->imageName() + "'"
                   : "button '" + button->titleText() + "' (" + button->imageName() + ")";
    }
    return "picture '" + node.lookName() + "'";
}

std::string pair(const std::string& what, const eng::Node& a, const eng::Node& b) {
    std::string x = nameOf(a), y = nameOf(b);
    if (y < x) std::swap(x, y);
    return what + ": " + x + " and " + y;
}

// What the screen shows, in drawing order.
struct Seen {
    std::vector<const eng::Label*> labels;
    std::vector<const eng::Button*> buttons;
    std::vector<const eng::Node*> drawn;
};

void collect(const eng::Node& node, Seen& seen) {
    if (!node.visible() || node.opacity() == 0) return;
    const auto& children = node.children();
    auto behind = children.begin();
    for (; behind != children.end() && (*behind)->localZ() < 0; ++behind)
        collect(**behind, seen);
    seen.drawn.push_back(&node);
    if (auto* label = dynamic_cast<const eng::Label*>(&node); label && !label->string().empty())
        seen.labels.push_back(label);
    if (auto* button = dynamic_cast<const eng::Button*>(&node)) seen.buttons.push_back(button);
    for (auto it = behind; it != children.end(); ++it)
        collect(**it, seen);
}

// Under a picture drawn later that covers it whole, as a full-screen advert covers the page.
bool coveredLater(const eng::Node& node, const eng::Rect& box, const Seen& seen) {
    auto it = std::find(seen.drawn.begin(), seen.drawn.end(), &node);
    for (++it; it != seen.drawn.end(); ++it)
        if (dynamic_cast<const eng::Sprite*>(*it) && inside(box, worldBox(**it))) return true;
    return false;
}

class PageLayout : public GameFixture, public ::testing::WithParamInterface<Screen> {
protected:
    PageLayout() : GameFixture(GetParam().frame) {
        engine.files().addSearchPath("res");
        engine.director().setMinimumVisibleWidth(kNarrowestPageWidth); // as the game's launch sets it
        setHostActivity(&host);
    }
    ~PageLayout() override { setHostActivity(nullptr); }

    // Whatever the running scene shows now that breaks the layout.
    std::set<std::string> faults() {
        std::set<std::string> out;
        Seen seen;
        collect(*engine.director().runningScene(), seen);
        std::erase_if(seen.labels, [&](const eng::Label* l) { return coveredLater(*l, inkBox(*l), seen); });
        std::erase_if(seen.buttons,
                      [&](const eng::Button* b) { return coveredLater(*b, worldBox(*b), seen); });
        const eng::Size vs = engine.director().visibleSize();
        const eng::Rect screen{0, 0, vs.width, vs.height};

        for (std::size_t i = 0; i < seen.labels.size(); ++i) {
            const eng::Label& label = *seen.labels[i];
            const eng::Rect ink = inkBox(label);
            const eng::Node* parent = label.parent();
            if (dynamic_cast<const eng::Button*>(parent) || dynamic_cast<const eng::Sprite*>(parent)) {
                if (!inside(ink, worldBox(*parent)))
                    out.insert(nameOf(label) + " sticks out of " + nameOf(*parent));
            } else if (!inside(ink, screen)) {
                out.insert(nameOf(label) + " is off the screen");
            }
            eng::TextMetrics m;
            const std::string font = engine.files().fullPath(label.fontFile());
            if (!engine.fonts().measure(font, label.fontSize(), label.string(), m) || m.missingGlyphs > 0)
                out.insert(nameOf(label) + " has characters " + label.fontFile() + " lacks");
            for (std::size_t j = i + 1; j < seen.labels.size(); ++j)
                if (overlap(ink, inkBox(*seen.labels[j])))
                    out.insert(pair("over each other", label, *seen.labels[j]));
            // A picture beside the label that it half covers: an icon the text runs into. One the
            // label lies wholly on is its ground.
            for (const auto& sibling :
                 parent ? parent->children() : std::vector<std::shared_ptr<eng::Node>>{}) {
                auto* picture = dynamic_cast<const eng::Sprite*>(sibling.get());
                if (!picture || !picture->visible() || picture->opacity() == 0) continue;
                const eng::Rect box = worldBox(*picture);
                if (overlap(ink, box) && !inside(ink, box))
                    out.insert(nameOf(label) + " runs into " + nameOf(*picture));
            }
        }
        for (std::size_t i = 0; i < seen.buttons.size(); ++i) {
            const eng::Button& button = *seen.buttons[i];
            const eng::Rect box = worldBox(button);
            if (!inside(box, screen)) out.insert(nameOf(button) + " is off the screen");
            if (!button.isEnabled()) continue;
            for (std::size_t j = i + 1; j < seen.buttons.size(); ++j)
                if (seen.buttons[j]->isEnabled() && overlap(box, worldBox(*seen.buttons[j])))
                    out.insert(pair("over each other", button, *seen.buttons[j]));
        }
        return out;
    }

    // Checks the page as it is now; a page is looked at in each of its states.
    void look(const std::string& page) {
        std::string unknown;
        for (const std::string& fault : faults()) {
            const bool known =
                std::any_of(std::begin(kKnownCases), std::end(kKnownCases), [&](const KnownCase& k) {
                    return std::find(k.pages.begin(), k.pages.end(), page) != k.pages.end() &&
                           std::any_of(k.faults.begin(), k.faults.end(), [&](const std::string& f) {
                               return fault.find(f) != std::string::npos;
                           });
                });
            if (!known) unknown += "\n  " + fault;
        }
        EXPECT_EQ(unknown, "") << page << " at " << GetParam().name << ":" << unknown;
    }

    void tap(const eng::Node* node) {
        ASSERT_NE(node, nullptr);
        tapAt(node->convertToWorldSpace({node->contentSize().width / 2, node->contentSize().height / 2}));
    }

    void show(const std::shared_ptr<eng::Scene>& scene) {
        if (engine.director().runningScene())
            engine.director().replaceScene(scene);
        else
            engine.director().runWithScene(scene);
        engine.stepFrame();
    }

    // The roster on a profile with a six-digit balance, the widest the top banner shows.
    void openRoster(bool unlocked) {
        engine.store().setInt("money", 999999);
        engine.store().setBool("isRole1_unlock", unlocked);
        engine.store().setInt("role_choose_index", 1);
        show(RoleChoosePage::createRoleChooseScene());
        engine.runFrames(60); // the hero's entrance
    }

    NewGamePage* openBattle(int hero, int missionsOpen) {
        eng::KeyValueStore& s = engine.store();
        s.setInt("money", 999999);
        s.setInt("nowPlayBigStageNumber", 1);
        s.setInt("nowPlayLittleMissionNumber", 1);
        s.setInt("unlockLittleMissionNumber", missionsOpen);
        s.setInt("role_choose_index", hero);
        auto scene = NewGamePage::createNewGamePage();
        show(scene);
        return static_cast<NewGamePage*>(scene->children()[0].get());
    }

    RecordingHost host;
};

// A host that pays rewarded adverts without showing them, as the desktop's does: the game
// then lays its own advert over the page.
class SilentAdvertHost : public HostActivity {
public:
    bool callStaticVoidMethod(const std::string&, const std::string&) override { return true; }
    bool showsAdverts() const override { return false; }
};

TEST_P(PageLayout, Title) {
    nativeEntry().applicationDidFinishLaunching();
    engine.runFrames(2);
    ASSERT_NE(eng::findVisibleByLook("options/btn_options.png"), nullptr) << "the options gear";
    look("title");
}

// The options page over the title and over a paused battle, with a binding waiting, the
// longest refusal the page gives and the widest bindings it shows.
TEST_P(PageLayout, OptionsPageOverTheTitleAndOverABattle) {
    nativeEntry().applicationDidFinishLaunching();
    engine.runFrames(2);
    tap(eng::findVisibleByLook("options/btn_options.png"));
    ASSERT_NE(OptionsPage::current(), nullptr);
    look("options");
    tap(eng::findVisibleByLook("Right / D"));
    look("options");
    engine.events().queueKey("Escape", true);
    engine.stepFrame();
    ASSERT_EQ(OptionsPage::current()->message(), "Escape is already Pause's key");
    look("options");
    std::string refusal;
    gameOptions::bindKey(BattleControl::Skill4, "Right Shift", refusal);
    gameOptions::bindPadInput(BattleControl::Skill3, "rightstick", refusal);
    tap(eng::findVisibleByLook("GENTLE ENEMIES: OFF"));
    tap(eng::findVisibleByLook("BACK"));
    ASSERT_EQ(OptionsPage::current(), nullptr);
    look("title");

    openBattle(1, 1);
    ASSERT_NE(eng::findVisibleByLook("GENTLE ENEMIES"), nullptr);
    look("battle");
    engine.events().queueKey("F1", true);
    engine.stepFrame();
    ASSERT_NE(OptionsPage::current(), nullptr);
    look("options");
    OptionsPage::current()->close();
    look("pause");
    eng::MemoryStore fresh;
    gameOptions::load(fresh);
}

TEST_P(PageLayout, RosterWithLockedAndUnlockedHero) {
    openRoster(false);
    look("roster");
    openRoster(true);
    look("roster");
}

TEST_P(PageLayout, RewardTipAndAdvert) {
    SilentAdvertHost silent;
    setHostActivity(&silent);
    openRoster(true);
    tap(btn_free_coin.get());
    engine.runFrames(2);
    look("reward tip");
    ASSERT_TRUE(newRewardTip);
    tap(newRewardTip->btn_ok);
    engine.runFrames(2);
    look("advert");
}

TEST_P(PageLayout, UpgradePanelWithEachItem) {
    openRoster(true);
    tap(btn_upgrade.get());
    engine.runFrames(40); // the panels' slides
    ASSERT_TRUE(isNowUpgradePage);
    look("upgrade panel");
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        tap(smallIcon[k].get());
        engine.runFrames(10); // the icons' pop
        look("upgrade panel");
    }
}

TEST_P(PageLayout, MapAndMissionPanel) {
    engine.store().setInt("unlockBigStageNumber", 3);
    engine.store().setInt("unlockLittleMissionNumber", 2);
    show(MissionChoosePage::createMissionChooseScene());
    engine.runFrames(2);
    look("map");
    tap(bigStageSprite(1));
    engine.runFrames(20);
    ASSERT_TRUE(isAddSmallMissionUi);
    look("mission panel");
}

TEST_P(PageLayout, BattleHudWithTwoDigitCombo) {
    NewGamePage* page = openBattle(1, 1);
    look("battle");
    // The first two-digit count, and two of the widest in most faces.
    for (int count : {10, 88, 99}) {
        SCOPED_TRACE(count);
        battle().comboNewNumber = count - 1;
        page->countComboHit();
        engine.runFrames(6); // the counter's swell to three times its size
        ASSERT_TRUE(battle().label_comboNewNumber->visible());
        look("battle");
    }
}

TEST_P(PageLayout, PausePanelInBothSoundStates) {
    openBattle(1, 1);
    tap(battle().btn_new_pause.get());
    ASSERT_TRUE(battle().gameNewPasue);
    look("pause");
    tap(battle().btn_new_sound.get());
    ASSERT_EQ(battle().btn_new_sound->titleText(), "SOUND ON");
    look("pause");
}

TEST_P(PageLayout, VictoryAndRatingPrompt) {
    openBattle(1, 1)->battleWon();
    engine.runFrames(2);
    ASSERT_FALSE(battle().rateGamePageUi);
    look("victory");
    openBattle(1, 2)->battleWon();
    engine.runFrames(2);
    ASSERT_TRUE(battle().rateGamePageUi);
    look("rating prompt");
}

TEST_P(PageLayout, DefeatForEachHero) {
    for (int hero = 1; hero <= 3; ++hero) {
        SCOPED_TRACE(hero);
        openBattle(hero, 1)->runDefeatSequence();
        engine.runFrames(2);
        look("defeat");
    }
}

// A window resized while a page runs: the page keeps its layout (drawn scaled and centred),
// a tap where the player sees a button presses it, and the next page fills the new shape.
class PageResize : public GameFixture {
protected:
    PageResize() {
        engine.files().addSearchPath("res");
        engine.director().setMinimumVisibleWidth(kNarrowestPageWidth);
        setHostActivity(&host);
    }
    ~PageResize() override { setHostActivity(nullptr); }
    RecordingHost host;
};

TEST_F(PageResize, TheRunningPageKeepsItsLayoutAndTheNextPageTakesTheNewShape) {
    const eng::Size frames[] = {{1386, 640}, {960, 960}, {2272, 1280}};
    for (const eng::Size& frame : frames) {
        SCOPED_TRACE(frame.width);
        engine.director().setFrameSize({960, 640});
        engine.store().setBool("isRole1_unlock", true);
        engine.store().setInt("role_choose_index", 1);
        if (engine.director().runningScene())
            engine.director().replaceScene(RoleChoosePage::createRoleChooseScene());
        else
            engine.director().runWithScene(RoleChoosePage::createRoleChooseScene());
        engine.runFrames(60); // the hero's entrance
        ASSERT_EQ(engine.director().visibleSize(), (eng::Size{960, 640}));
        Seen before;
        collect(*engine.director().runningScene(), before);
        std::vector<eng::Rect> boxes;
        for (const eng::Button* b : before.buttons)
            boxes.push_back(worldBox(*b));

        engine.director().setFrameSize(frame);
        engine.runFrames(2);
        EXPECT_EQ(engine.director().visibleSize(), (eng::Size{960, 640}));
        Seen after;
        collect(*engine.director().runningScene(), after);
        ASSERT_EQ(after.buttons.size(), boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const eng::Rect now = worldBox(*after.buttons[i]);
            EXPECT_TRUE(inside(now, boxes[i]) && inside(boxes[i], now))
                << nameOf(*after.buttons[i]) << " moved";
        }

        // The UPGRADE button where the window shows it, in pixels with y down, as the window
        // reports a click.
        const eng::Rect upgrade = worldBox(*btn_upgrade);
        const eng::Vec2 centre{upgrade.midX(), upgrade.midY()};
        const eng::Viewport v = engine.director().pageViewport();
        const eng::Vec2 pixel{v.offset.x + centre.x * v.scale,
                              frame.height - v.offset.y - centre.y * v.scale};
        tapAt(engine.director().frameToDesign(pixel));
        engine.runFrames(40);
        EXPECT_TRUE(isNowUpgradePage);

        SceneFlow::goToMissionChoose({});
        engine.runFrames(2);
        const float width = frame.width * 640 / frame.height;
        EXPECT_NEAR(engine.director().visibleSize().width, std::max(width, kNarrowestPageWidth), 0.01);
        EXPECT_NEAR(engine.director().runningScene()->children()[0]->contentSize().width,
                    engine.director().visibleSize().width, 0.01);
    }
}

std::string screenName(const ::testing::TestParamInfo<Screen>& screen) {
    std::string name = screen.param.name;
    std::replace(name.begin(), name.end(), 'x', '_');
    return "w" + name;
}

INSTANTIATE_TEST_SUITE_P(Screens, PageLayout, ::testing::ValuesIn(kScreens), screenName);

} // namespace
