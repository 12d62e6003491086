// Writes the placeholder resource pack: every picture, font and sound the game names, drawn
// so each reads as what it is (buttons say what they do), so the game runs and can be played
// out of the box. The tables are in manifest.cpp; further families register generators. A
// file of a real art pack dropped into the art/ folder of the source tree replaces the
// placeholder of the same name. The same binary always writes the same bytes.
//
// usage: assetgen OUT_DIR [ART_DIR]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "colour.h"
#include "generators.h"
#include "manifest.h"
#include "workers.h"

namespace fs = std::filesystem;

namespace {

// Fills the output folder in three stages: a batch of pool jobs, a list of plain file copies, then
// an optional art folder laid over the result. Registered generators and picture table rows share
// one job numbering, and a row's job builds a canvas, hands it to the painter for its look and
// saves it as PNG. Painters take their measures from the canvas size and most tints from the row's
// colour, so one painter serves many sizes. The stages must keep their order, since later files
// overwrite earlier ones. Failed jobs and failed listed copies are counted together and decide the
// exit code.
constexpr double kPi = 3.14159265358979323846;

// Fixed-seed generator (splitmix64): the pack must not change from one run to the next.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    // The state moves on by a fixed odd step, so it passes through all 2^64 values before
    // repeating; the multiply and shift rounds scramble a copy and never feed back into it. The
    // upper 32 bits are returned.
    std::uint32_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // Dividing by 2^32 gives a value from 0 up to but not including 1, so a test such as unit() <
    // 0.38 holds for about 38 draws in 100.
    double unit() { return next() / 4294967296.0; }
    // Both ends are included: range(0, 5) has six outcomes. hi must not be below lo, as hi == lo -
    // 1 would make the divisor zero. One draw is used up even when lo equals hi.
    int range(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint32_t>(hi - lo + 1));
    }

private:
    std::uint64_t m_state;
};

// Seeds by name so two rows of the same look still differ.
std::uint64_t seedOf(const char* name) {
    // Mixing the byte in before multiplying makes the order of letters count. The unsigned cast
    // keeps bytes above 127 from being sign-extended, so the seed is the same whether char is
    // signed or not. Changing either constant redraws the scenery of every backdrop.
    std::uint64_t h = 1469598103934665603ull;
    for (const char* p = name; *p; ++p)
        h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    return h;
}

// ---- pictures ----

double luminance(Rgba c) {
    // The weights add up to 1, so the result stays on the 0 to 255 scale of the channels. {110,
    // 112, 128} comes to about 113, which paintBackground counts as day, its limit for night being
    // 90.
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// The largest pixel size at which text fits in maxW x maxH.
int fitText(const std::string& text, int maxW, int maxH) {
    // Starts a third above the height limit, so 30 pixels of room begin at size 40, and works
    // downwards. Size 6 is the floor: text that still does not fit there is returned at 6 and may
    // overrun the box.
    int size = std::max(6, maxH * 4 / 3);
    for (int tries = 0; tries < 24 && size > 6; ++tries) {
        const TextExtent e = measureText(text, size);
        if (e.width <= maxW && e.height <= maxH) break;
        // The tighter of the two ratios wins. Text measuring 200 x 30 at size 40, with 100 x 30
        // allowed, gives 0.5 and a next try at 20. The lower bound of 1.0 keeps an empty extent
        // from dividing by zero.
        const double k = std::min(maxW / std::max(1.0, 1.0 * e.width), maxH / std::max(1.0, 1.0 * e.height));
        // Capping at size - 1 makes each pass shrink whatever the rounding does, and the floor of
        // 6 also catches a zero or negative limit.
        size = std::max(6, std::min(size - 1, static_cast<int>(size * k)));
    }
    return size;
}

// Characters one by one, kept whole in UTF-8.
std::vector<std::string> splitChars(const std::string& s) {
    std::vector<std::string> out;
    for (char ch : s) {
        // Bytes of the form 10xxxxxx continue a character, so they join the last entry: C3 A9
        // becomes one string of two bytes. The out.empty() test covers input that begins with such
        // a byte, when there is no entry to join.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80 || out.empty())
            out.emplace_back(1, ch);
        else
            out.back() += ch;
    }
    return out;
}

void paintPlain(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const int w = c.width(), h = c.height();
    const int border = std::max(1, std::min(w, h) / 16);
    // A faint diagonal hatch shows scrolling and flips on an otherwise flat picture.
    const Rgba hatch = shade(p.colour, 0.85);
    // Marks start one pixel further left on each row: row 0 at x = 0, row 1 at 63, row 63 at 1.
    // The outer % 64 turns the 64 of rows 0, 64 and so on back into 0; without it those rows would
    // lose their first mark.
    for (int y = 0; y < h; ++y)
        for (int x = (64 - y % 64) % 64; x < w; x += 64)
            c.fillRect(x, y, 8, 1, hatch);
    // Comes after the hatch so that the border covers the ends of the marks.
    c.frameRect(0, 0, w, h, border, shade(p.colour, 0.45));
    if (!caption.empty()) c.text(caption, w / 2, h / 2, fitText(caption, w * 8 / 10, h / 3), kWhite);
}

// The lower right corner of a board cut back to a dark, see-through pocket with a rim along
// the cut: a button the page keeps beside the panel sits in the pocket, not on the board.
void cutNotch(Canvas& c, int right, int bottom, int notchW, int notchH, int rim, Rgba edge, Rgba body) {
    // (nx, ny) is the inner corner of the pocket. The loops begin a band of three rims before it,
    // which is where the board is repainted around the cut.
    const int nx = right - notchW, ny = bottom - notchH, band = 3 * rim;
    for (int y = std::max(0, ny - band); y < c.height(); ++y)
        for (int x = std::max(0, nx - band); x < c.width(); ++x) {
            // d is the distance outside the pocket, negative within it. Past both sides it is
            // measured from the corner, which rounds the rim there: with rim 4, a pixel 3 left and
            // 4 above is at 5, beyond the rim but inside the 12 pixel band.
            const int dx = nx - x, dy = ny - y;
            const double d = dx > 0 && dy > 0 ? std::hypot(dx, dy) : std::max(dx, dy);
            // Fully clear pixels are left alone, so the cut follows the outline already drawn. The
            // board therefore has to be on the canvas first.
            if (c.at(x, y).a == 0) continue;
            if (d < 0)
                c.set(x, y, withAlpha(kInk, 120));
            else if (d < rim)
                c.set(x, y, edge);
            else if (d < band)
                c.set(x, y, body);
        }
}

// A round hollow in the board where the page lays a button of radius r: a dark lip and a
// shaded floor, on the board only (beyond its edge there is nothing to hollow).
void recess(Canvas& c, int cx, int cy, int r, Rgba colour) {
    const Rgba lip = shade(colour, 0.3), floor = shade(colour, 0.55);
    for (int y = cy - r - 6; y <= cy + r + 6; ++y)
        for (int x = cx - r - 6; x <= cx + r + 6; ++x) {
            // Half-clear pixels, such as a panel's drop shadow or backing, are skipped as well as
            // empty ones.
            if (c.at(x, y).a != 255) continue;
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Coverage falls from 1 to 0 across one pixel to smooth the edge. With r = 20 the lip
            // is full at distance 24.5, half at 25 and gone at 25.5, while the floor ends at 22.5,
            // leaving a lip about 3 pixels wide. The loop margin of 6 is enough to hold both.
            const double outer = std::clamp(r + 5.5 - d, 0.0, 1.0), inner = std::clamp(r + 2.5 - d, 0.0, 1.0);
            if (outer > 0) c.fillRect(x, y, 1, 1, withAlpha(lip, 255 * outer));
            if (inner > 0) c.fillRect(x, y, 1, 1, withAlpha(floor, 255 * inner));
        }
}

} // namespace

// Paints from back to front: backing, drop shadow, dark edge, lit body, caption band, sunken well,
// then the notch and the close hollow. left, m, w and bodyH place the board within the canvas,
// while closeX and closeY are canvas coordinates, so they are compared with sums that include left
// and m.
void paintPanel(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const PanelShape& shape = p.panel;
    const int m = shape.backing, left = shape.openLeft + m;
    // The backing is taken off both sides, the open margins off one side each: a 400 wide canvas
    // with openLeft 10, openRight 30 and backing 20 leaves a board 320 wide starting at x = 30.
    const int w = c.width() - shape.openLeft - shape.openRight - 2 * m, h = c.height() - 2 * m;
    if (m > 0) {
        // Faint at the picture's edge, dark at the board's: the page behind recedes.
        for (int k = 0; k < 3; ++k) {
            // With a backing of 30 the three layers start 0, 10 and 20 pixels in, with radii 40,
            // 30 and 20 and alphas 55, 70 and 85.
            const int in = m * k / 3;
            c.fillRoundRect(shape.openLeft + in, in, w + 2 * (m - in), h + 2 * (m - in), m + 10 - in,
                            withAlpha(kInk, 55 + 15 * k), withAlpha(kInk, 55 + 15 * k));
        }
    }
    // The shadow's offset is taken out of the body's height, so the shadow, lowered by drop, ends
    // exactly at the board's bottom line, m + h.
    const int drop = std::max(2, h / 40), b = std::max(2, std::min(w, h) / 40);
    int r = std::max(4, std::min(w, h) / (m > 0 ? 16 : 10));
    const int bodyH = h - drop;
    if (shape.closeR > 0) {
        // A close button near a corner sits inside the rounding, not over it.
        const int fromCorner = std::min(left + w - shape.closeX, shape.closeY - m) - shape.closeR;
        // fromCorner is the gap between the button's rim and the nearer of the top and right
        // edges. With the centre 40 from the right, 30 from the top and a radius of 20 it is 10,
        // so a rounding of 24 shrinks to 10. std::clamp needs its lower bound not above its upper
        // one, which the minimum of 4 for r ensures.
        r = std::clamp(fromCorner, 4, r);
    }
    c.fillRoundRect(left, m + drop, w, bodyH, r, withAlpha(kInk, 120), withAlpha(kInk, 120));
    c.fillRoundRect(left, m, w, bodyH, r, shade(p.colour, 0.35), shade(p.colour, 0.3));
    c.fillRoundRect(left + b, m + b, w - 2 * b, bodyH - 2 * b, r - b, shade(p.colour, 1.15),
                    shade(p.colour, 0.9));
    int wellTop = 3 * b;
    if (!caption.empty()) {
        // A sixth of the body, held between 20 and 80: a body 300 high gets a band of 50. The well
        // is then moved down to clear both the band and the dividing line under it.
        const int band = std::clamp(bodyH / 6, 20, 80);
        c.fillRoundRect(left + b, m + b, w - 2 * b, band, r - b, shade(p.colour, 1.45), shade(p.colour, 1.1));
        c.fillRect(left + 2 * b, m + b + band, w - 4 * b, std::max(1, b / 2), shade(p.colour, 0.5));
        int textW = w * 8 / 10;
        // True when the top of the close button lies above the band's lower edge. As the caption
        // is centred, the room between the middle and the button counts twice: with left 0, w 400,
        // closeX 370 and closeR 20, that is 2 * (370 - 20 - 8 - 200) = 284 instead of 320.
        if (shape.closeR > 0 && shape.closeY < m + b + band + shape.closeR)
            textW = std::min(textW, 2 * (shape.closeX - shape.closeR - 8 - (left + w / 2)));
        c.text(caption, left + w / 2, m + b + band / 2, fitText(caption, textW, band * 6 / 10), kWhite);
        wellTop = b + band + 2 * b;
    }
    c.fillRoundRect(left + 3 * b, m + wellTop, w - 6 * b, bodyH - wellTop - 3 * b, r / 2,
                    shade(p.colour, 0.7), shade(p.colour, 0.82));
    // The notch and the hollow rework pixels that are already there, so they follow the well;
    // drawn sooner, it could cover them.
    if (shape.notchW > 0)
        cutNotch(c, left + w, m + bodyH, shape.notchW, shape.notchH, b, shade(p.colour, 0.35),
                 shade(p.colour, 0.9));
    if (shape.closeR > 0) recess(c, shape.closeX, shape.closeY, shape.closeR, p.colour);
}

namespace {

void paintButton(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const int w = c.width(), h = c.height();
    // At a height of 88 this gives drop 6, b 4, a body of 82 and r 27. The gloss then runs from y
    // = 8 to 41, exactly the middle of the body.
    const int drop = std::max(2, h / 14), b = std::max(2, h / 22);
    const int bodyH = h - drop, r = bodyH / 3;
    c.fillRoundRect(0, drop, w, bodyH, r, withAlpha(kInk, 140), withAlpha(kInk, 140));
    c.fillRoundRect(0, 0, w, bodyH, r, shade(p.colour, 0.4), shade(p.colour, 0.3));
    c.fillRoundRect(b, b, w - 2 * b, bodyH - 2 * b, r - b, shade(p.colour, 1.3), shade(p.colour, 0.8));
    // The gloss on the upper half is what makes it read as pressable.
    c.fillRoundRect(2 * b, 2 * b, w - 4 * b, (bodyH - 2 * b) / 2 - b, r - 2 * b, withAlpha(kWhite, 110),
                    withAlpha(kWhite, 25));
    // Centred on the body rather than the canvas, or the caption would sit low by half the
    // shadow's drop.
    if (!caption.empty())
        c.text(caption, w / 2, bodyH / 2, fitText(caption, w * 78 / 100, bodyH * 46 / 100), kWhite);
}

// Symbols are drawn as shapes: glyphs of X or || at button size look thin and off-centre.
bool paintSymbol(Canvas& c, const std::string& symbol, int cx, int cy, int r) {
    // t is the stroke width and u the reach from the centre: r = 30 gives 10 and 15.
    const int t = std::max(2, r / 3), u = r / 2;
    // Runs the same strokes twice, ink first and wider, so the white pass leaves a dark outline. A
    // stroke of 10 gets ink of 15. Swapping the passes would bury the white.
    auto both = [&](auto&& draw) {
        draw(kInk, t + std::max(2, t / 2));
        draw(kWhite, t);
    };
    if (symbol == "X") {
        both([&](Rgba col, int th) {
            c.line(cx - u, cy - u, cx + u, cy + u, th, col);
            c.line(cx - u, cy + u, cx + u, cy - u, th, col);
        });
    } else if (symbol == "+" || symbol == "-") {
        both([&](Rgba col, int th) {
            c.line(cx - u, cy, cx + u, cy, th, col);
            if (symbol == "+") c.line(cx, cy - u, cx, cy + u, th, col);
        });
    } else if (symbol == "||") {
        both([&](Rgba col, int th) {
            c.line(cx - u / 2 - 1, cy - u, cx - u / 2 - 1, cy + u, th, col);
            c.line(cx + u / 2, cy - u, cx + u / 2, cy + u, th, col);
        });
    } else if (symbol == ">" || symbol == "<") {
        // The centroid sits on the centre, or the arrow looks pushed back.
        const int dir = symbol == ">" ? 1 : -1, rim = std::max(2, t / 2), x = cx + dir * u / 4;
        // dir mirrors one set of corners for both arrows. The ink triangle extends further at the
        // corners and tip than behind the base, so the slanted sides keep an outline too.
        c.fillTriangle(x - dir * (u + rim), cy - u - rim * 2, x - dir * (u + rim), cy + u + rim * 2,
                       x + dir * (u + rim * 2), cy, kInk);
        c.fillTriangle(x - dir * u, cy - u, x - dir * u, cy + u, x + dir * u, cy, kWhite);
    } else if (symbol == "GEAR") {
        // Eight teeth on a wheel with a hole: the options sign players look for.
        const float outer = u * 1.45f, body = u * 1.05f, hole = u * 0.45f, half = u * 0.3f;
        auto gear = [&](Rgba col, float grow) {
            for (int k = 0; k < 8; ++k) {
                // The step is an eighth of a turn. at() takes a point as distance along the tooth
                // and offset to its side, then turns it by the angle, so one tooth shape serves
                // all eight.
                const double a = k * 0.7853981633974483, ca = std::cos(a), sa = std::sin(a);
                auto at = [&](float along, float side) {
                    return std::pair<float, float>(cx + static_cast<float>(along * ca - side * sa),
                                                   cy + static_cast<float>(along * sa + side * ca));
                };
                // The root starts one pixel inside the wheel, so no gap opens between the two, and
                // the tooth narrows to 0.8 of its width at the tip.
                c.fillConvex({at(body - 1, -half - grow), at(outer + grow, -half * 0.8f - grow),
                              at(outer + grow, half * 0.8f + grow), at(body - 1, half + grow)},
                             col);
            }
            c.fillEllipse(cx, cy, body + grow, body + grow, 0, col);
        };
        // The enlarged ink gear goes down first as the outline, and the hole last, since the white
        // wheel would fill it.
        gear(kInk, std::max(1.5f, t / 4.0f));
        gear(kWhite, 0);
        c.fillEllipse(cx, cy, hole, hole, 0, kInk);
    } else {
        // Nothing has been drawn on this path, so the callers can write the caption as text
        // instead.
        return false;
    }
    return true;
}

void paintRoundButton(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const int w = c.width(), h = c.height();
    const int drop = std::max(1, std::min(w, h) / 24);
    // Space for the shadow is kept below the circle. A 96 x 96 canvas gives drop 4, r 46 and a
    // centre at (48, 46), so the shadow circle just reaches the bottom at 96.
    const int r = std::min(w, h - drop) / 2, cx = w / 2, cy = r;
    const int b = std::max(2, r / 10);
    c.fillCircle(cx, cy + drop, r, withAlpha(kInk, 140));
    c.fillCircle(cx, cy, r, shade(p.colour, 0.35));
    c.fillCircle(cx, cy, r - b, shade(p.colour, 0.85));
    c.fillCircle(cx, cy - b / 2, r - 2 * b, p.colour);
    c.fillCircle(cx - r / 4, cy - r / 3, r / 3, withAlpha(kWhite, 70));
    // The condition itself does the drawing: paintSymbol runs for any caption, and text follows
    // only if it returned false.
    if (!caption.empty() && !paintSymbol(c, caption, cx, cy, r - b))
        c.text(caption, cx, cy, fitText(caption, r * 14 / 10, r * 9 / 10), kWhite);
}

// The joystick's base: a chevron at each of its four ways, just inside the rim.
void paintWays(Canvas& c, float cx, float cy, float r, Rgba colour) {
    const double kQuarter = 1.5707963267948966;
    for (int k = 0; k < 4; ++k) {
        // y grows downwards, so the quarter turns go right, down, left, up. With r = 100 a chevron
        // has its tip at 90, its base at 72 and is 28 wide.
        const double a = k * kQuarter, ca = std::cos(a), sa = std::sin(a);
        const float tip = r * 0.9f, base = r * 0.72f, half = r * 0.14f;
        auto at = [&](float along, float side) {
            return std::pair<float, float>(cx + static_cast<float>(along * ca - side * sa),
                                           cy + static_cast<float>(along * sa + side * ca));
        };
        c.fillConvex({at(tip, 0), at(base, half), at(base, -half)}, colour);
    }
}

void paintControl(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const float cx = c.width() / 2.0f, cy = c.height() / 2.0f;
    const float r = std::min(c.width(), c.height()) / 2.0f - 1;
    const float rim = std::max(3.0f, r / 12);
    // The fill keeps the row's own alpha, while the rings below use fixed ones, so the rim stays
    // visible on a faint control.
    c.fillEllipse(cx, cy, r - rim / 2, r - rim / 2, 0, withAlpha(shade(p.colour, 0.6), p.colour.a));
    // A dark line outside the rim and a light one inside keep it visible on any stage.
    c.fillRing(cx, cy, r - 0.5f, 1.5f, withAlpha(kInk, 150));
    c.fillRing(cx, cy, r - rim / 2 - 1, rim, withAlpha(mix(p.colour, kWhite, 0.35), 215));
    c.fillRing(cx, cy, r - rim - 1.5f, 1.5f, withAlpha(kWhite, 70));
    // Tested before paintSymbol, which does not know "<>" and would let it be written as text.
    if (caption == "<>")
        paintWays(c, cx, cy, r - rim, withAlpha(mix(p.colour, kWhite, 0.5), 190));
    else if (!caption.empty() && !paintSymbol(c, caption, static_cast<int>(cx), static_cast<int>(cy),
                                              static_cast<int>(r * 0.75f)))
        c.text(caption, static_cast<int>(cx), static_cast<int>(cy),
               fitText(caption, static_cast<int>(r * 1.45f), static_cast<int>(r * 0.55f)),
               withAlpha(kWhite, 235));
}

// Dark at the centre, gone at the rim, with no edge: it reads as a shadow, not a ball.
void paintShadow(Canvas& c, const PictureSpec& p) {
    const double rx = c.width() / 2.0, ry = c.height() / 2.0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Offsets are scaled by the half axes, so the rim lies at u * u + v * v = 1 for any
            // ellipse; adding 0.5 samples the pixel's centre.
            const double u = (x + 0.5 - rx) / rx, v = (y + 0.5 - ry) / ry;
            const double fall = std::max(0.0, 1 - (u * u + v * v));
            // The power above 1 flattens the fade near the rim. Halfway out along the long axis,
            // fall is about 0.74, which turns an alpha of 200 into about 131. Pixels beyond the
            // rim keep the clear canvas.
            if (fall > 0) c.set(x, y, withAlpha(p.colour, p.colour.a * std::pow(fall, 1.4)));
        }
}

void paintBuildings(Canvas& c, Rng& rng, int horizon, Rgba body, int minH, int maxH, int minW, int maxW,
                    bool windows, bool night) {
    const int w = c.width();
    // Starting left of the canvas lets the edge cut through the first building. rng is shared with
    // the caller, so one extra draw in here shifts everything drawn afterwards, the next layer
    // included.
    for (int x = -rng.range(0, minW); x < w;) {
        const int bw = rng.range(minW, maxW), bh = rng.range(minH, maxH);
        const int top = horizon - bh;
        const Rgba wall = shade(body, 0.85 + 0.3 * rng.unit());
        c.fillRect(x, top, bw, bh, wall);
        c.fillRect(x, top, bw, std::max(2, bw / 30), shade(wall, 1.35));
        // Values 3 to 5 match no branch, so about half the buildings keep a flat roof.
        const int roof = rng.range(0, 5);
        if (roof == 0) {
            c.line(x + bw / 2, top - bh / 5, x + bw / 2, top, 2, wall);
            if (night) c.fillCircle(x + bw / 2, top - bh / 5, 2, {255, 60, 60});
        } else if (roof == 1) {
            c.fillRect(x + bw / 5, top - bw / 6, bw / 4, bw / 6, wall);
        } else if (roof == 2) {
            c.fillTriangle(x, top, x + bw, top, x + bw / 2, top - bw / 5, wall);
        }
        if (windows) {
            // A building 70 wide gets cells of 10, windows of 5 and a row every 13 pixels. The
            // minimum cell of 8 keeps the loop steps above zero, and low buildings may end up with
            // no rows at all.
            const int cell = std::max(8, bw / 7), win = cell * 55 / 100;
            const Rgba lit{255, 214, 120}, dark = night ? shade(wall, 0.6) : Rgba{150, 190, 215};
            for (int wy = top + cell / 2; wy + win < horizon - cell / 3; wy += cell * 13 / 10)
                for (int wx = x + (bw % cell + cell - win) / 2; wx + win <= x + bw - cell / 4; wx += cell)
                    c.fillRect(wx, wy, win, win * 13 / 10 > cell ? win : win * 13 / 10,
                               night && rng.unit() < 0.38 ? lit : dark);
        }
        // x moves on by at least minW, which is what ends the loop.
        x += bw + rng.range(0, std::max(1, minW / 6));
    }
}

void paintBackground(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const int w = c.width(), h = c.height();
    Rng rng(seedOf(p.name));
    // The row's colour is the top of the sky, and its brightness alone picks the night or day
    // scene.
    const bool night = luminance(p.colour) < 90;
    const int horizon = h * 70 / 100;
    const Rgba skyLow = night ? mix(p.colour, {150, 70, 120}, 0.6) : mix(p.colour, {250, 236, 205}, 0.7);
    c.fillGradient(0, 0, w, horizon, p.colour, skyLow);
    if (night) {
        // The number of stars follows the area of sky: 1280 x 720 has its horizon at 504 and gets
        // 258. They keep to the upper two thirds of the sky, and the buildings painted later hide
        // those in their way.
        for (int i = 0, n = w * horizon / 2500; i < n; ++i) {
            const int sx = rng.range(0, w - 1), sy = rng.range(0, horizon * 2 / 3);
            c.fillCircle(sx, sy, rng.unit() < 0.15 ? 2 : 1, withAlpha(kWhite, 90 + rng.range(0, 140)));
        }
        const int mx = w * 82 / 100, my = h * 15 / 100, mr = std::max(8, h * 6 / 100);
        // Widest circle first, each faint, so the glow builds up towards the disc drawn over it.
        for (int k = 4; k >= 1; --k)
            c.fillCircle(mx, my, mr + k * mr / 3, withAlpha({255, 240, 200}, 14));
        c.fillCircle(mx, my, mr, {250, 240, 210});
        c.fillCircle(mx + mr / 3, my - mr / 5, mr / 4, {225, 215, 190});
    } else {
        c.fillCircle(w * 80 / 100, h * 16 / 100, std::max(8, h * 6 / 100), {255, 240, 170});
        // Five circles in a row, s apart, make a cloud. For k = -2 and 2 the centre drops by s /
        // 3, which rounds off the ends.
        for (int i = 0, n = std::max(2, w / 300); i < n; ++i) {
            const int cx = rng.range(0, w), cy = rng.range(h / 12, h / 3), s = rng.range(h / 30, h / 16);
            for (int k = -2; k <= 2; ++k)
                c.fillCircle(cx + k * s, cy + (k * k == 4 ? s / 3 : 0), s, kWhite);
        }
    }
    // Two layers: the far one paler and lower, so the skyline has depth.
    paintBuildings(c, rng, horizon, mix(skyLow, p.colour, 0.55), h / 6, h * 34 / 100, h / 12, h / 6, false,
                   night);
    // Painted after the far layer so that it stands in front, and the only one of the two with
    // windows.
    paintBuildings(c, rng, horizon, night ? Rgba{34, 32, 52} : Rgba{110, 112, 128}, h / 8, h * 30 / 100,
                   h / 9, h * 22 / 100, true, night);
    // The street the fight happens on: pavement, kerb, road with a dashed line.
    const int kerb = horizon + h * 6 / 100;
    c.fillGradient(0, horizon, w, kerb - horizon, {92, 88, 96}, {72, 70, 78});
    // The step is h / 10, so the picture must be at least 10 high for this loop to advance.
    for (int x = 0; x < w; x += h / 10)
        c.fillRect(x, horizon, 1, kerb - horizon, {60, 58, 66});
    c.fillRect(0, kerb, w, std::max(2, h / 80), {150, 146, 150});
    c.fillGradient(0, kerb + std::max(2, h / 80), w, h - kerb, {46, 44, 52}, {24, 22, 30});
    const int dashY = kerb + (h - kerb) / 2;
    // Dashes fill half of their period: at a height of 720 they are 72 long, one every 144 pixels,
    // the first at 36.
    for (int x = h / 20; x < w; x += h / 5)
        c.fillRect(x, dashY, h / 10, std::max(2, h / 100), {210, 190, 90});
    if (night)
        for (int x = h / 4; x < w; x += h * 6 / 10) {
            // The post rises from the kerb to a fifth of the height above the horizon. The halo
            // goes from wide to narrow, and the bright lamp covers its middle.
            c.line(x, kerb, x, horizon - h / 5, 3, {50, 50, 60});
            for (int k = 4; k >= 1; --k)
                c.fillCircle(x, horizon - h / 5, k * h / 40, withAlpha({255, 210, 120}, 22));
            c.fillCircle(x, horizon - h / 5, std::max(3, h / 90), {255, 236, 180});
        }
    if (!caption.empty()) {
        // The width is capped at a 16:9 view of the same height, so a long scrolling backdrop does
        // not get an oversized title: 2560 x 720 allows 896 pixels, not 1792.
        const int size = fitText(caption, std::min(w, h * 16 / 9) * 7 / 10, h * 20 / 100);
        const int ty = h * 30 / 100, drop = std::max(2, size / 18);
        // The dark copy goes first, shifted right and down, and the gold one is laid over it.
        c.text(caption, w / 2 + drop, ty + drop, size, withAlpha(kInk, 160), false);
        c.text(caption, w / 2, ty, size, {255, 196, 40});
    }
}

void paintIcon(Canvas& c, const PictureSpec& p, const std::string& caption) {
    const int w = c.width(), h = c.height(), s = std::min(w, h);
    const int b = std::max(2, s / 24), r = s / 5;
    c.fillRoundRect(0, 0, w, h, r, shade(p.colour, 0.35), shade(p.colour, 0.3));
    c.fillRoundRect(b, b, w - 2 * b, h - 2 * b, r - b, shade(p.colour, 1.25), shade(p.colour, 0.8));
    // A caption makes the disc smaller and higher. On 100 x 100 the disc with its rim ends at 40 +
    // 24 + 4 = 68, and the text, at most 22 high around y = 80, starts at 69.
    const int ey = caption.empty() ? h / 2 : h * 40 / 100, er = caption.empty() ? s * 30 / 100 : s * 24 / 100;
    c.fillCircle(w / 2, ey, er + b, shade(p.colour, 0.45));
    c.fillCircle(w / 2, ey, er, shade(p.colour, 1.5));
    c.fillCircle(w / 2 - er / 3, ey - er / 3, er / 3, withAlpha(kWhite, 110));
    if (!caption.empty())
        c.text(caption, w / 2, h * 80 / 100, fitText(caption, w * 84 / 100, h * 22 / 100), kWhite);
}

void paintDigits(Canvas& c, const PictureSpec& p, const std::string& caption) {
    // An empty caption becomes the ten digits, so chars is never empty and the division below has
    // a divisor. Whole-pixel cells leave any remainder at the right: 205 pixels for ten digits
    // gives cells of 20 and 5 spare.
    const std::vector<std::string> chars = splitChars(caption.empty() ? "0123456789" : caption);
    const int cell = c.width() / static_cast<int>(chars.size()), h = c.height();
    // One size for every cell, so the digits of a number line up.
    int size = h * 2;
    // The character that needs the smallest size sets it for all of them.
    for (const std::string& ch : chars)
        size = std::min(size, fitText(ch, cell * 86 / 100, h * 82 / 100));
    for (std::size_t i = 0; i < chars.size(); ++i)
        c.text(chars[i], cell * static_cast<int>(i) + cell / 2, h / 2, size, p.colour);
}

bool writePicture(const fs::path& path, const PictureSpec& p) {
    // These two looks cover their whole area, so they start filled with the row's colour; the rest
    // start clear, which keeps their corners see-through.
    const bool opaque = p.look == Look::Plain || p.look == Look::Background;
    Canvas c(p.width, p.height, opaque ? p.colour : Rgba{0, 0, 0, 0});
    // A row may have a null caption, and building a std::string from null is undefined, so it
    // becomes an empty one here.
    const std::string caption = p.caption ? p.caption : "";
    // There is no default: a look added without a case here is saved as its bare starting canvas.
    switch (p.look) {
    case Look::Plain:
        paintPlain(c, p, caption);
        break;
    case Look::Panel:
        paintPanel(c, p, caption);
        break;
    case Look::Button:
        paintButton(c, p, caption);
        break;
    case Look::RoundButton:
        paintRoundButton(c, p, caption);
        break;
    case Look::Background:
        paintBackground(c, p, caption);
        break;
    case Look::Icon:
        paintIcon(c, p, caption);
        break;
    case Look::Digits:
        paintDigits(c, p, caption);
        break;
    case Look::Control:
        paintControl(c, p, caption);
        break;
    case Look::Shadow:
        paintShadow(c, p);
        break;
    }
    return c.savePng(path);
}

} // namespace

// The list is created on first use, so registrations made by static objects in other source files
// find it ready whatever order those files are initialised in.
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
    const auto started = std::chrono::steady_clock::now();
    fs::path out = argv[1];
    // A sorted copy, because the order in which static objects of different files register is not
    // fixed. Sorting by name keeps job numbers and error messages stable.
    auto gens = registeredGenerators();
    std::sort(gens.begin(), gens.end(),
              [](const NamedGenerator& a, const NamedGenerator& b) { return a.name < b.name; });
    // No two of these write the same file, so they run side by side: the generators first, as
    // they are the long jobs (the ones that split their work share the same threads).
    const std::vector<PictureSpec>& table = pictures();
    // Job numbers below gens.size() are generators and the rest are table rows: with 3 generators,
    // job 3 is table[0]. A false result puts the number in failed, which the loop below maps back
    // the same way.
    const std::vector<std::size_t> failed = runOnWorkers(gens.size() + table.size(), [&](std::size_t i) {
        return i < gens.size() ? gens[i].generator(out)
                               : writePicture(out / table[i - gens.size()].name, table[i - gens.size()]);
    });
    for (std::size_t i : failed)
        if (i < gens.size())
            std::fprintf(stderr, "assetgen: generator '%s' failed\n", gens[i].name.c_str());
        else
            std::fprintf(stderr, "assetgen: cannot write %s\n", table[i - gens.size()].name);
    int failures = static_cast<int>(failed.size());
    std::error_code ec;
    for (const CopiedFile& c : copies()) {
        fs::create_directories((out / c.to).parent_path(), ec);
        // Checked first, so a missing source goes straight to the message naming the package to
        // install. The error_code overload of copy_file reports trouble through its result instead
        // of throwing.
        if (!fs::is_regular_file(c.from) ||
            !fs::copy_file(c.from, out / c.to, fs::copy_options::overwrite_existing, ec)) {
            std::fprintf(stderr, "assetgen: cannot copy %s (install %s)\n", c.from, c.package);
            ++failures;
        }
    }
    // Runs last so that supplied art replaces what was written above. Paths are kept relative to
    // the art folder: ART_DIR/effect/a.png lands at OUT_DIR/effect/a.png.
    if (argc > 2 && fs::is_directory(argv[2])) {
        for (const auto& e : fs::recursive_directory_iterator(argv[2])) {
            if (!e.is_regular_file()) continue;
            fs::path rel = fs::relative(e.path(), argv[2]);
            fs::create_directories((out / rel).parent_path(), ec);
            fs::copy_file(e.path(), out / rel, fs::copy_options::overwrite_existing, ec);
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("assetgen: %zu pictures, %zu generators in %lld ms%s\n", pictures().size(), gens.size(),
                static_cast<long long>(ms), failures ? " (with failures)" : "");
    // 1 means that a job or a listed copy failed, while 2 is kept for wrong usage.
    return failures == 0 ? 0 : 1;
}
