/*
 * Encodes one channel of float samples to Ogg Vorbis in memory, then writes the bytes to disk in
 * one go. Samples enter the analysis state in chunks and come out as blocks, then packets, then
 * pages appended to a string. The header packets must go in before any audio, and a zero-length
 * write must end it. As the file is opened last, a refused setup leaves an existing one untouched.
 */
#include "ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

// The encoder's state, released on every way out.
struct Encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // Set once dsp, block and stream are initialised; after a refused setup only info and comment
    // are cleared.
    bool ready = false;

    ~Encoder() {
        if (ready) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

void append(std::string& bytes, const ogg_page& page) {
    bytes.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

} // namespace

bool writeMonoOgg(const std::filesystem::path& path, const std::vector<float>& samples, int rate,
                  float quality, std::uint32_t serial) {
    Encoder e;
    vorbis_info_init(&e.info);
    vorbis_comment_init(&e.comment);
    if (vorbis_encode_init_vbr(&e.info, 1, rate, quality) != 0) return false;
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    // The mask keeps the serial non-negative as an int, so 0x80000001 becomes 1.
    ogg_stream_init(&e.stream, static_cast<int>(serial & 0x7fffffff));
    e.ready = true;

    std::string bytes;
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &id);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    ogg_page page;
    // The audio starts on a page of its own, as decoders expect.
    while (ogg_stream_flush(&e.stream, &page) != 0)
        append(bytes, page);

    // Takes out every block the buffered samples allow. Only filled pages are appended here; a
    // part-filled one waits for later packets or the final flush.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
            vorbis_analysis(&e.block, nullptr);
            vorbis_bitrate_addblock(&e.block);
            while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
                ogg_stream_packetin(&e.stream, &packet);
                while (ogg_stream_pageout(&e.stream, &page) != 0)
                    append(bytes, page);
            }
        }
    };
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < samples.size(); at += kChunk) {
        // The last chunk may be short: 10000 samples go in as 4096, 4096 and 1808.
        const std::size_t n = std::min(kChunk, samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, buffer[0]);
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
        drain();
    }
    // Zero samples marks the end of the stream, which releases the tail still held for analysis.
    vorbis_analysis_wrote(&e.dsp, 0);
    drain();
    while (ogg_stream_flush(&e.stream, &page) != 0)
        append(bytes, page);

    std::error_code ec;
    // The error is dropped because a missing folder makes the open fail, and the result below is
    // then false.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f.flush());
}
