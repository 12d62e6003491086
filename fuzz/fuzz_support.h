// What the fuzz targets share: the input as text, a scratch folder for readers that take a
// path, a renderer that draws nothing, an engine per input, and a stop that libFuzzer reports
// as a crash with the reason on stderr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/node.h>
#include <engine/renderer.h>

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Text for a report line: control characters as \xNN, so a name with a carriage return reads.
inline std::string shown(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A property the reader promises did not hold: a fault as real as a crash.
[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::abort();
}

// One folder per process, under /dev/shm when it exists so the file readers cost no disk.
// Emptied before each input, removed at exit.
class Scratch {
public:
    static Scratch& get() {
        static Scratch scratch;
        return scratch;
    }
    const std::filesystem::path& dir() const { return m_dir; }
    void clear() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    std::string write(const std::string& name, std::string_view bytes) {
        const std::filesystem::path path = m_dir / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) broken("cannot write the scratch file " + path.string());
        return path.string();
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    Scratch() {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path(ec);
        std::string pattern = (base / "brawler-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) broken("cannot make a scratch folder in " + base.string());
        m_dir = pattern;
    }
    std::filesystem::path m_dir;
};

class NullRenderer : public eng::Renderer {
public:
    void beginFrame(eng::Size) override {}
    void drawQuad(const eng::QuadDraw&) override {}
    void drawTriangles(const eng::TrianglesDraw&) override {}
    void drawText(const eng::TextDraw&) override {}
    void drawShape(const eng::ShapeDraw&) override {}
    void beginLayer(eng::LayerEffect, float) override {}
    void endLayer() override {}
    void endFrame() override {}
};

// A fresh engine for one input, resources looked up in root, an empty scene running and a
// renderer attached, so frames also draw.
struct EngineForInput {
    explicit EngineForInput(const std::string& root) {
        engine.files().setRoot(root);
        engine.setRenderer(&renderer);
        scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
    }
    ~EngineForInput() { engine.setRenderer(nullptr); }
    EngineForInput(const EngineForInput&) = delete;
    EngineForInput& operator=(const EngineForInput&) = delete;

    NullRenderer renderer;
    eng::Engine engine;
    std::shared_ptr<eng::Scene> scene;
};

// Starts each named animation once and then looping, and runs frames frames after each start.
template <class Start>
void playEach(eng::Engine& engine, const std::vector<std::string>& names, int frames, Start start) {
    for (const std::string& name : names) {
        for (bool loop : {false, true}) {
            start(name, loop);
            engine.runFrames(frames);
        }
    }
}

// Reads a structured input a byte at a time; past the end every read is zero or empty.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::int32_t int32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return static_cast<std::int32_t>(v);
    }
    // A length byte, then that many bytes.
    std::string_view chunk() {
        std::size_t n = byte();
        n = n < m_size - std::min(m_pos, m_size) ? n : m_size - std::min(m_pos, m_size);
        std::string_view s(reinterpret_cast<const char*>(m_data) + m_pos, n);
        m_pos += n;
        return s;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

} // namespace fuzz
