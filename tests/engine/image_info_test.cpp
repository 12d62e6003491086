/*
 * Checks reading an image's size from its header, naming its format and writing PNG files. Small
 * builders assemble JPEG and WebP files byte by byte, so each test can place sizes, markers or
 * damage exactly where it wants them, while PNG input comes from writePng itself. The fixture
 * writes these bytes to a scratch directory, as the functions under test take paths. Refused files
 * must leave the caller's width and height untouched.
 */
#include "engine/image_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>
#include <unistd.h>

namespace eng {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;

class ImageInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::temp_directory_path() /
                ("image_info_test_" + std::to_string(::getpid()) + "_" + info->name());
        // A directory left by an earlier process with the same id is cleared first, since one test
        // expects the directory to be empty.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Returns the full path so that a call can stand directly as an argument. The stream closes
    // when the function returns, so the bytes are on file before the caller reads them.
    std::string writeBytes(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    // Refused, with the size left as it was.
    void expectRefused(const std::string& name, const Bytes& bytes) const {
        // No image has a size of -1, so any write to the outputs shows.
        int w = -1, h = -1;
        EXPECT_FALSE(readImageSize(writeBytes(name, bytes), w, h));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }

    // A file that cannot be opened gives an empty vector.
    static Bytes readBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path m_dir;
};

// A distinct value in every channel of every pixel, so swapped rows or channels show.
Bytes pattern(int width, int height) {
    // The cast comes first so that the whole product is computed as size_t rather than int.
    Bytes px(static_cast<std::size_t>(width) * height * 4);
    // The first pixel is 0, 37, 74, 111 and the second starts at 4 * 37 + 1 = 149. The i / 4 term
    // shifts every pixel by one more than the last.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>((i * 37 + i / 4) & 0xFF);
    return px;
}

// Decodes with libpng's simplified API, so the pixels are checked by code other than the reader
// under test. The struct has to be zeroed and given its version before the first call.
bool decodePng(const std::string& file, int& width, int& height, Bytes& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    // The output format must be set before PNG_IMAGE_SIZE, which works out the buffer size from
    // it.
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means tightly packed rows, which matches the layout pattern() produces.
    // RGBA output needs neither a background colour nor a colour map, hence the null pointers.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

TEST_F(ImageInfoTest, WrittenPngReadsBackSizeAndPixels) {
    struct Case {
        int width;
        int height;
    };
    // The sizes cover a single pixel, a wide and a tall image, and one with 240000 bytes of
    // pixels. All use the same file name, so each round after the first also overwrites the
    // previous image.
    for (const Case& c : std::vector<Case>{{1, 1}, {37, 5}, {3, 64}, {300, 200}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes px = pattern(c.width, c.height);
        const std::string file = path("out.png");
        ASSERT_TRUE(writePng(file, c.width, c.height, px.data()));
        // The image is written under this temporary name and then renamed, so the name must be
        // gone after success.
        EXPECT_FALSE(fs::exists(file + ".tmp"));

        int w = 0, h = 0;
        ASSERT_TRUE(readImageSize(file, w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);

        Bytes back;
        ASSERT_TRUE(decodePng(file, w, h, back));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_TRUE(back == px);
    }
}

TEST_F(ImageInfoTest, WritePngReplacesAnExistingFile) {
    // The old content is not an image, so a readable size afterwards proves it was replaced; it is
    // also longer than a tiny PNG, so leftovers would be possible if it were overwritten in place.
    const std::string file = writeBytes("shot.png", Bytes(1000, 0xAB));
    const Bytes px = pattern(4, 2);
    ASSERT_TRUE(writePng(file, 4, 2, px.data()));
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(file, w, h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST_F(ImageInfoTest, WritePngRefusesBadArgumentsAndLeavesNoFile) {
    const Bytes px = pattern(2, 2);
    EXPECT_FALSE(writePng(path("a.png"), 0, 2, px.data()));
    EXPECT_FALSE(writePng(path("a.png"), 2, -1, px.data()));
    EXPECT_FALSE(writePng(path("a.png"), 2, 2, nullptr));
    // 2^30 pixels of four bytes are 2^32 bytes, one more than 32 bits can hold. The buffer has
    // only 16 bytes, so the refusal must come before any pixel is read.
    EXPECT_FALSE(writePng(path("a.png"), 1 << 30, 1, px.data()));
    EXPECT_FALSE(writePng("", 2, 2, px.data()));
    EXPECT_FALSE(writePng(path("no/such/dir/a.png"), 2, 2, px.data()));
    // An empty directory rules out a partial output as well as a leftover temporary file.
    EXPECT_TRUE(fs::is_empty(m_dir));
}

TEST_F(ImageInfoTest, FailedRenameLeavesNoTemporaryFile) {
    // A non-empty directory where the file should go: writing works, the rename cannot.
    fs::create_directories(path("taken.png/inside"));
    const Bytes px = pattern(2, 2);
    EXPECT_FALSE(writePng(path("taken.png"), 2, 2, px.data()));
    // The directory that blocked the rename must survive with its content; only the temporary file
    // is cleaned up.
    EXPECT_TRUE(fs::is_directory(path("taken.png/inside")));
    EXPECT_FALSE(fs::exists(path("taken.png.tmp")));
}

TEST_F(ImageInfoTest, PngHeaderIsEnoughAndDamageIsRefused) {
    const Bytes px = pattern(123, 45);
    ASSERT_TRUE(writePng(path("full.png"), 123, 45, px.data()));
    const Bytes full = readBytes(path("full.png"));
    // 24 bytes are the 8-byte signature, the first chunk's 4-byte length and 4-byte type, then
    // width and height in 4 bytes each. The check also keeps the iterator arithmetic below within
    // the vector.
    ASSERT_GT(full.size(), 24u);

    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(writeBytes("head.png", Bytes(full.begin(), full.begin() + 24)), w, h));
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);

    // The cuts fall inside the signature, right after it, inside and right after the chunk's
    // length and type, after the width, and one byte short of the full height.
    for (std::size_t cut : {0u, 1u, 7u, 8u, 15u, 16u, 20u, 23u}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        w = h = -1;
        EXPECT_FALSE(readImageSize(writeBytes("cut.png", Bytes(full.begin(), full.begin() + cut)), w, h));
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }

    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Numbers are big-endian. Byte 11 is the low byte of the chunk length, which must be 13, and
    // byte 15 the last letter of IHDR. The width 123 lies wholly in byte 19, so clearing that byte
    // makes it zero, while 0x80 in byte 16 sets the top bit.
    for (const Damage& d : std::vector<Damage>{{"signature", 3, 'X'},
                                               {"chunk length", 11, 14},
                                               {"chunk type", 15, 'X'},
                                               {"zero width", 19, 0},
                                               {"width over 2^31", 16, 0x80}}) {
        SCOPED_TRACE(d.what);
        Bytes bad = full;
        bad[d.at] = d.value;
        EXPECT_FALSE(readImageSize(writeBytes("bad.png", bad), w, h));
    }
}

// Builds one JPEG segment: 0xFF, the marker, a big-endian length and the payload. The length
// counts its own two bytes but not the marker, so a payload of 3 gives length 5 and 7 bytes in
// all.
Bytes segment(std::uint8_t marker, const Bytes& payload) {
    const std::size_t length = payload.size() + 2;
    // Sized once and filled in place: GCC 12 at -O2 reports a false -Warray-bounds when a
    // four-byte vector grows by insert.
    Bytes s(payload.size() + 4);
    s[0] = 0xFF;
    s[1] = marker;
    s[2] = static_cast<std::uint8_t>(length >> 8);
    s[3] = static_cast<std::uint8_t>(length);
    std::copy(payload.begin(), payload.end(), s.begin() + 4);
    return s;
}

// The payload is the sample precision, then height before width, then three components of three
// bytes each. 640 by 480 is stored as 01 E0 02 80. With 15 bytes of payload the segment is 19
// bytes long, which the truncation cases rely on.
Bytes frameHeader(std::uint8_t marker, int width, int height) {
    return segment(marker, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                            static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 3, 1,
                            0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// RIFF container around a first chunk, as the WebP container layout has it.
Bytes webp(const char* chunk, const Bytes& payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    // The RIFF size leaves out the first eight bytes, its own tag and length. The builders below
    // pass payloads of 12, 8 and 10 bytes, all even, so the pad byte that RIFF requires after an
    // odd chunk is never needed.
    const auto riff = n + 12; // "WEBP", the chunk's name and length, its payload
    auto le32 = [](std::uint32_t v) {
        return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    };
    return concat(
        {{'R', 'I', 'F', 'F'}, le32(riff), {'W', 'E', 'B', 'P'}, Bytes(chunk, chunk + 4), le32(n), payload});
}

// Lossy key frame: tag, start code 9D 01 2A, 14-bit sizes with two scaling bits on top.
Bytes vp8(int width, int height, int scaleBits = 0) {
    // The scaling bits share the 16-bit field with the size: 64 with scaling 3 is stored as
    // 0xC040, and a reader has to mask off the top two bits to get 64 back.
    const int w = width | (scaleBits << 14), h = height | (scaleBits << 14);
    return webp("VP8 ", {0x50, 0x01, 0x00, 0x9D, 0x01, 0x2A, static_cast<std::uint8_t>(w),
                         static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h),
                         static_cast<std::uint8_t>(h >> 8), 0, 0});
}

// Lossless: 0x2F, then width - 1 and height - 1 in 14 bits each, low bits first.
Bytes vp8l(int width, int height) {
    // The width takes bits 0 to 13 and the height bits 14 to 27. Bit 28 is set on purpose just
    // above the height, so a reader that does not mask the height to 14 bits gets it 16384 too
    // large.
    const std::uint32_t bits = std::uint32_t(width - 1) | (std::uint32_t(height - 1) << 14) | (1u << 28);
    return webp("VP8L",
                {0x2F, static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                 static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24), 0, 0, 0});
}

// Extended: flags, three reserved bytes, canvas width - 1 and height - 1 in 24 bits each.
Bytes vp8x(int width, int height) {
    // 70000 is stored as 69999, or 0x1116F, in the bytes 6F 11 01; the third byte matters only for
    // sizes above 65536.
    const int w = width - 1, h = height - 1;
    return webp("VP8X", {0x10, 0, 0, 0, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8),
                         static_cast<std::uint8_t>(w >> 16), static_cast<std::uint8_t>(h),
                         static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16)});
}

// The start marker stands alone, with no length or payload, so it is not built with segment().
const Bytes kSoi = {0xFF, 0xD8};
const Bytes kApp0 = segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes kDqt = segment(0xDB, {0x00, 0x10, 0x0B});
// Read as a frame header these would say 42 × 99, so mistaking them for one shows.
const Bytes kDht = segment(0xC4, {8, 0, 99, 0, 42, 1, 0, 0});
// C4, C8 and CC lie among the frame header markers C0 to CF but are not frame headers. A reader
// that accepts the whole range would take its size from one of these three.
const Bytes kJpg = segment(0xC8, {8, 0, 99, 0, 42});
const Bytes kDac = segment(0xCC, {8, 0, 99, 0, 42});
const Bytes kSos = segment(0xDA, {1, 1, 0, 0, 63, 0});

TEST_F(ImageInfoTest, JpegSizeComesFromTheFrameHeader) {
    struct Case {
        const char* what;
        Bytes bytes;
        int width;
        int height;
    };
    // The size comes from the first frame header, whatever tables precede it, and nothing after
    // that header is needed: some cases end right there. 1 by 65535 covers both ends of the 16-bit
    // fields. Extra 0xFF bytes before a marker are legal filler and must be skipped.
    const std::vector<Case> cases = {
        {"baseline after tables", concat({kSoi, kApp0, kDqt, kDht, frameHeader(0xC0, 640, 480), kDht, kSos}),
         640, 480},
        {"progressive", concat({kSoi, kApp0, frameHeader(0xC2, 1, 65535), kSos}), 1, 65535},
        {"arithmetic after DAC and JPG", concat({kSoi, kDac, kJpg, frameHeader(0xC9, 300, 20)}), 300, 20},
        {"lossless hierarchical", concat({kSoi, frameHeader(0xCF, 17, 23)}), 17, 23},
        {"fill bytes before markers", concat({kSoi, {0xFF, 0xFF}, kApp0, {0xFF}, frameHeader(0xC1, 8, 9)}), 8,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = 0, h = 0;
        ASSERT_TRUE(readImageSize(writeBytes("photo.jpg", c.bytes), w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST_F(ImageInfoTest, JpegWithoutAUsableFrameHeaderIsRefused) {
    // The frame header is the last 19 bytes. Dropping 19 removes it whole, dropping 15 leaves its
    // marker and length, and dropping 12 leaves it up to the height, with the width missing.
    const Bytes good = concat({kSoi, kApp0, kDqt, frameHeader(0xC0, 640, 480)});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Several cases put a valid frame header after the fault, so a reader that searched ahead for
    // one would wrongly succeed. A segment length below 2 does not even cover the length field.
    // The short frame header ends after its height, and a reader ignoring its length would take
    // the width from the segment that follows.
    const std::vector<Case> cases = {
        {"only the start marker", kSoi},
        {"tables only", concat({kSoi, kApp0, kDqt, kDht})},
        {"scan before frame header", concat({kSoi, kApp0, kSos, frameHeader(0xC0, 640, 480)})},
        {"end before frame header", concat({kSoi, {0xFF, 0xD9}, frameHeader(0xC0, 640, 480)})},
        {"zero height (DNL)", concat({kSoi, frameHeader(0xC0, 640, 0)})},
        {"zero width", concat({kSoi, frameHeader(0xC0, 0, 480)})},
        {"junk between segments", concat({kSoi, kApp0, {0x12, 0x34}, frameHeader(0xC0, 640, 480)})},
        {"segment length below 2", concat({kSoi, {0xFF, 0xE1, 0x00, 0x01}, frameHeader(0xC0, 640, 480)})},
        {"segment longer than the file", concat({kSoi, {0xFF, 0xE1, 0xFF, 0xF0, 1, 2, 3}})},
        {"frame header too short", concat({kSoi, segment(0xC0, {8, 1, 0xE0}), kApp0})},
        {"truncated inside frame header", Bytes(good.begin(), good.end() - 12)},
        {"truncated after frame marker", Bytes(good.begin(), good.end() - 15)},
        {"truncated at frame header", Bytes(good.begin(), good.end() - 19)},
        {"no start marker", concat({kApp0, frameHeader(0xC0, 640, 480)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRefused("bad.jpg", c.bytes);
    }
}

TEST_F(ImageInfoTest, WebpSizeComesFromEachBitstreamHeader) {
    struct Case {
        const char* what;
        Bytes bytes;
        int width;
        int height;
    };
    // The limits differ by bitstream: lossy stores the size itself in 14 bits, up to 16383, while
    // lossless stores the size minus one and so reaches 16384. The odd lossless size puts bits on
    // both sides of the byte boundaries.
    const std::vector<Case> cases = {
        {"lossy", vp8(300, 17), 300, 17},
        {"lossy with upscaling bits", vp8(64, 48, 3), 64, 48},
        {"lossy largest", vp8(16383, 1), 16383, 1},
        {"lossless", vp8l(1, 1), 1, 1},
        {"lossless wide", vp8l(16384, 2), 16384, 2},
        {"lossless odd", vp8l(513, 1023), 513, 1023},
        {"extended", vp8x(2048, 1024), 2048, 1024},
        {"extended past 16 bits", vp8x(70000, 3), 70000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = -1, h = -1;
        // The file is named .png throughout, so both the size and the format name must come from
        // the content.
        ASSERT_TRUE(readImageSize(writeBytes("page.png", c.bytes), w, h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(imageFormatName(path("page.png")), "WebP");
    }

    struct Damage {
        const char* what;
        Bytes bytes;
    };
    Bytes interFrame = vp8(10, 10);
    // The payload starts at byte 20, after 12 bytes of RIFF header and 8 of chunk name and length.
    // The lowest bit of its first byte is 0 for a key frame, and only key frames carry the size.
    interFrame[20] |= 1;
    Bytes badStart = vp8(10, 10);
    // Byte 24 is the middle byte of the start code 9D 01 2A, which follows the three-byte frame
    // tag.
    badStart[24] = 0;
    Bytes badSignature = vp8l(10, 10);
    badSignature[20] = 0x2E;
    Bytes otherChunk = vp8l(10, 10);
    // Byte 15 is the last letter of the chunk's name, so VP8L becomes VP8Q.
    otherChunk[15] = 'Q';
    Bytes notWebp = vp8l(10, 10);
    // Byte 9 is the second letter of WEBP, so the file remains valid RIFF but of another kind.
    notWebp[9] = 'A';
    const Bytes full = vp8l(10, 10);
    // Lossy sizes are stored as they are, so zero can occur and has to be refused. The cut at 22
    // bytes keeps the lossless signature and one of the four size bytes.
    for (const Damage& d :
         std::vector<Damage>{{"zero lossy width", vp8(0, 10)},
                             {"zero lossy height", vp8(10, 0)},
                             {"not a key frame", interFrame},
                             {"no start code", badStart},
                             {"no lossless signature", badSignature},
                             {"unknown first chunk", otherChunk},
                             {"other RIFF file", notWebp},
                             {"cut in the header", Bytes(full.begin(), full.begin() + 22)}}) {
        SCOPED_TRACE(d.what);
        expectRefused("bad.webp", d.bytes);
    }
}

TEST_F(ImageInfoTest, FormatIsNamedBySignatureThenByName) {
    // The sv literals carry their length, so the zero bytes inside the signatures survive; a plain
    // C string would end at the first one.
    auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    // A version 2 PVR file has a 52-byte header with its tag at offset 44, not at the start, so
    // the reader has to look beyond the first few bytes.
    Bytes pvr2(52, 0);
    std::memcpy(pvr2.data() + 44, "PVR!", 4);
    const Bytes px = pattern(2, 2);
    ASSERT_TRUE(writePng(path("real.png"), 2, 2, px.data()));
    struct Case {
        const char* file;
        Bytes bytes;
        const char* format;
    };
    // The signature decides where there is one, so HEIF content named .png is still HEIF. The
    // third .pvr.ccz file and the TGA files have no known signature and are named by extension, in
    // either letter case. An empty file is reported as empty even though its name says PNG.
    const std::vector<Case> cases = {
        {"a.png", readBytes(path("real.png")), "PNG"},
        {"a.jpg", concat({kSoi, {0xFF}}), "JPEG"},
        {"a.webp", vp8l(4, 4), "WebP"},
        {"a.pvr.ccz", text("CCZ!\0\0\0\2\0\0\0\0\0\0\1\0x"sv), "zlib-packed PVR texture (.pvr.ccz)"},
        {"b.pvr.ccz", text("CCZp\0\0\0\2"sv), "encrypted PVR texture (.pvr.ccz)"},
        {"c.pvr.ccz", text("\0\1\2\3 garbage"sv), "PVR texture (.pvr.ccz)"},
        {"a.pvr", text("PVR\3\0\0\0\0"sv), "PVR texture (version 3)"},
        {"b.pvr", pvr2, "PVR texture (version 2)"},
        {"a.ktx", {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'}, "KTX texture"},
        {"a.ktx2", {0xAB, 'K', 'T', 'X', ' ', '2', '0', 0xBB, '\r', '\n', 0x1A, '\n'}, "KTX2 texture"},
        {"a.dds", text("DDS |\0\0\0"sv), "DDS texture"},
        {"a.astc", {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1}, "ASTC texture"},
        {"a.pkm", text("PKM 10\0\0"sv), "PKM (ETC) texture"},
        {"a.gif", text("GIF89a\1\0\1\0"sv), "GIF"},
        {"a.bmp", text("BM6\0\0\0"sv), "BMP"},
        {"a.tif", text("II*\0\10\0\0\0"sv), "TIFF"},
        {"b.tif", text("MM\0*\0\0\0\10"sv), "TIFF"},
        {"a.avif", text("\0\0\0\34ftypavif"sv), "AVIF"},
        {"renamed.png", text("\0\0\0\30ftypheic"sv), "HEIF"},
        {"a.tga", {0, 0, 2, 0, 0, 0, 0, 0}, "TGA"},
        {"A.TGA", {0, 0, 2, 0, 0, 0, 0, 0}, "TGA"},
        {"a.png.txt", text("hello"sv), "an unknown format"},
        {"empty.png", {}, "an empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(imageFormatName(writeBytes(c.file, c.bytes)), c.format);
    }
    // A file that cannot be opened gets its own wording, apart from the empty file and the unknown
    // format.
    EXPECT_EQ(imageFormatName(path("missing.png")), "a file that cannot be opened");
}

TEST_F(ImageInfoTest, KindIsToldByContentNotExtension) {
    const Bytes px = pattern(6, 7);
    ASSERT_TRUE(writePng(path("really_png.jpg"), 6, 7, px.data()));
    int w = 0, h = 0;
    ASSERT_TRUE(readImageSize(path("really_png.jpg"), w, h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 7);
    ASSERT_TRUE(
        readImageSize(writeBytes("really_jpeg.png", concat({kSoi, frameHeader(0xC0, 11, 12)})), w, h));
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 12);

    // None of these has a supported signature; the text even mentions a width and height, and the
    // last file is empty.
    const std::string gif = "GIF89a";
    const std::string text = "width=10 height=20\n";
    for (const std::string& other : {gif, text, std::string()}) {
        EXPECT_FALSE(readImageSize(writeBytes("other.png", Bytes(other.begin(), other.end())), w, h));
    }
    EXPECT_FALSE(readImageSize(path("missing.png"), w, h));
    // A directory may be opened like a file on some platforms, but it has no header to read and
    // must be refused too.
    EXPECT_FALSE(readImageSize(m_dir.string(), w, h));
    // The values from the JPEG above are still in place, so none of the refused reads wrote to
    // them.
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 12);
}

} // namespace
} // namespace eng
