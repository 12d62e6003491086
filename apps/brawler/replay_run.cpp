/*
 * Ties a recording, a replay or both to one run of the game. The calls build on each other:
 * prepare turns a replay's notes into options and opens the output, begin hooks player and
 * recorder to the live engine, and finish hashes the end state into an exit code. In between,
 * background, foreground and reward events pass through the same functions whether they happen
 * live or come from a file, so a replay can itself be recorded. The start and host names settled
 * early on become the notes of the new recording.
 */
#include "replay_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/kv_store.h>

#include "app/AppDelegate.h"
#include "battle/NewGamePage.h"
#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "options.h"

namespace {

constexpr const char* kRewardEvent = "reward";
constexpr const char* kDesktopHost = "desktop";
constexpr const char* kSilentHost = "silent";
// The in-memory replay of a run that may crash; hours of play fit.
constexpr std::size_t kReportReplayCap = 8u << 20;

// The viewer is tested first, so it wins over a battle choice. Stage 2, mission 3, hero 1 gives
// "battle:2:3:1"; stage 0 means no battle and gives "title".
std::string startOf(const Options& opt) {
    if (opt.viewer) return opt.viewerFile.empty() ? "viewer" : "viewer:" + opt.viewerFile;
    if (opt.battleStage > 0)
        return "battle:" + std::to_string(opt.battleStage) + ":" + std::to_string(opt.battleMission) + ":" +
               std::to_string(opt.battleHero);
    return "title";
}

// The inverse of startOf; false for a start this build does not know.
bool takeStart(const std::string& start, Options& opt) {
    // Cleared first, so a viewer or battle flag from the command line cannot survive beside the
    // start the recording names.
    opt.viewer = false;
    opt.viewerFile.clear();
    opt.battleStage = opt.battleMission = opt.battleHero = 0;
    if (start == "title") return true;
    if (start == "viewer") {
        opt.viewer = true;
        return true;
    }
    constexpr std::string_view viewerOf = "viewer:";
    // A bare "viewer:" is refused: its empty file name would be read as the plain viewer, which is
    // written "viewer".
    if (start.starts_with(viewerOf) && start.size() > viewerOf.size()) {
        opt.viewer = true;
        opt.viewerFile = start.substr(viewerOf.size());
        return true;
    }
    constexpr std::string_view prefix = "battle:";
    return start.starts_with(prefix) && parseBattleChoice(start.substr(prefix.size()), opt);
}

// What a replay compares. Audio stays out: effect ids and the device's state differ between
// a window and a headless run of the same input without being game state.
std::string stateText() {
    // This text is what gets hashed, at recording and at replay alike. Any change to its content
    // or wording changes the hash, so recordings made before the change no longer match.
    std::string text = eng::engineStateText();
    if (runningBattlePage()) text += "battle " + battleDump().dump() + "\n";
    return text;
}

// expected null: the recording left no state to compare, so match is null too.
void printSummary(const std::string& file, std::int64_t frames, std::uint64_t hash,
                  std::optional<std::uint64_t> expected) {
    nlohmann::ordered_json j;
    j["replay"] = file;
    j["frames"] = frames;
    j["hash"] = eng::hashHex(hash);
    j["expected"] = expected ? nlohmann::ordered_json(eng::hashHex(*expected)) : nlohmann::ordered_json();
    j["match"] = expected ? nlohmann::ordered_json(hash == *expected) : nlohmann::ordered_json();
    std::printf("%s\n", j.dump().c_str());
    std::fflush(stdout);
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The text comparison settles equal names without touching the disk. equivalent catches two
    // spellings of one file, and through ec it answers false instead of throwing when a path does
    // not exist, as with a recording not yet created.
    return a == b || std::filesystem::equivalent(a, b, ec);
}

} // namespace

ReplayRun::~ReplayRun() {
    // The listener set in begin captures this, so it must be gone before the object is.
    setRewardListener({});
}

bool ReplayRun::prepare(Options& opt, eng::EngineOptions& eo) {
    if (!opt.replay.empty()) {
        std::string error;
        if (!eng::loadReplay(opt.replay, m_replay, error)) {
            std::fprintf(stderr, "brawler: %s\n", error.c_str());
            return false;
        }
        auto fail = [&](int line, const std::string& why) {
            std::fprintf(stderr, "brawler: %s\n",
                         eng::placeInFile(opt.replay, "line " + std::to_string(line) + ": " + why).c_str());
            return false;
        };
        const eng::ReplayNote* start = m_replay.note("start");
        // With no note to point at, the message names the file's end line.
        if (!start)
            return fail(m_replay.endLine, "the file does not say how the run started (app start ...)");
        if (!takeStart(start->value, opt))
            return fail(start->line,
                        "unknown start '" + start->value + "' (title, viewer, viewer:FILE or battle:S:M:H)");
        const eng::ReplayNote* host = m_replay.note("host");
        // A file without a host note counts as silent. That value passes the check below, so host
        // is not null where its line is reported.
        m_host = host ? host->value : kSilentHost;
        if (m_host != kDesktopHost && m_host != kSilentHost)
            return fail(host->line, "unknown host '" + m_host + "' (desktop or silent)");
        // Names are checked before the run starts, which is why the handler in begin can credit a
        // reward without looking at the name.
        for (const eng::ReplayEvent& e : m_replay.events)
            if (e.kind == eng::ReplayEventKind::Named && e.name != kRewardEvent)
                return fail(e.line, "unknown event '" + e.name + "' (this build knows: reward)");
        opt.seed = m_replay.seed;
        eo.seed = m_replay.seed;
        eo.frameSize = m_replay.frameSize;
        // The engine gets the exact recorded size, the options whole pixels of at least 1: 959.6
        // becomes 960, and 0.3 rounds to 0 and is raised to 1.
        opt.width = std::max(1, static_cast<int>(std::lround(m_replay.frameSize.width)));
        opt.height = std::max(1, static_cast<int>(std::lround(m_replay.frameSize.height)));
        m_replayPath = opt.replay;
        m_playing = true;
    }
    if (!opt.record.empty()) {
        // Must come before create, so the file being replayed is not opened for writing.
        if (m_playing && sameFile(opt.record, opt.replay)) {
            std::fprintf(stderr, "brawler: --record and --replay name the same file '%s'\n",
                         opt.record.c_str());
            return false;
        }
        if (!m_recorder.create(opt.record)) {
            std::fprintf(stderr, "brawler: cannot write the recording '%s'\n", opt.record.c_str());
            return false;
        }
        m_recordPath = opt.record;
    }
    if (!m_playing && (!opt.headless || opt.crashReports)) m_recorder.keepInMemory(kReportReplayCap);
    // Taken after takeStart has run, so recording a replay notes the replayed start and not the
    // command line's.
    m_start = startOf(opt);
    return true;
}

void ReplayRun::begin(RecordingHost& silentHost, bool desktopHost) {
    eng::Engine& engine = eng::engine();
    if (m_playing) {
        // The game then reads the values the recording began with, and what it saves during the
        // replay goes to this memory store.
        auto store = std::make_unique<eng::MemoryStore>();
        store->restore(m_replay.store);
        engine.setStore(std::move(store));
        silentHost.setShowsAdverts(m_host != kDesktopHost);
        eng::ReplayPlayer::Handlers handlers;
        handlers.background = [this] { enterBackground(); };
        handlers.foreground = [this] { enterForeground(); };
        handlers.named = [](const std::string&) { creditReward(); }; // "reward", checked on reading
        // Before the recorder's hook, so a replayed size change is recorded in its own frame.
        m_player.start(m_replay, std::move(handlers));
    } else {
        m_host = desktopHost ? kDesktopHost : kSilentHost;
    }
    if (m_recorder.isOpen() || m_recorder.keepsMemory()) {
        // Read from the engine after the store was swapped above, so a recording of a replay
        // carries the restored entries as its own starting point.
        eng::Replay header;
        header.seed = engine.options().seed;
        header.frameSize = engine.director().frameSize();
        header.notes = {{"start", m_start}, {"host", m_host}};
        header.store = engine.store().entries();
        m_recorder.start(header);
        setRewardListener([this] { m_recorder.recordNamed(kRewardEvent); });
    }
}

void ReplayRun::enterBackground() {
    // Recorded even when no app exists; only the call to the app is skipped then. A replay's
    // handler also comes through here, which puts the event into a new recording.
    m_recorder.recordBackground();
    if (AppDelegate* app = currentApp()) app->applicationDidEnterBackground();
}

void ReplayRun::enterForeground() {
    m_recorder.recordForeground();
    if (AppDelegate* app = currentApp()) app->applicationWillEnterForeground();
}

void ReplayRun::runToEnd() {
    eng::Engine& engine = eng::engine();
    // The second condition stops the loop when the game ends itself before the recording does.
    while (!m_player.finished() && !engine.director().hasEnded())
        engine.stepFrame();
}

int ReplayRun::finish() {
    // Frame count and hash are taken once, before any output, so the replay's summary and the
    // recording's describe the same state.
    const std::int64_t frames = eng::engine().frameNumber();
    const std::uint64_t hash = eng::fnv1a64(stateText());
    int rc = 0;
    if (m_playing) {
        // A playback error comes before any comparison: it prints no summary and gives 2, as the
        // state reached says nothing about a match.
        if (!m_player.error().empty()) {
            std::fprintf(stderr, "brawler: %s\n", eng::placeInFile(m_replayPath, m_player.error()).c_str());
            rc = 2;
        } else if (!m_replay.hashKnown) {
            printSummary(m_replayPath, frames, hash, std::nullopt);
        } else {
            printSummary(m_replayPath, frames, hash, m_replay.finalHash);
            // The hash alone decides. Frame counts are printed to help find the difference, but
            // unequal counts with equal hashes still give 0.
            if (hash != m_replay.finalHash) {
                std::fprintf(stderr,
                             "brawler: %s: the replay does not match: state hash %s after %lld frames, the "
                             "recording ended with %s after %lld\n",
                             m_replayPath.c_str(), eng::hashHex(hash).c_str(), static_cast<long long>(frames),
                             eng::hashHex(m_replay.finalHash).c_str(),
                             static_cast<long long>(m_replay.finalFrame));
                rc = 1;
            }
        }
    }
    // True for a --record file; a replay kept just in memory gets no end line or summary here. The
    // listener goes first, so no reward is recorded after the end.
    if (m_recorder.isOpen()) {
        setRewardListener({});
        if (m_recorder.finish(frames, hash)) {
            printSummary(m_recordPath, frames, hash, hash);
        } else {
            std::fprintf(stderr, "brawler: cannot write the recording '%s'\n", m_recordPath.c_str());
            // Replaces a 1 from a mismatched replay: when both go wrong, the unwritten recording
            // decides the exit code.
            rc = 2;
        }
    }
    return rc;
}
