#include "engine/label.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/font.h"

namespace eng {
namespace {

// Layouts read a label's box and its shadow: the box is the measured text and the outline on
// both sides; the shadow is drawn beside the box and left out of it.
class LabelTest : public ::testing::Test {
protected:
    LabelTest() { m_engine.files().setRoot("/usr/share/fonts/truetype/dejavu"); }
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            << "fonts-dejavu-core is needed";
    }
    TextMetrics measured(const std::string& text, float size) {
        TextMetrics m;
        EXPECT_TRUE(
            m_engine.fonts().measure("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", size, text, m));
        return m;
    }

    Engine m_engine;
};

TEST_F(LabelTest, BoxHoldsTheTextAndItsOutlineAndTheShadowLiesBesideIt) {
    struct Case {
        const char* what;
        float outline; // 0: none
        Vec2 shadow;   // zero: none
    };
    const Case cases[] = {
        {"plain", 0, {}},
        {"outlined", 2, {}},
        {"with a shadow", 0, {2, -2}},
        {"outlined with a shadow", 3, {-4, 1}},
    };
    const TextMetrics m = measured("SOUND OFF", 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto label = Label::createWithTTF("SOUND OFF", "DejaVuSans.ttf", 32);
        if (c.outline > 0) label->enableOutline({0, 0, 0}, c.outline);
        if (c.shadow != Vec2{}) label->enableShadow({0, 0, 0}, c.shadow);
        EXPECT_FLOAT_EQ(label->contentSize().width, m.width + 2 * c.outline);
        EXPECT_FLOAT_EQ(label->contentSize().height, m.height + 2 * c.outline);
        EXPECT_EQ(label->shadowOffset(), c.shadow);
    }
}

TEST_F(LabelTest, AnOutlineTakenAwayGivesItsRoomBack) {
    auto label = Label::createWithTTF("12", "DejaVuSans.ttf", 36);
    label->enableOutline({0, 0, 0}, 2);
    label->disableOutline();
    EXPECT_FLOAT_EQ(label->contentSize().width, measured("12", 36).width);
    EXPECT_FLOAT_EQ(label->contentSize().height, measured("12", 36).height);
}

} // namespace
} // namespace eng
