/*
 * Checks the hit numbers, combo counter and sparks that the battle page shows, on a battle started
 * at stage 1, mission 1 and cleared of enemies. The number and spark tests ask the page for an
 * effect, find its nodes among the page's children by layer or picture name, then run frames until
 * it is gone. The combo test reads counters and labels from the shared battle() state instead.
 */
#include "battle_fixture.h"

#include <engine/label.h>

namespace {

class NumbersTest : public BattleFixture {
protected:
    void SetUp() override {
        start(1, 1);
        clearEnemies();
    }
    // The result keeps the order of the page's children, and the tests take it as left to right.
    // The pointers are borrowed: they hold until the page drops the sprite.
    std::vector<eng::Sprite*> digits(const std::string& strip) const {
        std::vector<eng::Sprite*> out;
        for (const auto& c : page->children())
            if (auto* s = dynamic_cast<eng::Sprite*>(c.get());
                s && c->localZ() == 201 && s->shownName() == strip)
                out.push_back(s);
        return out;
    }
};

TEST_F(NumbersTest, OnlyOneToNineHundredNinetyNineIsShownDigitByDigit) {
    struct Case {
        int number;
        std::vector<int> digits;
    };
    const Case cases[] = {{0, {}},      {-5, {}},         {1000, {}},      {7, {7}},
                          {42, {4, 2}}, {999, {9, 9, 9}}, {305, {3, 0, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The helper returns a separate list, so removing sprites here does not disturb the walk
        // over the page's children.
        for (eng::Sprite* d : digits("monster_harm_num.png"))
            d->removeFromParent();
        page->setNewHitNumber(c.number, true, 400, 300);
        const std::vector<eng::Sprite*> shown = digits("monster_harm_num.png");
        ASSERT_EQ(shown.size(), c.digits.size());
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const eng::Rect r = shown[k]->textureRect();
            // The strip is cut into equal cells from 0 upwards, so a 7 is cropped from 7 cell
            // widths along.
            EXPECT_FLOAT_EQ(r.origin.x, static_cast<float>(c.digits[k]) * r.size.width);
            // Digits stand side by side, one cell apart, most significant first.
            if (k > 0) {
                EXPECT_FLOAT_EQ(shown[k]->positionX() - shown[k - 1]->positionX(), r.size.width);
            }
        }
        if (!shown.empty()) {
            ASSERT_EQ(shown[0]->children().size(), 1u); // the minus sign rides on the first digit
            // The first digit may start up to a twentieth of the page's width left of the given x:
            // 352 to just under 400 when the width is 960.
            EXPECT_GE(shown[0]->positionX(), 400 - 0.05f * W());
            EXPECT_LT(shown[0]->positionX(), 400.0f);
        }
    }
    EXPECT_TRUE(digits("roleBeHitNum.png").empty());
    // The flag picks the strip: true drew from the monster strip above, false draws from the other
    // one.
    page->setNewHitNumber(12, false, 400, 300);
    EXPECT_EQ(digits("roleBeHitNum.png").size(), 2u);
}

TEST_F(NumbersTest, ANumberRisesFadesAndGoes) {
    page->setNewHitNumber(5, true, 400, 300);
    ASSERT_EQ(digits("monster_harm_num.png").size(), 1u);
    const float y0 = digits("monster_harm_num.png")[0]->positionY();
    engine.runFrames(20);
    ASSERT_EQ(digits("monster_harm_num.png").size(), 1u);
    EXPECT_GT(digits("monster_harm_num.png")[0]->positionY(), y0);
    engine.runFrames(25);
    EXPECT_TRUE(digits("monster_harm_num.png").empty());
}

TEST_F(NumbersTest, TheComboShowsFromTheThirdHitAndLapsesAfterNinetyNineFrames) {
    battle().comboNewNumber = 0;
    const bool shownAfter[] = {false, false, true, true};
    for (int hit = 1; hit <= 4; ++hit) {
        page->countComboHit();
        EXPECT_EQ(battle().comboNewNumber, hit);
        // A hit sets the lapse clock back to 1, so the 99 frames run from the latest hit.
        EXPECT_EQ(battle().comboNewNumberCount, 1);
        EXPECT_EQ(battle().label_comboNewNumber->visible(), shownAfter[hit - 1]) << hit;
        EXPECT_EQ(battle().label_comboNewOnly->visible(), shownAfter[hit - 1]) << hit;
    }
    EXPECT_EQ(battle().label_comboNewNumber->string(), "4");
    engine.runFrames(98);
    EXPECT_EQ(battle().comboNewNumber, 4);
    EXPECT_FALSE(battle().label_comboNewNumber->visible()); // hidden again after 1.5 s
    EXPECT_FLOAT_EQ(battle().label_comboNewNumber->scaleX(), 1);
    engine.runFrames(1);
    EXPECT_EQ(battle().comboNewNumber, 0);
}

TEST_F(NumbersTest, ASparkPlaysItsFramesOnceAndGoes) {
    auto sparks = [this] {
        std::vector<eng::Node*> out;
        for (const auto& c : page->children())
            if (c->localZ() == 666) out.push_back(c.get());
        return out;
    };
    // Other children may share layer 666, so the spark is counted against this baseline.
    const std::size_t before = sparks().size();
    page->setNewHitAnimation(100, 100, "AttackHit.plist", "AttackHit.png", "hit00", 19, false, true, 0.5f,
                             0.03f);
    ASSERT_EQ(sparks().size(), before + 1);
    EXPECT_FLOAT_EQ(sparks().back()->scaleX(), 0.5f);
    engine.runFrames(24); // 19 frames of 0.03 s
    EXPECT_EQ(sparks().size(), before);
    // The message is built on failure alone, so front() is not called on an empty list.
    EXPECT_TRUE(engine.files().missing().empty()) << engine.files().missing().front();
}

} // namespace
