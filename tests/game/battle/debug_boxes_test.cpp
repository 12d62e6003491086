/*
 * Exercises the battle's debug overlay from three sides: its switch, the boxes it reports and its
 * effect on play. A test starts from a battle emptied of enemies and props, puts in what it needs,
 * and reads the boxes with battleDebugBoxes(). Expected centres come from the live sprites and
 * shadows, and two tests also run the battle's own hit code afterwards to see whether the boxes
 * foretold the outcome. The boxes must be read before that code runs, because a hit changes the
 * life, flags and lists they describe. The last test plays one scripted input twice, with the
 * overlay off and on, and compares the two end states.
 */
#include "battle/debug_boxes.h"

#include "battle_fixture.h"

#include <nlohmann/json.hpp>

#include <engine/button.h>
#include <engine/draw_node.h>
#include <engine/label.h>
#include <engine/random.h>
#include <engine/skeleton_node.h>

#include "battle/HRocker.h"
#include "fighters/EnemySkill.h"
#include "fighters/RoleSkill.h"
#include "props/BoxObject.h"
#include "props/Coin.h"

namespace {

using K = DebugBoxKind;

// Starts without enemies or props, so that a box found by kind and size comes from the hero or
// from something the test itself put in.
class DebugBoxesTest : public BattleFixture {
protected:
    void SetUp() override {
        start(1, 1);
        clearEnemies();
        clearProps();
    }
    // The switch outlives a battle, so a test that left it on would hand it to the next one, and
    // the first test expects to begin with it off.
    void TearDown() override { setBattleDebugBoxes(false); }

    void clearProps() {
        // The nodes leave the scene first and the list is emptied only afterwards, since the loop
        // is still walking that list.
        for (const auto& b : battle().boxList)
            b->removeFromParent();
        battle().boxList.clear();
    }
    // Returns the first match, so two boxes of one kind and size cannot be told apart here. Sizes
    // are compared exactly because they are fixed numbers or copies of a picture's size. The
    // pointer leads into the given DebugBoxes, which has to outlive it.
    static const DebugBox* find(const DebugBoxes& all, K kind, double w, double h) {
        for (const DebugBox& b : all.boxes)
            if (b.kind == kind && b.rect.w == w && b.rect.h == h) return &b;
        return nullptr;
    }
    // Null when the overlay is off, and also when the node is of another type.
    eng::DrawNode* overlay() { return dynamic_cast<eng::DrawNode*>(battleDebugBoxesNode(*page)); }
    void pressKey(const std::string& key) {
        // Press and release are queued together and handled in one step, so a call switches the
        // overlay once and leaves no key held down.
        engine.events().queueKey(key, true);
        engine.events().queueKey(key, false);
        engine.stepFrame();
    }
};

void expectBox(const DebugBox* b, double x, double y, double w, double h) {
    // The assertion leaves only this helper, so the calling test carries on after a failure. The x
    // and y expected here are the centre of the box, not a corner.
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(b->rect.x, x);
    EXPECT_DOUBLE_EQ(b->rect.y, y);
    EXPECT_DOUBLE_EQ(b->rect.w, w);
    EXPECT_DOUBLE_EQ(b->rect.h, h);
}

TEST_F(DebugBoxesTest, F3SwitchesTheOverlayWhichOutlivesTheBattle) {
    EXPECT_FALSE(battleDebugBoxesOn());
    engine.stepFrame();
    EXPECT_EQ(battleDebugBoxesNode(*page), nullptr);

    // Another function key comes first, to show that the overlay answers to F3 and not to just any
    // key.
    pressKey("F2");
    EXPECT_EQ(battleDebugBoxesNode(*page), nullptr);
    pressKey("F3");
    EXPECT_TRUE(battleDebugBoxesOn());
    ASSERT_NE(overlay(), nullptr);
    EXPECT_GT(overlay()->localZ(), battle().btn_new_pause->localZ()) << "drawn over the HUD";
    pressKey("F3");
    EXPECT_FALSE(battleDebugBoxesOn());
    EXPECT_EQ(battleDebugBoxesNode(*page), nullptr);

    setBattleDebugBoxes(true);
    EXPECT_NE(overlay(), nullptr) << "shown at once, without a step";

    start(1, 2);
    EXPECT_NE(overlay(), nullptr) << "still on in the next battle";
}

TEST_F(DebugBoxesTest, EnemyBoxesSitOnTheirShadowsAndTheNodeDrawsThem) {
    EnemyFighter* near = addEnemyAtHero(1, 300);
    EnemyFighter* far = addEnemyAtHero(2, -250);
    setBattleDebugBoxes(true);
    // The steps let the battle settle the shadows and the node redraw. Nothing steps after that,
    // so the reported boxes and the drawn shapes belong to the same frame.
    for (int i = 0; i < 5; ++i)
        engine.stepFrame();

    const DebugBoxes boxes = battleDebugBoxes();
    // These pointers lead into boxes, which is const and lives to the end of the test.
    std::vector<const DebugBox*> enemies;
    for (const DebugBox& b : boxes.boxes)
        if (b.kind == K::Enemy) enemies.push_back(&b);
    ASSERT_EQ(enemies.size(), 2u);
    for (const EnemyFighter* e : {near, far}) {
        const eng::Vec2 shadow = e->enemyShadow->position();
        const bool found = std::any_of(enemies.begin(), enemies.end(), [&](const DebugBox* b) {
            return b->rect.x == shadow.x && b->rect.y == shadow.y && b->rect.w == 100 && b->rect.h == 70;
        });
        EXPECT_TRUE(found) << "enemy at " << shadow.x;
        // The node holds an outline with the box's corners.
        const auto& shapes = overlay()->shapes();
        // The outline is stored as two corners, while the box has a centre and a size. For 100 x
        // 70 the half sizes are 50 and 35, so a shadow at (400, 200) needs corners (350, 165) and
        // (450, 235).
        const bool drawn = std::any_of(shapes.begin(), shapes.end(), [&](const eng::DrawNode::Shape& s) {
            return s.kind == eng::ShapeDraw::Kind::RectOutline && s.from == shadow - eng::Vec2(50, 35) &&
                   s.to == shadow + eng::Vec2(50, 35);
        });
        EXPECT_TRUE(drawn) << "enemy at " << shadow.x;
    }
    expectBox(find(boxes, K::HeroBody, 120, 70), battle().roleShadow->positionX(),
              battle().roleShadow->positionY(), 120, 70);
    EXPECT_EQ(find(boxes, K::HeroAttack, 120, 70), nullptr) << "no attack box while the hero stands";
}

// The overlay's white overlap says a melee hit lands: it matches the rules frame by frame.
TEST_F(DebugBoxesTest, TheAttackBoxIsTestedWhileAttackingAndItsOverlapPredictsTheHit) {
    RoleFighterObject& role = *battle().roleGameFighter;
    // Both outcomes are counted, because the comparison below would also hold if no hit ever
    // landed or if every frame hit.
    int hits = 0, misses = 0;
    // The attack box is 120 wide and an enemy's body box 100, so they meet when their centres are
    // 60 + 50 = 110 apart. The offsets try the middle, the edge on both sides and one unit beyond
    // it.
    for (float dx : {0.0f, 110.0f, -110.0f, 111.0f}) {
        SCOPED_TRACE(dx);
        clearEnemies();
        EnemyFighter* e = addEnemyAtHero(1, dx);
        // Enough life to last through every hit. Floats near 1e9 lie 64 apart, so a hit shows in
        // the comparison below only if it takes more than 32.
        e->enemyLife = 1e9f;
        // May still be set from the attack of the previous offset, so it is cleared before a new
        // one starts.
        role.isAttacking = false;
        role.normalAttack_1();
        for (int step = 0; step < 60; ++step) {
            // Only the hero's timeline moves, by 60 x 0.025 = 1.5 seconds in all. The engine is
            // not stepped, so the enemy stays at its offset.
            role.actionTimeline->advance(0.025);
            // Set again after each advance, so that the attack state holds whatever the timeline
            // did on the way.
            role.isMoveState = HeroState::Attack1Or4;
            // A hit can leave these flags set. Clearing them lets each frame be judged as if it
            // were the first hit.
            e->isBeHit = e->isFallDown = false;
            const int frame = role.actionTimeline->currentFrame();
            // The three stretches of the attack that can hurt, with both ends included: frame 10
            // counts and frame 11 does not. The box is tested throughout the attack but live only
            // here.
            const bool window =
                (frame >= 7 && frame <= 10) || (frame >= 15 && frame <= 19) || (frame >= 27 && frame <= 31);
            const DebugBoxes boxes = battleDebugBoxes();
            const DebugBox* attack = find(boxes, K::HeroAttack, 120, 70);
            expectBox(attack, battle().roleSprite_X, battle().roleShadow->positionY(), 120, 70);
            EXPECT_TRUE(attack->tested);
            EXPECT_EQ(attack->live, window) << "frame " << frame;
            EXPECT_EQ(boxes.caption, "state 5  frame " + std::to_string(frame));

            // The boxes were collected above, before this call, since the hit changes the enemy
            // they describe.
            const float before = e->enemyLife;
            page->heroHitEnemies();
            const bool hit = e->enemyLife < before;
            // Must agree in both directions: an overlap without lost life fails, and so does lost
            // life without an overlap.
            EXPECT_EQ(!boxes.overlaps.empty(), hit) << "frame " << frame;
            (hit ? hits : misses) += 1;
        }
    }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);

    // Leaving the attack state is enough to make the box disappear, even though the timeline stays
    // where it stopped.
    role.isMoveState = HeroState::Waiting;
    EXPECT_EQ(find(battleDebugBoxes(), K::HeroAttack, 120, 70), nullptr);
}

TEST_F(DebugBoxesTest, SkillStatesShowTheirOwnBoxOnHeroAndEnemy) {
    EnemyFighter* e = addEnemyAtHero(1, 40);
    RoleFighterObject& role = *battle().roleGameFighter;
    struct Case {
        int state;
        double w, h;
    };
    for (const Case& c : {Case{HeroState::Skill4, 200, 150}, Case{HeroState::Skill5, 280, 150},
                          Case{HeroState::PunchSkill, 150, 100}, Case{HeroState::GroundSkill, 250, 150}}) {
        SCOPED_TRACE(c.state);
        // The state is written directly and the boxes are read without a step, so nothing can move
        // the hero on to another state in between.
        role.isMoveState = c.state;
        const DebugBoxes boxes = battleDebugBoxes();
        expectBox(find(boxes, K::HeroAttack, c.w, c.h), battle().roleSprite_X,
                  battle().roleShadow->positionY(), c.w, c.h);
        // The enemy gets a box of the skill's size too, centred on its shadow, so its body box is
        // not one fixed size but follows the test being shown.
        expectBox(find(boxes, K::Enemy, c.w, c.h), e->enemyShadow->positionX(), e->enemyShadow->positionY(),
                  c.w, c.h);
    }
}

TEST_F(DebugBoxesTest, ShotsCoinsAndPropsShowTheBoxesTheirTestsUse) {
    EnemyFighter* e = addEnemyAtHero(1, 200);
    // Facing left decides on which side of the sprite the enemy meets a hero shot, which is
    // checked further down.
    e->isFlipX = true;
    // An ordinary enemy shot and a lightning bolt near the hero.
    for (int kind : {1, 63}) {
        auto s = std::make_shared<EnemySkill>();
        s->init();
        s->initEnemyAnimationSkill(hero().positionX() + 300 + battle().offSet_NewGame_X, 250,
                                   "AttackHit.plist", "AttackHit.png", "hit00", 1, 19, kind, true, 0, 0, 1,
                                   100, 0.03f);
        // Being a child of the page and being in the battle's list are separate things, so the
        // shot is entered in both, as is the hero's shot below.
        page->addChild(s, 1631);
        battle().enemyNewSkillList.push_back(s);
    }
    auto shot = std::make_shared<RoleSkill>();
    shot->init();
    shot->initAnimationSkill(200, 300, "effect/hero1_sa3a.plist", "effect/hero1_sa3a.png", "hero1_sa3a_00", 3,
                             1, true, 15, 0, 1, 100, 0.06f);
    page->addChild(shot, 666);
    battle().roleNewGameSkillList.push_back(shot);
    page->AddBox(2, 700, 210);
    page->addCoin(100, 300, 100, 300, 1, 0);
    // Time for the coin to become collectable. The two assertions that follow make sure this has
    // happened and that both enemy shots are still there.
    for (int i = 0; i < 8; ++i)
        engine.stepFrame();
    ASSERT_TRUE(battle().coinNewGameList.at(0)->isCanAdd);
    ASSERT_EQ(battle().enemyNewSkillList.size(), 2u);

    const DebugBoxes boxes = battleDebugBoxes();
    const eng::Sprite& bolt = *battle().enemyNewSkillList[1]->skillSprite;
    const eng::Sprite& plain = *battle().enemyNewSkillList[0]->skillSprite;
    // The ordinary shot's box lies 60 below its sprite, while the bolt's box is centred on its
    // sprite.
    expectBox(find(boxes, K::EnemyShot, 80, 50), plain.positionX(), plain.positionY() - 60, 80, 50);
    expectBox(find(boxes, K::EnemyShot, 300, 200), bolt.positionX(), bolt.positionY(), 300, 200);
    expectBox(find(boxes, K::HeroBody, 200, 200), battle().roleShadow->positionX(),
              battle().roleShadow->positionY(), 200, 200);

    const eng::Sprite& p = *shot->roleSkill_Sprite;
    expectBox(find(boxes, K::HeroShot, 60, 180), p.positionX(), p.positionY(), 60, 180);
    // Enemies meet hero shots at their body, 60 to the left when facing left.
    expectBox(find(boxes, K::Enemy, 60, 180), e->enemySprite->positionX() - 60, e->enemySprite->positionY(),
              60, 180);

    const eng::Sprite& coin = *battle().coinNewGameList[0]->coinSprite;
    // The coin's box takes the size of its own picture, so the expected size is read from the
    // sprite and not written as a number.
    expectBox(find(boxes, K::Coin, coin.contentSize().width, coin.contentSize().height), coin.positionX(),
              coin.positionY(), coin.contentSize().width, coin.contentSize().height);
    // For coins the hero has yet another body box, 120 x 80, measured from the hero's own position
    // and not from the shadow.
    expectBox(find(boxes, K::HeroBody, 120, 80), hero().positionX(), hero().positionY() - 80, 120, 80);

    const eng::Sprite& prop = *battle().boxList.at(0)->boxSprite;
    expectBox(find(boxes, K::Prop, 100, 70), prop.positionX(), prop.positionY(), 100, 70);
}

// A shot's box is live exactly when the battle's test of it counts: it hurts the hero or the
// guard bursts it.
TEST_F(DebugBoxesTest, AShotsBoxIsLiveExactlyWhenTheBattleCountsIt) {
    struct Case {
        int kind, heroState;
        bool skillLock, hitBefore;
        double w, h;
    };
    // The table gives no expected answer, since that comes from the battle itself. The last two
    // rows differ only in hitBefore, which singles out the effect of an earlier hit.
    const Case cases[] = {
        {1, HeroState::Waiting, false, false, 80, 50},    {1, HeroState::Guard, false, false, 80, 50},
        {1, HeroState::Running, false, false, 80, 50},    {1, HeroState::Skill4, false, false, 80, 50},
        {1, HeroState::Skill1, true, false, 80, 50},      {63, HeroState::Guard, false, false, 300, 200},
        {63, HeroState::Hurt, false, false, 300, 200},    {68, HeroState::Guard, false, false, 300, 300},
        {68, HeroState::Waiting, false, false, 300, 300}, {61, HeroState::Waiting, false, false, 80, 50},
        {61, HeroState::Waiting, false, true, 80, 50},
    };
    RoleFighterObject& role = *battle().roleGameFighter;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " state " << c.heroState << " lock "
                                        << c.skillLock << " hit before " << c.hitBefore);
        // With the list emptied, find() can meet only this case's shot, and an empty list after
        // the update means that this shot was used up.
        battle().enemyNewSkillList.clear();
        role.isBeHited = false;
        role.isMoveState = c.heroState;
        role.isSkillLock = c.skillLock;
        // The mark for the comparison below: any life under 1000 after the update means that the
        // shot hurt the hero.
        battle().life_NewRole = 1000;
        shotOnHero(c.kind)->isHitHero = c.hitBefore;

        const DebugBoxes boxes = battleDebugBoxes();
        const DebugBox* box = find(boxes, K::EnemyShot, c.w, c.h);
        ASSERT_NE(box, nullptr);
        // Runs after the boxes are read, because it may remove the shot they describe.
        page->updateEnemySkills();
        // Either sign is enough. A shot burst by the guard leaves the list without costing life,
        // while one that hurts the hero lowers the life.
        const bool counted = battle().enemyNewSkillList.empty() || battle().life_NewRole < 1000;
        EXPECT_EQ(box->live, counted);
    }
}

nlohmann::json sceneWithoutOverlay() {
    nlohmann::json j = eng::director().runningScene()->describeTree();
    // Looks one level below the scene's children. For a layer without a "children" entry the
    // lookup adds a null one, which is harmless since both runs pass through here.
    for (nlohmann::json& layer : j["children"]) {
        auto& kids = layer["children"];
        // erase() returns the element after the removed one, so the iterator is moved on only when
        // nothing was erased.
        for (auto it = kids.begin(); it != kids.end();)
            it = it->value("name", "") == "debugBoxes" ? kids.erase(it) : it + 1;
    }
    return j;
}

// The same input with the overlay on plays exactly as with it off.
TEST_F(DebugBoxesTest, TheOverlayChangesNothingInTheBattle) {
    struct Run {
        nlohmann::json battle, scene;
        std::size_t shapes = 0;
    };
    // Resets what the runs could inherit from each other, the money and the random numbers, so
    // that the overlay is the one difference left. The seed is set before start(), which may
    // already draw from it.
    auto play = [&](bool withOverlay) {
        engine.store().setInt("money", 100);
        engine.random().reseed(77);
        setBattleDebugBoxes(withOverlay);
        start(1, 1);
        battle().life_NewRole = 100000; // long enough to fight the whole run
        const eng::Vec2 stick = battle().rocker_NewGamePage_Move->centerPoint;
        // The button's centre in world coordinates: its lower left corner plus half its size, as
        // touches are given in world coordinates.
        const eng::Vec2 attack = battle().btn_new_atk_normor->convertToWorldSpace({0, 0}) +
                                 eng::Vec2(battle().btn_new_atk_normor->contentSize().width / 2,
                                           battle().btn_new_atk_normor->contentSize().height / 2);
        Run r;
        for (int f = 0; f < 700; ++f) {
            // Finger 1 holds the stick from frame 40 to 260, pushed right from 41 and left from
            // 200. Finger 2 taps attack every nine frames, down at 0, 9, 18 and up one frame
            // later.
            if (f == 40) engine.events().queueTouch(eng::TouchPhase::Began, 1, stick);
            if (f == 41) engine.events().queueTouch(eng::TouchPhase::Moved, 1, stick + eng::Vec2(60, 10));
            if (f == 200) engine.events().queueTouch(eng::TouchPhase::Moved, 1, stick - eng::Vec2(60, 0));
            if (f == 260) engine.events().queueTouch(eng::TouchPhase::Ended, 1, stick);
            if (f % 9 == 0) engine.events().queueTouch(eng::TouchPhase::Began, 2, attack);
            if (f % 9 == 1) engine.events().queueTouch(eng::TouchPhase::Ended, 2, attack);
            // Switches the overlay off at frame 300 and on again at 310, so that toggling in
            // mid-battle is covered as well.
            if (withOverlay && (f == 300 || f == 310)) {
                engine.events().queueKey("F3", true);
                engine.events().queueKey("F3", false);
            }
            engine.stepFrame();
            if (overlay()) r.shapes = std::max(r.shapes, overlay()->shapes().size());
        }
        r.battle = battleDump();
        r.battle.erase("requestedBoxes"); // every battle's requests, kept for the whole process
        r.scene = sceneWithoutOverlay();
        return r;
    };
    const Run off = play(false), on = play(true);
    EXPECT_EQ(off.battle, on.battle);
    EXPECT_EQ(off.scene, on.scene);
    // The run did fight, and the overlay did draw.
    EXPECT_EQ(off.battle["result"], "fighting");
    // 500 is the life an enemy of type 1 starts with, so a lower figure shows that blows landed.
    EXPECT_LT(off.battle["enemies"][0]["enemyLife"], 500);
    EXPECT_GT(on.shapes, 5u);
    EXPECT_EQ(off.shapes, 0u);
}

} // namespace
