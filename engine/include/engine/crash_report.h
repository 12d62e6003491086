// Report folders: what a run needs to be looked at again, written when the program dies of
// a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS) or when asked (F9). A folder
// `<folder>/report-YYYYMMDD-HHMMSS-FRAME` (UTC) holds run.replay (the recorder's text kept in
// memory, closed by "end FRAME unknown" at the last frame begun), log.txt (the debug log),
// about.txt (the app's version and build, the reason and the frame) and, on request only,
// screenshot.png. The path goes to standard error and, on request, to the log.
//
// A signal handler may only make async-signal-safe calls, so everything it needs is made
// beforehand: the folder's name prefix, the about text, the log mirrored into a
// SignalSafeText, the replay kept by the recorder. The handler itself only formats numbers
// into fixed buffers and uses mkdir/open/write/close; it skips the screenshot (drawing
// allocates and may meet the very state that crashed), then restores the default action
// and raises the signal again, so the exit status and a core dump stay those of the crash.
//
// One reporter is installed at a time; it hooks into the engine that exists when it is
// installed, must outlive nothing but itself, and restores the previous handlers when it
// dies. The recorder it reads must outlive it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class ReplayRecorder;

struct CrashReportOptions {
    std::string program = "report";         // starts the lines on standard error
    std::string folder;                     // holds the report folders; made when one is written
    std::string about;                      // the first lines of about.txt
    const ReplayRecorder* replay = nullptr; // keeps its text in memory; not owned
    std::size_t logCapacity = 2u << 20;     // bytes of log kept for a crash
    // Writes a PNG of what the player sees; reports on request only. Empty: no picture.
    std::function<bool(const std::string& pngPath)> screenshot;
};

class CrashReporter {
public:
    CrashReporter();
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Hooks into the current engine and takes over the fatal signals. False when another
    // reporter is installed.
    bool install(CrashReportOptions options);
    // A report now, the game going on; logs and prints where. The folder, or empty (logged)
    // when it cannot be written.
    std::string writeNow();

    struct State; // the signal handler reaches it too

private:
    std::shared_ptr<State> m_state;
};

} // namespace eng
