/*
 * Turns a run of the game into line-based text and back: a version line, a header with seed, frame
 * size, notes and stored entries, then events in frame order and a closing end line. Reader parses
 * that text into a Replay and gives a line-numbered reason for the first line it rejects.
 * ReplayRecorder hooks into the engine and writes each event as it happens, to a file, to a memory
 * buffer or to both. ReplayPlayer feeds a parsed Replay back at the start of each frame and ends
 * the run at the recorded final frame. Recorder and player keep their data in a shared State that
 * engine hooks hold weakly, so a hook that outlives its owner does nothing.
 */
#include "engine/replay.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/number_text.h"
#include "engine/signal_safe_text.h"
#include "engine/words.h"

namespace eng {

namespace {

constexpr const char* kMagic = "input-replay";
// A window side in pixels. A frame of 1e30 pixels, or of 1 by 1e-30, would carry the game's
// positions past what an int holds.
constexpr float kMinFrameSide = 1;
constexpr float kMaxFrameSide = 65536;

// Used in both directions: the writer looks a phase up with at(), which throws for a phase not
// listed here, and the reader searches the words. A new phase needs an entry here before it can be
// recorded.
const std::map<TouchPhase, std::string> kPhaseWords{{TouchPhase::Began, "down"},
                                                    {TouchPhase::Moved, "move"},
                                                    {TouchPhase::Ended, "up"},
                                                    {TouchPhase::Cancelled, "cancel"}};
const std::map<StoredType, std::string> kTypeWords{
    {StoredType::Int, "int"}, {StoredType::Bool, "bool"}, {StoredType::String, "string"}};

// Words never hold spaces: such bytes, '%' and '"' go as %XX, and "" is the empty text.
std::string escapeWord(std::string_view s) {
    // A bare empty word would vanish when the line is split, so empty text gets a visible form. It
    // cannot be confused with a text that really is two quotes, because those come out as %22%22.
    if (s.empty()) return "\"\"";
    std::string out;
    // The unsigned type matters: a byte such as 0xC3 held in a signed char would be widened to a
    // negative int and print as FFFFFFC3 instead of C3. As an example of the whole loop, "a b%"
    // becomes "a%20b%25".
    for (unsigned char c : s) {
        if (c <= 0x20 || c >= 0x7f || c == '%' || c == '"') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes escapeWord and returns false on malformed input, in which case out may hold the part
// decoded so far. A raw quote is refused anywhere except in the two-quote form of the empty text.
bool unescapeWord(std::string_view w, std::string& out) {
    out.clear();
    if (w == "\"\"") return true;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == '"') return false;
        if (w[i] != '%') {
            out += w[i];
            continue;
        }
        // Both digits must lie inside the word: "%4" has size 2, so at i = 0 the test 2 >= 2
        // refuses it, while "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
        if (i + 2 >= w.size()) return false;
        const int hi = hexDigit(w[i + 1]), lo = hexDigit(w[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        // Skips the two digits; the loop's own increment skips the percent sign.
        i += 2;
    }
    return true;
}

// Nine significant digits bring every float back exactly.
std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

// The whole word has to be the number: "12x" stops short of the end and fails, as does a value out
// of range for T.
template <typename T> bool parseNumber(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// The finite check matters to parseSize: NaN compares false with both bounds and would otherwise
// pass as a valid side.
bool parseFloat(const std::string& s, float& out) {
    auto [p, ec] = floatFromChars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty() && std::isfinite(out);
}

bool parseHash(const std::string& s, std::uint64_t& out) {
    // The length is fixed because hashHex pads to 16 digits, so a shortened hash is noticed
    // instead of being read as a smaller number.
    if (s.size() != 16) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 16);
    return ec == std::errc() && p == s.data() + s.size();
}

// Shared by the replay header and engineStateText, so a change to this format changes both texts.
std::string storeText(const StoredEntry& e) {
    return "store " + kTypeWords.at(e.type) + " " + escapeWord(e.key) + " " + escapeWord(e.value) + "\n";
}

// Reads one file; every failure is a reason for the current line.
class Reader {
public:
    explicit Reader(Replay& out) : m_out(out) {}

    // Goes line by line and stops at the first reason that take returns. Blank lines and those
    // starting with '#' are skipped but still counted, so reported numbers match what an editor
    // shows. What is missing altogether can be told only once the input has run out.
    bool read(std::istream& in, std::string& error) {
        std::string line;
        while (std::getline(in, line)) {
            ++m_line;
            // getline leaves the carriage return of a CRLF ending on the line, where it could end
            // up as part of the last word.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> words = splitWords(line);
            if (words.empty() || words[0][0] == '#') continue;
            if (std::string why = take(words); !why.empty()) {
                error = "line " + std::to_string(m_line) + ": " + why;
                return false;
            }
        }
        const int last = m_line > 0 ? m_line : 1;
        std::string why = !m_versionSeen ? "not a replay file (no '" + std::string(kMagic) + " N' line)"
                          : !m_seedSeen  ? "the file has no seed line"
                          : !m_frameSeen ? "the file has no frame line"
                          : !m_out.finished
                              ? "the file ends without its end line (the recording did not finish)"
                              : "";
        if (!why.empty()) {
            error = "line " + std::to_string(last) + ": " + why;
            return false;
        }
        return true;
    }

private:
    // Handles one split line and returns the reason it is wrong, or an empty string if it was
    // accepted. The order of the tests enforces the file's layout: version first, header lines
    // before events, nothing after end.
    std::string take(const std::vector<std::string>& w) {
        if (!m_versionSeen) return version(w);
        if (m_out.finished) return "nothing may follow the end line";
        const char first = w[0][0];
        // A leading minus also goes to event, so "-5 touch ..." is told that a frame number must
        // be >= 0 instead of being called an unknown line.
        if ((first >= '0' && first <= '9') || first == '-') return event(w);
        if (w[0] == "end") return end(w);
        // Events do not check that seed and frame were already given. If one is missing it cannot
        // be added after the first event, and read reports it at the end of the input.
        if (!m_out.events.empty()) return "'" + w[0] + "' belongs before the first event";
        if (w[0] == "seed") {
            if (m_seedSeen) return "a second seed line";
            if (w.size() != 2 || !parseNumber(w[1], m_out.seed)) return "usage: seed N";
            m_seedSeen = true;
            return {};
        }
        if (w[0] == "frame") {
            if (m_frameSeen) return "a second frame line";
            if (w.size() != 3 || !parseSize(w[1], w[2], m_out.frameSize))
                return "usage: frame W H (pixels, 1 to 65536)";
            m_frameSeen = true;
            return {};
        }
        if (w[0] == "app") {
            ReplayNote n;
            n.line = m_line;
            if (w.size() != 3 || !unescapeWord(w[1], n.key) || !unescapeWord(w[2], n.value))
                return "usage: app KEY VALUE";
            m_out.notes.push_back(std::move(n));
            return {};
        }
        if (w[0] == "store") {
            StoredEntry e;
            bool typed = false;
            // The loop finds the type by its word; typed records whether one matched, since e.type
            // alone could not show that.
            for (const auto& [type, word] : kTypeWords)
                if (w.size() > 1 && w[1] == word) {
                    e.type = type;
                    typed = true;
                }
            if (w.size() != 4 || !typed || !unescapeWord(w[2], e.key) || !unescapeWord(w[3], e.value))
                return "usage: store int|bool|string KEY VALUE";
            m_out.store.push_back(std::move(e));
            return {};
        }
        return "unknown line '" + w[0] + "'";
    }

    std::string version(const std::vector<std::string>& w) {
        int v = 0;
        if (w.size() != 2 || w[0] != kMagic || !parseNumber(w[1], v) || v < 1)
            return "not a replay file (the first line must be '" + std::string(kMagic) + " N')";
        // Versions from 1 up to the current one are accepted and go through the same parsing; a
        // higher one is refused before any of its lines are interpreted.
        if (v > kReplayVersion)
            return "version " + std::to_string(v) + " is newer than this build reads (up to " +
                   std::to_string(kReplayVersion) + ")";
        m_versionSeen = true;
        return {};
    }

    static bool parseSize(const std::string& w, const std::string& h, Size& out) {
        // Parsed into a local so that out changes only when both sides are valid. The bounds are
        // inclusive: 1 and 65536 both pass.
        Size s;
        if (!parseFloat(w, s.width) || !parseFloat(h, s.height) || s.width < kMinFrameSide ||
            s.height < kMinFrameSide || s.width > kMaxFrameSide || s.height > kMaxFrameSide)
            return false;
        out = s;
        return true;
    }

    std::string event(const std::vector<std::string>& w) {
        ReplayEvent e;
        e.line = m_line;
        if (!parseNumber(w[0], e.frame) || e.frame < 0) return "a frame number must be a whole number >= 0";
        // Frames may repeat but not go back. ReplayPlayer depends on this, as it walks the events
        // with a single index and never looks behind it.
        if (!m_out.events.empty() && e.frame < m_out.events.back().frame)
            return "frame " + w[0] + " comes after frame " + std::to_string(m_out.events.back().frame);
        // A lone frame number gives an empty kind, which falls through to the unknown event
        // message.
        const std::string kind = w.size() > 1 ? w[1] : "";
        if (kind == "touch") {
            bool phased = false;
            for (const auto& [phase, word] : kPhaseWords)
                if (w.size() > 2 && w[2] == word) {
                    e.phase = phase;
                    phased = true;
                }
            // The size test comes first in the condition, so the later words are not touched
            // unless they exist.
            if (w.size() != 6 || !phased || !parseNumber(w[3], e.id) || !parseFloat(w[4], e.location.x) ||
                !parseFloat(w[5], e.location.y))
                return "usage: FRAME touch down|move|up|cancel ID X Y";
            e.kind = ReplayEventKind::Touch;
        } else if (kind == "key") {
            if (w.size() != 4 || !unescapeWord(w[2], e.name) || e.name.empty() ||
                (w[3] != "down" && w[3] != "up"))
                return "usage: FRAME key NAME down|up";
            e.kind = ReplayEventKind::Key;
            e.down = w[3] == "down";
        } else if (kind == "size") {
            if (w.size() != 4 || !parseSize(w[2], w[3], e.size))
                return "usage: FRAME size W H (pixels, 1 to 65536)";
            e.kind = ReplayEventKind::FrameSize;
        } else if (kind == "background" || kind == "foreground") {
            if (w.size() != 2) return "usage: FRAME " + kind;
            e.kind = kind == "background" ? ReplayEventKind::Background : ReplayEventKind::Foreground;
        } else if (kind == "event") {
            if (w.size() != 3 || !unescapeWord(w[2], e.name) || e.name.empty())
                return "usage: FRAME event NAME";
            e.kind = ReplayEventKind::Named;
        } else {
            return "unknown event '" + kind + "' (touch, key, size, background, foreground, event)";
        }
        m_out.events.push_back(std::move(e));
        return {};
    }

    std::string end(const std::vector<std::string>& w) {
        // Decided before the checks below because it picks whether the third word is parsed as a
        // hash. With the unknown word, finalHash keeps its earlier value and must not be compared
        // with anything.
        m_out.hashKnown = w.size() != 3 || w[2] != kUnknownHashWord;
        if (w.size() != 3 || !parseNumber(w[1], m_out.finalFrame) || m_out.finalFrame < 0 ||
            (m_out.hashKnown && !parseHash(w[2], m_out.finalHash)))
            return "usage: end FRAMES HASH (16 hex digits, or 'unknown')";
        // An event on the final frame itself is allowed: with a last event at frame 120, "end 120"
        // is accepted and "end 119" is refused.
        if (!m_out.events.empty() && m_out.events.back().frame > m_out.finalFrame)
            return "the run ends at frame " + w[1] + ", before its last event (frame " +
                   std::to_string(m_out.events.back().frame) + ")";
        m_out.finished = true;
        m_out.endLine = m_line;
        return {};
    }

    Replay& m_out;
    // Counts from 1 once the first line is read; it is also copied into notes, events and endLine
    // so that later errors can point at the file.
    int m_line = 0;
    bool m_versionSeen = false;
    bool m_seedSeen = false;
    bool m_frameSeen = false;
};

} // namespace

// Returns the first match if a key occurs twice, or null if there is none. The pointer leads into
// the notes vector, so changing that vector can invalidate it.
const ReplayNote* Replay::note(std::string_view key) const {
    for (const ReplayNote& n : notes)
        if (n.key == key) return &n;
    return nullptr;
}

std::string replayHeaderText(const Replay& replay) {
    // The version line has to come first, since Reader refuses anything else there, and the
    // current version is written whatever the replay was read from.
    std::string s = std::string(kMagic) + " " + std::to_string(kReplayVersion) + "\n";
    s += "seed " + std::to_string(replay.seed) + "\n";
    s += "frame " + number(replay.frameSize.width) + " " + number(replay.frameSize.height) + "\n";
    for (const ReplayNote& n : replay.notes)
        s += "app " + escapeWord(n.key) + " " + escapeWord(n.value) + "\n";
    for (const StoredEntry& e : replay.store)
        s += storeText(e);
    return s;
}

// Produces one line that Reader::event can parse, for instance "120 touch down 0 240.5 96". The
// event's source line number is not written.
std::string replayEventText(const ReplayEvent& e) {
    std::string s = std::to_string(e.frame) + " ";
    switch (e.kind) {
    case ReplayEventKind::Touch:
        s += "touch " + kPhaseWords.at(e.phase) + " " + std::to_string(e.id) + " " + number(e.location.x) +
             " " + number(e.location.y);
        break;
    case ReplayEventKind::Key:
        s += "key " + escapeWord(e.name) + (e.down ? " down" : " up");
        break;
    case ReplayEventKind::FrameSize:
        s += "size " + number(e.size.width) + " " + number(e.size.height);
        break;
    case ReplayEventKind::Background:
        s += "background";
        break;
    case ReplayEventKind::Foreground:
        s += "foreground";
        break;
    case ReplayEventKind::Named:
        s += "event " + escapeWord(e.name);
        break;
    }
    return s + "\n";
}

std::string replayEndText(std::int64_t frame, std::uint64_t hash) {
    return "end " + std::to_string(frame) + " " + hashHex(hash) + "\n";
}

void writeReplay(std::ostream& out, const Replay& replay) {
    out << replayHeaderText(replay);
    for (const ReplayEvent& e : replay.events)
        out << replayEventText(e);
    // An unfinished replay gets no end line, which makes Reader refuse the text as a recording
    // that did not finish. An unknown hash is written as its word, so it stays unknown when read
    // again.
    if (replay.finished && !replay.hashKnown)
        out << "end " << replay.finalFrame << " " << kUnknownHashWord << "\n";
    else if (replay.finished)
        out << replayEndText(replay.finalFrame, replay.finalHash);
}

bool readReplay(std::istream& in, Replay& out, std::string& error) {
    // Parsing goes into a local, so out is untouched when the text is refused halfway through.
    Replay r;
    Reader reader(r);
    if (!reader.read(in, error)) return false;
    out = std::move(r);
    return true;
}

bool loadReplay(const std::string& path, Replay& out, std::string& error) {
    std::error_code ec;
    std::ifstream in;
    // On some platforms opening a directory as a stream succeeds, which would lead to a misleading
    // complaint about its contents. The error_code form keeps the check from throwing; a missing
    // path simply goes on to fail in open.
    if (!std::filesystem::is_directory(path, ec)) in.open(path);
    if (!in.is_open()) {
        error = path + ": cannot read the file";
        return false;
    }
    std::string why;
    if (!readReplay(in, out, why)) {
        error = placeInFile(path, why);
        return false;
    }
    return true;
}

std::string placeInFile(const std::string& path, const std::string& lineError) {
    return lineError.rfind("line ", 0) == 0 ? path + ":" + lineError.substr(5) : path + ": " + lineError;
}

// The multiplication wraps modulo 2^64 on purpose of the algorithm. Bytes are taken as unsigned,
// since a negative char would be sign-extended and flip the upper bits of h. Empty text returns
// the starting value.
std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string hashHex(std::uint64_t hash) {
    // Sixteen digits and the terminator. The zero padding is what parseHash relies on: 255 becomes
    // 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Describes the current frame number, stored entries and running scene as text. The result depends
// on the order in which entries() returns them, so two equal stores listed differently give
// different texts.
std::string engineStateText() {
    Engine& e = Engine::current();
    std::string s = "frame " + std::to_string(e.frameNumber()) + "\n";
    for (const StoredEntry& entry : e.store().entries())
        s += storeText(entry);
    Scene* scene = e.director().runningScene();
    s += "scene " + (scene ? scene->describeTree().dump() : std::string("null")) + "\n";
    return s;
}

// --- Recorder

struct ReplayRecorder::State {
    std::ofstream out;
    std::unique_ptr<SignalSafeText> memory;
    // Frame of the first text that did not fit in memory, or -1 while everything has fitted. Being
    // atomic, this and lastFrame can be read on another thread while write stores them.
    std::atomic<std::int64_t> cutFrame{-1};
    std::atomic<std::int64_t> lastFrame{0};
    std::function<void(const std::string& key, bool down)> keyWatcher;
    Size lastSize;
    bool started = false;
    // Stays set once a write to the file has failed, so that finish can report it even if later
    // writes seem to work.
    bool failed = false;

    // frame: the frame the text belongs to, where the kept text is cut if it does not fit.
    void write(const std::string& text, std::int64_t frame) {
        // The memory copy and the file are independent: text refused by the buffer still goes to
        // the file, and lastFrame moves only when the buffer takes the text. The first refusal
        // fixes cutFrame; later ones leave it alone.
        if (memory && memory->append(text))
            lastFrame.store(frame);
        else if (memory && cutFrame.load() < 0)
            cutFrame.store(frame);
        if (!out.is_open()) return;
        out << text;
        if (!out) failed = true;
    }
    // Stamps the event with the engine's current frame, overriding whatever the caller set. Calls
    // before start or after the file is finished are dropped.
    void record(ReplayEvent e) {
        if (!started) return;
        pollSize();
        e.frame = Engine::current().frameNumber();
        write(replayEventText(e), e.frame);
    }
    void recordKind(ReplayEventKind kind, std::string name) {
        ReplayEvent e;
        e.kind = kind;
        e.name = std::move(name);
        record(std::move(e));
    }
    // The backend sets the frame size between frames; polling before every event keeps
    // the change in its place among them.
    void pollSize() {
        const Size now = Engine::current().director().frameSize();
        if (now == lastSize) return;
        // Set before writing so that one change yields one size line. Callers check started; this
        // method does not.
        lastSize = now;
        ReplayEvent e;
        e.kind = ReplayEventKind::FrameSize;
        e.size = now;
        e.frame = Engine::current().frameNumber();
        write(replayEventText(e), e.frame);
    }
};

ReplayRecorder::ReplayRecorder() : m_state(std::make_shared<State>()) {}
ReplayRecorder::~ReplayRecorder() = default;

// Erases an existing file at path. Call it before start, because start writes the header once, to
// whatever output exists at that moment.
bool ReplayRecorder::create(const std::string& path) {
    m_state->out.open(path, std::ios::out | std::ios::trunc);
    return m_state->out.is_open();
}

bool ReplayRecorder::isOpen() const {
    return m_state->out.is_open();
}

// Also belongs before start, or the kept text would lack its header. A second call replaces the
// buffer, and pointers from memoryText to the old one become invalid.
void ReplayRecorder::keepInMemory(std::size_t capacity) {
    m_state->memory = std::make_unique<SignalSafeText>(capacity);
}

bool ReplayRecorder::keepsMemory() const {
    return m_state->memory != nullptr;
}

const SignalSafeText* ReplayRecorder::memoryText() const {
    return m_state->memory.get();
}

std::int64_t ReplayRecorder::memoryCutFrame() const {
    return m_state->cutFrame.load();
}

std::int64_t ReplayRecorder::memoryLastFrame() const {
    return m_state->lastFrame.load();
}

void ReplayRecorder::setKeyWatcher(std::function<void(const std::string& key, bool down)> watcher) {
    m_state->keyWatcher = std::move(watcher);
}

// Writes the header, then begins to listen for input and frame starts. The header must describe
// the state the run begins with, as later lines hold only what happens after it.
void ReplayRecorder::start(const Replay& header) {
    State& s = *m_state;
    s.write(replayHeaderText(header), Engine::current().frameNumber());
    // Taken from the header so that the first poll writes a size line only if the engine's size
    // differs from the one already written.
    s.lastSize = header.frameSize;
    s.started = true;
    // The engine keeps the hook and observer, so they hold a weak pointer; a shared one would keep
    // State and its open file alive after the recorder is gone.
    std::weak_ptr<State> weak = m_state;
    Engine& engine = Engine::current();
    // After every hook added before this one, so a size a replay sets is seen in its frame.
    engine.addFrameStartHook([weak] {
        if (auto st = weak.lock(); st && st->started) st->pollSize();
    });
    EventDispatcher::InputObserver observer;
    observer.touch = [weak](TouchPhase phase, int id, Vec2 location) {
        if (auto st = weak.lock()) {
            ReplayEvent e;
            e.kind = ReplayEventKind::Touch;
            e.phase = phase;
            e.id = id;
            e.location = location;
            st->record(std::move(e));
        }
    };
    observer.key = [weak](const std::string& key, bool down) {
        if (auto st = weak.lock()) {
            ReplayEvent e;
            e.kind = ReplayEventKind::Key;
            e.name = key;
            e.down = down;
            st->record(std::move(e));
            // Called after record, so the key is already in the recording when the watcher reacts
            // to it. The watcher does not depend on started and still hears keys after finish.
            if (st->keyWatcher) st->keyWatcher(key, down);
        }
    };
    engine.events().setInputObserver(std::move(observer));
}

void ReplayRecorder::recordBackground() {
    m_state->recordKind(ReplayEventKind::Background, {});
}

void ReplayRecorder::recordForeground() {
    m_state->recordKind(ReplayEventKind::Foreground, {});
}

void ReplayRecorder::recordNamed(const std::string& name) {
    m_state->recordKind(ReplayEventKind::Named, name);
}

// Closes the recording with its end line and tells whether the whole file was written. The frame
// must not be below that of the last recorded event, or Reader will refuse the file. Without an
// open file it returns false at once and leaves started as it is, so recording to memory goes on.
bool ReplayRecorder::finish(std::int64_t frame, std::uint64_t hash) {
    State& s = *m_state;
    if (!s.out.is_open()) return false;
    // Catches a size change that came after the last event, while the end line is not yet written.
    if (s.started) s.pollSize();
    // The file only: a report made after this still ends the kept text with its own end line.
    s.out << replayEndText(frame, hash);
    if (!s.out) s.failed = true;
    s.started = false;
    s.out.close();
    // Buffered text may reach the disk only on close, so the stream is tested again afterwards;
    // failed covers the earlier writes.
    return !s.failed && !s.out.fail();
}

// --- Player

struct ReplayPlayer::State {
    Replay replay;
    Handlers handlers;
    // Index of the first event not yet applied; everything before it has been handed to apply.
    std::size_t next = 0;
    bool started = false;
    bool done = false;
    int backgroundLine = 0;
    std::string error;

    // Carries out one recorded event. Touches and keys go into the dispatcher's queues, while size
    // changes act on the director directly. Without handlers, background and foreground fall back
    // to stopping and starting the animation.
    void apply(const ReplayEvent& e) {
        Engine& engine = Engine::current();
        switch (e.kind) {
        case ReplayEventKind::Touch:
            engine.events().queueTouch(e.phase, e.id, e.location);
            break;
        case ReplayEventKind::Key:
            engine.events().queueKey(e.name, e.down);
            break;
        case ReplayEventKind::FrameSize:
            engine.director().setFrameSize(e.size);
            break;
        case ReplayEventKind::Background:
            // Remembered for the error in frameStart, which points at the line that put the game
            // in the background.
            backgroundLine = e.line;
            if (handlers.background)
                handlers.background();
            else
                engine.director().stopAnimation();
            break;
        case ReplayEventKind::Foreground:
            if (handlers.foreground)
                handlers.foreground();
            else
                engine.director().startAnimation();
            break;
        case ReplayEventKind::Named:
            if (handlers.named) handlers.named(e.name);
            break;
        }
    }

    // Runs at every frame start: applies the events that are due, then checks for the end, then
    // for a stopped clock. Events come first so that those on the final frame still take effect
    // and a foreground in the same frame can undo a background.
    void frameStart() {
        if (!started || done) return;
        Engine& engine = Engine::current();
        const std::int64_t frame = engine.frameNumber();
        // The <= also picks up events of earlier frames that were not visited, so they are applied
        // late instead of blocking the ones behind them.
        while (next < replay.events.size() && replay.events[next].frame <= frame)
            apply(replay.events[next++]);
        if (frame >= replay.finalFrame) {
            // Stopping the clock keeps the rest of this frame from stepping past the end.
            done = true;
            engine.director().stopAnimation();
            engine.director().end();
            return;
        }
        if (!engine.director().isAnimating()) {
            // Only a recorded foreground starts the clock again, and this frame has none left.
            done = true;
            error = "line " + std::to_string(backgroundLine) +
                    ": the game stays in the background from frame " + std::to_string(frame) +
                    " but the recording goes on to frame " + std::to_string(replay.finalFrame);
            engine.director().end();
        }
    }
};

ReplayPlayer::ReplayPlayer() : m_state(std::make_shared<State>()) {}
ReplayPlayer::~ReplayPlayer() = default;

// Takes over the replay and rewinds to its first event; playing begins at the next frame start
// hook. The header's seed, size and stored entries are not applied here, so the caller has to set
// them up.
void ReplayPlayer::start(Replay replay, Handlers handlers) {
    m_state->replay = std::move(replay);
    m_state->handlers = std::move(handlers);
    m_state->next = 0;
    m_state->done = false;
    m_state->error.clear();
    m_state->started = true;
    std::weak_ptr<State> weak = m_state;
    Engine::current().addFrameStartHook([weak] {
        if (auto st = weak.lock()) st->frameStart();
    });
}

// True after a failed replay too; error() is empty if the final frame was reached.
bool ReplayPlayer::finished() const {
    return m_state->done;
}

const std::string& ReplayPlayer::error() const {
    return m_state->error;
}

} // namespace eng
