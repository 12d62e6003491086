#include "engine/image_info.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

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

std::uint32_t littleEndian24(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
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

// RIFF container; the first chunk says which of the three bitstreams follows, and each keeps
// the size at a fixed place near the start.
bool webpSize(std::FILE* f, int& width, int& height) {
    unsigned char h[30] = {};
    const std::size_t got = std::fread(h, 1, sizeof h, f);
    if (got < 25 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WEBP", 4) != 0) return false;
    const unsigned char* data = h + 20; // after the first chunk's name and length
    std::uint32_t w = 0, hh = 0;
    if (std::memcmp(h + 12, "VP8 ", 4) == 0) {
        if (got < 30) return false;
        // Lossy: a 3-byte frame tag whose lowest bit is 0 on a key frame, then a start code.
        if ((data[0] & 1) != 0 || data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A) return false;
        w = (data[6] | (unsigned(data[7]) << 8)) & 0x3FFF; // the top two bits are the upscaling
        hh = (data[8] | (unsigned(data[9]) << 8)) & 0x3FFF;
    } else if (std::memcmp(h + 12, "VP8L", 4) == 0) {
        // Lossless: a signature byte, then 14 bits of width - 1 and 14 of height - 1.
        if (data[0] != 0x2F) return false;
        const std::uint32_t bits = data[1] | (std::uint32_t(data[2]) << 8) | (std::uint32_t(data[3]) << 16) |
                                   (std::uint32_t(data[4]) << 24);
        w = (bits & 0x3FFF) + 1;
        hh = ((bits >> 14) & 0x3FFF) + 1;
    } else if (std::memcmp(h + 12, "VP8X", 4) == 0) {
        if (got < 30) return false;
        // Extended: flags, three reserved bytes, then 24 bits each of canvas width - 1 and height - 1.
        w = littleEndian24(data + 4) + 1;
        hh = littleEndian24(data + 7) + 1;
    } else {
        return false;
    }
    if (w == 0 || hh == 0) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(hh);
    return true;
}

struct Signature {
    std::size_t at = 0;
    std::string_view bytes;
    const char* format = "";
};

using namespace std::string_view_literals;

// Published magic numbers of picture and texture files; the first match names the file.
constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1A\n"sv, "PNG"},
    {0, "\xFF\xD8\xFF"sv, "JPEG"},
    {8, "WEBP"sv, "WebP"},
    {0, "CCZ!"sv, "zlib-packed PVR texture (.pvr.ccz)"},
    {0, "CCZp"sv, "encrypted PVR texture (.pvr.ccz)"},
    {0, "PVR\x03"sv, "PVR texture (version 3)"},
    {44, "PVR!"sv, "PVR texture (version 2)"},
    {0, "\xABKTX 11\xBB\r\n\x1A\n"sv, "KTX texture"},
    {0, "\xABKTX 20\xBB\r\n\x1A\n"sv, "KTX2 texture"},
    {0, "DDS "sv, "DDS texture"},
    {0, "\x13\xAB\xA1\x5C"sv, "ASTC texture"},
    {0, "PKM "sv, "PKM (ETC) texture"},
    {0, "GIF8"sv, "GIF"},
    {0, "BM"sv, "BMP"},
    {0, "II*\0"sv, "TIFF"},
    {0, "MM\0*"sv, "TIFF"},
    {0, "qoif"sv, "QOI"},
    {0, "8BPS"sv, "Photoshop document"},
    {4, "ftypavif"sv, "AVIF"},
    {4, "ftypheic"sv, "HEIF"},
    {4, "ftypmif1"sv, "HEIF"},
    {0, "\xFF\x0A"sv, "JPEG XL"},
    {4, "JXL \r\n\x87\n"sv, "JPEG XL"},
    {0, "\x1F\x8B"sv, "gzip-packed file"},
};

struct Extension {
    std::string_view suffix;
    const char* format = "";
};

// Formats without a signature of their own (or wrapped in one that says nothing), by name.
constexpr Extension kExtensions[] = {
    {".pvr.ccz", "PVR texture (.pvr.ccz)"},
    {".pvr.gz", "PVR texture (.pvr.gz)"},
    {".pvr", "PVR texture"},
    {".tga", "TGA"},
    {".svg", "SVG"},
    {".ktx", "KTX texture"},
    {".dds", "DDS texture"},
    {".astc", "ASTC texture"},
    {".pkm", "PKM (ETC) texture"},
};

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

} // namespace

std::string imageFormatName(const std::string& path) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return "a file that cannot be opened";
    unsigned char head[64] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, f.get());
    if (got == 0) return "an empty file";
    for (const Signature& s : kSignatures)
        if (s.at + s.bytes.size() <= got && std::memcmp(head + s.at, s.bytes.data(), s.bytes.size()) == 0)
            return s.format;
    for (const Extension& e : kExtensions)
        if (endsWithNoCase(path, e.suffix)) return e.format;
    return "an unknown format";
}

bool readImageSize(const std::string& path, int& width, int& height) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    int first = std::fgetc(f.get());
    if (first == EOF || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    if (first == 0x89) return pngSize(f.get(), width, height);
    if (first == 0xFF) return jpegSize(f.get(), width, height);
    if (first == 'R') return webpSize(f.get(), width, height);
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
