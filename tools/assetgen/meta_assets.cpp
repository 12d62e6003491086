// The roster page's own pictures and sheets: the item icons (caption on top, the bottom band
// left clear for the level marks laid over it), the level marks, the rating stars, the
// free-coin button with room for its spinning coin, the watch-advert panel and the coin sheet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "canvas.h"
#include "colour.h"
#include "common/FrameName.h"
#include "generators.h"
#include "manifest.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

int toInt(double v) {
    return static_cast<int>(std::lround(v));
}

bool save(const Canvas& c, const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (c.savePng(path)) return true;
    std::fprintf(stderr, "meta assets: cannot write %s\n", path.c_str());
    return false;
}

struct IconSpec {
    const char* file;
    const char* caption;
    Rgba colour;
    int emblem; // 0 heart, 1 fist, 2..5 a star of that many points
};

// clang-format off
const IconSpec kIcons[] = {
    {"nobg_small_icon_1_1.png", "HP", {210, 50, 60}, 0},
    {"nobg_small_icon_1_2.png", "ATK", {230, 130, 30}, 1},
    {"nobg_small_icon_1_3.png", "SK1", {70, 120, 220}, 2},
    {"nobg_small_icon_1_4.png", "SK2", {140, 80, 210}, 3},
    {"nobg_small_icon_1_5.png", "SK3", {40, 160, 170}, 4},
    {"nobg_small_icon_1_6.png", "SK4", {200, 60, 150}, 5},
    {"nobg_small_icon_1_3_role_2.png", "SK1", {40, 90, 180}, 3},
    {"nobg_small_icon_1_4_role_2.png", "SK2", {90, 60, 170}, 4},
    {"nobg_small_icon_1_5_role_2.png", "SK3", {30, 130, 140}, 5},
    {"nobg_small_icon_1_3_role_3.png", "SK1", {50, 150, 70}, 4},
    {"nobg_small_icon_1_4_role_3.png", "SK2", {110, 150, 40}, 5},
    {"nobg_small_icon_1_5_role_3.png", "SK3", {30, 120, 90}, 2},
};
// clang-format on

void star(Canvas& c, double cx, double cy, double outer, double inner, int points, Rgba colour) {
    std::vector<std::pair<int, int>> p;
    for (int k = 0; k < 2 * points; ++k) {
        const double a = -kPi / 2 + kPi * k / points, r = k % 2 ? inner : outer;
        p.emplace_back(toInt(cx + r * std::cos(a)), toInt(cy + r * std::sin(a)));
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
        const auto& a = p[k];
        const auto& b = p[(k + 1) % p.size()];
        c.fillTriangle(toInt(cx), toInt(cy), a.first, a.second, b.first, b.second, colour);
    }
}

Canvas icon(const IconSpec& s) {
    const int n = 64;
    Canvas c(n, n);
    c.fillRoundRect(0, 0, n, n, 12, shade(s.colour, 0.35), shade(s.colour, 0.3));
    c.fillRoundRect(3, 3, n - 6, n - 6, 10, shade(s.colour, 1.3), shade(s.colour, 0.8));
    c.text(s.caption, n / 2, 13, 15, kWhite);
    const int ey = 35;
    if (s.emblem == 0) {
        c.fillCircle(n / 2 - 6, ey - 3, 7, kWhite);
        c.fillCircle(n / 2 + 6, ey - 3, 7, kWhite);
        c.fillTriangle(n / 2 - 13, ey, n / 2 + 13, ey, n / 2, ey + 13, kWhite);
    } else if (s.emblem == 1) {
        c.fillRoundRect(n / 2 - 11, ey - 9, 22, 18, 5, kWhite, kWhite);
        for (int k = 0; k < 4; ++k)
            c.fillRect(n / 2 - 10 + 5 * k, ey - 9, 1, 8, shade(s.colour, 0.6));
    } else {
        star(c, n / 2, ey, 12, 5, s.emblem + 2, kWhite);
    }
    return c;
}

// A level mark: a square pip, hollow when the level is not reached, gold when it is.
Canvas mark(bool filled) {
    Canvas c(10, 10);
    c.fillRect(0, 0, 10, 10, kInk);
    c.fillRect(2, 2, 6, 6, filled ? Rgba{255, 210, 40} : Rgba{90, 90, 100});
    if (filled) c.fillRect(2, 2, 6, 2, {255, 245, 170});
    return c;
}

Canvas ratingStar(bool filled) {
    Canvas c(70, 70);
    star(c, 35, 37, 33, 14, 5, kInk);
    star(c, 35, 37, 28, 11, 5, filled ? Rgba{255, 200, 30} : Rgba{80, 80, 95});
    if (filled) star(c, 35, 33, 12, 5, 5, {255, 240, 150});
    return c;
}

Canvas freeCoinButton() {
    const int w = 140, h = 110;
    // The body keeps clear of the picture's left columns, where the open upgrade panel's
    // detail strip ends on a 960-wide screen.
    const int x0 = 14, bw = w - x0;
    Canvas c(w, h);
    c.fillRoundRect(x0, 4, bw, h - 4, 24, withAlpha(kInk, 140), withAlpha(kInk, 140));
    c.fillRoundRect(x0, 0, bw, h - 4, 24, {40, 110, 40}, {30, 80, 30});
    c.fillRoundRect(x0 + 4, 4, bw - 8, h - 12, 20, {110, 210, 90}, {50, 140, 50});
    // The spinning coin sits over the upper part; the caption keeps to the bottom.
    c.text("FREE COINS", x0 + bw / 2, h - 26, 18, kWhite);
    return c;
}

// A pop-up whose close button the page lays 0.6 of its size in from the top right corner.
const PictureSpec kWatchTip{"user_ui/reward_ads_tip2.png",
                            480,
                            300,
                            {70, 80, 140},
                            Look::Panel,
                            "FREE COINS",
                            {.backing = 6, .closeX = 446, .closeY = 34, .closeR = 28}};

Canvas watchTip() {
    Canvas c(kWatchTip.width, kWatchTip.height);
    paintPanel(c, kWatchTip, kWatchTip.caption);
    c.text("Watch an advert", kWatchTip.width / 2, 130, 30, kWhite);
    c.text("and earn 50 coins", kWatchTip.width / 2, 172, 30, {255, 215, 60});
    return c;
}

// Frame i of the spinning coin: the face narrows to an edge and widens again.
void coinFrame(Canvas& c, int i) {
    const double squash = std::fabs(std::cos(kPi * i / 12.0));
    const int cx = c.width() / 2, cy = c.height() / 2, r = c.height() / 2 - 2;
    for (int y = -r; y <= r; ++y) {
        const double half = std::sqrt(std::max(0.0, 1.0 * r * r - 1.0 * y * y));
        const int outer = std::max(1, toInt(half * squash)), inner = std::max(0, toInt((half - 4) * squash));
        c.fillRect(cx - outer, cy + y, 2 * outer, 1, {170, 110, 20});
        if (std::abs(y) < r - 3 && inner > 0) c.fillRect(cx - inner, cy + y, 2 * inner, 1, {250, 200, 50});
    }
    if (squash > 0.5) c.text("$", cx, cy, 20, {170, 110, 20}, false);
}

bool generate(const fs::path& out) {
    bool ok = true;
    for (const IconSpec& s : kIcons)
        ok = save(icon(s), out / s.file) && ok;
    ok = save(mark(false), out / "skill_upgrade_empty.png") && ok;
    ok = save(mark(true), out / "skill_upgrade_fill.png") && ok;
    ok = save(ratingStar(false), out / "user_ui/star_bg.png") && ok;
    ok = save(ratingStar(true), out / "user_ui/star.png") && ok;
    ok = save(freeCoinButton(), out / "btn_free_coin.png") && ok;
    ok = save(watchTip(), out / kWatchTip.name) && ok;
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back(frameName("gold_", i));
    if (!writeSheet(out / "gold.plist", "gold.png", names, 40, 40, coinFrame)) {
        std::fprintf(stderr, "meta assets: cannot write gold.plist\n");
        ok = false;
    }
    return ok;
}

static GeneratorRegistration reg("meta assets", &generate);

} // namespace
