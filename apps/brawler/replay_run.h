// --record and --replay around one run of the game. Besides the engine's part, a file
// names how the run started and which host paid the rewards ("app" notes), and every
// reward credited on the game thread is the named event "reward".
#pragma once

#include <string>

#include <engine/replay.h>

namespace eng {
struct EngineOptions;
}
struct Options;
class RecordingHost;

class ReplayRun {
public:
    ReplayRun() = default;
    ~ReplayRun();
    ReplayRun(const ReplayRun&) = delete;
    ReplayRun& operator=(const ReplayRun&) = delete;

    // Before the engine exists: reads the --replay file and takes its seed, frame size and
    // start into opt and eo; creates the --record file. False after a message on standard
    // error (exit code 2).
    bool prepare(Options& opt, eng::EngineOptions& eo);
    bool playing() const { return m_playing; }
    // Whether this run keeps its replay in memory for a crash report (window runs and
    // --crash-reports, never a replay); decided by prepare.
    bool keepsReport() const { return m_recorder.keepsMemory(); }
    eng::ReplayRecorder& recorder() { return m_recorder; }

    // Once the engine, its store and the host are in place, before the app launches. A replay
    // puts the recorded store in place and lets silentHost stand for the recorded host;
    // desktopHost says the run's own host pays rewards without showing an advert.
    void begin(RecordingHost& silentHost, bool desktopHost);

    // The app leaving and coming back to the foreground: recorded, then passed to the app.
    void enterBackground();
    void enterForeground();

    // Headless replay: steps frames until the recorded final frame.
    void runToEnd();

    // The end of the run: the recording's end line, then one summary line on standard output
    // per file. Returns the exit code: 1 when a replay ends in another state, 2 when it
    // cannot be played to its end or the recording cannot be written. A replay that ends
    // with an unknown state (a crash report's) has nothing to compare: its summary says
    // null and it exits 0 once played to its last frame.
    int finish();

private:
    std::string m_replayPath;
    std::string m_recordPath;
    std::string m_start; // how the run started, as the "start" note says it
    std::string m_host;  // "desktop" or "silent"
    eng::Replay m_replay;
    bool m_playing = false;
    eng::ReplayPlayer m_player;
    eng::ReplayRecorder m_recorder;
};
