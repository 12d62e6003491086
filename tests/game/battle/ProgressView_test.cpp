/*
 * Checks a progress bar that shows its value by cropping the right side off its foreground
 * picture. Setting the total fixes a scale, the foreground's width at that moment divided by the
 * total; setting the value clamps it to the total and crops to value times scale. The order of
 * calls therefore matters: foreground, then total, then value. The tests read real pictures from
 * the resource folder and compare crops with the measured width, so no picture size is written
 * down here.
 */
#include "battle/ProgressView.h"

#include "game_fixture.h"

#include <memory>
#include <ostream>

#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/sprite.h>

namespace {

class ProgressViewTest : public GameFixture {
protected:
    void SetUp() override {
        // Without this path the pictures would not be found, and the widths the tests build on
        // would be missing.
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }
    // Built in the battle's order: foreground, total, value, then into the parent.
    std::shared_ptr<ProgressView> makeBar(const char* picture, float total) {
        auto bar = std::make_shared<ProgressView>();
        bar->setPosition(120, 80);
        // The setters for total and value do nothing without a foreground, so it has to come
        // first.
        bar->setForegroundTexture(picture);
        bar->setTotalProgress(total);
        // The value is clamped to the total, so setting it before the total would leave the bar at
        // 0.
        bar->setCurrentProgress(total);
        scene->addChild(bar);
        return bar;
    }

    std::shared_ptr<eng::Scene> scene;
};

TEST_F(ProgressViewTest, StartsEmptyWithUnitScale) {
    ProgressView bar;
    EXPECT_EQ(bar.progressBackground, nullptr);
    EXPECT_EQ(bar.progressForeground, nullptr);
    EXPECT_FLOAT_EQ(bar.getTotalProgress(), 0);
    EXPECT_FLOAT_EQ(bar.getCurrentProgress(), 0);
    EXPECT_FLOAT_EQ(bar.progressScale, 1);
    EXPECT_EQ(bar.childCount(), 0u);
}

TEST_F(ProgressViewTest, PicturesSitOnTheBarsOrigin) {
    for (const char* picture : {"hero_life_red.png", "hero_enegy_blue.png"}) {
        SCOPED_TRACE(picture);
        auto bar = makeBar(picture, 1000);
        bar->setBackgroundTexture("hero_enegy_blue.png");
        eng::Sprite* fg = bar->progressForeground;
        eng::Sprite* bg = bar->progressBackground;
        ASSERT_TRUE(fg && bg);
        EXPECT_EQ(fg->parent(), bar.get());
        EXPECT_EQ(bg->parent(), bar.get());
        EXPECT_EQ(fg->shownName(), picture);
        const float w = fg->contentSize().width;
        ASSERT_GT(w, 0);
        EXPECT_EQ(fg->anchor(), (eng::Vec2{0.0f, 0.5f}));
        // With a left-middle anchor, half a width to the left centres the picture on the bar: a
        // picture 200 wide runs from -100 to 100. Cropping then shortens it from the right while
        // the left edge stays.
        EXPECT_EQ(fg->position(), (eng::Vec2{-0.5f * w, 0}));
        EXPECT_EQ(bg->anchor(), (eng::Vec2{0.5f, 0.5f}));
        EXPECT_EQ(bg->position(), (eng::Vec2{0, 0}));
        // The scale is picture width per unit of progress: 200 wide over a total of 1000 is 0.2.
        EXPECT_FLOAT_EQ(bar->progressScale, w / 1000);
    }
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

struct ValueCase {
    float value;
    float shown; // after the clamp
};

// Lets the test framework print the value of a failing case instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const ValueCase& c) {
    return os << c.value;
}

class ProgressViewValue : public ProgressViewTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ProgressViewValue, ClampsAndCropsTheLeftPartOfThePicture) {
    constexpr float kTotal = 1000;
    auto bar = makeBar("hero_life_red.png", kTotal);
    eng::Sprite* fg = bar->progressForeground;
    const eng::Rect full = fg->textureRect();
    ASSERT_GT(full.size.width, 0);
    const eng::Vec2 placed = fg->position();

    bar->setCurrentProgress(GetParam().value);
    EXPECT_FLOAT_EQ(bar->getCurrentProgress(), GetParam().shown);
    EXPECT_FLOAT_EQ(bar->getTotalProgress(), kTotal);
    const eng::Rect crop = fg->textureRect();
    EXPECT_EQ(crop.origin, full.origin);
    // The width follows the clamped value: 250 of 1000 shows a quarter of the picture, while 1500
    // shows all of it.
    EXPECT_FLOAT_EQ(crop.size.width, GetParam().shown / kTotal * full.size.width);
    EXPECT_FLOAT_EQ(crop.size.height, full.size.height);
    EXPECT_FLOAT_EQ(fg->contentSize().width, crop.size.width);
    // Cropped, not scaled, and not moved: the left edge stays put.
    EXPECT_FLOAT_EQ(fg->scaleX(), 1);
    EXPECT_EQ(fg->position(), placed);
}

// The cases sit on both limits and just outside them. 999.5 must come through unrounded.
INSTANTIATE_TEST_SUITE_P(Values, ProgressViewValue,
                         ::testing::Values(ValueCase{-50, 0}, ValueCase{-0.01f, 0}, ValueCase{0, 0},
                                           ValueCase{1, 1}, ValueCase{250, 250}, ValueCase{999.5f, 999.5f},
                                           ValueCase{1000, 1000}, ValueCase{1000.5f, 1000},
                                           ValueCase{1500, 1000}));

// The scale has to be kept from when the total was set. If it were taken again from the emptied
// picture, whose width is 0, the bar could not fill up again.
TEST_F(ProgressViewTest, RefillAfterEmptyingShowsTheWholePictureAgain) {
    auto bar = makeBar("hero_enegy_blue.png", 200);
    const float full = bar->progressForeground->contentSize().width;
    bar->setCurrentProgress(0);
    EXPECT_FLOAT_EQ(bar->progressForeground->contentSize().width, 0);
    bar->setCurrentProgress(200);
    EXPECT_FLOAT_EQ(bar->progressForeground->contentSize().width, full);
}

// Every total a battle can start with shows a full bar: the crop never passes its picture.
TEST_F(ProgressViewTest, AFullBarShowsTheWholePictureAtEveryTotal) {
    for (const char* picture : {"hero_life_red.png", "hero_enegy_blue.png"}) {
        // Measured on a fresh sprite, so the bar's own crop cannot influence the width it is
        // compared with.
        const float full = eng::Sprite::create(picture)->contentSize().width;
        ASSERT_GT(full, 0);
        for (int total = 1; total <= 5000; ++total) {
            auto bar = makeBar(picture, static_cast<float>(total)); // as set-up builds it
            const float shown = bar->progressForeground->textureRect().size.width;
            // Dividing by the total and multiplying back can round to slightly more than the
            // picture. The near-equality check below would tolerate that, so the upper limit is
            // tested exactly.
            ASSERT_LE(shown, full) << picture << " total " << total;
            ASSERT_FLOAT_EQ(shown, full) << picture << " total " << total;
            // The scene shares ownership of the bar. Without this, thousands of bars would pile up
            // in it.
            bar->removeFromParent();
        }
    }
}

TEST_F(ProgressViewTest, TotalScalesFromTheWidthAtThatMoment) {
    auto bar = makeBar("hero_life_red.png", 1000);
    eng::Sprite* fg = bar->progressForeground;
    const float full = fg->contentSize().width;
    bar->setCurrentProgress(500);
    const float cropped = fg->contentSize().width;
    ASSERT_FLOAT_EQ(cropped, full / 2);

    // The picture is already half cropped here. If it was 400 wide, 200 is left, so the scale
    // becomes 200 / 200 = 1 and a value of 100 shows 100.
    bar->setTotalProgress(200);
    EXPECT_FLOAT_EQ(bar->getTotalProgress(), 200);
    EXPECT_FLOAT_EQ(bar->progressScale, cropped / 200);
    EXPECT_FLOAT_EQ(bar->getCurrentProgress(), 500); // the value is not re-clamped until set
    bar->setCurrentProgress(200);
    EXPECT_FLOAT_EQ(fg->contentSize().width, cropped); // a "full" bar is now the cropped width
    bar->setCurrentProgress(100);
    EXPECT_FLOAT_EQ(fg->contentSize().width, cropped / 2);
}

TEST_F(ProgressViewTest, CropKeepsAnOriginSetByHand) {
    auto bar = makeBar("hero_life_red.png", 100);
    eng::Sprite* fg = bar->progressForeground;
    const eng::Rect hand{10, 2, 50, 12};
    bar->setForegroundTextureRect(hand);
    EXPECT_EQ(fg->textureRect(), hand);
    // The new width comes from the stored scale and not from the 50 set by hand; the origin and
    // height are taken over from the hand-set rectangle.
    bar->setCurrentProgress(40);
    const eng::Rect crop = fg->textureRect();
    EXPECT_EQ(crop.origin, hand.origin);
    EXPECT_FLOAT_EQ(crop.size.height, hand.size.height);
    EXPECT_FLOAT_EQ(crop.size.width, 40 * bar->progressScale);
}

// A background does not count as a foreground: with it alone, total, value and scale still keep
// their starting values.
TEST_F(ProgressViewTest, WithoutAForegroundTheSettersChangeNothing) {
    for (bool withBackground : {false, true}) {
        SCOPED_TRACE(withBackground);
        auto bar = std::make_shared<ProgressView>();
        if (withBackground) bar->setBackgroundTexture("hero_life_red.png");
        bar->setTotalProgress(300);
        bar->setCurrentProgress(120);
        bar->setForegroundTextureRect({0, 0, 10, 10});
        EXPECT_FLOAT_EQ(bar->getTotalProgress(), 0);
        EXPECT_FLOAT_EQ(bar->getCurrentProgress(), 0);
        EXPECT_FLOAT_EQ(bar->progressScale, 1);
        EXPECT_EQ(bar->progressForeground, nullptr);
        EXPECT_EQ(bar->childCount(), withBackground ? 1u : 0u);
    }
}

TEST_F(ProgressViewTest, ZeroTotalShowsAnEmptyBar) {
    auto bar = makeBar("hero_life_red.png", 0);
    // The range shrinks to 0..0, so 50 becomes 0. The width must be a plain 0 as well, where an
    // unguarded width / 0 × 0 would give NaN.
    bar->setCurrentProgress(50);
    EXPECT_FLOAT_EQ(bar->getCurrentProgress(), 0);
    EXPECT_FLOAT_EQ(bar->progressForeground->contentSize().width, 0);
}

} // namespace
