// Image file helpers that need no decoder: the pixel size of a PNG, JPEG or WebP from its
// header, what format a file the engine cannot read holds, and writing RGBA pixels as a PNG
// (asset generation, screenshots). Pixels are decoded by the drawing backend.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

// Width and height of a PNG, JPEG or WebP (lossy, lossless or extended) file, told apart by
// content, not by extension. Reads only up to the header that holds the size. false (and
// width, height untouched) for a missing, truncated or other file, or one that states a zero
// size.
bool readImageSize(const std::string& path, int& width, int& height);

// The format a file holds, for a person reading the log: "PNG", "WebP", "KTX texture",
// "PVR texture (.pvr.ccz)", ... told by its first bytes, else by its name for the formats that
// carry no signature, else "an unknown format" ("an empty file", "a file that cannot be
// opened").
std::string imageFormatName(const std::string& path);

// Writes width × height straight-alpha RGBA pixels, rows top first, as an 8-bit RGBA PNG. The
// file is written beside path as path + ".tmp" and renamed over path, so a reader never sees
// half a file. false, with path untouched, on bad arguments or any write failure.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba);

} // namespace eng
