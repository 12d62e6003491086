// Image file helpers that need no decoder: the pixel size of a PNG or JPEG from its header,
// and writing RGBA pixels as a PNG (asset generation, screenshots).
#pragma once

#include <cstdint>
#include <string>

namespace eng {

// Width and height of a PNG or JPEG file, told apart by content, not by extension. Reads only
// up to the header that holds the size. false (and width, height untouched) for a missing,
// truncated or other file, or one that states a zero size.
bool readImageSize(const std::string& path, int& width, int& height);

// Writes width × height straight-alpha RGBA pixels, rows top first, as an 8-bit RGBA PNG. The
// file is written beside path as path + ".tmp" and renamed over path, so a reader never sees
// half a file. false, with path untouched, on bad arguments or any write failure.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba);

} // namespace eng
