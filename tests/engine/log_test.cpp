/*
 * Checks where log lines go: to memory, which keeps a limited number, to a file, which gets them
 * all, and to a mirror while one is attached.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <engine/engine.h>
#include <engine/log.h>
#include <engine/signal_safe_text.h>

TEST(Log, AMirrorGetsTheLinesBeforeItAndAfterItUntilItIsTakenAway) {
    eng::Engine engine;
    eng::Log& log = engine.log();
    log.write("a", "before %d", 1);
    eng::SignalSafeText mirror(1024);
    // Attaching must also copy what is already kept: "before 1" was written earlier and still
    // comes first in the mirror.
    log.setMirror(&mirror);
    log.write("b", "after %s", "two");
    log.setMirror(nullptr);
    log.write("c", "gone");
    EXPECT_EQ(mirror.view(), "a: before 1\nb: after two\n");
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST(Log, MemoryKeepsTheNewestLinesWhileTheFileGetsEveryOne) {
    eng::Engine engine;
    eng::Log& log = engine.log();
    const std::string path = ::testing::TempDir() + "log_test_kept.txt";
    ASSERT_TRUE(log.setFile(path));
    const std::size_t written = eng::Log::kKeptLines + 5;
    for (std::size_t i = 0; i < written; ++i)
        log.write("t", "line %zu", i);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), eng::Log::kKeptLines);
    EXPECT_EQ(lines.front(), "t: line 5");
    EXPECT_EQ(lines.back(), "t: line " + std::to_string(written - 1));
    // Moves the log off the file before it is counted and removed.
    log.setFile("/dev/null");
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::size_t fileLines = 0;
    for (int c; (c = std::fgetc(f)) != EOF;)
        fileLines += c == '\n';
    std::fclose(f);
    EXPECT_EQ(fileLines, written);
    std::remove(path.c_str());
}
