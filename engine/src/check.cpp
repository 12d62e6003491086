#include "engine/check.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

namespace {
// Build folders differ between machines; the file name is what a reader looks for.
const char* fileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
} // namespace

void reportMisuse(const void* site, const char* file, int line, const char* message) {
    if (Engine::exists()) {
        Log& log = Engine::current().log();
        if (log.firstReport(site)) log.write("misuse", "%s (%s:%d)", message, fileName(file), line);
        return;
    }
    static std::mutex mutex;
    static std::unordered_set<const void*> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(site).second)
        std::fprintf(stderr, "misuse: %s (%s:%d)\n", message, fileName(file), line);
}

} // namespace eng
