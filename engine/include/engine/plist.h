// Reader and writer of the XML property-list frame files that sprite-sheet packers write
// beside a texture atlas (metadata formats 0 to 3). Pure: text in, values out, no files.
//
// Values are kept as the file states them: rect is in texture pixels with a top-left origin
// (y down), and its size is the sprite's upright size, so a rotated frame covers
// (height × width) of the texture. offset is the sprite's centre shift within sourceSize,
// y up, as packers write it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"

namespace eng {

struct PlistFrame {
    std::string name;
    Rect rect;
    Vec2 offset;
    bool rotated = false;
    Size sourceSize; // the untrimmed sprite size
};

struct PlistSheet {
    std::string textureFile;
    Size textureSize;
    int format = 0;
    std::vector<PlistFrame> frames; // in file order
};

// Fills out from a frame plist, or returns false with a one-line reason naming the frame at
// fault. Only the frame rectangle is required; a missing offset is zero, a missing sourceSize
// is the rect size, a missing rotated flag is false. Present but malformed values fail.
// Unknown keys are ignored. textureFileName wins over realTextureFileName. A file without
// metadata is taken as format 0. out is left as it was on failure.
bool parseFramePlist(std::string_view xml, PlistSheet& out, std::string& error);

// Format 2 text of sheet, which parseFramePlist reads back to the same values.
std::string writeFramePlist(const PlistSheet& sheet);

// Parse "{x,y}" and "{{x,y},{w,h}}"; spaces between tokens are allowed. false when malformed
// or a number is not finite.
bool parsePlistVec2(std::string_view text, Vec2& out);
bool parsePlistRect(std::string_view text, Rect& out);

} // namespace eng
