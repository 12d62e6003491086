#include "engine/image_info.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include <png.h>

namespace eng {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

unsigned bigEndian16(const unsigned char* p) {
    return (unsigned(p[0]) << 8) | p[1];
}

bool readExactly(std::FILE* f, unsigned char* buf, std::size_t n) {
    return std::fread(buf, 1, n, f) == n;
}

bool pngSize(std::FILE* f, int& width, int& height) {
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char h[24];
    if (!readExactly(f, h, sizeof h) || std::memcmp(h, signature, 8) != 0) return false;
    if (bigEndian32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
    std::uint32_t w = bigEndian32(h + 16);
    std::uint32_t hh = bigEndian32(h + 20);
    constexpr std::uint32_t limit = std::numeric_limits<std::int32_t>::max(); // the format's own limit
    if (w == 0 || hh == 0 || w > limit || hh > limit) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
    return true;
}

// C4 (DHT), C8 (JPG) and CC (DAC) share the SOFn range without being frame headers.
bool isFrameHeader(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool jpegSize(std::FILE* f, int& width, int& height) {
    unsigned char b[2];
    if (!readExactly(f, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return false;
    for (;;) {
        int c = std::fgetc(f);
        if (c != 0xFF) return false;
        while (c == 0xFF)
            c = std::fgetc(f); // fill bytes may pad before a marker
        if (c == EOF) return false;
        unsigned marker = static_cast<unsigned>(c);
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue; // carry no length
        // Data before any frame header, a second start or an end: no size to find.
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false;
        if (!readExactly(f, b, 2)) return false;
        unsigned length = bigEndian16(b);
        if (length < 2) return false;
        if (isFrameHeader(marker)) {
            unsigned char sof[5]; // precision, height, width
            if (length < 2 + sizeof sof || !readExactly(f, sof, sizeof sof)) return false;
            unsigned h = bigEndian16(sof + 1);
            unsigned w = bigEndian16(sof + 3);
            if (w == 0 || h == 0) return false; // a zero height waits for a DNL marker we do not read
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            return true;
        }
        if (std::fseek(f, static_cast<long>(length - 2), SEEK_CUR) != 0) return false;
    }
}

} // namespace

bool readImageSize(const std::string& path, int& width, int& height) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    int first = std::fgetc(f.get());
    if (first == EOF || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    if (first == 0x89) return pngSize(f.get(), width, height);
    if (first == 0xFF) return jpegSize(f.get(), width, height);
    return false;
}

bool writePng(const std::string& path, int width, int height, const std::uint8_t* rgba) {
    if (path.empty() || !rgba || width <= 0 || height <= 0 ||
        width > std::numeric_limits<png_int_32>::max() / 4)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;

    const std::string tmp = path + ".tmp";
    // The simplified API reports errors by return value, so no longjmp crosses our frames.
    bool ok = png_image_write_to_file(&image, tmp.c_str(), 0, rgba, width * 4, nullptr) != 0;
    png_image_free(&image);
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

} // namespace eng
