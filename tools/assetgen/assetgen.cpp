// Writes the placeholder resource pack: every picture, font and sound the game names,
// so the game runs out of the box. Pictures are flat panels with a border, in a
// colour of their kind; sounds are short tones. A file of a real art pack dropped
// into the art/ folder of the source tree replaces the placeholder of the same name.
//
// usage: assetgen OUT_DIR [ART_DIR]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <engine/image_info.h>

#include "generators.h"
#include "manifest.h"

namespace fs = std::filesystem;

namespace {

bool writePicture(const fs::path& path, const PictureSpec& p) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    const int border = std::max(1, std::min(p.width, p.height) / 16);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            bool edge = x < border || y < border || x >= p.width - border || y >= p.height - border;
            // A faint diagonal hatch shows scrolling and flips on otherwise flat panels.
            bool hatch = ((x + y) / 8) % 8 == 0;
            std::uint8_t* o = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + x) * 4];
            float k = edge ? 0.45f : (hatch ? 0.85f : 1.0f);
            o[0] = static_cast<std::uint8_t>(p.r * k);
            o[1] = static_cast<std::uint8_t>(p.g * k);
            o[2] = static_cast<std::uint8_t>(p.b * k);
            o[3] = p.round && !edge && std::hypot(x - p.width / 2.0, y - p.height / 2.0) > std::min(p.width, p.height) / 2.0
                       ? 0
                       : 255;
        }
    }
    fs::create_directories(path.parent_path());
    return eng::writePng(path.string(), p.width, p.height, px.data());
}

void put16(std::ofstream& f, std::uint16_t v) { f.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& f, std::uint32_t v) {
    put16(f, static_cast<std::uint16_t>(v & 0xffff));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}

bool writeTone(const fs::path& path, const SoundSpec& s) {
    fs::create_directories(path.parent_path());
    const int rate = 22050;
    const int samples = static_cast<int>(rate * s.seconds);
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    f.write("RIFF", 4);
    put32(f, static_cast<std::uint32_t>(36 + samples * 2));
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, rate);
    put32(f, rate * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, static_cast<std::uint32_t>(samples * 2));
    for (int i = 0; i < samples; ++i) {
        double t = static_cast<double>(i) / rate;
        double fade = 1.0 - static_cast<double>(i) / samples;
        double v = std::sin(2 * 3.14159265358979 * s.hz * t) * 0.25 * (s.music ? 0.5 : fade);
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)));
    }
    return static_cast<bool>(f);
}

} // namespace

std::vector<NamedGenerator>& registeredGenerators() {
    static std::vector<NamedGenerator> list;
    return list;
}

GeneratorRegistration::GeneratorRegistration(const char* name, Generator generator) {
    registeredGenerators().push_back({name, generator});
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: assetgen OUT_DIR [ART_DIR]\n");
        return 2;
    }
    fs::path out = argv[1];
    int failures = 0;
    for (const PictureSpec& p : pictures())
        if (!writePicture(out / p.name, p)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", p.name);
            ++failures;
        }
    for (const SoundSpec& s : sounds()) {
        fs::path wav = fs::path(s.name).replace_extension(".wav");
        if (!writeTone(out / wav, s)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", wav.c_str());
            ++failures;
        }
    }
    auto gens = registeredGenerators();
    std::sort(gens.begin(), gens.end(), [](const NamedGenerator& a, const NamedGenerator& b) { return a.name < b.name; });
    for (const NamedGenerator& g : gens)
        if (!g.generator(out)) {
            std::fprintf(stderr, "assetgen: generator '%s' failed\n", g.name.c_str());
            ++failures;
        }
    std::error_code ec;
    fs::create_directories(out / "font", ec);
    if (!fs::exists(fontSource()) ||
        !fs::copy_file(fontSource(), out / "font/Impact.ttf", fs::copy_options::overwrite_existing, ec)) {
        std::fprintf(stderr, "assetgen: cannot copy the font %s (install fonts-dejavu-core)\n", fontSource());
        ++failures;
    }
    if (argc > 2 && fs::is_directory(argv[2])) {
        for (const auto& e : fs::recursive_directory_iterator(argv[2])) {
            if (!e.is_regular_file()) continue;
            fs::path rel = fs::relative(e.path(), argv[2]);
            fs::create_directories((out / rel).parent_path(), ec);
            fs::copy_file(e.path(), out / rel, fs::copy_options::overwrite_existing, ec);
        }
    }
    return failures == 0 ? 0 : 1;
}
