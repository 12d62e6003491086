// The debug log: printf-style lines kept in memory (tests and the driver read them)
// and echoed to stderr when echo is on. Owned by the engine context. Memory keeps the newest
// kKeptLines, so hours of play do not grow it without end; the file and the mirror get all.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace eng {

class SignalSafeText;

class Log {
public:
    static constexpr std::size_t kKeptLines = 20000;

    void write(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void writev(const char* tag, const char* fmt, va_list args);

    std::vector<std::string> lines() const;
    bool contains(std::string_view needle) const;
    // How many lines contain needle.
    std::size_t count(std::string_view needle) const;
    void clear();
    // True the first time it is asked about a site, false ever after (clear() keeps the
    // sites): a problem that repeats every frame is logged once.
    bool firstReport(const void* site);
    void setEcho(bool echo) { m_echo = echo; }
    // Also appends every line to this file (flushed per line); false if it cannot open.
    bool setFile(const std::string& path);
    // Also copies every line, those already written first, into text (not owned; null
    // stops), so a crash handler has the log without taking the lock or allocating.
    void setMirror(SignalSafeText* text);
    ~Log();

private:
    mutable std::mutex m_mutex; // host callbacks may log from their own thread
    std::deque<std::string> m_lines;
    std::unordered_set<const void*> m_reportedSites;
    bool m_echo = false;
    std::FILE* m_file = nullptr;
    SignalSafeText* m_mirror = nullptr;
};

// Writes to the current engine's log, or to stderr when no engine exists.
void logLine(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

} // namespace eng
