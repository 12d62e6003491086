/*
 * Shows the battle's hit tests as coloured boxes over the scene, with a caption giving the hero's
 * state and timeline frame. battleDebugBoxes reads the live battle and repeats the conditions of
 * each kind of test through the shared box and window helpers, without applying any hit. A
 * Collector merges what the passes report into boxes, flags and overlaps. updateBattleDebugBoxes
 * then draws that result into one named node on the page, which it creates when the switch is on
 * and removes when it is off. The picture is a snapshot, so it must be called again whenever the
 * battle has moved.
 */
#include "battle/debug_boxes.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <engine/director.h>
#include <engine/draw_node.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/sprite.h>

#include "battle/enemy_rules.h"
#include "battle/hit_boxes.h"
#include "battle/hit_windows.h"
#include "battle/state.h"
#include "fighters/EnemyFighter.h"
#include "fighters/EnemySkill.h"
#include "fighters/RoleFighterObject.h"
#include "fighters/RoleSkill.h"
#include "props/BoxObject.h"
#include "props/Coin.h"

namespace {

// Belongs to no page, so the choice outlives a battle; the next page gets its own overlay when it
// is first updated.
bool g_on = false;

// The overlay and its caption are found again by these names, so no pointer to them is kept that
// could outlive the page.
const char* const kNodeName = "debugBoxes";
const char* const kCaptionName = "debugBoxesCaption";
// Above the HUD and the buttons, under the pause and result panels.
constexpr int kOverlayZ = 20000;
const char* const kFont = "font/Impact.ttf";
constexpr float kLegendGap = 14;

// Goes through the game's own test, in which boxes that merely touch already collide.
bool overlaps(const HitRect& a, const HitRect& b) {
    return NewGamePage::isRectCollision(a, b);
}

// Takes the inner edges and turns them back into centre and size. Spans centred at 0 and 8, both
// 10 wide, share 3 to 5: centre 4, width 2. The sizes stop at 0 for boxes that are apart.
HitRect intersection(const HitRect& a, const HitRect& b) {
    const double x0 = std::max(a.x - a.w / 2, b.x - b.w / 2), x1 = std::min(a.x + a.w / 2, b.x + b.w / 2);
    const double y0 = std::max(a.y - a.h / 2, b.y - b.h / 2), y1 = std::min(a.y + a.h / 2, b.y + b.h / 2);
    return {(x0 + x1) / 2, (y0 + y1) / 2, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

bool inAny(int frame, const std::vector<FrameWindow>& windows) {
    return std::any_of(windows.begin(), windows.end(),
                       [frame](const FrameWindow& w) { return within(frame, w); });
}

bool inMeleeWindow(int frame) {
    const auto& rows = meleeWindows();
    return std::any_of(rows.begin(), rows.end(),
                       [frame](const MeleeWindow& w) { return within(frame, w.frames); });
}

// Collects boxes; the same box read by several tests is listed once with their flags.
class Collector {
public:
    // Keeps a reference, so the battle must outlive the collector; here both are used within one
    // call.
    explicit Collector(const BattleState& live) : battle(live) {}
    const BattleState& battle;

    void box(DebugBoxKind kind, const HitRect& r, bool tested, bool live) {
        // Flags are only ever raised, so the order of the passes does not affect them: an enemy
        // listed as idle becomes tested once an attack reads the same box. The exact comparison
        // works because equal boxes come from the same calculation.
        for (DebugBox& b : m_out.boxes)
            if (b.kind == kind && b.rect.x == r.x && b.rect.y == r.y && b.rect.w == r.w && b.rect.h == r.h) {
                b.tested = b.tested || tested;
                b.live = b.live || live;
                return;
            }
        m_out.boxes.push_back({kind, r, tested, live});
    }
    // One hit test between two boxes.
    void test(DebugBoxKind ka, const HitRect& a, DebugBoxKind kb, const HitRect& b, bool live) {
        box(ka, a, true, live);
        box(kb, b, true, live);
        // Both boxes are listed even when they are apart, but an overlap is recorded only while
        // the test could land.
        if (live && overlaps(a, b)) m_out.overlaps.push_back(intersection(a, b));
    }
    // Moves the result out, so it must be the last call on a collector.
    DebugBoxes take(std::string caption) {
        m_out.caption = std::move(caption);
        return std::move(m_out);
    }

private:
    DebugBoxes m_out;
};

void heroMelee(Collector& c, int state, int frame) {
    if (!isMeleeState(state)) return;
    const HitRect hero = heroAttackBox(kHeroMeleeBox);
    // Listed before the loops so the reach of the swing shows even with nobody near. It is live if
    // either the enemy or the prop windows are open, while each test below uses only its own.
    c.box(DebugBoxKind::HeroAttack, hero, true, inMeleeWindow(frame) || inAny(frame, propWindows()));
    for (const auto& e : c.battle.enemyNewGamePageList)
        if (!e->isFallDown)
            c.test(DebugBoxKind::HeroAttack, hero, DebugBoxKind::Enemy, enemyShadowBox(*e, kEnemyShadowBox),
                   inMeleeWindow(frame));
    for (const auto& b : c.battle.boxList)
        if (!b->isBroken)
            c.test(DebugBoxKind::HeroAttack, hero, DebugBoxKind::Prop, boxAt(*b->boxSprite, kPropBox),
                   inAny(frame, propWindows()));
}

void heroSkills(Collector& c, int state, int frame) {
    if (c.battle.enemyNewGamePageList.empty()) return;
    // No break: a state may own several rows, and each adds its own box with its own windows.
    for (const SkillBoxRow& row : skillBoxes()) {
        if (row.state != state) continue;
        const BoxSize size{row.w, row.h};
        const bool live = inAny(frame, row.windows);
        c.box(DebugBoxKind::HeroAttack, heroAttackBox(size), true, live);
        // The row's size serves both sides here, so the enemy's box changes with the skill, unlike
        // the fixed one used for melee.
        for (const auto& e : c.battle.enemyNewGamePageList)
            if (!e->isFallDown)
                c.test(DebugBoxKind::HeroAttack, heroAttackBox(size), DebugBoxKind::Enemy,
                       enemyShadowBox(*e, size), live);
    }
}

void enemyContacts(Collector& c) {
    for (const auto& e : c.battle.enemyNewGamePageList) {
        // Gives every enemy a box even when nothing tests it; the checks below and the hero's
        // attacks raise its flags.
        c.box(DebugBoxKind::Enemy, enemyShadowBox(*e, kEnemyShadowBox), false, false);
        const BoxSize boss = bossContactBox(e->enemyType);
        // A width of 0 marks a type without a special contact box. This check and the next are
        // independent, so one enemy can add both tests.
        if (inSpecialAttack(e->enemyState) && boss.w > 0)
            c.test(DebugBoxKind::HeroBody, heroShadowBox(boss), DebugBoxKind::Enemy, enemyShadowBox(*e, boss),
                   showsHitFrame(*e, kSpecialHitFrames));
        if (hitsByContact(e->enemyState))
            c.test(DebugBoxKind::HeroBody, heroShadowBox(kHeroMeleeBox), DebugBoxKind::Enemy,
                   enemyShadowBox(*e, kEnemyShadowBox), showsHitFrame(*e, kContactHitFrames));
    }
}

void enemyShots(Collector& c, const RoleFighterObject& role) {
    const bool guarding = role.isMoveState == HeroState::Guard;
    // Guarding counts as open because shots still meet the guard; what they do there is settled
    // per shot below.
    const bool open = guarding || heroOpenToHits(role.isMoveState, role.isSkillLock);
    for (const auto& s : c.battle.enemyNewSkillList) {
        if (!s->skillSprite) continue;
        const int kind = s->skillKind;
        const EnemyShotRule& rule = enemyShotRule(kind);
        const EnemyShotTest t = enemyShotTest(kind, *s->skillSprite);
        bool tested = open, live = open;
        if (guarding) {
            // The guard bursts ordinary shots; of those going through only a sparking one is tested.
            tested = !rule.goesThrough || rule.sparksOnGuard;
            // A sparking shot that goes through the guard is thus tested but not live: it gets an
            // outline, but neither a fill nor an overlap.
            live = !rule.goesThrough;
        } else if (rule.hurtsOnce && s->isHitHero) {
            // A shot that hurts once and has already hit stays tested, so it remains visible in
            // outline after its hit is used up.
            live = false;
        }
        if (tested)
            c.test(DebugBoxKind::HeroBody, t.hero, DebugBoxKind::EnemyShot, t.shot, live);
        else
            c.box(DebugBoxKind::EnemyShot, t.shot, false, false);
    }
}

void heroShots(Collector& c) {
    for (const auto& s : c.battle.roleNewGameSkillList) {
        if (!s->roleSkill_Sprite) continue;
        const HitRect shot = heroShotBox(s->skillKind, *s->roleSkill_Sprite);
        // Starts as tested but not live, so a shot shows even with no enemy left; a live test
        // against any enemy raises the flag.
        c.box(DebugBoxKind::HeroShot, shot, true, false);
        // Enemies without life are left out. For kind 21 a target counts until it is being hit,
        // for the other kinds until it has fallen.
        for (const auto& e : c.battle.enemyNewGamePageList)
            if (e->enemyLife > 0)
                c.test(DebugBoxKind::HeroShot, shot, DebugBoxKind::Enemy, heroShotTarget(s->skillKind, *e),
                       s->skillKind == 21 ? !e->isBeHit : !e->isFallDown);
    }
}

void coins(Collector& c) {
    const eng::Node* hero = c.battle.roleGameFighter->roleFighterSkeletonNode;
    if (!hero) return;
    // Only coins that can be picked up are tested. Those still in the air or already flying to the
    // counter have isCanAdd off.
    for (const auto& coin : c.battle.coinNewGameList)
        if (coin->isCanAdd && coin->coinSprite)
            c.test(DebugBoxKind::Coin, coinBox(*coin->coinSprite), DebugBoxKind::HeroBody, heroCoinBox(*hero),
                   true);
}

void props(Collector& c) {
    // Idle by default; heroMelee lists the same boxes as tested while the hero swings.
    for (const auto& b : c.battle.boxList)
        if (!b->isBroken) c.box(DebugBoxKind::Prop, boxAt(*b->boxSprite, kPropBox), false, false);
}

struct KindLook {
    const char* name;
    eng::Node::Color colour;
};

// By DebugBoxKind.
const KindLook kLooks[] = {
    {"attack", {255, 230, 0}},     {"hero", {0, 255, 120}},      {"enemy", {255, 40, 40}},
    {"enemy shot", {255, 0, 255}}, {"hero shot", {0, 200, 255}}, {"coin", {255, 140, 0}},
    {"prop", {140, 120, 255}},
};
// The count is taken from Prop, which must therefore stay the last kind. Only the number of rows
// is checked, so their order has to be kept in step by hand.
static_assert(std::size(kLooks) == static_cast<std::size_t>(DebugBoxKind::Prop) + 1);

const KindLook& lookOf(DebugBoxKind kind) {
    return kLooks[static_cast<std::size_t>(kind)];
}

// One word a kind, in its colour, centred under the caption.
void addLegend(eng::Node& overlay, eng::Vec2 centre) {
    // Two passes, since the first word cannot be placed before the whole width is known.
    std::vector<std::shared_ptr<eng::Label>> words;
    float width = 0;
    for (const KindLook& look : kLooks) {
        auto word = eng::Label::createWithTTF(look.name, kFont, 16);
        word->setColor(look.colour);
        word->enableOutline({0, 0, 0}, 1);
        word->setAnchor({0, 0.5f});
        width += word->contentSize().width + kLegendGap;
        words.push_back(std::move(word));
    }
    // The sum carries one gap too many, after the last word. Words of 40 and 60 give 128, less 14
    // is 114, so the row runs from 57 left of the centre to 57 right of it.
    float x = centre.x - (width - kLegendGap) / 2;
    for (auto& word : words) {
        word->setPosition(x, centre.y);
        // The step is taken before the word is moved into the overlay, which leaves the pointer
        // empty.
        x += word->contentSize().width + kLegendGap;
        overlay.addChild(std::move(word));
    }
}

eng::Vec2 centreOf(const HitRect& r) {
    return {static_cast<float>(r.x), static_cast<float>(r.y)};
}
eng::Size sizeOf(const HitRect& r) {
    return {static_cast<float>(r.w), static_cast<float>(r.h)};
}

void draw(eng::DrawNode& node, const DebugBoxes& boxes) {
    node.clear();
    // Idle boxes first, so that tested ones are drawn over them.
    for (int pass = 0; pass < 2; ++pass)
        for (const DebugBox& b : boxes.boxes) {
            // Pass 0 lets only idle boxes through, pass 1 only tested ones.
            if (b.tested != (pass == 1)) continue;
            const eng::Node::Color colour = lookOf(b.kind).colour;
            // The fill marks live boxes alone; every box gets its outline, thicker and fully
            // opaque when tested.
            if (b.live) node.drawSolidRectAt(centreOf(b.rect), sizeOf(b.rect), colour, 0.22f);
            node.drawRectAt(centreOf(b.rect), sizeOf(b.rect), colour, b.tested ? 1.0f : 0.7f,
                            b.tested ? 3.0f : 2.0f);
        }
    for (const HitRect& r : boxes.overlaps)
        node.drawSolidRectAt(centreOf(r), sizeOf(r), {255, 255, 255}, 0.6f);
}

} // namespace

void setBattleDebugBoxes(bool on) {
    g_on = on;
    // Applies the switch at once instead of at the next update. Without a battle page only the
    // flag changes.
    if (NewGamePage* page = runningBattlePage()) updateBattleDebugBoxes(*page);
}

bool battleDebugBoxesOn() {
    return g_on;
}

DebugBoxes battleDebugBoxes() {
    const BattleState* live = liveBattle();
    // The passes below use the hero and its shadow without checking, so a battle lacking either
    // gives an empty result.
    if (!live || !live->roleGameFighter || !live->roleShadow) return {};
    Collector c(*live);
    const RoleFighterObject& role = *c.battle.roleGameFighter;
    // State and frame are read once, so every pass and the caption describe the same moment.
    const int state = role.isMoveState, frame = heroTimelineFrame();
    c.box(DebugBoxKind::HeroBody, heroShadowBox(kHeroMeleeBox), false, false);
    props(c);
    enemyContacts(c);
    heroMelee(c, state, frame);
    heroSkills(c, state, frame);
    enemyShots(c, role);
    heroShots(c);
    coins(c);
    char caption[64];
    std::snprintf(caption, sizeof caption, "state %d  frame %d", state, frame);
    return c.take(caption);
}

eng::Node* battleDebugBoxesNode(const NewGamePage& page) {
    return page.childByName(kNodeName);
}

void updateBattleDebugBoxes(NewGamePage& page) {
    eng::Node* existing = battleDebugBoxesNode(page);
    if (!g_on) {
        if (existing) existing->removeFromParent();
        return;
    }
    auto* node = dynamic_cast<eng::DrawNode*>(existing);
    // Built once per page and reused afterwards; later calls change only the drawing and the
    // caption text.
    if (!node) {
        auto made = eng::DrawNode::create();
        made->setName(kNodeName);
        const BattleState* live = liveBattle();
        // With no live battle to ask, the page's own size places the caption and legend.
        const eng::Size screen = live ? live->newGamePageVisibleSize : page.contentSize();
        const eng::Vec2 at{0.5f * screen.width, 0.86f * screen.height};
        auto caption = eng::Label::createWithTTF("", kFont, 22);
        caption->setName(kCaptionName);
        caption->enableOutline({0, 0, 0}, 2);
        caption->setPosition(at);
        made->addChild(caption);
        addLegend(*made, {at.x, at.y - 26});
        // The plain pointer stays valid after this block because the page holds the node as its
        // child.
        node = made.get();
        page.addChild(made, kOverlayZ);
    }
    const DebugBoxes boxes = battleDebugBoxes();
    draw(*node, boxes);
    if (auto* caption = dynamic_cast<eng::Label*>(node->childByName(kCaptionName)))
        caption->setString(boxes.caption);
}
