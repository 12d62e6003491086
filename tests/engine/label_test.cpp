/*
 * Checks the size a label reports, with and without outline and shadow, and what happens when its
 * font file cannot be read. Each fixture owns an Engine, and labels are created from a bare file
 * name that is found through the file root or a search path. Expected sizes come from the font
 * library: measured from the real font, or approximated where no font can be read. The DejaVu font
 * must be installed, or each fixture's SetUp fails.
 */
#include "engine/label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/font.h"
#include "engine/log.h"

namespace eng {
namespace {

// Layouts read a label's box and its shadow: the box is the measured text and the outline on
// both sides; the shadow is drawn beside the box and left out of it.
class LabelBoxTest : public ::testing::Test {
protected:
    // Lets the labels name the font as plain "DejaVuSans.ttf"; measured() passes the full path
    // instead.
    LabelBoxTest() { m_engine.files().setRoot("/usr/share/fonts/truetype/dejavu"); }
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
            << "fonts-dejavu-core is needed";
    }
    // A fatal assertion cannot be used in a function that returns a value, so a failed measurement
    // is recorded here and the test goes on with whatever is in m.
    TextMetrics measured(const std::string& text, float size) {
        TextMetrics m;
        EXPECT_TRUE(
            m_engine.fonts().measure("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", size, text, m));
        return m;
    }

    Engine m_engine;
};

TEST_F(LabelBoxTest, BoxHoldsTheTextAndItsOutlineAndTheShadowLiesBesideIt) {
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
        // The shadow stays untouched in the cases without one, so the check below also covers the
        // default offset of zero.
        if (c.shadow != Vec2{}) label->enableShadow({0, 0, 0}, c.shadow);
        // With outline 3 and shadow {-4, 1} the width is the text's plus 6; the shadow adds
        // nothing.
        EXPECT_FLOAT_EQ(label->contentSize().width, m.width + 2 * c.outline);
        EXPECT_FLOAT_EQ(label->contentSize().height, m.height + 2 * c.outline);
        EXPECT_EQ(label->shadowOffset(), c.shadow);
    }
}

TEST_F(LabelBoxTest, AnOutlineTakenAwayGivesItsRoomBack) {
    auto label = Label::createWithTTF("12", "DejaVuSans.ttf", 36);
    label->enableOutline({0, 0, 0}, 2);
    label->disableOutline();
    EXPECT_FLOAT_EQ(label->contentSize().width, measured("12", 36).width);
    EXPECT_FLOAT_EQ(label->contentSize().height, measured("12", 36).height);
}

namespace fs = std::filesystem;

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class LabelFontFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kSans)) << "fonts-dejavu-core is needed";
        // The process id keeps test processes running at the same time out of each other's fonts.
        m_dir = fs::temp_directory_path() / ("label_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        engine.files().addSearchPath(m_dir.string());
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so a failed cleanup
        // does not fail the test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before a label opens the file.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    int listed(const std::string& entry) {
        const std::vector<std::string> missing = engine.files().missing();
        return static_cast<int>(std::count(missing.begin(), missing.end(), entry));
    }

    fs::path m_dir;
    Engine engine;
};

TEST_F(LabelFontFileTest, AFontFileThatIsNoFontIsReportedOnceAndListed) {
    // The first 64 bytes of a real font: a genuine beginning with the rest cut off.
    std::string head(64, '\0');
    std::ifstream(kSans, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    const struct {
        const char* file;
        std::string bytes;
    } cases[] = {{"garbage.ttf", std::string(4096, '\x5A')}, {"empty.ttf", ""}, {"truncated.ttf", head}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.bytes);
        auto a = Label::createWithTTF("Hello", c.file, 20);
        auto b = Label::createWithTTF("Hello", c.file, 20);
        // Two labels and a changed text use the same bad file, yet one log line and one list entry
        // are expected.
        a->setString("Hello again");
        const TextMetrics approx = FontLibrary::approximate(20, "Hello");
        EXPECT_FLOAT_EQ(b->contentSize().width, approx.width);
        EXPECT_EQ(engine.log().count(std::string("unreadable font \"") + (m_dir / c.file).string()), 1u);
        EXPECT_EQ(listed(std::string("font:") + c.file), 1);
    }
}

TEST_F(LabelFontFileTest, AReadableFontIsNotListed) {
    std::ifstream in(kSans, std::ios::binary);
    write("good.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    auto label = Label::createWithTTF("Hello", "good.ttf", 20);
    // A width other than the approximate one shows that the real font was measured.
    EXPECT_NE(label->contentSize().width, FontLibrary::approximate(20, "Hello").width);
    EXPECT_TRUE(engine.files().missing().empty());
    EXPECT_FALSE(engine.log().contains("unreadable font"));
}

} // namespace
} // namespace eng
