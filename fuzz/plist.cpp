// Frame sheets (.plist beside a packed texture): any text parses or fails with a reason, and
// a sheet that parses writes a file that reads back to the same frames.
#include <engine/plist.h>

#include "fuzz_support.h"

namespace {

std::string describe(const eng::PlistFrame& f) {
    // to_string prints six decimals, so values closer than that look alike in the report.
    auto n = [](float v) { return std::to_string(v); };
    return "'" + fuzz::shown(f.name) + "' rect " + n(f.rect.origin.x) + "," + n(f.rect.origin.y) + " " +
           n(f.rect.size.width) + "x" + n(f.rect.size.height) + " offset " + n(f.offset.x) + "," +
           n(f.offset.y) + (f.rotated ? " rotated" : "") + " source " + n(f.sourceSize.width) + "x" +
           n(f.sourceSize.height);
}

// Covers the same fields that describe prints; a field added to the frame belongs in both, or its
// loss in writing would pass unnoticed.
bool sameFrame(const eng::PlistFrame& a, const eng::PlistFrame& b) {
    return a.name == b.name && a.rect == b.rect && a.offset == b.offset && a.rotated == b.rotated &&
           a.sourceSize == b.sourceSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::PlistSheet sheet;
    std::string error;
    if (!eng::parseFramePlist(fuzz::text(data, size), sheet, error)) {
        // Refusing the input is a fair outcome; only a refusal without a reason counts as a fault.
        if (error.empty()) fuzz::broken("a sheet failed without a reason");
        return 0;
    }
    // The written text is not compared with the input, which may be laid out differently: only the
    // parsed values have to survive.
    const std::string written = eng::writeFramePlist(sheet);
    eng::PlistSheet again;
    if (!eng::parseFramePlist(written, again, error))
        fuzz::broken("a written sheet does not read back: " + error);
    if (again.textureFile != sheet.textureFile || again.textureSize != sheet.textureSize)
        fuzz::broken("a written sheet reads back another texture");
    // Must come before the loop, which indexes both lists by the first one's count. Frames are
    // matched by position, so their order has to survive too.
    if (again.frames.size() != sheet.frames.size()) fuzz::broken("a written sheet reads back other frames");
    for (std::size_t i = 0; i < sheet.frames.size(); ++i)
        if (!sameFrame(sheet.frames[i], again.frames[i]))
            fuzz::broken("frame " + describe(sheet.frames[i]) + " reads back as " +
                         describe(again.frames[i]));
    return 0;
}
