/*
 * Formats log lines and sends each to stderr, a file and a mirror, as far as these are set, and to
 * a bounded list in memory that can be searched. One mutex covers the outputs, the list and the
 * set of reported sites. logLine is the general entry point and falls back to plain stderr while
 * no engine exists.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/engine.h"
#include "engine/signal_safe_text.h"

namespace eng {

void Log::writev(const char* tag, const char* fmt, va_list args) {
    char buf[1024];
    // Longer messages are cut to 1023 characters; the tag is added afterwards and does not count.
    std::vsnprintf(buf, sizeof buf, fmt, args);
    std::string line = std::string(tag ? tag : "") + ": " + buf;
    std::lock_guard lock(m_mutex);
    if (m_echo) std::fprintf(stderr, "%s\n", line.c_str());
    if (m_file) {
        std::fprintf(m_file, "%s\n", line.c_str());
        // Flushed per line so that the last lines are not lost in the buffer if the process dies.
        std::fflush(m_file);
    }
    if (m_mirror) m_mirror->append(line + "\n");
    // The move empties line, so this has to follow the outputs above.
    m_lines.push_back(std::move(line));
    if (m_lines.size() > kKeptLines) m_lines.pop_front();
}

void Log::write(const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    writev(tag, fmt, args);
    va_end(args);
}

bool Log::setFile(const std::string& path) {
    std::lock_guard lock(m_mutex);
    if (m_file) std::fclose(m_file);
    // Mode "w" empties an existing file. If opening fails, m_file is null and file output stops,
    // since the old file is already closed.
    m_file = std::fopen(path.c_str(), "w");
    return m_file != nullptr;
}

void Log::setMirror(SignalSafeText* text) {
    std::lock_guard lock(m_mutex);
    m_mirror = text;
    // A new mirror first gets the kept lines. Holding the lock throughout keeps a concurrent line
    // from being lost or doubled. The mirror is not owned, so it must outlive its use here or be
    // replaced with null.
    if (m_mirror)
        for (const std::string& line : m_lines)
            m_mirror->append(line + "\n");
}

Log::~Log() {
    if (m_file) std::fclose(m_file);
}

std::vector<std::string> Log::lines() const {
    std::lock_guard lock(m_mutex);
    return {m_lines.begin(), m_lines.end()};
}

bool Log::contains(std::string_view needle) const {
    std::lock_guard lock(m_mutex);
    for (const auto& l : m_lines)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

std::size_t Log::count(std::string_view needle) const {
    std::lock_guard lock(m_mutex);
    // Counts matching lines, not occurrences, and only among those still kept.
    return static_cast<std::size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string& l) {
        return l.find(needle) != std::string::npos;
    }));
}

void Log::clear() {
    std::lock_guard lock(m_mutex);
    // The reported sites stay, so firstReport does not become true again for them.
    m_lines.clear();
}

bool Log::firstReport(const void* site) {
    std::lock_guard lock(m_mutex);
    return m_reportedSites.insert(site).second;
}

void logLine(const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    if (Engine::exists()) {
        Engine::current().log().writev(tag, fmt, args);
    } else {
        std::fprintf(stderr, "%s: ", tag);
        std::vfprintf(stderr, fmt, args);
        std::fputc('\n', stderr);
    }
    va_end(args);
}

} // namespace eng
