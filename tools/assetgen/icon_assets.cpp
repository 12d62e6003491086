// The game's icon for the desktop and the window: a burst of impact on a rounded square, with
// a fist's knuckles striking into it. Drawn at each size the desktop asks for, not scaled, so
// the small ones stay sharp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"
#include "generators.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSizes[] = {48, 128, 256};

Canvas drawIcon(int size) {
    const float s = static_cast<float>(size);
    Canvas c(size, size);
    const int margin = std::max(1, size / 32);
    c.fillRoundRect(margin, margin, size - 2 * margin, size - 2 * margin, size / 6, {178, 34, 34, 255},
                    {92, 12, 24, 255});

    // A star of impact, its points alternating long and short.
    const float cx = s * 0.56f, cy = s * 0.44f;
    const int points = 10;
    std::vector<std::pair<float, float>> rim;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = kPi * i / points - kPi / 2;
        const float r = s * (i % 2 == 0 ? 0.36f : 0.2f);
        rim.push_back({cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a))});
    }
    for (int i = 0; i < 2 * points; ++i) {
        const auto& [x0, y0] = rim[static_cast<std::size_t>(i)];
        const auto& [x1, y1] = rim[static_cast<std::size_t>((i + 1) % (2 * points))];
        c.fillConvex({{cx, cy}, {x0, y0}, {x1, y1}}, {255, 206, 46, 255});
    }
    c.fillEllipse(cx, cy, s * 0.15f, s * 0.15f, 0, {255, 244, 190, 255});

    // The fist comes in from the lower left: forearm, then four knuckles against the burst.
    const float rimWidth = std::max(1.0f, s / 64);
    const Rgba skin{240, 180, 130, 255}, dark{60, 20, 16, 255};
    c.fillCapsule(s * 0.08f, s * 0.95f, s * 0.1f, s * 0.36f, s * 0.66f, s * 0.13f, {40, 70, 160, 255},
                  rimWidth, dark);
    c.fillEllipse(s * 0.44f, s * 0.56f, s * 0.17f, s * 0.14f, -0.7f, skin, rimWidth, dark);
    for (int k = 0; k < 4; ++k) {
        const float t = static_cast<float>(k) / 3;
        c.fillEllipse(s * (0.42f + 0.16f * t), s * (0.44f + 0.13f * t), s * 0.06f, s * 0.05f, -0.7f, skin,
                      rimWidth, dark);
    }
    return c;
}

bool generate(const std::filesystem::path& out) {
    bool ok = true;
    for (int size : kSizes) {
        const std::filesystem::path path = out / "icon" / ("brawler-" + std::to_string(size) + ".png");
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!drawIcon(size).savePng(path)) {
            std::fprintf(stderr, "assetgen: cannot write %s\n", path.string().c_str());
            ok = false;
        }
    }
    return ok;
}

static GeneratorRegistration reg("icon", &generate);

} // namespace
