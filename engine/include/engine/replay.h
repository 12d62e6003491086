// Input recordings and exact replays. A run repeats from its seed, its frame size, the
// store it started with and the input it was given; a replay file holds exactly those,
// every input event with the frame number it reached the game in, and at the end the
// final frame number and a hash of the final state. The text format is described in
// docs/replay-format.md.
//
// ReplayRecorder writes a file while the engine runs: it watches the dispatcher's input
// phase (touches and keys as taken from the queue, dropped ones included), the frame size
// at the start of every frame, and takes the app's lifecycle and named events from the
// app. It may also keep the same text in memory, bounded, where a crash handler can read
// it (SignalSafeText). ReplayPlayer feeds a replay back through a frame-start hook, so its events enter
// the same queue as a device's, and ends the game at the recorded final frame.
// Both hook into the engine that exists when they start; either may die before it.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/kv_store.h"
#include "engine/touch.h"

namespace eng {

class Engine;
class SignalSafeText;

// The newest file version this build reads and the one it writes.
inline constexpr int kReplayVersion = 1;

enum class ReplayEventKind { Touch, Key, FrameSize, Background, Foreground, Named };

struct ReplayEvent {
    std::int64_t frame = 0; // Engine::frameNumber() when the event reached the game
    ReplayEventKind kind = ReplayEventKind::Touch;
    TouchPhase phase = TouchPhase::Began; // touch
    int id = 0;                           // touch
    Vec2 location;                        // touch, design points
    Size size;                            // frame size, pixels
    std::string name;                     // key name, or the app's name of a named event
    bool down = false;                    // key
    int line = 0;                         // the file line it was read from (0: made in memory)
};

// What the app needs to start the run the same way, in its own words.
struct ReplayNote {
    std::string key;
    std::string value;
    int line = 0;
};

struct Replay {
    std::uint64_t seed = 1;
    Size frameSize{960, 640}; // in effect when the run started
    std::vector<ReplayNote> notes;
    std::vector<StoredEntry> store; // the store's contents at the start
    std::vector<ReplayEvent> events;
    bool finished = false; // the run ended and wrote its end line
    std::int64_t finalFrame = 0;
    std::uint64_t finalHash = 0;
    bool hashKnown = true; // false: the run was cut short (a crash) and left no state to compare
    int endLine = 0;

    const ReplayNote* note(std::string_view key) const;
};

// The text form, a line at a time, as the recorder streams it.
std::string replayHeaderText(const Replay& replay); // version line, seed, frame, notes, store
std::string replayEventText(const ReplayEvent& event);
std::string replayEndText(std::int64_t frame, std::uint64_t hash);
// The end line of a run that stopped without a state to compare: "end FRAME unknown".
inline constexpr const char* kUnknownHashWord = "unknown";
// The whole file (the end line only when finished).
void writeReplay(std::ostream& out, const Replay& replay);
// False with error "line N: reason" for a damaged or newer file; a file without its end
// line is damaged too.
bool readReplay(std::istream& in, Replay& out, std::string& error);
// As readReplay; error is "PATH:N: reason" or "PATH: cannot read the file".
bool loadReplay(const std::string& path, Replay& out, std::string& error);
// "line N: reason" as "PATH:N: reason", the way compilers name a place.
std::string placeInFile(const std::string& path, const std::string& lineError);

// FNV-1a, 64 bits, and its 16 hex digits.
std::uint64_t fnv1a64(std::string_view text);
std::string hashHex(std::uint64_t hash);
// The engine's part of the state a replay compares: the frame number, every store entry
// and the running scene's node tree, one canonical text.
std::string engineStateText();

class ReplayRecorder {
public:
    ReplayRecorder();
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Creates the file, before the engine exists if need be; false when it cannot.
    bool create(const std::string& path);
    bool isOpen() const;
    // Also keeps the text in memory, up to capacity bytes; before start. Past the cap the
    // kept text stops at a whole line and memoryCutFrame() says where.
    void keepInMemory(std::size_t capacity);
    bool keepsMemory() const;
    // The kept text so far (null unless kept); readable from a signal handler.
    const SignalSafeText* memoryText() const;
    // The frame of the first line that did not fit, -1 while everything fits: the kept text
    // holds every event before that frame. Async-signal-safe.
    std::int64_t memoryCutFrame() const;
    // The frame of the last line kept in memory (0 before any). Async-signal-safe.
    std::int64_t memoryLastFrame() const;
    // Sees every key the recording takes, after it is recorded: the app's own keys, since
    // the dispatcher has one input observer and the recorder holds it.
    void setKeyWatcher(std::function<void(const std::string& key, bool down)> watcher);
    // Writes the header and starts watching the current engine.
    void start(const Replay& header);
    // Events the engine does not see for itself, recorded at the current frame.
    void recordBackground();
    void recordForeground();
    void recordNamed(const std::string& name);
    // Writes the end line and closes the file; false when a write failed.
    bool finish(std::int64_t frame, std::uint64_t hash);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

class ReplayPlayer {
public:
    struct Handlers {
        std::function<void()> background; // default: stop the frame clock
        std::function<void()> foreground; // default: start it again
        std::function<void(const std::string& name)> named;
    };

    ReplayPlayer();
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    // Hooks into the current engine; from the next frame on, each frame's events go in at
    // its start. At the final frame the clock stops and the director ends.
    void start(Replay replay, Handlers handlers);
    // The final frame was reached, or the replay cannot go on (error() says why).
    bool finished() const;
    // Empty, or "line N: reason" when the replay stalled (the game stays in the background
    // while events of later frames wait).
    const std::string& error() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace eng
