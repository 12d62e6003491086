#include <gtest/gtest.h>

#include <engine/engine.h>
#include <engine/log.h>
#include <engine/signal_safe_text.h>

TEST(Log, AMirrorGetsTheLinesBeforeItAndAfterItUntilItIsTakenAway) {
    eng::Engine engine;
    eng::Log& log = engine.log();
    log.write("a", "before %d", 1);
    eng::SignalSafeText mirror(1024);
    log.setMirror(&mirror);
    log.write("b", "after %s", "two");
    log.setMirror(nullptr);
    log.write("c", "gone");
    EXPECT_EQ(mirror.view(), "a: before 1\nb: after two\n");
    EXPECT_EQ(log.lines().size(), 3u);
}
