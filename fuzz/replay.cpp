// Replay files: any text reads or fails with "line N: reason", and a replay that reads writes
// a file that reads back and writes the same text again.
#include <sstream>

#include <engine/replay.h>

#include "fuzz_support.h"

namespace {

std::string written(const eng::Replay& replay) {
    std::ostringstream out;
    eng::writeReplay(out, replay);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(fuzz::text(data, size))};
    eng::Replay replay;
    std::string error;
    if (!eng::readReplay(in, replay, error)) {
        if (error.rfind("line ", 0) != 0) fuzz::broken("a replay failed without its line: " + error);
        return 0;
    }
    const std::string first = written(replay);
    std::istringstream again(first);
    eng::Replay reread;
    if (!eng::readReplay(again, reread, error)) fuzz::broken("a written replay does not read back: " + error);
    if (written(reread) != first) fuzz::broken("a written replay reads back changed");
    return 0;
}
