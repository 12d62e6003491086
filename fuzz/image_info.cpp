// Picture headers: the size of any file is read from its header alone, a size once read is
// never zero or negative, and every file gets a format name for the log.
#include <engine/image_info.h>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch& scratch = fuzz::Scratch::get();
    const std::string path = scratch.write("picture", fuzz::text(data, size));
    int width = -1, height = -1;
    if (eng::readImageSize(path, width, height)) {
        if (width <= 0 || height <= 0) fuzz::broken("a picture read with an empty size");
    } else if (width != -1 || height != -1) {
        fuzz::broken("a failed read changed the size");
    }
    if (eng::imageFormatName(path).empty()) fuzz::broken("a file without a format name");
    return 0;
}
