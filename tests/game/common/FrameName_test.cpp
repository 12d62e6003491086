#include "common/FrameName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The art's own file names: a real pack dropped into art/ is found only if the game and the
// generator both name frames this way.
struct NameCase {
    const char* prefix;
    int index;
    const char* name;
};

const NameCase kNames[] = {
    {"gold_", 0, "gold_00.png"},
    {"gold_", 1, "gold_01.png"},
    {"gold_", 9, "gold_09.png"},
    {"gold_", 10, "gold_10.png"},
    {"effect_121_", 12, "effect_121_12.png"},
    {"b806", 100, "b806100.png"},
};

TEST(FrameNameTest, TwoDigitsUpToNineThenThePlainNumber) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(std::string(c.prefix) + " " + std::to_string(c.index));
        EXPECT_EQ(frameName(c.prefix, c.index), c.name);
    }
}

} // namespace
