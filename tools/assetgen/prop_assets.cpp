// The props' and the coin counter's sheets: the eighteen boxes standing and breaking, the car
// in its four damage pictures, the car's sparks, smoke and fire, the counter flash, and the
// two skeletal effects a prop shows (hit spark, blast). Each frame carries its kind and
// number, so a wrong sheet or a stuck frame shows on screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "canvas.h"
#include "common/FrameName.h"
#include "generators.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kBoxW = 200;
constexpr int kBoxH = 180;
// The car effects sit at (160, 180..200) of the car's picture, so the car is larger.
constexpr int kCarW = 340;
constexpr int kCarH = 260;

Rgba boxColour(int kind) {
    // Spread hues so neighbouring kinds differ.
    const double h = std::fmod(kind * 0.37, 1.0) * 6.0;
    const double f = h - std::floor(h);
    const auto v = [](double x) { return static_cast<std::uint8_t>(90 + 140 * x); };
    switch (static_cast<int>(h)) {
    case 0:
        return {v(1), v(f), v(0)};
    case 1:
        return {v(1 - f), v(1), v(0)};
    case 2:
        return {v(0), v(1), v(f)};
    case 3:
        return {v(0), v(1 - f), v(1)};
    case 4:
        return {v(f), v(0), v(1)};
    default:
        return {v(1), v(0), v(1 - f)};
    }
}

// A crate that flies apart over the breaking frames (step 0 is whole).
void drawBox(Canvas& c, int kind, int step, int steps) {
    const Rgba wood = boxColour(kind);
    const Rgba dark{static_cast<std::uint8_t>(wood.r / 2), static_cast<std::uint8_t>(wood.g / 2),
                    static_cast<std::uint8_t>(wood.b / 2)};
    const double t = steps > 1 ? static_cast<double>(step) / (steps - 1) : 0;
    const int w = 120, h = 110;
    const int x0 = (c.width() - w) / 2, y0 = c.height() - h - 20;
    const int spread = static_cast<int>(60 * t);
    const int sink = static_cast<int>(50 * t);
    for (int q = 0; q < 4; ++q) {
        const int qx = x0 + (q % 2) * w / 2 + (q % 2 ? spread : -spread);
        const int qy = y0 + (q / 2) * h / 2 + sink * (q / 2 ? 1 : 2) / 2;
        const int qh = std::max(6, h / 2 - static_cast<int>(h / 4 * t));
        c.fillRect(qx, qy, w / 2 - 2, qh, wood);
        c.frameRect(qx, qy, w / 2 - 2, qh, 3, dark);
    }
    c.text(std::to_string(kind), c.width() / 2, y0 + h / 2, 34, {255, 255, 255, 230});
    if (steps > 1) c.text(std::to_string(step + 1), c.width() - 16, 16, 18, {40, 40, 40, 140}, false);
}

// The car by damage stage 1..4: dents darken it, stage 4 is a burnt wreck.
void drawCar(Canvas& c, int stage) {
    const std::uint8_t k = static_cast<std::uint8_t>(230 - 40 * (stage - 1));
    const Rgba body{k, static_cast<std::uint8_t>(k / 3), static_cast<std::uint8_t>(k / 4)};
    const int y = c.height() - 130;
    c.fillRoundRect(30, y, c.width() - 60, 80, 14, body, body);
    c.fillRoundRect(90, y - 60, c.width() - 180, 70, 18, body, body);
    c.fillRect(110, y - 48, 55, 40, {170, 210, 240});
    c.fillRect(c.width() - 165, y - 48, 55, 40, {170, 210, 240});
    c.fillCircle(95, y + 85, 32, {30, 30, 30});
    c.fillCircle(c.width() - 95, y + 85, 32, {30, 30, 30});
    for (int d = 1; d < stage; ++d)
        c.fillCircle(60 + d * 60, y + 30, 12 + 3 * d, {60, 40, 30, 200});
    c.text("CAR" + std::to_string(stage), c.width() / 2, y + 40, 30, {255, 255, 255, 230});
}

// A burst that grows and fades with its index: sparks, smoke, fire and the heavy burst.
void drawBurst(Canvas& c, Rgba core, int step, int steps, int label) {
    const double t = steps > 1 ? static_cast<double>(step) / (steps - 1) : 0;
    const int cx = c.width() / 2, cy = c.height() / 2;
    const int r = static_cast<int>((0.25 + 0.7 * t) * std::min(cx, cy));
    const std::uint8_t a = static_cast<std::uint8_t>(230 - 150 * t);
    c.fillCircle(cx, cy, r, {core.r, core.g, core.b, a});
    c.fillCircle(cx, cy, std::max(2, r / 3), {255, 255, 230, a});
    c.text(std::to_string(label) + ":" + std::to_string(step + 1), cx, c.height() - 10, 12, {40, 40, 40, 160},
           false);
}

bool sheet(const fs::path& out, const std::string& stem, const std::string& prefix, int frames, int w, int h,
           const std::function<void(Canvas&, int)>& draw) {
    std::vector<std::string> names;
    for (int i = 1; i <= frames; ++i)
        names.push_back(frameName(prefix, i));
    if (writeSheet(out / (stem + ".plist"), stem + ".png", names, w, h, draw)) return true;
    std::fprintf(stderr, "prop assets: cannot write %s.plist\n", stem.c_str());
    return false;
}

// The counter flash names its frames "chijinbi/0000" … "chijinbi/0011", with no ".png".
bool counterFlash(const fs::path& out) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "chijinbi/%04d", i);
        names.push_back(name);
    }
    if (writeSheet(out / "chijinbi.plist", "chijinbi.png", names, 96, 96, [](Canvas& c, int i) {
            drawBurst(c, {255, 210, 60}, i, 12, 0);
        }))
        return true;
    std::fprintf(stderr, "prop assets: cannot write chijinbi.plist\n");
    return false;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

// A one-piece skeletal effect: a star on the root bone that swells and fades once.
bool skeletalBurst(const fs::path& out, const std::string& folder, const std::string& stem,
                   const std::string& animation, int size, Rgba colour, double seconds) {
    const fs::path dir = out / folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const int pad = 2, page = size + 2 * pad;
    Canvas canvas(page, page);
    Canvas piece(size, size);
    drawBurst(piece, colour, 0, 1, 0);
    canvas.put(piece, pad, pad);
    if (!canvas.savePng(dir / (stem + ".png"))) {
        std::fprintf(stderr, "prop assets: cannot write %s.png\n", stem.c_str());
        return false;
    }
    const std::string s = std::to_string(size);
    const std::string atlas =
        "\n" + stem + ".png\nsize: " + std::to_string(page) + "," + std::to_string(page) +
        "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nburst\n  rotate: false\n"
        "  xy: " +
        std::to_string(pad) + ", " + std::to_string(pad) + "\n  size: " + s + ", " + s + "\n  orig: " + s +
        ", " + s + "\n  offset: 0, 0\n  index: -1\n";
    char end[9];
    std::snprintf(end, sizeof end, "%02x%02x%02x00", colour.r, colour.g, colour.b);
    char start[9];
    std::snprintf(start, sizeof start, "%02x%02x%02xff", colour.r, colour.g, colour.b);
    const json doc = {
        {"skeleton",
         {{"hash", stem + "-placeholder"}, {"spine", "3.6.53"}, {"width", page}, {"height", page}}},
        {"bones", json::array({{{"name", "root"}}, {{"name", "burst"}, {"parent", "root"}}})},
        {"slots",
         json::array(
             {{{"name", "burst"}, {"bone", "burst"}, {"attachment", "burst"}, {"blend", "additive"}}})},
        {"skins",
         {{"default", {{"burst", {{"burst", {{"x", 0}, {"y", 0}, {"width", size}, {"height", size}}}}}}}}},
        {"animations",
         {{animation,
           {{"bones",
             {{"burst",
               {{"scale", json::array({{{"time", 0}, {"x", 0.4}, {"y", 0.4}},
                                       {{"time", seconds}, {"x", 1.4}, {"y", 1.4}}})}}}}},
            {"slots",
             {{"burst",
               {{"color", json::array({{{"time", 0}, {"color", start}},
                                       {{"time", seconds}, {"color", end}}})}}}}}}}}}};
    if (writeText(dir / (stem + ".atlas"), atlas) &&
        writeText(dir / (stem + ".json"), doc.dump(1, '\t') + "\n"))
        return true;
    std::fprintf(stderr, "prop assets: cannot write the skeleton of %s\n", stem.c_str());
    return false;
}

bool generate(const fs::path& out) {
    bool ok = true;
    for (int n = 1; n <= 18; ++n) {
        const std::string N = std::to_string(n);
        ok = sheet(out, "sstand_" + N, "s" + N + "01", 1, kBoxW, kBoxH,
                   [n](Canvas& c, int i) { drawBox(c, n, i, 1); }) &&
             ok;
        ok = sheet(out, "sdown_" + N, "s" + N + "05", 8, kBoxW, kBoxH,
                   [n](Canvas& c, int i) { drawBox(c, n, i, 8); }) &&
             ok;
    }
    for (int stage = 1; stage <= 4; ++stage) {
        const std::string S = std::to_string(stage);
        ok = sheet(out, "car" + S, "car" + S + "01", 1, kCarW, kCarH,
                   [stage](Canvas& c, int) { drawCar(c, stage); }) &&
             ok;
    }
    struct CarEffect {
        int number;
        int frames;
        Rgba colour;
    };
    // Sparks, smoke, fire and the heavy-damage burst.
    const CarEffect effects[] = {
        {1, 12, {255, 230, 120}}, {2, 12, {130, 130, 130}}, {3, 30, {255, 110, 30}}, {4, 10, {255, 60, 20}}};
    for (const CarEffect& e : effects) {
        const std::string N = std::to_string(e.number);
        ok = sheet(out, "careffect" + N, "careffect" + N + "01", e.frames, 128, 128,
                   [e](Canvas& c, int i) { drawBurst(c, e.colour, i, e.frames, e.number); }) &&
             ok;
    }
    ok = counterFlash(out) && ok;
    ok = skeletalBurst(out, "effectNew/common", "hitBig", "spell", 160, {255, 240, 180}, 0.3) && ok;
    ok = skeletalBurst(out, "effectNew/robot", "msiileBlast", "spell1", 256, {255, 120, 30}, 0.5) && ok;
    return ok;
}

} // namespace

static GeneratorRegistration reg("prop assets", &generate);
