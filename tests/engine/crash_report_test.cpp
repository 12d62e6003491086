/*
 * Runs a small recorded game under a crash reporter and reads back the folder the reporter leaves,
 * once on request and once for each kind of fatal signal. ReportedRun ties a recorder, an engine
 * and a reporter together, and its play method queues one key press per frame, so the frame count
 * and the event count in a report must agree. The crashes happen in a child process, and the
 * parent then inspects what was written. A report on request has a picture, while one made in a
 * signal handler has none.
 */
#include <gtest/gtest.h>

#include <engine/crash_report.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/replay.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a missing file shows up as a failed text
// check.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> reportsIn(const fs::path& folder) {
    std::vector<fs::path> out;
    // With the error code a folder that does not exist gives an empty list instead of an
    // exception. The listing has no set order, hence the sort.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// A run as the app makes one: a recorder keeping its text in memory and a reporter over it.
struct ReportedRun {
    // Declared before the reporter, which is given a pointer to it, and so destroyed after it.
    eng::ReplayRecorder recorder;
    eng::Engine engine;
    eng::CrashReporter reporter;
    int pictures = 0;

    ReportedRun(const fs::path& folder, bool picture) {
        // Logged before the reporter is installed, so finding this line in a report shows that
        // earlier log lines are included.
        engine.log().write("app", "launched");
        // Keeps up to 1 << 20 (1,048,576) of the replay in memory, set before recording starts, so
        // that a report can be written from what is held there.
        recorder.keepInMemory(1 << 20);
        eng::Replay header;
        header.seed = 5;
        recorder.start(header);
        eng::CrashReportOptions o;
        o.program = "test";
        o.folder = folder.string();
        o.about = "test 1.0\n";
        o.replay = &recorder;
        if (picture)
            o.screenshot = [this](const std::string& path) {
                ++pictures;
                std::ofstream(path) << "png";
                return true;
            };
        EXPECT_TRUE(reporter.install(std::move(o)));
    }
    void play(int frames) {
        for (int i = 0; i < frames; ++i) {
            engine.events().queueKey("Space", true);
            engine.stepFrame();
        }
    }
};

class CrashReportTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders. The
    // path is fixed before the crash test forks, so the child writes where the parent looks.
    fs::path folder = fs::temp_directory_path() / ("reports-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

eng::Replay readReport(const fs::path& dir) {
    eng::Replay r;
    std::string error;
    EXPECT_TRUE(eng::loadReplay((dir / "run.replay").string(), r, error)) << error;
    return r;
}

} // namespace

TEST_F(CrashReportTest, OnRequestAFolderHoldsTheReplaySoFarTheLogTheBuildAndThePicture) {
    ReportedRun run(folder, true);
    run.play(12);
    const std::string dir = run.reporter.writeNow();
    ASSERT_FALSE(dir.empty());
    // The name is made of an eight-digit date, a six-digit time and the frame number, here 12.
    EXPECT_TRUE(std::regex_match(fs::path(dir).filename().string(), std::regex(R"(report-\d{8}-\d{6}-12)")))
        << dir;
    const eng::Replay r = readReport(dir);
    EXPECT_EQ(r.seed, 5u);
    // The run was still going when it was saved, so the replay carries no final hash to compare
    // with.
    EXPECT_FALSE(r.hashKnown);
    EXPECT_EQ(r.finalFrame, 12);
    EXPECT_EQ(r.events.size(), 12u);
    EXPECT_EQ(run.pictures, 1);
    EXPECT_TRUE(fs::exists(fs::path(dir) / "screenshot.png"));
    const std::string about = fileText(fs::path(dir) / "about.txt");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the given text.
    EXPECT_EQ(about.rfind("test 1.0\n", 0), 0u) << about;
    EXPECT_NE(about.find("frame: 12\n"), std::string::npos) << about;
    EXPECT_NE(fileText(fs::path(dir) / "log.txt").find("app: launched\n"), std::string::npos);
    EXPECT_TRUE(run.engine.log().contains(dir)); // where it went is logged

    // The game goes on, and a second report in the same second and frame gets its own folder.
    const std::string again = run.reporter.writeNow();
    EXPECT_NE(again, dir);
    EXPECT_EQ(reportsIn(folder).size(), 2u);
    // Recording has to go on after a report: 12 frames and 3 more make 15.
    run.play(3);
    EXPECT_EQ(readReport(run.reporter.writeNow()).finalFrame, 15);
}

TEST_F(CrashReportTest, OneReporterAtATime) {
    ReportedRun run(folder, false);
    eng::CrashReporter second;
    // The reporter in the run is still installed, so this install must be refused.
    EXPECT_FALSE(second.install({}));
}

TEST_F(CrashReportTest, AFatalSignalWritesTheReportAndStillKillsTheProcessWithIt) {
    struct Case {
        int signal;
        const char* name;
        bool fault; // a real bad write, where the handler returns into the faulting instruction
    };
    // SIGSEGV comes twice, once raised by a call and once from a real bad write. In the last case
    // the write kills the process before raise is reached.
    const Case cases[] = {{SIGSEGV, "SIGSEGV", false},
                          {SIGABRT, "SIGABRT", false},
                          {SIGFPE, "SIGFPE", false},
                          {SIGSEGV, "SIGSEGV", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fault ? " by a fault" : " raised"));
        // Clears the report of the case before, so the single folder found below belongs to this
        // signal.
        fs::remove_all(folder);
        // The block runs in a child process, which must die of the same signal it was sent, not
        // exit normally. The parent survives to read the files. The message is matched as a
        // pattern, so its brackets are escaped.
        EXPECT_EXIT(
            {
                ReportedRun run(folder, true);
                run.play(7);
                if (c.fault) {
                    // A page that may not be written: a real fault, and no undefined behaviour
                    // for a sanitizer to stop first.
                    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    *static_cast<volatile int*>(page) = 1;
                }
                std::raise(c.signal);
            },
            ::testing::KilledBySignal(c.signal), std::string("crashed \\(") + c.name + "\\) at frame 7");
        const std::vector<fs::path> reports = reportsIn(folder);
        ASSERT_EQ(reports.size(), 1u);
        // The replay must load as a whole file although the process died, with all 7 frames and
        // their 7 key presses.
        const eng::Replay r = readReport(reports[0]);
        EXPECT_FALSE(r.hashKnown);
        EXPECT_EQ(r.finalFrame, 7);
        EXPECT_EQ(r.events.size(), 7u);
        EXPECT_NE(fileText(reports[0] / "about.txt").find(std::string("reason: ") + c.name),
                  std::string::npos);
        const std::string log = fileText(reports[0] / "log.txt");
        EXPECT_NE(log.find("app: launched\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("crash: ") + c.name + " at frame 7"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(reports[0] / "screenshot.png")); // drawing is unsafe in a handler
    }
}
