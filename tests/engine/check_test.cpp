/*
 * Checks the two guard macros: a failing condition returns early, with a value where the function
 * has one, and logs one misuse line per place in the code.
 */
#include "engine/check.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {
namespace {

int valueOr(const int* value) {
    ENG_CHECK_RETURN(value, -1, "valueOr with no value");
    return *value;
}

void bump(int* counter) {
    ENG_CHECK(counter, "bump with no counter");
    ++*counter;
}

TEST(Check, HoldingConditionRunsTheCallAndLogsNothing) {
    Engine engine;
    int n = 4;
    EXPECT_EQ(valueOr(&n), 4);
    bump(&n);
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(engine.log().lines().empty());
}

TEST(Check, FailingConditionReturnsAndLogsOncePerSiteAndEngine) {
    for (int run = 0; run < 2; ++run) {
        // A new engine for each run: what was already reported must be forgotten with the old one.
        // Three failing passes over two guards still leave just two lines.
        Engine engine;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(valueOr(nullptr), -1);
            bump(nullptr);
        }
        EXPECT_EQ(engine.log().count("misuse: valueOr with no value (check_test.cpp:"), 1u) << run;
        EXPECT_EQ(engine.log().count("misuse: bump with no counter (check_test.cpp:"), 1u) << run;
        EXPECT_EQ(engine.log().lines().size(), 2u) << run;
    }
}

} // namespace
} // namespace eng
