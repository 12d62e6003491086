/*
 * Builds the whole file in memory, a 44-byte header and then the samples, and writes it out in one
 * go.
 */
#include "wav.h"

#include <fstream>
#include <string>

bool writeMonoWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples, int rate) {
    std::string bytes;
    // Low byte first, as RIFF needs, whatever the host's byte order.
    auto put16 = [&](std::uint32_t v) {
        bytes += static_cast<char>(v & 0xff);
        bytes += static_cast<char>((v >> 8) & 0xff);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto r = static_cast<std::uint32_t>(rate);
    bytes += "RIFF";
    // Bytes after this field: 4 + 24 + 8 of header, then the data; 100 samples give 236.
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(r);
    put32(r * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataBytes);
    for (std::int16_t s : samples)
        put16(static_cast<std::uint16_t>(s));
    // Ignored, since a missing folder makes the open fail and the result false.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f.flush());
}
