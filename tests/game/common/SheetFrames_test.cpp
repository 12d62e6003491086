/*
 * Checks that sheetFrames() builds a run of numbered frames from what the cache holds at that
 * moment, so replaced, late and cleared frames all show in the next call.
 */
#include "common/SheetFrames.h"

#include "game_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/FrameName.h"

namespace {

class SheetFramesTest : public GameFixture {
protected:
    // Adding a name again replaces the frame held under it. Frames are compared by pointer, so the
    // width plays no part in the checks.
    eng::SpriteFramePtr add(const std::string& name, float width) {
        auto frame = eng::SpriteFrame::create("emptySprite.png", {0, 0, width, 1});
        engine.frames().addSpriteFrame(frame, name);
        return frame;
    }
};

TEST_F(SheetFramesTest, RunsFollowTheCacheAndLeaveOutWhatIsMissing) {
    const auto one = add(frameName("sfRun_", 1), 1);
    const auto two = add(frameName("sfRun_", 2), 2);
    EXPECT_EQ(sheetFrames("sfRun_", 1, 2), (std::vector<eng::SpriteFramePtr>{one, two}));
    // Asked twice, so that an answer remembered from the first call is checked too.
    EXPECT_EQ(sheetFrames("sfRun_", 1, 2), (std::vector<eng::SpriteFramePtr>{one, two}));
    EXPECT_EQ(sheetFrames("sfRun_", 2, 2), (std::vector<eng::SpriteFramePtr>{two}));

    // A frame replaced under the same name is the one shown from then on.
    const auto newTwo = add(frameName("sfRun_", 2), 5);
    EXPECT_EQ(sheetFrames("sfRun_", 1, 2), (std::vector<eng::SpriteFramePtr>{one, newTwo}));

    // A gap is left out and reported; the frame arriving later fills it.
    EXPECT_EQ(sheetFrames("sfRun_", 1, 3), (std::vector<eng::SpriteFramePtr>{one, newTwo}));
    const auto missing = engine.files().missing();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "frame:" + frameName("sfRun_", 3)), missing.end());
    const auto three = add(frameName("sfRun_", 3), 3);
    EXPECT_EQ(sheetFrames("sfRun_", 1, 3), (std::vector<eng::SpriteFramePtr>{one, newTwo, three}));

    // Once the cache is empty the run is empty as well, with no null entries in it.
    engine.frames().clear();
    EXPECT_TRUE(sheetFrames("sfRun_", 1, 3).empty());
}

} // namespace
