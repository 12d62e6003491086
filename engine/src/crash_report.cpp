#include "engine/crash_report.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/replay.h"
#include "engine/signal_safe_text.h"

namespace eng {

namespace {

struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGBUS, "SIGBUS"}};
constexpr std::size_t kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Room for a report folder's path and one file name in it.
constexpr std::size_t kPathRoom = 4096;

// Fixed-size text that never allocates, cut quietly when full: the handler's only string.
template <std::size_t N> struct FixedText {
    char text[N] = {};
    std::size_t size = 0;

    FixedText& add(std::string_view s) {
        const std::size_t n = s.size() < N - 1 - size ? s.size() : N - 1 - size;
        std::memcpy(text + size, s.data(), n);
        size += n;
        text[size] = '\0';
        return *this;
    }
    FixedText& add(std::int64_t v, int width = 1) {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0 || n < width);
        if (negative) add("-");
        while (n > 0)
            add(std::string_view(&digits[--n], 1));
        return *this;
    }
    std::string_view view() const { return {text, size}; }
};

// "YYYYMMDD-HHMMSS" in UTC from the clock alone: gmtime may lock or allocate.
void addTimestamp(FixedText<kPathRoom>& out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t secs = now.tv_sec, days = secs / 86400, daySecs = secs % 86400;
    // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar).
    const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2);
    out.add(year, 4).add(month, 2).add(day, 2).add("-");
    out.add(daySecs / 3600, 2).add(daySecs / 60 % 60, 2).add(daySecs % 60, 2);
}

bool writeAll(int fd, std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// One file of the report from up to three pieces; false when it cannot be written.
bool writeFile(const FixedText<kPathRoom>& dir, const char* name, std::string_view a, std::string_view b = {},
               std::string_view c = {}) {
    FixedText<kPathRoom> path = dir;
    path.add("/").add(name);
    const int fd = ::open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = writeAll(fd, a) && writeAll(fd, b) && writeAll(fd, c);
    return ::close(fd) == 0 && ok;
}

} // namespace

struct CrashReporter::State {
    CrashReportOptions options;
    SignalSafeText log;
    FixedText<kPathRoom> folder;
    struct sigaction previous[kSignalCount] = {};
    std::unique_ptr<char[]> altStack;
    stack_t previousAltStack{};
    bool installed = false;

    explicit State(std::size_t logCapacity) : log(logCapacity) {}

    // The frame the replay ends at: the frames run so far (the one under way is left out),
    // or where the kept text was cut. The handler reads the frame counter as it stands; a
    // crash on another thread may see it a frame behind the recorder, and the replay must
    // not end before its last event.
    std::int64_t endFrame() const {
        std::int64_t now = Engine::exists() ? Engine::current().frameNumber() : 0;
        if (!options.replay) return now;
        const std::int64_t cut = options.replay->memoryCutFrame();
        now = std::max(now, options.replay->memoryLastFrame());
        return cut >= 0 && cut < now ? cut : now;
    }

    // Makes a new folder for a report at this frame; false when none can be made. Only
    // async-signal-safe calls: the crash handler makes its folder here too.
    bool makeFolder(std::int64_t at, FixedText<kPathRoom>& dir) const {
        if (::mkdir(folder.text, 0755) != 0 && errno != EEXIST) return false;
        FixedText<kPathRoom> base = folder;
        base.add("/report-");
        addTimestamp(base);
        base.add("-").add(at);
        // Two reports asked for in one second and frame get a number each.
        for (int n = 1; n < 100; ++n) {
            dir = base;
            if (n > 1) dir.add("-").add(n);
            if (::mkdir(dir.text, 0755) == 0) return true;
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // The files of a report but the picture, from text made beforehand. Async-signal-safe.
    bool writeFiles(const FixedText<kPathRoom>& dir, const char* reason, std::int64_t at,
                    std::string_view lastLogLine) const {
        const SignalSafeText* kept = options.replay ? options.replay->memoryText() : nullptr;
        const std::int64_t cut = options.replay ? options.replay->memoryCutFrame() : -1;
        FixedText<512> note;
        if (cut >= 0)
            note.add("# the replay kept in memory reached its cap of ")
                .add(static_cast<std::int64_t>(kept->capacity()))
                .add(" bytes and was cut at frame ")
                .add(cut)
                .add("\n");
        FixedText<64> end;
        end.add("end ").add(at).add(" ").add(kUnknownHashWord).add("\n");
        bool ok = true;
        // Before the recorder starts there is no header, so nothing that could replay.
        if (kept && !kept->view().empty())
            ok = writeFile(dir, "run.replay", kept->view(), note.view(), end.view()) && ok;
        FixedText<1024> facts;
        facts.add("reason: ").add(reason).add("\nframe: ").add(at).add("\n");
        std::string_view cutNote = note.view();
        if (!cutNote.empty()) cutNote.remove_prefix(2); // the same sentence without "# "
        ok = writeFile(dir, "about.txt", options.about, facts.view(), cutNote) && ok;
        ok = writeFile(dir, "log.txt", log.view(), lastLogLine) && ok;
        return ok;
    }
};

namespace {

std::atomic<CrashReporter::State*> g_active{nullptr};
std::atomic<bool> g_handling{false};

extern "C" void onFatalSignal(int number) {
    const char* name = "signal";
    for (const FatalSignal& s : kFatalSignals)
        if (s.number == number) name = s.name;
    const CrashReporter::State* state = g_active.load();
    // A second fatal signal while a report is written (the handler itself failed, or another
    // thread crashed too) goes straight to the default action.
    if (state && !g_handling.exchange(true)) {
        const std::int64_t at = state->endFrame();
        FixedText<kPathRoom> dir;
        FixedText<kPathRoom + 128> line;
        line.add(state->options.program).add(": crashed (").add(name).add(") at frame ").add(at);
        if (state->makeFolder(at, dir)) {
            FixedText<kPathRoom + 128> logLine;
            logLine.add("crash: ").add(name).add(" at frame ").add(at).add("; report in ").add(dir.view());
            logLine.add("\n");
            state->writeFiles(dir, name, at, logLine.view());
            line.add("; report written to ").add(dir.view());
        } else {
            line.add("; cannot write a report in ").add(state->folder.view());
        }
        line.add("\n");
        writeAll(STDERR_FILENO, line.view());
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    // Pending until the handler returns, then fatal with the default action.
    raise(number);
}

} // namespace

CrashReporter::CrashReporter() = default;

CrashReporter::~CrashReporter() {
    if (!m_state || !m_state->installed) return;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i].number, &m_state->previous[i], nullptr);
#ifndef __EMSCRIPTEN__ // WebAssembly has no signal stacks (nor fatal signals to catch)
    // Before the stack is freed: a handler restored above may run on the one it had.
    sigaltstack(&m_state->previousAltStack, nullptr);
#endif
    g_active.store(nullptr);
    if (Engine::exists()) Engine::current().log().setMirror(nullptr);
}

bool CrashReporter::install(CrashReportOptions options) {
    CrashReporter::State* none = nullptr;
    auto state = std::make_shared<State>(options.logCapacity);
    if (m_state || !g_active.compare_exchange_strong(none, state.get())) {
        logLine("report", "a crash reporter is already installed");
        return false;
    }
    m_state = state;
    state->options = std::move(options);
    state->folder.add(state->options.folder);
    Engine& engine = Engine::current();
    engine.log().setMirror(&state->log);
    // A stack overflow leaves no stack for the handler: give it one of its own.
    constexpr std::size_t kAltStack = 64 * 1024;
    state->altStack = std::make_unique<char[]>(kAltStack);
    stack_t alt{};
    alt.ss_sp = state->altStack.get();
    alt.ss_size = kAltStack;
#ifndef __EMSCRIPTEN__
    sigaltstack(&alt, &state->previousAltStack);
#endif
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (std::size_t i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i].number, &action, &state->previous[i]);
    state->installed = true;
    return true;
}

std::string CrashReporter::writeNow() {
    if (!m_state || !m_state->installed) return {};
    State& s = *m_state;
    const std::int64_t at = s.endFrame();
    FixedText<kPathRoom> dir;
    if (!s.makeFolder(at, dir)) {
        logLine("report", "cannot make a report folder in %s: %s", s.folder.text, std::strerror(errno));
        return {};
    }
    const std::string path(dir.view());
    logLine("report", "report at frame %lld in %s", static_cast<long long>(at), path.c_str());
    bool ok = s.writeFiles(dir, "on request (F9)", at, {});
    if (s.options.screenshot && !s.options.screenshot(path + "/screenshot.png")) ok = false;
    if (!ok) logLine("report", "some files of the report in %s could not be written", path.c_str());
    std::fprintf(stderr, "%s: report written to %s\n", s.options.program.c_str(), path.c_str());
    return path;
}

} // namespace eng
