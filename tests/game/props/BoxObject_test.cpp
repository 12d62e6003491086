/*
 * Puts breakable props, plain boxes and a car, into a running scene and steps the engine 0.025 s
 * at a time to see what they show. One group of tests runs over the kinds and covers the standing
 * art, the breaking frames and the shake after a hit; another runs over the life a car has left
 * and covers the picture and effects a hit gives it. make() adds the prop to the scene that
 * SetUp() started, because its animations advance with that scene's frames. Results are read as
 * frame names, so the art under res has to be present.
 */
#include "props/BoxObject.h"

#include "game_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <engine/director.h>
#include <engine/file_system.h>
#include <engine/spine.h>
#include <engine/sprite.h>
#include <engine/texture.h>

namespace {

// Numbers below ten get a leading zero: frameOf("s105", 8) is "s10508.png", while 12 would end in
// "12.png".
std::string frameOf(const std::string& prefix, int i) {
    return prefix + (i <= 9 ? "0" : "") + std::to_string(i) + ".png";
}

class BoxObjectTest : public GameFixture {
protected:
    void SetUp() override {
        engine.files().addSearchPath("res");
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }
    std::shared_ptr<BoxObject> make(int kind, float x = 400, float y = 200) {
        auto box = std::make_shared<BoxObject>();
        EXPECT_TRUE(box->init());
        // The kind picks the art. The picture name is a dummy, and the tests expect a frame from
        // the kind's own sheet instead.
        box->initBoxObjectFirst(x, y, "unused.png", kind);
        scene->addChild(box);
        return box;
    }
    static std::string shown(const eng::Sprite& s) {
        // A sprite without a frame gives an empty name, so a test fails on a readable comparison
        // and not on a null pointer.
        return s.spriteFrame() ? s.spriteFrame()->name : std::string();
    }
    // The frame-animated effects on the picture, by the first frame they show.
    std::vector<std::string> effects(const BoxObject& box) const {
        std::vector<std::string> out;
        // The cast passes over the skeletal effects that the same hit adds; skeletalEffects()
        // counts those by their file name.
        for (const auto& child : box.boxSprite->children())
            if (const auto* s = dynamic_cast<const eng::Sprite*>(child.get())) out.push_back(shown(*s));
        return out;
    }
    int skeletalEffects(const BoxObject& box, const std::string& json) const {
        int n = 0;
        for (const auto& child : box.boxSprite->children())
            if (const auto* s = dynamic_cast<const eng::SkeletonAnimation*>(child.get()))
                n += s->lookName() == json ? 1 : 0;
        return n;
    }
    std::shared_ptr<eng::Scene> scene;
};

// A prefix is a frame name without its two-digit number, and the count says how many numbers
// follow from 01.
struct Kind {
    int kind;
    const char* standPlist;
    const char* standPng;
    const char* standPrefix;
    int standFrames;
    const char* downPlist;
    const char* downPrefix;
    int downFrames;
};

// GoogleTest prints a parameter through this operator, so a failure names the kind and not the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Kind& k) {
    return os << "kind " << k.kind;
}

// For the boxes the prefix is the kind followed by 01 for standing or 05 for breaking: kind 12
// gives s1201 and s1205. The car differs: it breaks into a single frame from another sheet.
const Kind kKinds[] = {
    {1, "sstand_1.plist", "sstand_1.png", "s101", 1, "sdown_1.plist", "s105", 8},
    {7, "sstand_7.plist", "sstand_7.png", "s701", 1, "sdown_7.plist", "s705", 8},
    {12, "sstand_12.plist", "sstand_12.png", "s1201", 1, "sdown_12.plist", "s1205", 8},
    {18, "sstand_18.plist", "sstand_18.png", "s1801", 1, "sdown_18.plist", "s1805", 8},
    {61, "car1.plist", "car1.png", "car101", 1, "car4.plist", "car401", 1},
};

class BoxKind : public BoxObjectTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(BoxKind, StandsOnItsShadowShowingItsStandFrame) {
    const Kind& k = GetParam();
    auto box = make(k.kind, 400, 200);
    EXPECT_EQ(box->boxType, k.kind);
    EXPECT_EQ(box->boxLife, 100);
    EXPECT_FALSE(box->isBroken || box->isBeHit || box->isPlayBroken || box->isCarEffect4Added);
    EXPECT_EQ(box->standPlist, k.standPlist);
    EXPECT_EQ(box->standPng, k.standPng);
    EXPECT_EQ(box->standFrameName, k.standPrefix);
    EXPECT_EQ(box->standFrameCount, k.standFrames);
    EXPECT_EQ(box->downPlist, k.downPlist);
    EXPECT_EQ(box->downFrameName, k.downPrefix);
    EXPECT_EQ(box->downFrameCount, k.downFrames);
    EXPECT_FLOAT_EQ(box->standFrameDelay, 0.03f);
    EXPECT_FLOAT_EQ(box->downFrameDelay, 0.03f);
    EXPECT_FLOAT_EQ(box->boxSprite_X, 400);
    EXPECT_FLOAT_EQ(box->boxSprite_Y, 200);
    EXPECT_FLOAT_EQ(box->boxSprite->anchor().y, 0.3f);

    const bool car = k.kind == 61;
    // The shadow hangs on the box and not on the picture, so it does not move along when the
    // picture shakes.
    EXPECT_EQ(box->boxShadow->parent(), box.get());
    EXPECT_EQ(box->boxShadow->localZ(), -1);
    // The box stands at y 200, so its shadow lies 50 lower, and the car's 35 lower.
    EXPECT_FLOAT_EQ(box->boxShadow->positionY(), car ? 165 : 150);
    EXPECT_FLOAT_EQ(box->boxShadow->scale(), car ? 1.6f : 1.0f);

    // Ten steps are 0.25 s, over eight times the frame delay, enough for a stand animation that
    // ends or moves on to be noticed.
    for (int step = 0; step < 10; ++step)
        engine.stepFrame();
    EXPECT_EQ(shown(*box->boxSprite), frameOf(k.standPrefix, 1));
    EXPECT_EQ(box->boxSprite->runningActionCount(), 1); // stands for ever
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

TEST_P(BoxKind, BreaksOnceThroughItsBreakingFramesAndKeepsTheLast) {
    const Kind& k = GetParam();
    auto box = make(k.kind);
    engine.stepFrame();
    box->boxBrokenAnimation();
    EXPECT_TRUE(box->isBroken);
    EXPECT_TRUE(box->isPlayBroken);
    // The blast is there before another frame is stepped, so the call itself adds it.
    EXPECT_EQ(skeletalEffects(*box, "effectNew/robot/msiileBlast.json"), 1);
    box->boxBrokenAnimation(); // a second call does nothing
    EXPECT_EQ(skeletalEffects(*box, "effectNew/robot/msiileBlast.json"), 1);

    std::vector<std::string> seen;
    // Eight frames take 0.24 s, which is 9.6 steps and so 10; the car's one frame takes 0.03 s and
    // so 2 steps. The tiny amount taken off before rounding up keeps floating-point noise from
    // adding a step.
    int steps = 0;
    // The limit of 100 keeps the test from hanging if the breaking action did not end.
    while (box->boxSprite->runningActionCount() > 0 && steps < 100) {
        engine.stepFrame();
        ++steps;
        const std::string name = shown(*box->boxSprite);
        // A frame lasts little longer than a step, so the same picture can be seen twice in a row.
        // Repeats are dropped, which leaves the order of the changes.
        if (seen.empty() || seen.back() != name) seen.push_back(name);
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= k.downFrames; ++i)
        expected.push_back(frameOf(k.downPrefix, i));
    EXPECT_EQ(seen, expected);
    // frames x 0.03 s of frame time, in 0.025 s steps.
    EXPECT_EQ(steps, static_cast<int>(std::ceil(k.downFrames * 0.03 / 0.025 - 1e-6)));
    for (int step = 0; step < 20; ++step)
        engine.stepFrame();
    EXPECT_EQ(shown(*box->boxSprite), frameOf(k.downPrefix, k.downFrames));
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

TEST_P(BoxKind, AHitShakesWithinItsStrengthForAFifthOfASecond) {
    const Kind& k = GetParam();
    auto box = make(k.kind, 400, 200);
    // make() leaves the life at 100, where a hit would switch the car to its wreck picture.
    box->boxLife = 2700; // keeps the car in its first picture
    engine.stepFrame();
    // The picture has to come back to exactly this point, or repeated hits would make the prop
    // wander.
    const eng::Vec2 home = box->boxSprite->position();
    box->BoxBeHit();
    EXPECT_TRUE(box->isBeHit);
    EXPECT_EQ(skeletalEffects(*box, "effectNew/common/hitBig.json"), 1);
    const float strengthX = k.kind == 61 ? 6.0f : 3.0f;
    float widest = 0;
    // Seven steps are 0.175 s, still inside the shake; the eighth, after the loop, reaches 0.2 s
    // and ends it.
    for (int step = 1; step < 8; ++step) {
        engine.stepFrame();
        ASSERT_TRUE(box->isBeHit) << "step " << step;
        const eng::Vec2 p = box->boxSprite->position();
        // The limits below would also pass for a picture that stands still, so the largest offset
        // is kept and has to be above zero.
        widest = std::max(widest, std::fabs(p.x - home.x));
        EXPECT_LE(std::fabs(p.x - home.x), strengthX + 1e-3f);
        EXPECT_LE(std::fabs(p.y - home.y), 3.0f + 1e-3f);
    }
    engine.stepFrame();
    EXPECT_FALSE(box->isBeHit);
    EXPECT_FLOAT_EQ(box->boxSprite->positionX(), home.x);
    EXPECT_FLOAT_EQ(box->boxSprite->positionY(), home.y);
    EXPECT_GT(widest, 0.0f);
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoxKind, ::testing::ValuesIn(kKinds));

struct Band {
    int life;
    bool burstShownBefore;
    const char* picture;
    std::vector<std::string> effects; // first frames, in the order added
    bool burstShownAfter;
};

std::ostream& operator<<(std::ostream& os, const Band& b) {
    return os << "life " << b.life << (b.burstShownBefore ? " burst shown" : "");
}

class CarBand : public BoxObjectTest, public ::testing::WithParamInterface<Band> {};

TEST_P(CarBand, PictureAndEffectsFollowTheLifeLeft) {
    const Band& b = GetParam();
    auto car = make(61);
    car->boxLife = b.life;
    // Life and flag are set by hand, as earlier hits would have left them, because BoxBeHit()
    // chooses the picture and effects from both.
    car->isCarEffect4Added = b.burstShownBefore;
    car->BoxBeHit();
    engine.stepFrame();
    EXPECT_EQ(shown(*car->boxSprite), b.picture);
    // The burst is added once: at life 999 with the flag clear careffect4 leads the list, while at
    // 500 with the flag set it is absent and the flag stays set.
    EXPECT_EQ(effects(*car), b.effects);
    EXPECT_EQ(car->isCarEffect4Added, b.burstShownAfter);
    // One-shot effects go once played (30 frames at most: 0.9 s); the fire burns for ever.
    for (int step = 0; step < 60; ++step)
        engine.stepFrame();
    // By now 1.5 s have passed, longer than the longest one-shot effect.
    const bool fire = std::string(b.picture) == "car40101.png"; // the wreck burns
    EXPECT_EQ(effects(*car).size(), fire ? 1u : 0u);
    EXPECT_EQ(shown(*car->boxSprite), b.picture);
    EXPECT_TRUE(engine.files().missing().empty()) << ::testing::PrintToString(engine.files().missing());
}

// The pairs 2600/2599 and 1000/999 lie on either side of a change of picture, so a comparison that
// is off by one fails.
INSTANTIATE_TEST_SUITE_P(
    Bands, CarBand,
    ::testing::Values(Band{2999, false, "car10101.png", {"careffect10101.png"}, false},
                      Band{2600, false, "car10101.png", {"careffect10101.png"}, false},
                      Band{2599, false, "car20101.png", {"careffect20101.png"}, false},
                      Band{1000, false, "car20101.png", {"careffect20101.png"}, false},
                      Band{999,
                           false,
                           "car30101.png",
                           {"careffect40101.png", "careffect20101.png", "careffect30101.png"},
                           true},
                      Band{500, true, "car30101.png", {"careffect20101.png", "careffect30101.png"}, true},
                      Band{200,
                           false,
                           "car30101.png",
                           {"careffect40101.png", "careffect20101.png", "careffect30101.png"},
                           true},
                      Band{100, false, "car40101.png", {"careffect30101.png"}, false},
                      Band{3000, false, "car40101.png", {"careffect30101.png"}, false}));

// A car at 500 life with no burst shown would get another picture and three effects from the same
// hit.
TEST_F(BoxObjectTest, ABoxHitChangesNeitherPictureNorEffects) {
    auto box = make(5);
    box->boxLife = 500;
    engine.stepFrame();
    box->BoxBeHit();
    engine.stepFrame();
    EXPECT_EQ(shown(*box->boxSprite), "s50101.png");
    EXPECT_TRUE(effects(*box).empty());
    EXPECT_FALSE(box->isCarEffect4Added);
}

} // namespace
