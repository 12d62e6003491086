// Hit feedback: floating damage numbers, one-shot sparks and the combo counter.
#include <cstdio>

#include "common/SheetFrames.h"
#include <functional>
#include <string>
#include <vector>

#include <engine/actions.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/log.h>
#include <engine/random.h>
#include <engine/sprite.h>
#include <engine/texture.h>

#include "battle/NewGamePage.h"
#include "battle/state.h"

void NewGamePage::setNewHitNumber(int number, bool onEnemy, float x, float y) {
    eng::logLine("battle", "hitNumber = %d", number);
    // At most three digits are drawn; zero, negative and larger values are logged but show
    // nothing.
    if (number < 1 || number > 999) return;
    const float W = bs.newGamePageVisibleSize.width, H = bs.newGamePageVisibleSize.height;
    const double r1 = eng::random().unit();
    const double r2 = eng::random().unit();
    // The offset only goes left: with W 960, r1 of 0 shifts the number by 48 points and r1 of 1
    // leaves it at x.
    const float jx = static_cast<float>(x - 0.05 * W + 0.05 * W * r1);
    // The random part of y scales with the width, as the numbers always have.
    const float jy = static_cast<float>(y - 0.05 * H + 0.05 * W * r2);

    const char* strip = onEnemy ? "monster_harm_num.png" : "roleBeHitNum.png";
    std::vector<int> digits;
    // The tests look at the whole number, so inner zeros are kept: 407 gives 4, 0, 7, and 45 gives
    // 4, 5.
    if (number >= 100) digits.push_back(number / 100);
    if (number >= 10) digits.push_back(number / 10 % 10);
    digits.push_back(number % 10);

    for (std::size_t k = 0; k < digits.size(); ++k) {
        auto digit = eng::Sprite::create(strip);
        const eng::Size strip_size = digit->texture() ? digit->texture()->size() : eng::Size{};
        // The strip is read as ten equal cells from 0 to 9. In a strip 300 wide, digit 7 is cut
        // from x 210 with width 30.
        const float cellW = strip_size.width / 10, cellH = strip_size.height;
        digit->setTextureRect({static_cast<float>(digits[k]) * cellW, 0, cellW, cellH});
        const float dx = jx + static_cast<float>(k) * cellW;
        digit->setPosition(dx, jy);
        addChild(digit, 201);
        // Rising and fading run side by side for the same second, and each ends by removing the
        // digit. The two durations must stay equal, or the shorter one cuts the other off.
        digit->runAction(eng::Sequence::create(
            eng::MoveTo::create(1, {dx, jy + 0.2f * H}),
            eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::removeNewGoSprite))));
        digit->runAction(eng::Sequence::create(
            eng::FadeOut::create(1),
            eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::removeNewGoSprite))));
        // The minus sign is a child of the first digit, so it rises and disappears with it and
        // needs no action of its own.
        if (k == 0) {
            auto minus = eng::Sprite::create("reduce1.png");
            minus->setPosition(-0.6f * cellW, 0.5f * cellH);
            digit->addChild(minus);
        }
    }
}

void NewGamePage::setNewHitAnimation(float x, float y, const char* plist, const char* picture,
                                     const char* framePrefix, int frameCount, bool loop, bool flipX,
                                     float scale, float frameDelay) {
    (void)picture; // the sheet names its own texture
    auto spark = eng::Sprite::create("emptySprite.png");
    spark->stopAllActions();
    spark->setFlipX(flipX);
    spark->setPosition(x, y);
    spark->setScale(scale);
    addChild(spark, 666);

    // The sheet has to be loaded before sheetFrames asks for its frames 1 to frameCount.
    eng::frames().addSpriteFramesWithFile(plist);
    auto animate =
        eng::Animate::create(eng::Animation::create(sheetFrames(framePrefix, 1, frameCount), frameDelay));
    // A looping spark has no removal step and stays until something else takes it off the page; a
    // single run removes itself after its last frame.
    if (loop)
        spark->runAction(eng::RepeatForever::create(animate));
    else
        spark->runAction(eng::Sequence::create(
            animate, eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::removeNewGoSprite))));
}

void NewGamePage::addHitSpark(float x, float y, bool flipX, float scale) {
    // 19 frames at 0.03 s make the spark last 0.57 s.
    setNewHitAnimation(x, y, "AttackHit.plist", "AttackHit.png", "hit00", 19, false, flipX, scale, 0.03f);
}

// Ends the combo labels' pause. The scale goes back to 1 because countComboHit left the label
// grown to 3.
void NewGamePage::setNewVisibleSprite(eng::Node* node) {
    node->setVisible(false);
    node->setScale(1);
}

void NewGamePage::removeNewGoSprite(eng::Node* node) {
    node->removeFromParent();
}

// Each of these two methods ends by starting the other, so the node sways by 5% of the screen
// width, 0.3 s each way, until it goes away. Either can start the motion.
void NewGamePage::addNewGoToLeft(eng::Node* node) {
    node->runAction(
        eng::Sequence::create(eng::MoveBy::create(0.3, {-0.05f * bs.newGamePageVisibleSize.width, 0}),
                              eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::addNewGoToRight))));
}

void NewGamePage::addNewGoToRight(eng::Node* node) {
    node->runAction(
        eng::Sequence::create(eng::MoveBy::create(0.3, {0.05f * bs.newGamePageVisibleSize.width, 0}),
                              eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::addNewGoToLeft))));
}

// The labels first appear on the third hit: the first two find 0 and 1 in before and return early.
// Each hit also restarts the frame count after which update clears the combo.
void NewGamePage::countComboHit() {
    const int before = bs.comboNewNumber;
    bs.comboNewNumber = before + 1;
    bs.comboNewNumberCount = 1;
    if (before < 2) {
        bs.label_comboNewOnly->setVisible(false);
        bs.label_comboNewNumber->setVisible(false);
        return;
    }
    bs.label_comboNewNumber->setString(std::to_string(bs.comboNewNumber));
    for (eng::Label* label : {bs.label_comboNewOnly.get(), bs.label_comboNewNumber.get()}) {
        label->setVisible(true);
        // Cancels the hide still pending from the previous hit, which would otherwise cut this
        // display short, and the scale of 1 lets the pop play again.
        label->stopAllActions();
        label->setScale(1);
        label->runAction(eng::ScaleTo::create(0.1, 3));
        // The move to its own place is a 1.5 s pause before the label hides again.
        label->runAction(eng::Sequence::create(
            eng::MoveTo::create(1.5, label->position()),
            eng::CallFuncN::create(eng::whileAlive(this, &NewGamePage::setNewVisibleSprite))));
    }
}
